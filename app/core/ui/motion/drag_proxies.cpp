/*
 * Draws a dragged item from a picture taken once, enlarged according to an animation that the list
 * owns and runs. Value changes only repaint, while state and direction changes go to statusChanged
 * for the haptic ticks. The lift is worked out afresh from the animation at each paint, so no copy
 * of it can go stale.
 */
#include "app/core/ui/motion/drag_proxies.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace app {

namespace {
constexpr double kOmega = 2 * std::numbers::pi / 0.3;  // the snap spring: √(stiffness / mass)

// Step response of a critically damped spring after s seconds: it approaches 1 without
// overshooting.
double springX(double s) { return 1 - std::exp(-kOmega * s) * (1 + kOmega * s); }
}  // namespace

// At 0.25 s the spring has reached only about 0.967, so dividing by that value makes the curve
// meet 1 without a jump. Halfway, t = 0.5 already gives about 0.76.
double snapCurve(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return springX(0.25 * t) / springX(0.25);
}

// Flipping both axes makes the drop start fast as well: at value 0.5 the lift is about 0.76 going
// up but 0.24 coming down.
double liftAmount(double value, bool reverse) { return reverse ? 1 - snapCurve(1 - value) : snapCurve(value); }

LiftedProxy::LiftedProxy(QWidget* item, QVariantAnimation* animation, Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  setObjectName(kind == Kind::row ? QStringLiteral("row-drag-proxy") : QStringLiteral("card-drag-proxy"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The proxy keeps only this picture, not the item, so later changes to the item do not show and
  // it may be deleted during the drag.
  if (item) snapshot_ = item->grab();
  setAnimation(animation);
}

LiftedProxy::~LiftedProxy() = default;

void LiftedProxy::setAnimation(QVariantAnimation* animation) {
  // Without this the former animation would go on triggering repaints and ticks here.
  if (animation_) disconnect(animation_, nullptr, this, nullptr);
  animation_ = animation;
  if (!animation_) return;
  connect(animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(animation_, &QAbstractAnimation::stateChanged, this, &LiftedProxy::statusChanged);
  connect(animation_, &QAbstractAnimation::directionChanged, this, &LiftedProxy::statusChanged);
  // The status at hand counts as a change: a proxy shown while its lift already runs ticks at once.
  statusChanged();
  update();
}

// The two flags allow one tick each per proxy. A drop counts only after a pick-up, and turning
// back in mid-lift counts as a drop; turning forward again stays silent.
void LiftedProxy::statusChanged() {
  if (!animation_ || animation_->state() != QAbstractAnimation::Running) return;
  if (animation_->direction() == QAbstractAnimation::Forward) {
    if (picked_) return;
    picked_ = true;
    AppHaptics::tick();
  } else if (picked_ && !dropped_) {
    dropped_ = true;
    AppHaptics::tick();
  }
}

double LiftedProxy::lift() const {
  if (!animation_) return 0;
  const double value = std::clamp(animation_->currentValue().toDouble(), 0.0, 1.0);
  // Reverse applies only during the run. Both curves agree at 0 and 1, so stopping at either end
  // causes no jump.
  const bool reverse =
      animation_->state() == QAbstractAnimation::Running && animation_->direction() == QAbstractAnimation::Backward;
  return liftAmount(value, reverse);
}

QSize LiftedProxy::sizeHint() const { return snapshot_.deviceIndependentSize().toSize(); }

void LiftedProxy::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double a = lift();
  const QRectF box = rect();
  p.translate(box.center());
  p.scale(1 + 0.03 * a, 1 + 0.03 * a);
  p.translate(-box.center());
  if (kind_ == Kind::row) {
    const QColor ink = AppTheme::colors().ink;
    paintShadows(p, box, 14, softShadow(this, {{AppTheme::alpha(ink, 0.10 * a), {0, 8}, 24, 0}}), true);
    fillRounded(p, box, 14, QColor::fromRgbF(1, 1, 1, float(a)));
  }
  // The source rectangle is in the pixmap's own pixels, so the whole snapshot is drawn on
  // high-density screens too.
  p.drawPixmap(box, snapshot_, QRectF(QPointF(0, 0), snapshot_.size()));
}

LiftedProxy* cardDragProxy(QWidget* item, int, QVariantAnimation* animation) {
  return new LiftedProxy(item, animation, LiftedProxy::Kind::card);
}

LiftedProxy* rowDragProxy(QWidget* item, int, QVariantAnimation* animation) {
  return new LiftedProxy(item, animation, LiftedProxy::Kind::row);
}

}  // namespace app
