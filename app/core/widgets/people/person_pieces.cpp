/*
 * Lays out and paints a wrapping line of rounded tags, draws a round glyph button, and empties
 * layouts that are to be filled again. One box calculation feeds the tag line's height, its size
 * hint and its painting, so these agree on where a line breaks. The button paints its own disc and
 * leaves the tapping to a child laid over it; setting an action changes both the child and the
 * look.
 */
#include "app/core/widgets/people/person_pieces.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kTagHeight = 22;
constexpr double kTagPad = 9;
constexpr double kTagGap = 5;

TextStyle tagStyle(bool warning) {
  return AppType::style(600, 11.5, warning ? AppTheme::colors().danger : AppTheme::colors().softInk, 1.2);
}

}  // namespace

void emptyLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

PersonTagLine::PersonTagLine(std::vector<PersonTag> tags, QWidget* parent) : QWidget(parent), tags_(std::move(tags)) {
  setObjectName(QStringLiteral("person-tags"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  QStringList names;
  for (const PersonTag& tag : tags_) names << tag.text;
  setAccessibleName(names.join(QStringLiteral(", ")));
}

// Places tags one after another and starts a new line when the next would pass the right edge. In
// a width of 100, tags 60 and 50 wide land at (0, 0) and (0, 27): the second would have reached 65
// + 50 = 115.
std::vector<QRectF> PersonTagLine::boxes(double width) const {
  std::vector<QRectF> out;
  double x = 0, y = 0;
  for (const PersonTag& tag : tags_) {
    // Rounding up keeps a fraction of a pixel from cutting the label. The cap keeps a long tag
    // inside the line, which it then has to itself.
    const double w = std::min(width, std::ceil(textWidth(tagStyle(tag.warning), tag.text)) + 2 * kTagPad);
    if (x > 0 && x + w > width) {
      x = 0;
      y += kTagHeight + kTagGap;
    }
    out.emplace_back(x, y, w, kTagHeight);
    x += w + kTagGap;
  }
  return out;
}

int PersonTagLine::heightForWidth(int width) const {
  const auto all = boxes(std::max(40, width));
  // The last box is on the lowest line, so its bottom is the whole height: two lines give 22 + 5 +
  // 22 = 49.
  return all.empty() ? 0 : int(std::ceil(all.back().bottom()));
}

QSize PersonTagLine::sizeHint() const {
  double w = 0;
  // Measured against a width so large that the tags stay on one line.
  for (const QRectF& b : boxes(1e6)) w = std::max(w, b.right());
  return {int(std::ceil(w)), tags_.empty() ? 0 : int(kTagHeight)};
}

QSize PersonTagLine::minimumSizeHint() const { return {40, tags_.empty() ? 0 : int(kTagHeight)}; }

void PersonTagLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const auto all = boxes(width());
  const AppColorRoles& c = AppTheme::colors();
  for (size_t i = 0; i < all.size(); ++i) {
    QRectF box = all[i];
    // Mirrors the box for right-to-left: in a width of 200, a box from 0 to 60 moves to 140 to
    // 200.
    if (rtl) box.moveLeft(width() - box.right());
    const bool warning = tags_[i].warning;
    p.setPen(QPen(warning ? c.danger : c.hairline, 1));
    p.setBrush(warning ? c.dangerWell : c.lightCream);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kTagHeight / 2, kTagHeight / 2);
    drawText(p, box.adjusted(kTagPad, 0, -kTagPad, 0), tagStyle(warning), tags_[i].text,
             {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false});
  }
}

GlyphDisc::GlyphDisc(LumoGlyph glyph, const QString& key, const QString& name, QWidget* parent)
    : QWidget(parent), glyph_(glyph) {
  setObjectName(key);
  setFixedSize(36, 36);
  setAccessibleName(name);
  // The tap area wraps an empty widget because the disc is painted below it; the radius of 18 is
  // half the 36-point side.
  press_ = new PressFeedback(new QWidget, PressKind::pill, this);
  press_->setGeometry(rect());
  press_->setBorderRadius(18);
}

void GlyphDisc::setAction(std::function<void()> onTap) {
  // Read before the move, after which onTap can no longer be relied on.
  enabled_ = bool(onTap);
  press_->setOnTap(std::move(onTap));
  update();
}

void GlyphDisc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(enabled_ ? 1.0 : 0.4);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(AppTheme::colors().surface);
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  LumoIcon::paint(p, QRectF(8, 8, 20, 20), glyph_, AppTheme::colors().inkText, 20);
}

}  // namespace app
