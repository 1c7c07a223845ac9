// The drag physics of phone sheets with the numbers people feel: where a release settles, how far
// the rubber band stretches, what a held sheet does.
#include "app/core/ui/sheets/sheet_drag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::PobiDrag::rubberband;
using app::PobiDrag::rubberbandInverse;
using app::SheetDrag;
using app::SheetRouteController;
namespace physics = app::SheetPhysics;

// The curve extent * (1 - 1 / (0.55 * d / extent + 1)) reproduces these numbers: 600 on 600 gives
// 600 * (1 - 1 / 1.55) = 212.9, and 60 on 600 gives 600 * (1 - 1 / 1.055) = 31.28.
TEST(SheetPhysics, RubberBandAndItsInverse) {
  EXPECT_NEAR(rubberband(600, 600), 212.9, 0.1) << "pulled up 600 on a 600 sheet";
  EXPECT_NEAR(rubberband(60, 600), 31.28, 0.01);
  EXPECT_NEAR(rubberband(1e9, 600), 600, 0.01) << "approaches, never passes, the extent";
  for (double d : {1.0, 24.0, 240.0, 900.0}) {
    SCOPED_TRACE(d);
    EXPECT_NEAR(rubberbandInverse(rubberband(d, 600), 600), d, 1e-6);
  }
  // Solving the curve at 599.9 would give about 6.5 million, so the 1.09 million expected here
  // pins a limit on how near to the extent the inverse works. Without it the result would run off
  // to infinity at the extent itself.
  const double nearEnd = rubberbandInverse(599.9, 600);
  EXPECT_TRUE(std::isfinite(nearEnd));
  EXPECT_NEAR(nearEnd, 1.09e6, 0.01e6);
  // Nothing pulled, a negative stretch and a zero extent must all come out as exactly 0, with no
  // division by the zero extent.
  EXPECT_EQ(rubberbandInverse(0, 600), 0);
  EXPECT_EQ(rubberbandInverse(-5, 600), 0);
  EXPECT_EQ(rubberbandInverse(5, 0), 0);
  EXPECT_EQ(rubberband(50, 0), 0);
}

TEST(SheetPhysics, WhereAReleaseSettles) {
  struct Case {
    const char* name;
    double fraction, velocity, height, target;
  };
  // The fraction is the share still open, so 240 dragged of 600 leaves 0.6, and a positive
  // velocity points down. Half way counts as open. A fling down at 1000 carries 499 further, 0.83
  // of the sheet, which takes 0.9 below half. Upwards, 50 is already enough to open from 0.05,
  // while 49 is not. With a height of 0 there is nothing to divide by and the sheet stays open.
  const Case cases[] = {
      {"dragged 240 of 600, at rest", 0.6, 0, 600, 1},
      {"dragged 360 of 600, at rest", 0.4, 0, 600, 0},
      {"nearly open, flung down at 1000", 0.9, 1000, 600, 0},
      {"far down, flung up at 50", 0.05, -50, 600, 1},
      {"far down, up at 49 is not a fling", 0.2, -49, 600, 0},
      {"exactly half way", 0.5, 0, 600, 1},
      {"no height yet", 0.1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(physics::settleTarget(c.fraction, c.velocity, c.height), c.target);
  }
  EXPECT_NEAR(physics::flingCarry(1000), 499, 1e-9);
  // At rest the share left is 1 - 200 / 600 = 0.667 and 1 - 350 / 600 = 0.417, one on each side of
  // half.
  EXPECT_NEAR(physics::reducedRest(200, 0, 600), 0.667, 0.001);
  EXPECT_NEAR(physics::reducedRest(350, 0, 600), 0.417, 0.001);
}

TEST(SheetPhysics, ReleaseSpringMovesOnItsFirstFrameAndSettlesWithoutOvershoot) {
  const app::SpringDescription snap = app::PobiSprings::snap();
  EXPECT_NEAR(snap.stiffness, 438.649, 0.001);
  EXPECT_NEAR(snap.damping, 41.888, 0.001);
  const app::PobiReleaseSpring spring(snap, 100, 0, 0);
  // A critically damped spring of unit mass has stiffness w * w and damping 2 * w; with w = 2 * pi
  // / 0.3 = 20.944 that gives the 438.649 and 41.888 above.
  const double w = 2 * M_PI / 0.3;
  // The closed form for a start 100 away from the end with no velocity.
  auto exact = [w](double t) { return (100 + w * 100 * t) * std::exp(-w * t); };
  EXPECT_NEAR(spring.x(0), exact(app::PobiReleaseSpring::kLead), 1e-9) << "read one frame ahead";
  EXPECT_LT(spring.x(0), 100);
  double previous = spring.x(0);
  for (double t = 0.01; t < 1.5; t += 0.01) {
    const double x = spring.x(t);
    EXPECT_GE(x, -1e-9) << "critically damped: never past the end";
    EXPECT_LE(x, previous + 1e-9);
    previous = x;
  }
  EXPECT_TRUE(spring.isDone(1.5));
  EXPECT_FALSE(spring.isDone(0.1));
}

// A phone sheet 600 high on top of its navigator, driven by hand.
struct Sheet {
  SheetRouteController route{false};
  double height = 600;
  bool current = true;
  bool held = false;
  int closes = 0;
  int popRequests = 0;
  // Declared last, so the route it points to and the fields its hooks read are built before it and
  // destroyed after it. The hooks capture this, so a Sheet has to stay where it was built.
  SheetDrag drag;
  explicit Sheet(bool reduced = false, bool holds = false)
      : route(reduced),
        held(holds),
        drag(app::SheetDragHooks{.isCurrent = [this] { return current; },
                                 .close = [this] { ++closes; },
                                 .height = [this] { return height; },
                                 .held = [this] { return held; },
                                 .maybePop = [this] { ++popRequests; }},
             &route) {
    route.set(1);
  }
  // A failed assertion here leaves only pull, not the test that called it.
  void pull(std::initializer_list<double> moves) {
    ASSERT_TRUE(drag.start());
    for (double m : moves) drag.update(m);
  }
  // Lets every running spring and curve reach its end.
  void settle() {
    // Several rounds, so that a run started by the end of another is finished too.
    for (int i = 0; i < 4; ++i) {
      route.finishRun();
      drag.offset().finishRun();
    }
  }
};

TEST(SheetDragTest, ReleasesSettleOpenOrClosed) {
  struct Case {
    const char* name;
    std::initializer_list<double> moves;
    double velocity;
    bool closes;
  };
  // The upward fling counts because its last move was up: 490 of 600 down leaves 0.18, which at
  // rest would close. The last case shows the opposite rule: 400 down leaves 0.33 and closes,
  // although -2000 taken at its word would open it.
  const Case cases[] = {
      {"down 240, at rest", {120, 120}, 0, false},
      {"down 360, at rest", {200, 160}, 0, true},
      {"down 60, flung down at 1000", {60}, 1000, true},
      {"down 500 then up, flung up at 60", {500, -10}, -60, false},
      // An upward velocity after a downward last move is noise: the release counts as at rest.
      {"down 100, velocity against the move", {100}, -2000, false},
      {"down 400, velocity against the move", {400}, -2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s;
    s.pull(c.moves);
    s.drag.end(c.velocity);
    EXPECT_TRUE(s.drag.moving());
    // The target is known as soon as the finger lifts; the close is counted after the run has been
    // finished. The assertion guards the dereference on the next line.
    ASSERT_TRUE(s.route.runTarget().has_value());
    EXPECT_EQ(*s.route.runTarget(), c.closes ? 0.0 : 1.0);
    s.settle();
    EXPECT_EQ(s.closes, c.closes ? 1 : 0);
    EXPECT_EQ(s.route.value(), c.closes ? 0.0 : 1.0);
    EXPECT_FALSE(s.drag.moving());
  }
}

TEST(SheetDragTest, OverPullStretchesAndADownwardMoveFirstUndoesIt) {
  Sheet s;
  s.pull({-600});
  EXPECT_EQ(s.route.value(), 1);
  EXPECT_NEAR(s.drag.offset().value(), 212.9, 0.1);
  s.drag.update(450);  // undoes 450 of the 600 lift; the sheet itself has not moved
  EXPECT_EQ(s.route.value(), 1);
  // The lift is the raw distance pulled, 600 - 450, whereas the offset is that distance after the
  // rubber band.
  EXPECT_NEAR(s.drag.lift(), 150, 1e-9);
  s.drag.update(210);  // the last 150 of lift, then 60 of sheet
  EXPECT_EQ(s.drag.lift(), 0);
  EXPECT_NEAR(s.route.value(), 0.9, 1e-9);
  EXPECT_EQ(s.drag.offset().value(), 0);

  Sheet up;
  up.pull({-600});
  up.drag.end(-300);
  // The card springs home; a room's drag (no over-pull) would have handed the move back instead.
  ASSERT_TRUE(up.drag.offset().runTarget().has_value());
  EXPECT_EQ(*up.drag.offset().runTarget(), 0);
  up.settle();
  EXPECT_EQ(up.drag.offset().value(), 0);
  EXPECT_EQ(up.closes, 0);

  Sheet room;
  ASSERT_TRUE(room.drag.start());
  // The result of update is the part of the move it did not use, and the false turns over-pulling
  // off, so the whole -40 comes back.
  EXPECT_EQ(room.drag.update(-40, false), -40) << "fully open: the upward move goes back to the content";
  EXPECT_EQ(room.drag.offset().value(), 0);
}

TEST(SheetDragTest, AHeldSheetSpringsBackAndOnlyAsksAfterAFirmPull) {
  Sheet firm(false, true);
  firm.pull({60});
  // Downward stretch is negative and upward stretch positive; 60 goes through the same band as an
  // over-pull.
  EXPECT_NEAR(firm.drag.offset().value(), -31.28, 0.01);
  EXPECT_EQ(firm.route.value(), 1) << "a held sheet never moves its route";
  firm.drag.end(0);
  EXPECT_EQ(firm.popRequests, 1);
  firm.settle();
  EXPECT_EQ(firm.drag.offset().value(), 0);
  EXPECT_EQ(firm.closes, 0);

  Sheet light(false, true);
  light.pull({10});
  light.drag.end(30);
  EXPECT_EQ(light.popRequests, 0);
  // The same 10 of pull asks at a velocity of 50 but not at 30, so either distance or speed can
  // make a pull firm.
  Sheet flung(false, true);
  flung.pull({10});
  flung.drag.end(50);
  EXPECT_EQ(flung.popRequests, 1);
}

TEST(SheetDragTest, ReducedMotionMovesWithoutStretchOrSprings) {
  Sheet back(true);
  back.pull({200});
  EXPECT_EQ(back.drag.offset().value(), -200) << "one to one, no band";
  EXPECT_EQ(back.route.value(), 1);
  back.drag.end(0);
  EXPECT_EQ(back.closes, 0);
  EXPECT_TRUE(back.drag.moving());
  back.settle();
  EXPECT_EQ(back.drag.offset().value(), 0);
  EXPECT_FALSE(back.drag.moving());

  // Past half, close is called by end itself, with no settle needed first.
  Sheet closes(true);
  closes.pull({350});
  closes.drag.end(0);
  EXPECT_EQ(closes.closes, 1);
  EXPECT_EQ(closes.drag.offset().value(), -350) << "it stays where the drag left it while it fades";
}

TEST(SheetDragTest, NothingMovesWithoutADragOrWhenAnotherRouteIsOnTop) {
  Sheet s;
  // Without a start, update hands the whole move back and end does nothing, however fast the
  // fling.
  EXPECT_EQ(s.drag.update(80), 80);
  s.drag.end(3000);
  EXPECT_EQ(s.route.value(), 1);
  s.current = false;
  EXPECT_FALSE(s.drag.start());
  s.current = true;
  // With no height start still succeeds, but a move cannot be turned into a share of the sheet.
  s.height = 0;
  s.pull({80});
  EXPECT_EQ(s.route.value(), 1) << "no height yet: the delta is handed back";
}

TEST(SheetDragTest, APointerDownCatchesASettlingSheetWhereItStands) {
  Sheet s;
  s.pull({300});
  s.drag.end(0);
  ASSERT_TRUE(s.drag.moving());
  s.route.set(0.3);  // where the spring had brought it
  // Catching turns the settling run into a drag without a call to start. The next move counts from
  // 0.3, so 60 up of 600 gives 0.4, which at rest is below half and closes.
  s.drag.catchIfMoving();
  EXPECT_TRUE(s.drag.dragging());
  EXPECT_FALSE(s.route.isAnimating());
  s.drag.update(-60);
  EXPECT_NEAR(s.route.value(), 0.4, 1e-9);
  s.drag.end(0);
  s.settle();
  EXPECT_EQ(s.closes, 1);
}

}  // namespace
