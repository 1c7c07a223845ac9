/*
 * Builds the shared easing curves and computes spring motion in closed form. A simulation picks
 * its formula once, from the spring's constants, and can then be asked for position and speed at
 * any time in seconds. The animation feeds it the elapsed milliseconds, passes each position on by
 * signal and stops when the simulation reports rest.
 */
#include "app/core/ui/motion/motion.h"

#include <cmath>
#include <numbers>

namespace app {

namespace {
QEasingCurve bezier(double x1, double y1, double x2, double y2) {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return c;
}
}  // namespace

const QEasingCurve& Curves::easeIn() {
  static const QEasingCurve c = bezier(0.42, 0, 1, 1);
  return c;
}
const QEasingCurve& Curves::easeOut() {
  static const QEasingCurve c = bezier(0, 0, 0.58, 1);
  return c;
}
const QEasingCurve& Curves::easeOutCubic() {
  static const QEasingCurve c = bezier(0.215, 0.61, 0.355, 1);
  return c;
}
const QEasingCurve& Curves::easeOutBack() {
  static const QEasingCurve c = bezier(0.175, 0.885, 0.32, 1.275);
  return c;
}

SpringDescription PobiSprings::snap() {
  // Damping of 2·√k at mass 1 is the critical value: k is about 438.6 and the damping about 41.9,
  // so the simulation takes its Critical branch.
  const double k = std::pow(2 * std::numbers::pi / 0.3, 2);
  return {1, k, 2 * std::sqrt(k)};
}

SpringSimulation::SpringSimulation(SpringDescription s, double start, double end, double velocity, double distTol,
                                   double velTol)
    : end_(end), distTol_(distTol), velTol_(velTol) {
  const double x0 = start - end;
  const double disc = s.damping * s.damping - 4 * s.mass * s.stiffness;
  const double scale = std::max(1.0, s.damping * s.damping);
  // Rounding seldom leaves exactly 0 for a critical spring, so the test allows an error relative
  // to the squared damping. Without it the near-zero root would end up as a divisor in one of the
  // other branches.
  if (std::abs(disc) <= 1e-9 * scale) {
    kind_ = Critical;
    r_ = -s.damping / (2 * s.mass);
    c1_ = x0;
    // Follows from the start conditions: x(0) must be `start`, and dx(0) = r·c1 + c2 must be
    // `velocity`.
    c2_ = velocity - r_ * x0;
  } else if (disc > 0) {
    kind_ = Over;
    r1_ = (-s.damping - std::sqrt(disc)) / (2 * s.mass);
    r2_ = (-s.damping + std::sqrt(disc)) / (2 * s.mass);
    c2_ = (velocity - r1_ * x0) / (r2_ - r1_);
    c1_ = x0 - c2_;
  } else {
    kind_ = Under;
    w_ = std::sqrt(-disc) / (2 * s.mass);
    r_ = -s.damping / (2 * s.mass);
    c1_ = x0;
    c2_ = (velocity - r_ * x0) / w_;
  }
}

double SpringSimulation::x(double t) const {
  switch (kind_) {
    case Critical: return end_ + (c1_ + c2_ * t) * std::exp(r_ * t);
    case Over: return end_ + c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case Under: return end_ + std::exp(r_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
  }
  return end_;
}

double SpringSimulation::dx(double t) const {
  switch (kind_) {
    case Critical: {
      const double e = std::exp(r_ * t);
      return r_ * (c1_ + c2_ * t) * e + c2_ * e;
    }
    case Over: return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case Under: {
      const double e = std::exp(r_ * t);
      return e * ((c2_ * w_ + c1_ * r_) * std::cos(w_ * t) + (c2_ * r_ - c1_ * w_) * std::sin(w_ * t));
    }
  }
  return 0;
}

bool SpringSimulation::isDone(double t) const {
  // Both tests are needed, because an underdamped spring passes through its end at full speed.
  return std::abs(x(t) - end_) < distTol_ && std::abs(dx(t)) < velTol_;
}

SpringAnimation::SpringAnimation(QObject* parent) : QAbstractAnimation(parent) {}

void SpringAnimation::run(double from, double to, double velocity, SpringDescription spring) {
  stop();
  sim_.emplace(spring, from, to, velocity);
  value_ = from;
  lastMs_ = 0;
  // Starting can deliver time 0 at once, so the simulation and the starting value must be in place
  // before it.
  start();
}

double SpringAnimation::velocity() const {
  if (!sim_ || state() != Running) return 0;
  // Uses the time of the last step, so the speed belongs to the value last sent and can be handed
  // to a following spring.
  return sim_->dx(lastMs_ / 1000.0);
}

void SpringAnimation::setValueNow(double v) {
  stop();
  sim_.reset();
  value_ = v;
  emit valueChanged(v);
}

void SpringAnimation::updateCurrentTime(int ms) {
  if (!sim_) return;
  lastMs_ = ms;
  const double t = ms / 1000.0;
  if (sim_->isDone(t)) {
    value_ = sim_->end();
    emit valueChanged(value_);
    // The duration is undefined (-1), so the animation would run on without this stop.
    stop();
    return;
  }
  value_ = sim_->x(t);
  emit valueChanged(value_);
}

}  // namespace app
