/*
 * Turns an open fraction from 0 to 1 into the offset, opacity and scale of a modal's box, and
 * gives shadows drawn outside the box the same look. In both transitions entered stores the box,
 * finds its shadows, applies the starting state and then runs the fraction up; leave runs it down
 * and passes on the callback for the end. Each change of the fraction goes through refresh, which
 * ends by emitting changed.
 */
#include "app/core/ui/sheets/route_transitions.h"

#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstring>

namespace app {

// Equal values return early and cause no repaint. The kept picture is not dropped here, since
// opacity and scale are applied only when it is drawn.
void FadeScaleEffect::set(double opacity, double scale, QPointF anchor) {
  if (opacity == opacity_ && scale == scale_ && anchor == anchor_) return;
  opacity_ = opacity;
  scale_ = scale;
  anchor_ = anchor;
  update();
}

namespace {

// True when every pixel is fully clear (a shadow underlay whose shadows are faded away).
bool blank(const QPixmap& pm) {
  // In premultiplied form a fully clear pixel is 0 as a whole, so whole values and whole lines can
  // be compared.
  const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int width = image.width();
  const int height = image.height();
  if (height == 0) return true;
  const auto* first = reinterpret_cast<const QRgb*>(image.constScanLine(0));
  for (int x = 0; x < width; ++x)
    if (first[x] != 0) return false;
  // Every other line is the same as a clear first one.
  const size_t bytes = size_t(width) * sizeof(QRgb);
  for (int y = 1; y < height; ++y)
    if (std::memcmp(image.constScanLine(y), first, bytes) != 0) return false;
  return true;
}

}  // namespace

// The source looks different now; the next draw takes a new picture.
void FadeScaleEffect::sourceChanged(ChangeFlags) { picture_ = QPixmap(); }

void FadeScaleEffect::draw(QPainter* p) {
  if (opacity_ <= 0) return;
  const QRectF box = boundingRect();
  const qreal ratio = p->device() ? p->device()->devicePixelRatio() : 1.0;
  if (picture_.isNull() || box != pictureBox_ || picture_.devicePixelRatio() != ratio) {
    picture_ = sourcePixmap(Qt::LogicalCoordinates, &pictureOffset_, QGraphicsEffect::NoPad);
    pictureBox_ = box;
    pictureBlank_ = blank(picture_);
  }
  if (pictureBlank_) return;
  const QPoint offset = pictureOffset_;
  const QPixmap& pm = picture_;
  // The anchor is a fraction of the box: 0.5, 0.5 in a box of 200 by 100 is the point 100, 50 from
  // its corner. Moving there, scaling and moving back leaves that point in place.
  const QPointF about(box.left() + box.width() * anchor_.x(), box.top() + box.height() * anchor_.y());
  p->save();
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->setOpacity(p->opacity() * opacity_);
  p->translate(about);
  p->scale(scale_, scale_);
  p->translate(-about);
  p->drawPixmap(offset, pm);
  p->restore();
}

// The effect is removed only when both values have reached 1; at opacity 1 and scale 0.98 it
// stays. Qt deletes an effect that is replaced or cleared, so it must not be used after that.
void applyFadeScale(QWidget* box, QPointer<FadeScaleEffect>& effect, double opacity, double scale, QPointF anchor) {
  if (!box) return;
  const bool plain = opacity >= 1 && scale >= 1;
  if (plain) {
    if (effect) box->setGraphicsEffect(nullptr);  // a box at rest costs nothing extra
    effect = nullptr;
    return;
  }
  if (!effect) {
    effect = new FadeScaleEffect(box);
    box->setGraphicsEffect(effect);
  }
  effect->set(std::max(opacity, 0.0), scale, anchor);
}

void OutsideShadows::find(QWidget* box) {
  box_ = box;
  shadows_.clear();
  if (!box) return;
  QList<QWidget*> inside = box->findChildren<QWidget*>();
  // findChildren leaves out the box itself, which may have a shadow too.
  inside.prepend(box);
  for (QWidget* w : inside)
    if (ShadowUnderlay* u = ShadowUnderlay::of(w)) shadows_.emplace_back(u, nullptr);
}

void OutsideShadows::apply(double opacity, double scale, QPointF anchor) {
  if (!box_ || !box_->parentWidget()) return;
  const QPoint about = box_->parentWidget()->mapToGlobal(
      box_->pos() + QPoint(int(std::lround(box_->width() * anchor.x())), int(std::lround(box_->height() * anchor.y()))));
  for (auto& [shadow, effect] : shadows_) {
    // An empty shadow is skipped, which also avoids dividing by zero below.
    if (!shadow || !shadow->parentWidget() || shadow->width() <= 0 || shadow->height() <= 0) continue;
    if (box_->isAncestorOf(shadow)) {  // inside the box, the box's own look covers it
      applyFadeScale(shadow, effect, 1, 1, {});
      continue;
    }
    // The box's anchor point as a fraction of the shadow, so both scale about one point. If it
    // lies 140, 90 inside a shadow of 280 by 180, the anchor is 0.5, 0.5.
    const QPointF at = shadow->parentWidget()->mapFromGlobal(about) - shadow->pos();
    applyFadeScale(shadow, effect, opacity, scale, {at.x() / shadow->width(), at.y() / shadow->height()});
  }
}

// ---- phone sheets

SheetTransition::SheetTransition(SheetRouteController* route) : route_(route) {
  route_->setParent(this);
  connect(route_, &MotionValue::changed, this, &SheetTransition::refresh);
}

void SheetTransition::setOffset(MotionValue* offset) {
  offset_ = offset;
  if (offset) connect(offset, &MotionValue::changed, this, &SheetTransition::refresh);
}

void SheetTransition::followDrag(SheetDrag* drag) {
  drag_ = drag;
  setOffset(&drag->offset());
  connect(drag, &SheetDrag::draggingChanged, this, &SheetTransition::changed);
}

// For a sheet 400 high at fraction 0.75, the slide is 100 down; a drag offset of 20 lifts it to
// 80.
QPoint SheetTransition::boxOffset(const QRect& rest) const {
  const double lift = offset_ ? offset_->value() : 0.0;
  // Under reduced motion the sheet stands in place and fades; otherwise it slides with its fraction.
  const double slide = route_->reduced() ? 0.0 : (1 - route_->value()) * rest.height();
  return {0, int(std::lround(slide - lift))};
}

void SheetTransition::refresh() {
  // Without reduced motion no effect is applied; the movement comes from boxOffset.
  if (route_->reduced()) {
    applyFadeScale(box_, effect_, route_->value(), 1, {0.5, 0.5});
    shadows_.apply(route_->value(), 1, {0.5, 0.5});
  }
  emit changed();
}

void SheetTransition::entered(pobi::Route* route) {
  box_ = route->box();
  shadows_.find(box_);
  refresh();
  route_->forward();
}

void SheetTransition::leave(std::function<void()> gone) { route_->reverse(std::move(gone)); }

// ---- cards and popovers

FadeScaleTransition::FadeScaleTransition(Spec spec) : spec_(std::move(spec)), t_(0, this) {
  connect(&t_, &MotionValue::changed, this, &FadeScaleTransition::refresh);
}

FadeScaleTransition::Spec FadeScaleTransition::card(bool reduced, int overlayMs) {
  Spec s;
  s.inMs = overlayMs;
  s.outMs = overlayMs;
  s.fade = Curves::easeOutCubic();
  s.grow = Curves::easeOutCubic();
  // Starting at 1 keeps the scale at 1 throughout, so under reduced motion the card only fades.
  s.scaleFrom = reduced ? 1.0 : 0.96;
  return s;
}

double FadeScaleTransition::barrierOpacity() const { return spec_.fade.valueForProgress(t_.value()); }

void FadeScaleTransition::refresh() {
  const double t = t_.value();
  // Halfway along the grow curve, a start of 0.96 gives 0.98.
  const double scale = spec_.scaleFrom + (1 - spec_.scaleFrom) * spec_.grow.valueForProgress(t);
  applyFadeScale(box_, effect_, spec_.fade.valueForProgress(t), scale, spec_.anchor);
  shadows_.apply(spec_.fade.valueForProgress(t), scale, spec_.anchor);
  emit changed();
}

void FadeScaleTransition::entered(pobi::Route* route) {
  box_ = route->box();
  shadows_.find(box_);
  refresh();
  // Only the remaining part takes time: with 200 ms in all and the fraction at 0.25, 150 ms are
  // left, and at 1 none. The run is linear because refresh applies the curves; easing here would
  // bend them twice.
  t_.animateTo(1, int(std::lround(spec_.inMs * (1 - t_.value()))), QEasingCurve(QEasingCurve::Linear));
}

void FadeScaleTransition::leave(std::function<void()> gone) {
  // Timed by the part still open, so a card closed midway through its entry leaves sooner.
  t_.animateTo(0, int(std::lround(spec_.outMs * t_.value())), QEasingCurve(QEasingCurve::Linear), std::move(gone));
}

}  // namespace app
