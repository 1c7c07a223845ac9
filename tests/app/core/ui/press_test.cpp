/*
 * Drives PressFeedback through its pointer calls and through real Qt mouse and key events, then
 * checks the press amount and the scale, opacity and graphics effect that go with it. A press
 * jumps to a first-frame amount at once, animates to 1, and returns to 0 after release. Tests that
 * check the animation wait on a condition, while changes to the hold are checked straight after
 * the call that causes them.
 */
#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "tests/support/event_wait.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace app {
namespace {

class PressTest : public ::testing::Test {
 protected:
  // Parents the view to the given widget but adds it to no layout, so a test that needs real
  // geometry must add it itself.
  PressFeedback* make(PressKind kind, QWidget* parent, std::function<void()> tap = [] {}) {
    auto* child = new QWidget;
    child->setMinimumSize(120, 60);
    auto* p = new PressFeedback(child, kind, parent);
    // Passing {} gives an empty function, which leaves the view without a tap; the default is a
    // do-nothing tap, which still makes it pressable.
    if (tap) p->setOnTap(std::move(tap));
    return p;
  }
  void SetUp() override {
    window.resize(400, 300);
    new QVBoxLayout(&window);
  }
  QWidget window;
};

TEST_F(PressTest, FirstFrameThenFullPressThenSpringBack) {
  PressFeedback* card = make(PressKind::card, &window);
  window.show();
  EXPECT_NEAR(PressFeedback::firstFrameAmount(), 0.29, 0.02);
  card->pointerDown(card->mapToGlobal(QPointF(10, 10)));
  // No event loop has run since pointerDown, so the first step must be applied inside that call.
  EXPECT_NEAR(card->pressedAmount(), PressFeedback::firstFrameAmount(), 1e-9);
  EXPECT_NE(card->graphicsEffect(), nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return card->pressedAmount() >= 1.0 - 1e-9; }, 1000));
  EXPECT_NEAR(card->currentScale(), 0.97, 1e-9);
  EXPECT_NEAR(card->currentOpacity(), 0.85, 1e-9);
  card->pointerUp();
  // The comparison with 0 is exact: the spring has to settle fully before the effect is expected
  // to be gone.
  ASSERT_TRUE(pobitest::waitUntil([&] { return card->pressedAmount() == 0; }, 2000));
  EXPECT_EQ(card->graphicsEffect(), nullptr) << "an unpressed view costs nothing extra";
}

TEST_F(PressTest, WanderingPastTheSlopLetsGo) {
  PressFeedback* pill = make(PressKind::pill, &window);
  window.show();
  const QPointF at = pill->mapToGlobal(QPointF(20, 20));
  pill->pointerDown(at);
  // Both moves are measured from the press point, not from each other: 17 px keeps the hold and 19
  // px ends it.
  pill->pointerMove(at + QPointF(17, 0));
  EXPECT_TRUE(pill->isHeld());
  pill->pointerMove(at + QPointF(19, 0));
  EXPECT_FALSE(pill->isHeld());
  EXPECT_EQ(PressFeedback::claimed(), nullptr);
}

TEST_F(PressTest, OnlyTheInnermostReactsAndOnlyToThePrimaryButton) {
  auto* innerChild = new QWidget;
  innerChild->setMinimumSize(80, 40);
  auto* inner = new PressFeedback(innerChild, PressKind::pill);
  inner->setOnTap([] {});
  auto* holder = new QWidget;
  auto* hl = new QVBoxLayout(holder);
  hl->addWidget(inner);
  // Leaves a strip under the inner view that belongs only to the outer one; the later press at
  // height() - 10 lands there.
  hl->addSpacing(80);
  auto* outer = new PressFeedback(holder, PressKind::card, &window);
  outer->setOnTap([] {});
  window.layout()->addWidget(outer);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(inner->isHeld());
  EXPECT_FALSE(outer->isHeld());
  QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(inner->isHeld());
  QTest::mousePress(outer, Qt::LeftButton, {}, QPoint(5, outer->height() - 10));
  EXPECT_TRUE(outer->isHeld());
  QTest::mouseRelease(outer, Qt::LeftButton, {}, QPoint(5, outer->height() - 10));
  QTest::mousePress(inner, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_FALSE(inner->isHeld());
  QTest::mouseRelease(inner, Qt::RightButton, {}, QPoint(10, 10));
}

TEST_F(PressTest, InactiveViewsShowNothingAndRowsNeverShrink) {
  PressFeedback* none = make(PressKind::card, &window, {});
  EXPECT_FALSE(none->isActive());
  none->pointerDown(QPointF(1, 1));
  EXPECT_EQ(none->pressedAmount(), 0);
  PressFeedback* watch = make(PressKind::card, &window, {});
  watch->setFeedbackOnly(true);
  watch->setActiveWhenWatching(false);
  EXPECT_FALSE(watch->isActive());

  PressFeedback* row = make(PressKind::row, &window);
  row->pointerDown(QPointF(1, 1));
  ASSERT_TRUE(pobitest::waitUntil([&] { return row->pressedAmount() >= 1.0 - 1e-9; }, 1000));
  // The amount still runs to 1 for a row, yet it changes neither scale nor opacity, so no effect
  // is needed.
  EXPECT_EQ(row->currentScale(), 1.0);
  EXPECT_EQ(row->currentOpacity(), 1.0);
  EXPECT_EQ(row->graphicsEffect(), nullptr);
  // Disabled while pressed: it lets go.
  row->setEnabled(false);
  // No pointerUp was sent, so disabling alone has to end the hold.
  EXPECT_FALSE(row->isHeld());
}

TEST_F(PressTest, ReducedMotionKeepsTheSizeButStillFades) {
  PobiMotion::setReduced(true);
  PressFeedback* card = make(PressKind::card, &window);
  card->pointerDown(QPointF(1, 1));
  ASSERT_TRUE(pobitest::waitUntil([&] { return card->pressedAmount() >= 1.0 - 1e-9; }, 1000));
  // At full press a card otherwise shrinks to 0.97; here only the fade to 0.85 remains.
  EXPECT_EQ(card->currentScale(), 1.0);
  EXPECT_NEAR(card->currentOpacity(), 0.85, 1e-9);
  card->pointerUp();
  PobiMotion::setReduced(false);
}

TEST_F(PressTest, ClickEnterAndSpaceRunTheTap) {
  int taps = 0;
  PressFeedback* pill = make(PressKind::pill, &window, [&] { ++taps; });
  window.layout()->addWidget(pill);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(taps, 1);
  pill->setFocus(Qt::TabFocusReason);
  QTest::keyClick(pill, Qt::Key_Return);
  QTest::keyClick(pill, Qt::Key_Space);
  // One click, then Return and Space, each adding a single tap: 1 + 1 + 1.
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(pill->focusPolicy(), Qt::StrongFocus);
}

}  // namespace
}  // namespace app
