/*
 * Holds a current view and, during a switch, a leaving one, and drives both opacities from a
 * single value running from 0 to 1. switchTo first settles any earlier run, so at most two views
 * are held at once. Both ways of ending a run, by time or by finish, pass through the same
 * cleanup, which deletes the leaving view.
 */
#include "app/core/ui/motion/cross_fade.h"

#include "app/core/theme/app_motion.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/sheets/sheet_drag.h"

namespace app {

CrossFadeSwitcher::CrossFadeSwitcher(QWidget* child, QWidget* parent)
    : QWidget(parent), current_(child), t_(new MotionValue(1, this)) {
  if (child) {
    child->setParent(this);
    child->show();
  }
  connect(t_, &MotionValue::changed, this, &CrossFadeSwitcher::step);
}

void CrossFadeSwitcher::switchTo(QWidget* next, std::optional<int> durationMs, QEasingCurve::Type curve) {
  // Asking for the view already shown only completes its fade; going on would make it both current
  // and leaving, and finish would delete it.
  if (next && next == current_) {
    finish();
    return;
  }
  if (next && next == leaving_) {
    // Switched back while it was going: it is kept rather than thrown away, and taps reach it again.
    applyFadeScale(leaving_, outEffect_, 1, 1, {0.5, 0.5});
    // Cleared before finish below, which would otherwise hide and delete the view being brought
    // back.
    leaving_ = nullptr;
    next->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  finish();
  leaving_ = current_;
  current_ = next;
  if (next) {
    next->setParent(this);
    next->setGeometry(rect());
    next->show();
  }
  if (leaving_) {
    // The leaving view stays visible and keeps its state, but no pointer reaches it.
    leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving_->raise();
  }
  // The size hints follow current_ alone, so the layout takes the new view's size when the fade
  // starts, not when it ends.
  updateGeometry();
  t_->set(0);
  t_->animateTo(1, durationMs.value_or(PobiMotion::of(this).quick), QEasingCurve(curve), [this] { finish(); });
}

void CrossFadeSwitcher::step(double t) {
  applyFadeScale(current_, inEffect_, t, 1, {0.5, 0.5});
  applyFadeScale(leaving_, outEffect_, 1 - t, 1, {0.5, 0.5});
}

void CrossFadeSwitcher::finish() {
  if (t_->isAnimating()) {
    t_->finishRun();
    return;  // the run's end comes back here
  }
  applyFadeScale(current_, inEffect_, 1, 1, {0.5, 0.5});
  if (leaving_) {
    leaving_->hide();
    // Deletion waits for the event loop, so a switch started from one of the old view's own
    // handlers can still return through it.
    leaving_->deleteLater();
    leaving_ = nullptr;
    outEffect_ = nullptr;
  }
}

QSize CrossFadeSwitcher::sizeHint() const { return current_ ? current_->sizeHint() : QSize(); }

QSize CrossFadeSwitcher::minimumSizeHint() const { return current_ ? current_->minimumSizeHint() : QSize(); }

void CrossFadeSwitcher::resizeEvent(QResizeEvent*) {
  if (current_) current_->setGeometry(rect());
  if (leaving_) leaving_->setGeometry(rect());
}

}  // namespace app
