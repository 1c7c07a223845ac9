/*
 * Stacks child widgets into one glass button on top of the blurred surface that look() describes.
 * The body paints the gradient and border, with a soft highlight at the bottom of its stack, the
 * pressable content in the middle and thin edge lines on top. The constructor builds this once,
 * and from then on setBusy() only changes the stored options and lets refresh() carry them to the
 * glyph, the spinner and the tap.
 */
#include "app/core/ui/buttons/dark_glass_pill.h"

#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {
using namespace dark_glass;

// The crescents along the top and bottom edges, drawn over the body.
class InsetLines : public QWidget {
 public:
  // This widget covers the whole pill above the content, so it must let presses through or the
  // button would never get them.
  explicit InsetLines(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double radius = r.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    // Taking away the same shape moved down by 1 leaves a thin sliver along the top edge, which is
    // filled white. The copy moved up leaves one along the bottom, which is filled black.
    QPainterPath down, up;
    down.addRoundedRect(r.translated(0, 1), radius, radius);
    up.addRoundedRect(r.translated(0, -1), radius, radius);
    p.fillPath(shape.subtracted(down), QColor(255, 255, 255, 71));
    p.fillPath(shape.subtracted(up), QColor(0, 0, 0, 89));
  }
};

class Highlight : public QWidget {
 public:
  explicit Highlight(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dark-glass-highlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(255, 255, 255, 56));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath path;
    path.addRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.fillPath(path, g);
  }
};

}  // namespace

// The pill-shaped body with its gradient and border, the highlight under the content and the
// inset lines over it.
class DarkGlassPill::Body : public QWidget {
 public:
  explicit Body(QWidget* parent) : QWidget(parent) {
    highlight_ = new Highlight(this);
    lines_ = new InsetLines(this);
  }
  // Qt puts a newly added child on top of its siblings, so this has to run again once the content
  // is in, or the content would cover the lines.
  void finish() {
    highlight_->lower();
    lines_->raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, the 1-wide border falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, withAlpha(kTaupe, 199));
    g.setColorAt(0.55, withAlpha(kInk, 219));
    g.setColorAt(1, withAlpha(kInk, 235));
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, g);
    p.strokePath(path, QPen(QColor(255, 255, 255, 41), 1));
  }
  void resizeEvent(QResizeEvent*) override {
    // A body of 200 by 40 gets a highlight of 160 by 18, at 20 from the left and 1 from the top.
    const double w = width() * 0.8, h = height() * 0.45;
    highlight_->setGeometry(int((width() - w) / 2), 1, int(w), int(h));
    lines_->setGeometry(rect());
    finish();
  }

 private:
  Highlight* highlight_;
  InsetLines* lines_;
};

GlassLook DarkGlassPill::look() {
  GlassLook l;
  l.radius = Corners::all(999);
  l.glass = true;
  l.tint = Qt::transparent;
  l.liteColor = kInk;
  l.blur = 18;
  l.lens = 1;
  l.rim = false;
  l.rimStrength = 1;
  l.shadows = {{withAlpha(kInk, 56), {0, 6}, 16, 0}, {withAlpha(kInk, 46), {0, 1}, 2, 0}};
  return l;
}

DarkGlassPill::DarkGlassPill(Options options, QWidget* parent) : GlassSurface(look(), parent), o_(std::move(options)) {
  if (!o_.key.isEmpty()) setObjectName(o_.key);
  body_ = new Body(this);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(15, 9, 15, 9);
  row->setSpacing(6);
  glyph_ = new LumoIcon(o_.glyph, 13, kGold, 2.2);
  spinner_ = new BusySpinner(13, kGold, withAlpha(kGold, 56));
  // Glyph and spinner share one place in the row and refresh() shows one of them. Both are made at
  // 13, so the label keeps its place when they swap.
  row->addWidget(glyph_, 0, Qt::AlignVCenter);
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  auto* label = new StyledText(o_.label, [] { return AppType::style(600, 13, kCream, 1.2); });
  label->setNoWrap(true);
  row->addWidget(label, 0, Qt::AlignVCenter);
  press_ = new PressFeedback(content, PressKind::pill);
  press_->setAccessibleName(o_.label);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addWidget(press_);
  body_->finish();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body_);
  refresh();
}

void DarkGlassPill::setBusy(bool busy) {
  // The constructor calls refresh() itself, so an initial busy state is not lost to this early
  // return.
  if (busy == o_.busy) return;
  o_.busy = busy;
  refresh();
}

void DarkGlassPill::refresh() {
  glyph_->setVisible(!o_.busy);
  spinner_->setVisible(o_.busy);
  // An empty function takes the tap away while busy. The caller's own stays in the options and is
  // handed back afterwards.
  press_->setOnTap(o_.busy ? std::function<void()>() : o_.onTap);
}

}  // namespace app
