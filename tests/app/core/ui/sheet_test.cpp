// The sheet system on a real navigator: bottom sheet or card by the window, the opening guard, what
// the opener receives, which routes popSheet may close, the room's fit, scroll and pull, the
// sheet's height following its content, and the pictures a moving card is drawn from.
#include "app/core/theme/app_motion.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/sheet_room.h"
#include "app/core/ui/shell/render_lite.h"
#include "platform/async/clock.h"
#include "platform/ui/desktop.h"
#include "tests/app/core/ui/sheet_test_support.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using namespace sheettest;
using app::DesktopCard;
using app::LiquidGlassSheet;
using app::popSheet;
using app::showLiquidGlassSheet;
using app::showLiquidGlassSheetResult;

// Opens content taller than any of the windows, so that the box has to take its largest size, and
// compares that size with the table. A window under 1024 wide gets a bottom sheet across the
// window but at most 640 wide. From 1024 on it gets a card that leaves 64 of each dimension free
// and is at most 560 wide.
TEST(SheetOpening, BottomSheetOnAPhoneCardOnADesktopAndCardSizes) {
  struct Case {
    const char* name;
    QSize window;
    bool card;
    int width;
    int maxHeight;
  };
  // At 1000 by 800 the sheet stops at 640 wide and may use the whole 800 of height. At 1200 by 800
  // the card may be 800 - 64 = 736 high, and at 1024 by 700 it may be 700 - 64 = 636.
  const Case cases[] = {
      {"phone", {390, 844}, false, 390, 844},
      {"wide phone layout", {1000, 800}, false, 640, 800},
      {"1200 by 800", {1200, 800}, true, 560, 736},
      {"1024 by 700", {1024, 700}, true, 560, 636},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w(c.window.width(), c.window.height());
    watchTask(showLiquidGlassSheetResult(w.base, block(3000)));
    finishMotion(w.nav);
    pobi::Route* route = w.nav->top();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->sheetForm() == pobi::SheetForm::Card, c.card);
    // The form has to show in the content as well as in the route: a card wraps what it was given
    // in a DesktopCard, and a bottom sheet must not.
    EXPECT_EQ(qobject_cast<DesktopCard*>(route->content()) != nullptr, c.card);
    const QRect box = route->box()->geometry();
    EXPECT_EQ(box.width(), c.width);
    EXPECT_EQ(box.height(), c.maxHeight) << "tall content fills the most it may";
    // Half a pixel is allowed because an odd remainder cannot be split evenly between the two
    // sides.
    EXPECT_NEAR(box.left() + box.width() / 2.0, c.window.width() / 2.0, 0.5);
    if (!c.card) {
      // QRect::bottom() is top + height - 1, so a box standing on the foot of an 844 high window
      // reports 843.
      EXPECT_EQ(box.bottom(), c.window.height() - 1);
    }
  }
  EXPECT_EQ(DesktopCard::maxSizeFor({1200, 800}), QSize(560, 736));
  // Below 624 the window limits the width instead of the cap: 590 - 64 = 526.
  EXPECT_EQ(DesktopCard::maxSizeFor({590, 800}).width(), 526);
}

// A sheet takes the form of the width it stands in, also while it is open: across 1024 the same
// content moves between a bottom sheet with its handle and a centred card, and the opener still gets
// what the content answers.
TEST(SheetOpening, AnOpenSheetTakesTheFormOfTheWindowItStandsIn) {
  const struct {
    const char* what;
    QSize from, to;
  } cases[] = {{"a card on a window narrowed to a phone's", {1280, 800}, {390, 844}},
               {"a bottom sheet on a window widened to a desktop's", {390, 844}, {1280, 800}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(c.from.width(), c.from.height());
    QWidget* content = block(200);
    auto opened = watchTask(showLiquidGlassSheet<int>(w.base, content));
    finishMotion(w.nav);
    pobi::Route* route = w.nav->top();
    ASSERT_TRUE(route);
    // Read before the resize, because the expectation is the opposite of the form it opened in. A
    // sheet that opened as Bottom at 390 has to be a card at 1280, and the other way round.
    const bool card = route->sheetForm() == pobi::SheetForm::Bottom;  // the form it is to take
    w.resize(c.to.width(), c.to.height());
    finishMotion(w.nav);
    ASSERT_EQ(w.nav->top(), route) << "the same route";
    EXPECT_EQ(route->sheetForm() == pobi::SheetForm::Card, card);
    // top() casts the route's content and gives null for another type, so these two lookups show
    // that one wrapper has been replaced by the other, not nested inside it.
    EXPECT_EQ(top<DesktopCard>(w.nav) != nullptr, card);
    auto* sheet = top<LiquidGlassSheet>(w.nav);
    EXPECT_EQ(sheet != nullptr, !card);
    if (sheet) EXPECT_TRUE(sheet->isAncestorOf(content) && sheet->drag()) << "with its handle and drag";
    // What the content asks about its surroundings has to change with the wrapper, or it would go
    // on laying itself out for the form it has left.
    EXPECT_EQ(pobi::Desktop::of(content), card);
    EXPECT_TRUE(content->isVisible());
    const QRect box = route->box()->geometry();
    if (card) EXPECT_EQ(box.width(), 560);
    else EXPECT_EQ(box.bottom(), c.to.height() - 1) << "at the window's foot";
    // The content is the handle that popSheet finds the route by, so this also shows that the link
    // between the two survived the move into another wrapper.
    EXPECT_TRUE(popSheet(content, QVariant(7)));
    ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
    EXPECT_EQ(*opened->value, std::optional<int>(7));
  }
}

// A sheet opened from inside a card is again a card; when the window narrows, both become bottom
// sheets, the inner one still on top.
TEST(SheetOpening, FromInsideACardItIsACardAndFollowsThatCard) {
  Window w(1200, 800);
  watchTask(showLiquidGlassSheetResult(w.base, block(200, QStringLiteral("outer"))));
  QWidget* outer = w.window.findChild<QWidget*>(QStringLiteral("outer"));
  ASSERT_TRUE(outer);
  EXPECT_TRUE(pobi::Desktop::of(outer));
  // The opener here is the content of the first card, not the base page, so the new sheet has to
  // find the navigator and its form from inside a route.
  watchTask(showLiquidGlassSheetResult(outer, block(200, QStringLiteral("inner"))));
  finishMotion(w.nav);
  ASSERT_TRUE(top<DesktopCard>(w.nav));
  ASSERT_EQ(w.nav->depth(), 2);
  w.resize(590, 800);
  finishMotion(w.nav);
  // Every route is looked at, not just the top one: the covered sheet has to change its form too,
  // or it would reappear as a card in a narrow window once the inner one closes.
  for (pobi::Route* route : w.nav->routes()) EXPECT_EQ(route->sheetForm(), pobi::SheetForm::Bottom);
  EXPECT_TRUE(top<LiquidGlassSheet>(w.nav)->isAncestorOf(w.window.findChild<QWidget*>(QStringLiteral("inner"))));
  // 590 is under the 640 cap of a bottom sheet, so it takes the whole width of the window.
  EXPECT_EQ(w.nav->top()->box()->width(), 590);
}

TEST(SheetOpening, TheFirst300MsAreGuardedAgainstBarrierAndEscape) {
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    // The fake clock stands still unless the test moves it. Finishing the motion therefore uses up
    // none of the guard's 300 ms, and the clicks below fall on exact times.
    pobi::FakeClock clock;
    pobi::ScopedClock scoped(clock);
    Window w(size.width(), size.height());
    auto opened = watchTask(showLiquidGlassSheetResult(w.base, block(200)));
    finishMotion(w.nav);
    pobi::Route* route = w.nav->top();
    clock.advance(100);
    tapBarrier(route);
    QTest::keyClick(route->content(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.nav->depth(), 1) << "a stray second click does not close what it just opened";
    // 100 + 200 = 300, the first moment at which the guard lets go, so the limit itself already
    // counts as open.
    clock.advance(200);
    tapBarrier(route);
    ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
    // The task has finished but carries no value: closing by the barrier differs from closing by
    // popSheet with an answer.
    EXPECT_FALSE(opened->value->has_value());
  }
}

TEST(SheetOpening, EscapeClosesTheTopSheetOnlyWhenDismissible) {
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    for (const bool dismissible : {true, false}) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(size.width()).arg(dismissible).toStdString());
      pobi::FakeClock clock;
      pobi::ScopedClock scoped(clock);
      Window w(size.width(), size.height());
      QWidget* content = block(200);
      auto opened = watchTask(showLiquidGlassSheetResult(w.base, content, {.dismissible = dismissible}));
      finishMotion(w.nav);
      // 400 ms is past the opening guard. Without this step a refused Escape could be the guard's
      // work and would say nothing about dismissible.
      clock.advance(400);
      pobi::Route* route = w.nav->top();
      QTest::keyClick(content, Qt::Key_Escape);
      if (!dismissible) tapBarrier(route);
      QCoreApplication::processEvents();
      EXPECT_EQ(w.nav->depth(), dismissible ? 0 : 1);
      if (!dismissible) {
        // Dismissible limits what the user can do from outside. The content can still close its
        // own sheet and hand over a result.
        EXPECT_TRUE(popSheet(content, QStringLiteral("done")));
        ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
        EXPECT_EQ((*opened->value)->toString(), QStringLiteral("done"));
      }
    }
  }
}

TEST(SheetOpening, UnderReducedMotionSheetsFadeInPlaceAndCardsDoNotGrow) {
  // The setting is shared by the whole process, so it is put back to false below, both for the
  // second half of this test and for the tests that run after it.
  app::PobiMotion::setReduced(true);
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    Window w(size.width(), size.height());
    watchTask(showLiquidGlassSheetResult(w.base, block(200)));
    QWidget* box = w.nav->top()->box();
    const auto* effect = qobject_cast<app::FadeScaleEffect*>(box->graphicsEffect());
    ASSERT_TRUE(effect) << "it comes in by fading";
    // Read before the motion is finished: the effect has to be there, partly clear, from the first
    // frame, while the scale stays at 1 throughout.
    EXPECT_LT(effect->opacity(), 1);
    EXPECT_EQ(effect->scale(), 1);
    // A bottom sheet normally starts below the window, so its place is what reduced motion
    // changes. A card is centred either way, and its scale was checked above.
    if (size.width() < 1024) {
      EXPECT_EQ(box->geometry().bottom(), size.height() - 1) << "standing in its place from the first frame";
    }
    finishMotion(w.nav);
    EXPECT_FALSE(box->graphicsEffect()) << "at rest it is drawn as it is";
  }
  app::PobiMotion::setReduced(false);
  Window w;
  watchTask(showLiquidGlassSheetResult(w.base, block(200)));
  // At rest the box would be 200 + 69 = 269 high with its top at 844 - 269 = 575. A top below 644
  // shows that it is still on its way up.
  EXPECT_GT(w.nav->top()->box()->geometry().top(), 844 - 200) << "normally it slides up from below";
  EXPECT_FALSE(w.nav->top()->box()->graphicsEffect());
}

TEST(SheetOpening, TheOpenerGetsThePoppedValueTyped) {
  Window w;
  QWidget* content = block(200);
  auto opened = watchTask(showLiquidGlassSheet<int>(w.base, content));
  // The value travels as a QVariant and is turned into the int named in the template argument
  // before the opener sees it.
  EXPECT_TRUE(popSheet(content, 7));
  EXPECT_FALSE(popSheet(content, 8)) << "a route already leaving is not closed twice";
  ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
  EXPECT_EQ(*opened->value, 7);
  EXPECT_EQ(w.nav->depth(), 0);
}

// Walks through the states in which a sheet's content may ask to close: covered by another sheet,
// covered by a page, already closed by a drag, and on top. The steps build on each other, so their
// order matters.
TEST(PopSheet, ClosesOnlyItsOwnRouteWhenItIsOnTop) {
  Window w;
  QWidget* first = block(200, QStringLiteral("first"));
  watchTask(showLiquidGlassSheetResult(w.base, first));
  QWidget* second = block(200, QStringLiteral("second"));
  watchTask(showLiquidGlassSheetResult(first, second));
  EXPECT_FALSE(popSheet(first, 1)) << "another sheet stands above it";
  EXPECT_EQ(w.nav->depth(), 2);

  // A plain page goes on the same stack as the sheets, which makes the depth 3. It has to be
  // popped again before the second sheet can be dragged.
  w.nav->pushPage(block(100, QStringLiteral("page")));
  EXPECT_FALSE(popSheet(second)) << "a page pushed above the sheet stays";
  EXPECT_EQ(w.nav->depth(), 3);
  ASSERT_TRUE(w.nav->pop());

  auto* body = top<LiquidGlassSheet>(w.nav);
  ASSERT_TRUE(body && body->drag());
  // The sheet is brought to rest first, so that the drag starts from fully open and the distance
  // below is measured from there.
  finishMotion(w.nav);
  ASSERT_TRUE(body->drag()->start());
  // Four fifths of the card's height, let go with no speed: the distance alone has to be enough to
  // close it.
  body->drag()->update(body->cardHeight() * 0.8);
  body->drag()->end(0);
  body->drag()->route().finishRun();  // settles closed: the drag closes the sheet
  EXPECT_EQ(w.nav->depth(), 1);
  EXPECT_FALSE(popSheet(second)) << "already closed by the drag";
  EXPECT_EQ(w.nav->depth(), 1);
  EXPECT_TRUE(popSheet(first));
  EXPECT_FALSE(popSheet(w.base)) << "the base page is no route";
}

TEST(SheetOpening, ALeavingSheetStaysInViewTakingNoInputUntilItHasGone) {
  Window w;
  QWidget* content = block(200);
  auto opened = watchTask(showLiquidGlassSheetResult(w.base, content));
  finishMotion(w.nav);
  QWidget* box = w.nav->top()->box();
  // Kept from before the pop, as the measure for whether the leaving sheet has started to move
  // down.
  const QRect rest = box->geometry();
  ASSERT_TRUE(popSheet(content, 1));
  ASSERT_TRUE(pumpUntil([&] { return opened->done; })) << "the opener hears at once";
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(w.nav->depth(), 0);
  // Either state will do, because the sheet may already have finished leaving by the time the
  // events have been pumped.
  ASSERT_TRUE(pumpUntil([&] { return !box->isVisible() || box->y() > rest.y(); }, 1000));
  finishMotion(w.nav);
  pobi::test::settle();
  // The content belongs to its route, so once the route has gone and deferred deletions have run
  // it can no longer be found under the window.
  EXPECT_FALSE(w.window.findChild<QWidget*>(QStringLiteral("content")));
  EXPECT_TRUE(w.window.findChild<QWidget*>(QStringLiteral("base-field"))->isVisible());
}

// ---- the room

TEST(SheetRoom, ShortContentSetsTheHeightTallContentScrolls) {
  Window w;
  watchTask(showLiquidGlassSheetResult(w.base, block(300)));
  finishMotion(w.nav);
  auto* body = top<LiquidGlassSheet>(w.nav);
  ASSERT_TRUE(body);
  // 8 + 10 + 5 + 16 above the content, 22 + 8 below.
  EXPECT_EQ(w.nav->top()->box()->height(), 300 + 69);
  // 369 fits well within 844, so the room has nothing to scroll and the bar's range is empty.
  EXPECT_FALSE(body->room()->overflowing());
  EXPECT_EQ(body->room()->scrollArea()->verticalScrollBar()->maximum(), 0);

  Window tall;
  watchTask(showLiquidGlassSheetResult(tall.base, block(900)));
  // The window shrinks after the sheet has opened, so the room has to work out its fit again
  // instead of keeping the one from opening.
  tall.resize(390, 600);
  finishMotion(tall.nav);
  auto* tallBody = top<LiquidGlassSheet>(tall.nav);
  EXPECT_EQ(tall.nav->top()->box()->height(), 600);
  EXPECT_TRUE(tallBody->room()->overflowing());
  // The frame around the content takes 69, which leaves 600 - 69 = 531 of view for 900 of content.
  // The range is therefore 900 - 531 = 369.
  EXPECT_EQ(tallBody->room()->scrollArea()->verticalScrollBar()->maximum(), 900 - (600 - 69));
}

TEST(SheetRoom, ContentThatFillsItsParentGetsExactlyTheRoom) {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->addWidget(block(40, QStringLiteral("title")));
  auto* list = new QListWidget;
  for (int i = 0; i < 200; ++i) list->addItem(QStringLiteral("row %1").arg(i));
  // The stretch makes the list take what height is left over. That marks the content as one that
  // fills its parent, unlike a block of fixed height.
  col->addWidget(list, 1);
  EXPECT_FALSE(app::sheetContentMayGrow(content));
  EXPECT_TRUE(app::sheetContentMayGrow(block(10)));
  Window w(390, 600);
  watchTask(showLiquidGlassSheetResult(w.base, content));
  finishMotion(w.nav);
  auto* room = top<LiquidGlassSheet>(w.nav)->room();
  // Exactly the viewport's height: any more and the room would scroll as well as the list, any
  // less and a gap would stay under the list.
  EXPECT_EQ(content->height(), room->scrollArea()->viewport()->height());
  EXPECT_EQ(room->scrollArea()->verticalScrollBar()->maximum(), 0) << "the list scrolls, not the room";
}

// A pointer event at a screen point: the sheet under it moves while it is dragged.
void mouse(QWidget* w, QEvent::Type type, QPoint global, qint64 ms) {
  // Qt's event carries the buttons still down after it, so a release of the left button must
  // report none.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  // The local point is worked out anew for each event from the screen point. With a fixed local
  // point the pointer would travel along with the sheet it is pulling.
  QMouseEvent e(type, w->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
  // The time is set by hand, so that the speed of a drag comes from the test's numbers and not
  // from how fast it runs.
  e.setTimestamp(quint64(ms));
  QCoreApplication::sendEvent(w, &e);
}

TEST(SheetRoom, ADragScrollsTheContentToItsTopThenPullsTheSheet) {
  Window w(390, 600);
  watchTask(showLiquidGlassSheetResult(w.base, block(1500)));
  finishMotion(w.nav);
  auto* body = top<LiquidGlassSheet>(w.nav);
  QScrollArea* scroll = body->room()->scrollArea();
  // Starting 120 down leaves the drag something to scroll before it reaches the top, where the
  // sheet takes over.
  scroll->verticalScrollBar()->setValue(120);
  QWidget* vp = scroll->viewport();
  const QPoint start = vp->mapToGlobal(QPoint(100, 100));
  mouse(vp, QEvent::MouseButtonPress, start, 0);
  mouse(vp, QEvent::MouseMove, start + QPoint(0, 100), 16);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 20) << "first the content scrolls";
  EXPECT_EQ(body->drag()->route().value(), 1);
  // Of these next 100 pixels, 20 bring the content to its top and the remaining 80 pull the sheet.
  mouse(vp, QEvent::MouseMove, start + QPoint(0, 200), 32);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(body->room()->pulling());
  EXPECT_NEAR(body->drag()->route().value(), 1 - 80.0 / body->cardHeight(), 1e-9) << "then the sheet follows";
  // Going back up 100 runs the same split in reverse: 80 push the sheet fully open, and the last
  // 20 scroll the content.
  mouse(vp, QEvent::MouseMove, start + QPoint(0, 100), 48);
  EXPECT_EQ(body->drag()->route().value(), 1) << "back up: the sheet is full open again";
  EXPECT_FALSE(body->room()->pulling());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 20) << "and the content scrolls on";
  mouse(vp, QEvent::MouseButtonRelease, start + QPoint(0, 100), 64);
  EXPECT_EQ(w.nav->depth(), 1);
}

TEST(SheetRoom, APullReleasedFarDownClosesTheSheet) {
  Window w(390, 844);
  auto opened = watchTask(showLiquidGlassSheetResult(w.base, block(400)));
  finishMotion(w.nav);
  auto* body = top<LiquidGlassSheet>(w.nav);
  QWidget* vp = body->room()->scrollArea()->viewport();
  const QPoint start = vp->mapToGlobal(QPoint(50, 50));
  mouse(vp, QEvent::MouseButtonPress, start, 0);
  // Ten moves of 40 in steps of 100 ms carry the pointer 400 down, on a sheet 400 + 69 = 469 high.
  for (int i = 1; i <= 10; ++i) mouse(vp, QEvent::MouseMove, start + QPoint(0, 40 * i), 100 * i);
  mouse(vp, QEvent::MouseButtonRelease, start + QPoint(0, 400), 1001);
  // The release starts a run and does not close at once, so the run is finished by hand before the
  // opener is expected to hear.
  EXPECT_TRUE(body->drag()->moving());
  body->drag()->route().finishRun();
  ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
  EXPECT_FALSE(opened->value->has_value());
}

TEST(SheetRoom, WhileAHandDragsTheSheetWhatLiesBelowIsNotPaintedAgain) {
  Window w(390, 844);
  auto opened = watchTask(showLiquidGlassSheetResult(w.base, block(400)));
  finishMotion(w.nav);
  auto* body = top<LiquidGlassSheet>(w.nav);
  // The box's parent is the barrier, the layer that covers the page below while a route is open.
  QWidget* barrier = w.nav->top()->box()->parentWidget();
  ASSERT_TRUE(body->drag()->start());
  body->drag()->update(40);
  EXPECT_TRUE(barrier->testAttribute(Qt::WA_OpaquePaintEvent)) << "it paints the picture of the page below";
  // A move back up within the same drag must not give up the picture. It is dropped when the drag
  // ends.
  body->drag()->update(-20);
  EXPECT_TRUE(barrier->testAttribute(Qt::WA_OpaquePaintEvent));
  body->drag()->end(0);
  EXPECT_FALSE(barrier->testAttribute(Qt::WA_OpaquePaintEvent)) << "the page below paints itself again";
}

TEST(SheetRoom, NoPullOnACardOrOnASheetThatIsNotDismissible) {
  Window card(1280, 800);
  watchTask(showLiquidGlassSheetResult(card.base, block(200)));
  // take() returns the part of a pull it leaves unused. All 50 coming back means that the card
  // does not move.
  EXPECT_EQ(top<DesktopCard>(card.nav)->room()->take(50), 50);
  Window fixed;
  watchTask(showLiquidGlassSheetResult(fixed.base, block(200), {.dismissible = false}));
  auto* body = top<LiquidGlassSheet>(fixed.nav);
  // A sheet that cannot be dismissed has no drag at all, so code that reaches for one has to check
  // for null.
  EXPECT_FALSE(body->drag());
  EXPECT_EQ(body->room()->take(50), 50);
}

// ---- height easing and holding

TEST(SheetEase, OneStepSpringsAndAFollowedChangeIsTrackedAtOnce) {
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  Window w;
  QWidget* content = block(500);
  watchTask(showLiquidGlassSheetResult(w.base, content));
  finishMotion(w.nav);
  auto* body = top<LiquidGlassSheet>(w.nav);
  app::SheetEase* ease = body->ease();
  // The target counts the content alone, without the 69 of frame that the box adds around it.
  EXPECT_EQ(*ease->target(), 500);
  clock.advance(1000);
  content->setFixedHeight(150);  // a list filtered down
  // The new height reaches the ease by way of layout events, so the test pumps until the target
  // has changed.
  ASSERT_TRUE(pumpUntil([&] { return ease->target() == 150.0; }));
  EXPECT_TRUE(ease->controller().isAnimating()) << "springs down";
  ease->controller().finishRun();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.nav->top()->box()->height(), 150 + 69);

  clock.advance(1000);
  // The content itself announces that it is about to change in many small steps. A spring for each
  // of them would lag behind.
  app::SheetEase::followMe(content);
  EXPECT_TRUE(ease->following());
  content->setFixedHeight(260);
  ASSERT_TRUE(pumpUntil([&] { return ease->target() == 260.0; }));
  EXPECT_FALSE(ease->controller().isAnimating()) << "tracked while following";
  // Following ends exactly kFollowMs after the last sign of life, not a moment later, and the next
  // change may spring again.
  clock.advance(app::SheetEase::kFollowMs);
  EXPECT_FALSE(ease->following());
}

TEST(SheetHold, AHeldSheetAsksTheGuardsAndStaysWhenTheyRefuse) {
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  Window w;
  QWidget* content = block(300);
  bool allow = false;
  // The guard reads allow by reference, so the test can switch from refusing to allowing without
  // installing another one.
  pobi::PopGuard::install(content, [&allow] { return allow; });
  auto* hold = new app::SheetHold(content, true);
  watchTask(showLiquidGlassSheetResult(w.base, content));
  finishMotion(w.nav);
  clock.advance(400);
  auto* body = top<LiquidGlassSheet>(w.nav);
  EXPECT_TRUE(body->held());
  ASSERT_TRUE(body->drag()->start());
  // While held, the drag takes the movement but the sheet stays fully open. The question goes to
  // the guards when the drag ends.
  body->drag()->update(120);
  EXPECT_EQ(body->drag()->route().value(), 1);
  body->drag()->end(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.nav->depth(), 1) << "refused by the content's guard";
  // Deleting the object is what releases the hold, so the sheet is held just as long as it lives.
  delete hold;
  EXPECT_FALSE(body->held());
  allow = true;
  ASSERT_TRUE(body->drag()->start());
  // 500 is more than the whole sheet, 300 + 69 = 369 high, so the distance leaves no doubt that it
  // should close.
  body->drag()->update(500);
  body->drag()->end(0);
  body->drag()->route().finishRun();
  EXPECT_EQ(w.nav->depth(), 0) << "no longer held: the drag closes it";
}

// ---- pictures of a moving card

// Paints its whole rect in one colour, or only its bottom right pixel.
class Swatch : public QWidget {
 public:
  QColor colour = Qt::red;
  bool dotOnly = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Everything but one pixel stays unpainted. That shows whether an effect finds the picture's
    // extent correctly even when it is almost wholly clear.
    if (dotOnly) {
      p.fillRect(width() - 1, height() - 1, 1, 1, colour);
    } else {
      p.fillRect(rect(), colour);
    }
  }
};

QImage shot(QWidget& w, qreal ratio = 1) {
  // The pixmap has ratio times as many pixels, and setting the same ratio on it keeps the drawing
  // in logical units. At ratio 2 a widget of 300 by 200 fills 600 by 400 pixels.
  QPixmap pm(w.size() * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::white);
  w.render(&pm);
  return pm.toImage();
}

// The largest difference of one colour channel between two pictures of one size.
int farthest(const QImage& a, const QImage& b) {
  // Runs over the size of the first picture and reads the second at the same places, so the caller
  // has to make sure that both are of one size.
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

TEST(SheetGlassPicture, LooksAsPaintedAfreshAfterItsSizeDirectionLightnessOrPixelRatioChange) {
  struct Case {
    const char* name;
    // The change gets the host as well as the glass because lightness is marked on the host. In
    // the last case it does nothing, since the ratio passed to shot() is the difference there.
    std::function<void(QWidget& host, app::SheetGlass& glass)> change;
    qreal ratio = 1;
  };
  const Case cases[] = {
      {"resized", [](QWidget&, app::SheetGlass& g) { g.resize(420, 260); }},
      {"right to left", [](QWidget&, app::SheetGlass& g) { g.setLayoutDirection(Qt::RightToLeft); }},
      {"lightened", [](QWidget& host, app::SheetGlass&) { app::RenderLite::mark(&host, 1, false); }},
      {"twice the pixel ratio", [](QWidget&, app::SheetGlass&) {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [](QWidget& host) {
      auto* glass = new app::SheetGlass(&host);
      glass->setGeometry(100, 100, 300, 200);
      return glass;
    };
    QWidget usedHost;
    usedHost.resize(700, 500);
    app::SheetGlass* used = make(usedHost);
    shot(*used);
    const QImage before = shot(*used);  // from its picture by now
    c.change(usedHost, *used);
    // The first shot after the change may paint afresh. The second is the one compared, as it
    // comes from the renewed picture.
    shot(*used, c.ratio);
    const QImage after = shot(*used, c.ratio);
    // A new glass paints its first frame straight onto the target.
    QWidget freshHost;
    freshHost.resize(700, 500);
    app::SheetGlass* fresh = make(freshHost);
    c.change(freshHost, *fresh);
    const QImage painted = shot(*fresh, c.ratio);
    ASSERT_EQ(after.size(), painted.size());
    EXPECT_LE(farthest(after, painted), 3) << "the same but for rounding";
    // A change of size counts as 255, which avoids reading one picture beyond its edge. Otherwise
    // some pixel must differ, or the old picture would still be in use.
    EXPECT_NE(after.size() == before.size() ? farthest(after, before) : 255, 0);
  }
}

TEST(FadeScalePicture, DrawsItsWidgetAtItsSizeNowEvenALoneDotInTheLastLine) {
  QWidget host;
  host.resize(200, 200);
  auto* swatch = new Swatch;
  swatch->setParent(&host);
  swatch->setGeometry(10, 10, 40, 40);
  auto* effect = new app::FadeScaleEffect;
  swatch->setGraphicsEffect(effect);
  // Both opacity and scale stand at 1, so any difference from the plain widget comes from the
  // picture itself.
  effect->set(1, 1, {0.5, 0.5});
  // The swatch starts at 10 and is 40 wide, so its last pixel is 10 + 40 - 1 = 49. After the
  // resizes below it is 89 and then 69.
  EXPECT_EQ(shot(host).pixelColor(49, 49), QColor(Qt::red));
  swatch->resize(80, 80);  // content that grew while its card moves
  EXPECT_EQ(shot(host).pixelColor(89, 89), QColor(Qt::red));
  swatch->dotOnly = true;
  swatch->resize(60, 60);
  const QImage dot = shot(host);
  EXPECT_EQ(dot.pixelColor(69, 69), QColor(Qt::red)) << "a picture clear but for its last pixel is drawn";
  EXPECT_EQ(dot.pixelColor(30, 30), dot.pixelColor(150, 150)) << "and the rest of it is clear";
}

TEST(FadeScalePicture, ACardHoldsWhatItShowsWhileItMovesAndShowsItsContentNowAtRest) {
  Window w(1280, 800);
  auto* swatch = new Swatch;
  swatch->setFixedHeight(120);
  watchTask(showLiquidGlassSheetResult(w.base, swatch));
  auto* fade = w.nav->findChild<app::FadeScaleTransition*>();
  ASSERT_TRUE(fade);
  // Almost at the end but still moving: the card is drawn from its picture, yet stands close
  // enough to its final place for the middle to be sampled.
  fade->progress().set(0.999);
  QCoreApplication::processEvents();
  const QPoint middle = swatch->mapTo(&w.window, swatch->rect().center());
  auto colourAt = [&] { return shot(w.window).pixelColor(middle); };
  const QColor moving = colourAt();
  EXPECT_GT(moving.red(), 200);
  EXPECT_LT(moving.blue(), 60);
  swatch->colour = Qt::blue;
  swatch->update();
  EXPECT_EQ(colourAt(), moving) << "held for the short while it moves";
  // Reaching 1 takes the effect off, and from then on the content paints itself and shows the
  // colour it was given meanwhile.
  fade->progress().set(1);
  QCoreApplication::processEvents();
  ASSERT_FALSE(w.nav->top()->box()->graphicsEffect());
  const QColor rest = colourAt();
  EXPECT_GT(rest.blue(), 200);
  EXPECT_LT(rest.red(), 60);
}

}  // namespace
