/*
 * Eases an amount between 0 and 1 when the on state flips, and signals each step to whoever draws
 * with it.
 */
#include "app/core/ui/motion/selection_fade.h"

#include "app/core/theme/app_motion.h"
#include "app/core/ui/motion/motion.h"

#include <QVariantAnimation>
#include <QWidget>

namespace app {

SelectionFade::SelectionFade(bool on, QWidget* owner)
    : QObject(owner), owner_(owner), on_(on), value_(on ? 1 : 0), run_(new QVariantAnimation(this)) {
  run_->setEasingCurve(Curves::easeOutCubic());
  connect(run_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    emit changed();
  });
}

void SelectionFade::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  run_->stop();
  // Starts from the current amount, so a flip halfway does not jump: at 0.4 on the way up,
  // setOn(false) runs from 0.4 to 0.
  run_->setStartValue(value_);
  run_->setEndValue(on ? 1.0 : 0.0);
  run_->setDuration(PobiMotion::of(owner_).quick);
  run_->start();
}

}  // namespace app
