/*
 * Holds one child and dims it to 0.55 while it is stale. The constructor sets the opacity at once,
 * whereas setStale animates it; both go through apply, which turns the current opacity into a
 * graphics effect.
 */
#include "app/core/ui/feedback/stale_veil.h"

#include "app/core/theme/app_motion.h"
#include "app/core/ui/motion/motion.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

StaleVeil::StaleVeil(QWidget* child, bool stale, bool blockTaps, QWidget* parent)
    : QWidget(parent), child_(child), stale_(stale), blockTaps_(blockTaps) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  opacity_ = stale ? 0.55 : 1.0;
  apply();
}

void StaleVeil::setStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(Curves::easeOutCubic());
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      opacity_ = v.toDouble();
      apply();
    });
  }
  anim_->stop();
  anim_->setDuration(PobiMotion::of(this).quick);
  // Starting from the current opacity avoids a jump when the state flips midway: fresh again at
  // 0.7, the child eases from 0.7 to 1.
  anim_->setStartValue(opacity_);
  anim_->setEndValue(stale ? 0.55 : 1.0);
  anim_->start();
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, stale && blockTaps_);
}

void StaleVeil::apply() {
  // The effect exists only while the content is dimmed.
  if (opacity_ >= 1) {
    // Qt deletes the installed effect here, which is why the other branch looks it up each time
    // instead of keeping a pointer.
    child_->setGraphicsEffect(nullptr);
  } else {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(child_->graphicsEffect());
    if (!e) {
      e = new QGraphicsOpacityEffect(child_);
      child_->setGraphicsEffect(e);
    }
    e->setOpacity(opacity_);
  }
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, stale_ && blockTaps_);
}

}  // namespace app
