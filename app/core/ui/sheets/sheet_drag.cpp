/*
 * Turns a hand's vertical drag into two animated numbers, the route's open fraction and the card's
 * offset in points, and brings both to rest after release. A drag runs through start, update and
 * end; in update positive movement is downward, while a positive offset means the card is lifted.
 * A plain sheet moves the fraction, whereas a held or reduced-motion one sinks the offset instead.
 * Both numbers have one runner apiece, so a new run replaces the old, and catching a settling
 * sheet drops the completion that would have closed it.
 */
#include "app/core/ui/sheets/sheet_drag.h"

#include <QAbstractAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

// ---- rubber band

double PobiDrag::rubberband(double d, double h) {
  if (d <= 0 || h <= 0) return 0;
  return (1 - 1 / (d * 0.55 / h + 1)) * h;
}

// Starts at 0.55 and falls as the pull grows: at d = 100, h = 600 it is about 0.46, so a release
// there passes on under half the hand's speed.
double PobiDrag::rubberbandSlope(double d, double h) {
  if (h <= 0) return 1;
  const double q = std::max(d, 0.0) * 0.55 / h + 1;
  return 0.55 / (q * q);
}

double PobiDrag::rubberbandInverse(double y, double h) {
  if (y <= 0 || h <= 0) return 0;
  // Capped at 0.999 because y = h would divide by zero; the largest result is therefore about 1816
  // h.
  const double c = std::clamp(y / h, 0.0, 0.999);
  return (1 / (1 - c) - 1) * h / 0.55;
}

PobiReleaseSpring::PobiReleaseSpring(SpringDescription spring, double start, double end, double velocity,
                                     SpringTolerance tolerance)
    : sim_(spring, start, end, velocity, tolerance.distance, tolerance.velocity) {}

// ---- MotionValue

// One run on Qt's animation clock: a position and velocity by time, and whether it is done.
class MotionValue::Runner : public QAbstractAnimation {
 public:
  struct Run {
    std::function<double(double)> x;
    std::function<double(double)> dx;
    std::function<bool(double)> done;
    double end = 0;
    std::function<void()> completion;
  };
  explicit Runner(MotionValue* owner) : QAbstractAnimation(owner), owner_(owner) {}
  [[nodiscard]] int duration() const override { return -1; }

  void begin(Run run) {
    // start() does nothing on a running animation, so stopping first is what puts the clock back
    // to zero.
    stop();
    run_ = std::move(run);
    seconds_ = 0;
    start();
  }
  [[nodiscard]] bool active() const { return run_.has_value() && state() == Running; }
  [[nodiscard]] std::optional<double> target() const {
    return active() ? std::optional<double>(run_->end) : std::nullopt;
  }
  [[nodiscard]] double velocity() const { return active() && run_->dx ? run_->dx(seconds_) : 0.0; }
  void drop() {
    run_.reset();
    stop();
  }
  // Ends the run at its end value; its completion runs once, after the run is gone.
  void finish() {
    if (!run_) return;
    // Moved out and cleared first, so that a changed() listener or the completion can begin a new
    // run without this one overwriting it.
    Run run = std::move(*run_);
    run_.reset();
    stop();
    owner_->assign(run.end);
    if (run.completion) run.completion();
  }

 protected:
  void updateCurrentTime(int ms) override {
    if (!run_) return;
    seconds_ = ms / 1000.0;
    if (run_->done(seconds_)) {
      finish();
      return;
    }
    owner_->assign(run_->x(seconds_));
  }

 private:
  MotionValue* owner_;
  std::optional<Run> run_;
  double seconds_ = 0;
};

MotionValue::MotionValue(double value, QObject* parent) : QObject(parent), value_(value), runner_(new Runner(this)) {}

MotionValue::~MotionValue() { runner_->drop(); }

bool MotionValue::isAnimating() const { return runner_->active(); }

std::optional<double> MotionValue::runTarget() const { return runner_->target(); }

double MotionValue::velocity() const { return runner_->velocity(); }

void MotionValue::assign(double v) {
  if (v == value_) return;
  value_ = v;
  emit changed(v);
}

void MotionValue::set(double v) {
  runner_->drop();
  assign(v);
}

void MotionValue::stop() { runner_->drop(); }

void MotionValue::spring(const PobiReleaseSpring& spring, std::function<void()> done) {
  runner_->begin({[spring](double t) { return spring.x(t); }, [spring](double t) { return spring.dx(t); },
                  [spring](double t) { return spring.isDone(t); }, spring.end(), std::move(done)});
}

void MotionValue::spring(const SpringSimulation& spring, std::function<void()> done) {
  runner_->begin({[spring](double t) { return spring.x(t); }, [spring](double t) { return spring.dx(t); },
                  [spring](double t) { return spring.isDone(t); }, spring.end(), std::move(done)});
}

void MotionValue::animateTo(double target, int ms, const QEasingCurve& curve, std::function<void()> done) {
  const double from = value_;
  // With nothing to travel, done is called before animateTo returns, so callers must set their
  // state beforehand.
  if (ms <= 0 || from == target) {
    runner_->drop();
    assign(target);
    if (done) done();
    return;
  }
  const double span = ms / 1000.0;
  runner_->begin({[from, target, span, curve](double t) {
                    return from + (target - from) * curve.valueForProgress(std::min(t / span, 1.0));
                  },
                  [from, target, span](double) { return (target - from) / span; },
                  [span](double t) { return t >= span; }, target, std::move(done)});
}

void MotionValue::finishRun() { runner_->finish(); }

// ---- SheetRouteController

SheetRouteController::SheetRouteController(bool reduced, QObject* parent)
    : MotionValue(0, parent), reduced_(reduced) {}

void SheetRouteController::forward(std::function<void()> done) {
  animateTo(1, int(std::lround(forwardMs() * (1 - value()))), QEasingCurve(QEasingCurve::Linear), std::move(done));
}

void SheetRouteController::reverse(std::function<void()> done) {
  animateTo(0, int(std::lround(reverseMs() * value())), QEasingCurve(QEasingCurve::Linear), std::move(done));
}

// ---- release rules

double SheetPhysics::flingCarry(double v) { return v / 1000 * 0.998 / (1 - 0.998); }

// v is positive downward. With h = 600 and f = 0.8, a release at 500 carries 249.5 points, leaving
// 0.8 − 0.416 = 0.384, so it closes; at 300 it keeps 0.55 and opens.
double SheetPhysics::settleTarget(double f, double v, double h) {
  if (h <= 0) return 1;
  if (v <= -kOpenFling) return 1;
  const double p = f - flingCarry(v) / h;
  return p >= 0.5 ? 1 : 0;
}

// The route stays put during a reduced drag, so the fraction comes from the sink: 200 points at v
// = 300 and h = 600 gives 0.42.
double SheetPhysics::reducedRest(double sink, double v, double h) {
  return h > 0 ? 1 - (sink + flingCarry(v)) / h : 1;
}

SpringTolerance SheetPhysics::settleTolerance(double h) {
  if (h > 0) return {0.5 / h, 0.001, 5 / h};
  return {};
}

// ---- SheetDrag

SheetDrag::SheetDrag(SheetDragHooks hooks, SheetRouteController* route, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), route_(route), offset_(0, this) {}

bool SheetDrag::start() {
  if (dragging_) return true;
  if (!hooks_.isCurrent()) return false;
  route_->stop();
  offset_.stop();
  // Stopping dropped the completion that would have cleared this flag.
  moving_ = false;
  const double h = hooks_.height();
  const double o = offset_.value();
  // Rebuilds the raw pull from the offset on show, so the next movement continues without a jump;
  // a held card's sink went through the band and must be inverted.
  if (o < 0) {
    sink_ = (hooks_.held() && h > 0) ? PobiDrag::rubberbandInverse(-o, h) : -o;
  } else {
    sink_ = 0;
  }
  lift_ = (h > 0 && o > 0) ? PobiDrag::rubberbandInverse(o, h) : 0;
  setDragging(true);
  return true;
}

void SheetDrag::setDragging(bool dragging) {
  if (std::exchange(dragging_, dragging) != dragging) emit draggingChanged(dragging);
}

void SheetDrag::catchIfMoving() {
  if (moving_) start();
}

double SheetDrag::update(double x, bool overPull) {
  if (!dragging_) return x;
  if (!hooks_.isCurrent()) {
    setDragging(false);
    return x;
  }
  // Tiny moves are ignored so that jitter does not change the direction end() compares with the
  // release velocity.
  if (std::abs(x) > 0.5) lastDelta_ = x;
  const double h = hooks_.height();
  if (h <= 0) return x;

  if (hooks_.held() || route_->reduced()) {
    const double old = sink_;
    sink_ = std::clamp(old + x, 0.0, h);
    offset_.set(hooks_.held() ? -PobiDrag::rubberband(sink_, h) : -sink_);
    return x - (sink_ - old);
  }

  if (x > 0 && lift_ > 0) {  // a downward move first undoes the over-pull
    const double e = std::min(x, lift_);
    lift_ -= e;
    x -= e;
  }
  // Takes x / h off the fraction and keeps what the clamp refused: at f = 0.95, h = 600, a move of
  // −50 opens 30 points and leaves −20.
  if (x != 0) {
    const double f = route_->value();
    route_->set(std::clamp(f - x / h, 0.0, 1.0));
    x -= (f - route_->value()) * h;
  }
  // Without overPull the upward rest goes back to the caller, which is how SheetRoom knows to
  // scroll its content.
  if (x < 0 && overPull && route_->value() >= 1) {
    lift_ -= x;
    x = 0;
  }
  offset_.set(PobiDrag::rubberband(lift_, h));
  return x;
}

void SheetDrag::springOffsetHome(double velocity) {
  offset_.spring(PobiReleaseSpring(PobiSprings::snap(), offset_.value(), 0, velocity), [this] {
    // The final changed() may have led a listener to start another run; setting 0 would drop it.
    if (!offset_.isAnimating()) offset_.set(0);
  });
}

void SheetDrag::end(double v) {
  if (!dragging_) return;
  setDragging(false);
  if (lastDelta_ * v < 0) v = 0;  // a release against the last movement counts as at rest
  lastDelta_ = 0;
  const double h = hooks_.height();

  if (!hooks_.isCurrent()) {
    lift_ = 0;
    if (offset_.value() > 0) offset_.set(0);
    return;
  }

  if (hooks_.held()) {
    const double s = sink_;
    sink_ = 0;
    lift_ = 0;
    if (route_->reduced()) {
      offset_.animateTo(0, SheetPhysics::kReducedReturnMs, Curves::easeOutCubic());
    } else {
      springOffsetHome(-v);
    }
    // Judged by the raw pull, not the smaller banded offset, and after the return has started, so
    // a refused pop still leaves the card heading home.
    if (s >= SheetPhysics::kHeldPull || v >= SheetPhysics::kOpenFling) hooks_.maybePop();
    return;
  }

  if (route_->reduced()) {
    endReduced(v, h);
    return;
  }

  if (offset_.value() != 0 || lift_ != 0) {
    // Converts the hand's speed to the speed the banded card shows; read before lift_ is cleared.
    const double slope = (lift_ > 0 && h > 0) ? PobiDrag::rubberbandSlope(lift_, h) : 1.0;
    lift_ = 0;
    springOffsetHome(-v * slope);
  }
  if (h > 0) {
    settle(SheetPhysics::settleTarget(route_->value(), v, h), -v / h);
  } else {
    settle(1, 0);
  }
}

void SheetDrag::settle(double target, double velocity) {
  const double h = hooks_.height();
  moving_ = true;
  route_->spring(PobiReleaseSpring(PobiSprings::snap(), route_->value(), target, velocity,
                                   SheetPhysics::settleTolerance(h)),
                 [this, target] {
                   moving_ = false;
                   // A run begun meanwhile owns the route now, so this one must neither set it nor
                   // close the sheet.
                   if (route_->isAnimating()) return;
                   route_->set(target);
                   if (target == 0) hooks_.close();
                 });
}

void SheetDrag::endReduced(double v, double h) {
  const double f = SheetPhysics::reducedRest(sink_, v, h);
  sink_ = 0;
  if (v > -SheetPhysics::kOpenFling && f < 0.5) {
    hooks_.close();  // the card stays where the drag left it while the route fades it out
    return;
  }
  // Set before the run, because a card already at 0 completes inside animateTo and clears it
  // there.
  moving_ = true;
  offset_.animateTo(0, SheetPhysics::kReducedReturnMs, Curves::easeOutCubic(), [this] { moving_ = false; });
}

}  // namespace app
