#pragma once
// The gesture physics of a dismissible phone sheet: it follows the pointer one to one while dragged
// down, stretches like rubber when pulled up beyond fully open, and on release springs open or
// closed by where a fling would carry it. Content that holds its sheet turns the downward drag into
// a rubber band that never closes by itself. The rubber band and the release spring are shared
// with the app's other drag gestures.

#include "app/core/ui/motion/motion.h"

#include <QEasingCurve>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace app {

namespace PobiDrag {
// How far the rubber band lets content follow a raw pull of `d` over an extent `h`: like d at first,
// never reaching h (band(h, h) ≈ 0.355 h). 0 when either is 0 or less.
[[nodiscard]] double rubberband(double d, double h);
// The band's slope at d: how much of a further raw movement shows.
[[nodiscard]] double rubberbandSlope(double d, double h);
// The raw pull whose band is `y`; kept finite for y close to h.
[[nodiscard]] double rubberbandInverse(double y, double h);
}  // namespace PobiDrag

struct SpringTolerance {
  double distance = 0.001;
  double time = 0.001;
  double velocity = 0.001;
};

// A spring read one frame ahead, so that the first frame after a release already moves.
class PobiReleaseSpring {
 public:
  static constexpr double kLead = 0.016667;  // seconds
  PobiReleaseSpring(SpringDescription spring, double start, double end, double velocity,
                    SpringTolerance tolerance = {});
  [[nodiscard]] double x(double t) const { return sim_.x(t + kLead); }
  [[nodiscard]] double dx(double t) const { return sim_.dx(t + kLead); }
  [[nodiscard]] bool isDone(double t) const { return sim_.isDone(t + kLead); }
  [[nodiscard]] double end() const { return sim_.end(); }

 private:
  SpringSimulation sim_;
};

// A number that views draw from, moved by hand or along a run (a spring or a timed curve) on Qt's
// animation clock. Setting the value or stopping drops a run without its completion. Nothing
// ticks while it rests.
class MotionValue : public QObject {
  Q_OBJECT
 public:
  explicit MotionValue(double value = 0, QObject* parent = nullptr);
  ~MotionValue() override;

  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] bool isAnimating() const;
  // Where the running run ends; none at rest.
  [[nodiscard]] std::optional<double> runTarget() const;
  // Units per second of the running run; 0 at rest.
  [[nodiscard]] double velocity() const;

  void set(double v);
  void stop();
  void spring(const PobiReleaseSpring& spring, std::function<void()> done = {});
  void spring(const SpringSimulation& spring, std::function<void()> done = {});
  void animateTo(double target, int ms, const QEasingCurve& curve, std::function<void()> done = {});
  // Jumps the running run to its end and completes it, as if its time had passed.
  void finishRun();

 signals:
  void changed(double value);

 private:
  class Runner;
  void assign(double v);
  void complete();
  double value_;
  Runner* runner_;
};

// The open fraction of a sheet's route (0 closed, 1 open), with the durations it comes and goes in:
// 250 ms in and 200 ms out, 150 ms both ways under reduced motion, linear, and a partial way in
// proportion.
class SheetRouteController : public MotionValue {
  Q_OBJECT
 public:
  explicit SheetRouteController(bool reduced, QObject* parent = nullptr);
  [[nodiscard]] bool reduced() const { return reduced_; }
  [[nodiscard]] int forwardMs() const { return reduced_ ? 150 : 250; }
  [[nodiscard]] int reverseMs() const { return reduced_ ? 150 : 200; }
  void forward(std::function<void()> done = {});
  void reverse(std::function<void()> done = {});

 private:
  bool reduced_;
};

// The release rules as plain numbers, for the drag and its tests.
namespace SheetPhysics {
// A fling's carry at release velocity v (points per second): v / 1000 · 0.998 / (1 − 0.998).
[[nodiscard]] double flingCarry(double v);
// Open (1) or closed (0) for a release at route value `f`, velocity `v` and card height `h`.
[[nodiscard]] double settleTarget(double f, double v, double h);
// Under reduced motion: the fraction the sheet would come to rest at after a sink of `sink`.
[[nodiscard]] double reducedRest(double sink, double v, double h);
// Half a point and 5 points per second, as fractions of the height.
[[nodiscard]] SpringTolerance settleTolerance(double h);
inline constexpr double kOpenFling = 50;   // an upward release at least this fast opens
inline constexpr double kHeldPull = 24;    // a held sheet pulled this far asks to close
inline constexpr int kReducedReturnMs = 150;
}  // namespace SheetPhysics

struct SheetDragHooks {
  std::function<bool()> isCurrent{};  // the sheet's route is on top
  std::function<void()> close{};      // pops the sheet without a result
  std::function<double()> height{};   // the card's height with its outer insets
  std::function<bool()> held{};       // content holds the sheet
  std::function<void()> maybePop{};   // asks the navigator to pop through its guards
};

class SheetDrag : public QObject {
  Q_OBJECT
 public:
  SheetDrag(SheetDragHooks hooks, SheetRouteController* route, QObject* parent = nullptr);

  bool start();
  // Returns the part of `x` the sheet did not use. `overPull` lets an upward move beyond fully open
  // lift the card.
  double update(double x, bool overPull = true);
  void end(double v);
  // A pointer down on a settling sheet takes it over where it stands.
  void catchIfMoving();

  [[nodiscard]] MotionValue& offset() { return offset_; }
  [[nodiscard]] SheetRouteController& route() { return *route_; }
  [[nodiscard]] bool dragging() const { return dragging_; }
  [[nodiscard]] bool moving() const { return moving_; }
  [[nodiscard]] double lift() const { return lift_; }
  [[nodiscard]] double sink() const { return sink_; }

 signals:
  // A hand drag began or ended.
  void draggingChanged(bool dragging);

 private:
  void setDragging(bool dragging);
  void settle(double target, double velocity);
  void endReduced(double v, double h);
  void springOffsetHome(double velocity);
  SheetDragHooks hooks_;
  SheetRouteController* route_;
  MotionValue offset_;
  bool dragging_ = false;
  bool moving_ = false;
  double lift_ = 0;
  double lastDelta_ = 0;
  double sink_ = 0;
};

}  // namespace app
