/*
 * Drives a gradient band across a path with one looping animation. The owner's events lead to
 * sync, which starts or stops the loop; each step stores the value that paint reads and asks the
 * owner to repaint.
 */
#include "app/core/ui/paint/sweep.h"

#include "app/core/theme/app_motion.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace app {

Sweep::Sweep(QWidget* owner) : QObject(owner), owner_(owner) { owner->installEventFilter(this); }

bool Sweep::running() const { return anim_ && anim_->state() == QAbstractAnimation::Running; }

bool Sweep::eventFilter(QObject*, QEvent* e) {
  // Paint counts too, so a change in reduced motion is picked up at the owner's next repaint.
  if (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::Paint) sync();
  return false;
}

void Sweep::sync() {
  const bool wanted = owner_->isVisible() && !PobiMotion::isReduced();
  if (wanted && !running()) {
    if (!anim_) {
      anim_ = new QVariantAnimation(this);
      anim_->setStartValue(0.0);
      anim_->setEndValue(1.0);
      anim_->setDuration(kPassMs);
      anim_->setLoopCount(-1);
      connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        owner_->update();
      });
    }
    anim_->start();
  } else if (!wanted && running()) {
    anim_->stop();
  }
}

void Sweep::paint(QPainter& p, const QPainterPath& where, const QColor& highlight, const QColor& base) const {
  if (PobiMotion::isReduced()) return;
  const QRectF r = where.boundingRect();
  // For a width of 200 the shift runs from -200 through 0 to 200: the band is outside the path at
  // both ends, so the loop's jump back doesn't show.
  const double shift = (2 * value_ - 1) * r.width();
  QLinearGradient g(r.left() + shift, 0, r.right() + shift, 0);
  g.setColorAt(0.35, base);
  g.setColorAt(0.5, highlight);
  g.setColorAt(0.65, base);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(where, Qt::IntersectClip);
  p.fillRect(r, g);
  p.restore();
}

}  // namespace app
