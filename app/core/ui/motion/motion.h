#pragma once
// Curves and springs of the app's motion, and the one animation class that runs a spring. The
// durations live in the theme (app_motion.h).

#include "app/core/theme/app_motion.h"

#include <QAbstractAnimation>
#include <QEasingCurve>

#include <functional>

namespace app {

// The standard curves (cubic Béziers).
namespace Curves {
[[nodiscard]] const QEasingCurve& easeIn();        // 0.42, 0, 1, 1
[[nodiscard]] const QEasingCurve& easeOut();       // 0, 0, 0.58, 1
[[nodiscard]] const QEasingCurve& easeOutCubic();  // 0.215, 0.61, 0.355, 1
[[nodiscard]] const QEasingCurve& easeOutBack();   // 0.175, 0.885, 0.32, 1.275
}  // namespace Curves

// A damped spring: mass, stiffness, damping.
struct SpringDescription {
  double mass = 1;
  double stiffness = 0;
  double damping = 0;
};

namespace PobiSprings {
// The snap spring of sheets, press feedback and the tab highlight: mass 1, stiffness (2π / 0.3)²,
// critically damped.
[[nodiscard]] SpringDescription snap();
}  // namespace PobiSprings

// A spring from `start` to `end` with a start velocity (units per second). Critically damped,
// under- and over-damped springs all work.
class SpringSimulation {
 public:
  SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                   double distanceTolerance = 1e-3, double velocityTolerance = 1e-3);
  [[nodiscard]] double x(double t) const;   // t in seconds
  [[nodiscard]] double dx(double t) const;
  [[nodiscard]] bool isDone(double t) const;
  [[nodiscard]] double end() const { return end_; }

 private:
  double end_;
  double distTol_, velTol_;
  // Displacement from the end: critically damped (r), or two real roots (r1, r2), or underdamped.
  enum Kind { Critical, Over, Under } kind_;
  double r_ = 0, r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
};

// Runs a value along a spring on Qt's animation clock; stops itself (and so uses no CPU) once the
// spring has settled, ending exactly at the end value.
class SpringAnimation : public QAbstractAnimation {
  Q_OBJECT
 public:
  explicit SpringAnimation(QObject* parent = nullptr);
  // Starts from `from` towards `to` with `velocity`; a running spring is replaced.
  void run(double from, double to, double velocity, SpringDescription spring = PobiSprings::snap());
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] double velocity() const;
  void setValueNow(double v);  // stops and jumps
  [[nodiscard]] int duration() const override { return -1; }

 signals:
  void valueChanged(double value);

 protected:
  void updateCurrentTime(int ms) override;

 private:
  std::optional<SpringSimulation> sim_;
  double value_ = 0;
  int lastMs_ = 0;
};

}  // namespace app
