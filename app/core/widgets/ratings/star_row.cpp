/*
 * Draws stars from one shared outline, StarGlyph::shape. StarRow builds five display glyphs, or
 * five tap targets when `onTap` is set. A glyph can be filled in part by clipping, while a target
 * is either full or an outline. Nothing here changes after construction: a tap only reports its
 * number, and the owner has to build a new row to show the new choice.
 */
#include "app/core/widgets/ratings/star_row.h"

#include "app/core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

namespace {

// A picker's star: a square target that passes its number.
class StarTarget : public QWidget {
 public:
  StarTarget(int n, bool on, double size, double width, QColor colour, std::function<void(int)> onTap)
      : n_(n), on_(on), size_(size), colour_(colour), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("star-%1").arg(n));
    // The height is at least 44 however small the star is, so it stays easy to hit; the paint code
    // centres the star in that space.
    setFixedSize(int(std::ceil(width)), std::max(44, int(std::ceil(size))));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::number(n));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate((width() - size_) / 2, (height() - size_) / 2);
    const QPainterPath star = StarGlyph::shape(size_);
    if (on_) {
      p.fillPath(star, colour_);
    } else {
      p.setPen(QPen(AppTheme::colors().faint, std::max(1.2, size_ / 14)));
      p.drawPath(star);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the star does nothing, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_(n_);
  }

 private:
  int n_;
  bool on_;
  double size_;
  QColor colour_;
  std::function<void(int)> onTap_;
};

}  // namespace

StarGlyph::StarGlyph(double fill, double size, QColor colour, QWidget* parent)
    : QWidget(parent), fill_(std::clamp(fill, 0.0, 1.0)), size_(size), colour_(colour) {
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  // Clicks pass through to the widget that holds the star, so a row of stars does not block a
  // tappable parent.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPainterPath StarGlyph::shape(double size) {
  QPainterPath path;
  const double c = size / 2, outer = size * 0.48, inner = outer * 0.45;
  // Ten corners, 36 degrees apart and starting at the top, alternate between the outer and the
  // inner radius.
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    // The lower points reach less far from the centre than the top one, so the star is moved down
    // by 4% of its size: at size 100 it spans about 6 to 93 instead of 2 to 89.
    const QPointF pt(c + r * std::cos(a), c + 0.04 * size + r * std::sin(a));
    if (i == 0) path.moveTo(pt);
    else path.lineTo(pt);
  }
  path.closeSubpath();
  return path;
}

void StarGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath star = shape(size_);
  if (fill_ < 1) {
    p.setPen(QPen(AppTheme::colors().faint, std::max(1.0, size_ / 14)));
    p.drawPath(star);
  }
  if (fill_ > 0) {
    const double w = size_ * fill_;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // At size 20 and fill 0.3 the clip is 6 wide, starting at 0, or at 14 for right-to-left.
    p.setClipRect(QRectF(rtl ? size_ - w : 0, 0, w, size_));
    p.fillPath(star, colour_);
  }
}

double StarRow::fillOf(int n, int stars, std::optional<double> average) {
  // An average of 4.3 gives stars one to four a fill of 1 and the fifth 0.3.
  if (average) return std::clamp(*average - (n - 1), 0.0, 1.0);
  return n <= stars ? 1.0 : 0.0;
}

QColor StarRow::ratingGold() { return AppTheme::colors().accent; }

StarRow::StarRow(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("star-row"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Picker targets touch, leaving no dead space between them; `tapWidth` alone sets their
  // distance.
  row->setSpacing(o.onTap ? 0 : std::max(1, int(o.size / 8)));
  const QColor colour = o.colour.value_or(ratingGold());
  for (int n = 1; n <= 5; ++n) {
    if (o.onTap) {
      // A picker goes by the whole count only; `average` has no effect here.
      row->addWidget(new StarTarget(n, n <= o.stars, o.size, o.tapWidth, colour, o.onTap));
    } else {
      auto* star = new StarGlyph(fillOf(n, o.stars, o.average), o.size, colour);
      star->setObjectName(QStringLiteral("star-fill-%1").arg(n));
      row->addWidget(star);
    }
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace app
