/*
 * Wraps a child and, on the turn after its first Show, scrolls the enclosing scroll areas to it
 * and runs one animation from 0 to 1 over the hold and fade time. The ring is an overlay that
 * keeps no opacity of its own: each repaint asks the owner, which works it out from the running
 * animation.
 */
#include "app/core/ui/behaviour/focus_reveal.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

class FocusReveal::Ring : public QWidget {
 public:
  explicit Ring(FocusReveal* owner) : QWidget(owner), owner_(owner) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double opacity = owner_->ringOpacity();
    if (opacity <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-wide stroke is centred on its path, so an inset of 1 keeps it inside the widget, and
    // the radius shrinks by the same 1 to stay concentric.
    strokeRounded(p, QRectF(rect()).adjusted(1, 1, -1, -1), std::max(0.0, owner_->radius_ - 1),
                  AppTheme::alpha(AppTheme::colors().accent, opacity), 2);
  }

 private:
  FocusReveal* owner_;
};

FocusReveal::FocusReveal(QWidget* child, double radius, int holdMs, QWidget* parent)
    : QWidget(parent), radius_(radius), holdMs_(holdMs) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) l->addWidget(child);
  overlay_ = new Ring(this);
}

FocusReveal::~FocusReveal() {
  if (ring_) ring_->stop();
}

double FocusReveal::ringOpacityAt(double value, int holdMs) {
  // The fraction of the run at which the fade begins. With a hold of 3000 it is 3000/3500, about
  // 0.857; a value of 0.929 is halfway through the rest and gives about 0.5.
  const double h = double(holdMs) / double(holdMs + kFadeMs);
  if (value <= h) return 1;
  return std::clamp(1 - (value - h) / (1 - h), 0.0, 1.0);
}

double FocusReveal::ringOpacity() const {
  if (!ring_ || ring_->state() != QAbstractAnimation::Running) return 0;
  return ringOpacityAt(ring_->currentValue().toDouble(), holdMs_);
}

void FocusReveal::showEvent(QShowEvent*) {
  // Once, after the frame that first shows it (the item may still lie outside the viewport, so
  // waiting for its own paint would never come): scroll to it and start the ring.
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) reveal();
  });
}

void FocusReveal::resizeEvent(QResizeEvent*) {
  overlay_->setGeometry(rect());
  // The overlay covers the child, so it must stay on top of it; mouse events pass through it.
  overlay_->raise();
}

void FocusReveal::reveal() {
  started_ = true;
  scrollIntoView();
  ring_ = new QVariantAnimation(this);
  ring_->setStartValue(0.0);
  ring_->setEndValue(1.0);
  ring_->setDuration(holdMs_ + kFadeMs);
  connect(ring_, &QVariantAnimation::valueChanged, overlay_, qOverload<>(&QWidget::update));
  // By now the animation is no longer running, so ringOpacity gives 0 and this last repaint clears
  // the ring.
  connect(ring_, &QAbstractAnimation::finished, overlay_, qOverload<>(&QWidget::update));
  ring_->start();
}

void FocusReveal::scrollIntoView() {
  const PobiMotion motion = PobiMotion::of(this);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget()) continue;
    QScrollBar* bar = area->verticalScrollBar();
    const int top = mapTo(area->widget(), QPoint(0, 0)).y();
    // An item at 1000 in a 600-high viewport aims for 1000 - 90 = 910; if the bar ends at 800, it
    // stops there.
    const int target = std::clamp(top - int(0.15 * area->viewport()->height()), bar->minimum(), bar->maximum());
    if (motion.scroll <= 0) {
      bar->setValue(target);
      continue;
    }
    // Owned by the bar, so it cannot outlive what it moves, and it deletes itself when it stops.
    auto* run = new QVariantAnimation(bar);
    run->setStartValue(bar->value());
    run->setEndValue(target);
    run->setDuration(motion.scroll);
    run->setEasingCurve(Curves::easeOutCubic());
    connect(run, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    run->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

}  // namespace app
