/*
 * Checks how a toast splits its words, how long it stays, where it stands and what takes it off
 * the screen. The first tests call the wording and duration rules directly or build a lone card.
 * The ToastTest ones raise toasts through AppFeedback on a shown page and look at the resulting
 * bar through ToastHost, or through overSheetToast when it stands over a sheet. Two kinds of time
 * run side by side: a toast's stay follows a fake clock moved by hand, while layout, exits and
 * deletions need the real event loop to turn. The haptic sink and the toast over a sheet live
 * outside the fixture, so each test has to leave them cleared.
 */
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/ui/navigator.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ToastWordsTest, SplitRules) {
  const struct {
    const char* message;
    const char* title;
    // Empty when the message stays whole as the title.
    std::optional<const char*> line;
  } cases[] = {
      {"Saved: 3 flats moved", "Saved", "3 flats moved"},
      {"Couldn't save. Check your signal.", "Couldn't save", "Check your signal."},
      {"Done! See the list", "Done!", "See the list"},
      {"Starts 10:30", "Starts 10:30", std::nullopt},
      {": leading colon", ": leading colon", std::nullopt},
      {"  Synced. 3 new flats  ", "Synced", "3 new flats"},
      {"Ready?", "Ready?", std::nullopt},
      {"Gespeichert\xEF\xBC\x9A" " 3 Wohnungen", "Gespeichert", "3 Wohnungen"},
      {"\xD9\x87\xD9\x84\xD8\x9F \xD9\x86\xD8\xB9\xD9\x85", "\xD9\x87\xD9\x84\xD8\x9F", "\xD9\x86\xD8\xB9\xD9\x85"},
  };
  for (const auto& c : cases) {
    // The cut needs a mark with text on both sides. A colon or full stop is dropped from the
    // title, while "!" and "?" stay. "10:30" is not cut because no space follows the colon, a
    // colon at the very start leaves no title, and "Ready?" has nothing after it. The escaped rows
    // are UTF-8 bytes, so reading them as Latin-1 would break each character into several.
    const ToastWords w = AppFeedback::split(QString::fromUtf8(c.message));
    EXPECT_EQ(w.title, QString::fromUtf8(c.title)) << c.message;
    EXPECT_EQ(w.line, c.line ? std::optional<QString>(QString::fromUtf8(*c.line)) : std::nullopt) << c.message;
  }
  // A success toast is never split; the others split only without a line of their own.
  EXPECT_EQ(AppFeedback::wordsOf("Saved. All good", FeedbackKind::success, {}).title, QStringLiteral("Saved. All good"));
  EXPECT_EQ(AppFeedback::wordsOf("Synced. 3 new flats", FeedbackKind::info, {}).line, QStringLiteral("3 new flats"));
  EXPECT_EQ(AppFeedback::wordsOf("A. B", FeedbackKind::error, QStringLiteral("own")).title, QStringLiteral("A. B"));
}

TEST(ToastWordsTest, Durations) {
  const struct {
    FeedbackKind kind;
    bool action, line;
    // The longest stay is 86400 * 1000 = 86,400,000 ms, one day, which still fits a 32-bit int.
    int ms;
  } cases[] = {
      {FeedbackKind::success, false, false, 3000}, {FeedbackKind::success, true, false, 5000},
      {FeedbackKind::info, false, false, 3000},    {FeedbackKind::info, false, true, 5000},
      {FeedbackKind::error, false, true, 6000},    {FeedbackKind::error, true, true, 86400 * 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(AppFeedback::durationMsOf(c.kind, c.action, c.line), c.ms);
}

// A toast of one title stands its text centred on the glyph, with or without an action; a title
// over a line starts level with the glyph's top.
TEST(ToastCardTest, ALoneTitleIsCentredOnItsGlyph) {
  for (const bool withAction : {false, true}) {
    SCOPED_TRACE(withAction ? "with an action" : "alone");
    std::optional<FeedbackAction> action;
    if (withAction) action = FeedbackAction{QStringLiteral("Undo"), [] {}};
    std::unique_ptr<QWidget> card(makeFeedbackCard(FeedbackKind::info, std::nullopt, {QStringLiteral("Up to 30 at a time"), {}},
                                                   action, nullptr));
    // No host lays this card out, so the test gives it a width and takes the height the card asks
    // for.
    card->resize(366, card->sizeHint().height());
    card->show();
    // The layout has to run before the title's geometry means anything.
    QCoreApplication::processEvents();
    auto* title = card->findChild<StyledText*>(QStringLiteral("toast-title"));
    ASSERT_TRUE(title);
    const TextStyle style = title->style();
    // A title stretched over the whole card would also have its middle in the right place, with
    // its text standing at the top. Holding its height to one line is what makes the next check
    // tell something.
    EXPECT_LE(title->height(), std::ceil(style.lineHeight()) + 1) << "as tall as its line";
    // QRect::center() works in whole pixels, so one pixel of difference is allowed.
    EXPECT_NEAR(title->geometry().center().y(), card->rect().center().y(), 1.0);
  }
}

// Gives each test a shown page of 600 by 500, a clock that stands still until advanced, and a
// record of the haptics played.
class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds this fixture's address, so it must be taken out again in TearDown before the
    // fixture is destroyed.
    AppHaptics::setSink([this](HapticKind k) { haptics.push_back(k); });
    page.resize(600, 500);
    page.show();
  }
  void TearDown() override {
    AppHaptics::setSink({});
    // A toast over a sheet is held by AppFeedback and not by the page's host, so it is removed
    // here; the settling after it lets pending deletions run while the page still exists.
    AppFeedback::removeOver();
    settle();
  }
  // Waits on a condition that never holds, so the event loop turns for the full limit. The fake
  // clock doesn't move meanwhile, and no toast runs out because of it.
  static void settle() { pobitest::waitUntil([] { return false; }, 30); }
  // Null when no toast is up, so tests check it before use.
  ToastBar* current() { return ToastHost::of(&page)->current(); }
  QString titleOf(QWidget* w) { return w->findChild<StyledText*>(QStringLiteral("toast-title"))->text(); }

  // The order of these members matters. The clock is built before the scope that refers to it and
  // outlives it, and the page, declared last, is destroyed first, while the clock is still in
  // place for its toasts.
  pobi::FakeClock clock;
  pobi::ScopedClock scoped{clock};
  std::vector<HapticKind> haptics;
  QWidget page;
};

TEST_F(ToastTest, ASecondToastReplacesTheFirstAndShowingFollowsTheNewest) {
  AppFeedback::success(&page, QStringLiteral("Saved"));
  // A QPointer turns null when the bar is deleted, which lets a test watch a toast go without
  // holding a dangling pointer.
  QPointer<ToastBar> first = current();
  ASSERT_TRUE(first);
  EXPECT_TRUE(AppFeedback::showing().value());
  // Leaves the first toast 2000 of its 3000 ms, so its own time would end in the middle of the
  // second one's stay.
  clock.advance(1000);
  AppFeedback::info(&page, QStringLiteral("Synced. 3 new flats"));
  QPointer<ToastBar> second = current();
  // The replaced toast is still there, on its way out, while current() already gives the new one.
  EXPECT_TRUE(first->leaving());
  EXPECT_EQ(titleOf(second), QStringLiteral("Synced"));
  EXPECT_EQ(second->findChild<StyledText*>(QStringLiteral("toast-line"))->text(), QStringLiteral("3 new flats"));
  settle();
  EXPECT_TRUE(AppFeedback::showing().value()) << "the replaced toast's exit leaves the flag alone";
  // An info toast with a line stays 5000 ms: at 4999 it must still stand, and one more millisecond
  // ends it.
  clock.advance(4999);
  EXPECT_FALSE(second->leaving());
  clock.advance(1);
  EXPECT_TRUE(second->leaving());
  // The exit runs in real time, so the test waits for the deletion rather than advancing the
  // clock.
  pobitest::waitUntil([&] { return second.isNull(); }, 1000);
  EXPECT_FALSE(AppFeedback::showing().value());
  EXPECT_EQ(haptics, (std::vector<HapticKind>{HapticKind::commit}));  // info plays none
}

TEST_F(ToastTest, AShotCountsTheToastsCardNotItsShadowRoomAsWhatMustFit) {
  AppFeedback::info(&page, QStringLiteral("Badge earned"));
  ToastBar* bar = current();
  ASSERT_TRUE(bar);
  settle();
  // Sets the scene: if the whole bar fitted the page, the next check would pass without showing
  // that the shadow is left out.
  ASSERT_FALSE(page.rect().contains(bar->geometry())) << "the shadow room runs past the page's edge";
  EXPECT_TRUE(pobitest::viewsCutIn(&page).isEmpty()) << pobitest::viewsCutIn(&page).join(QLatin1Char('\n')).toStdString();
  // Puts the bar's middle on the page's lower edge, so that the card itself is cut and not only
  // its shadow.
  bar->move(bar->x(), page.height() - bar->height() / 2);
  EXPECT_FALSE(pobitest::viewsCutIn(&page).isEmpty()) << "a card half below the page is cut";
}

TEST_F(ToastTest, ErrorStaysADayWithAnActionAndSixSecondsWithout) {
  bool retried = false;
  AppFeedback::error(&page, QStringLiteral("Couldn't save"), FeedbackAction{QStringLiteral("Try again"), [&] { retried = true; }});
  QPointer<ToastBar> withAction = current();
  // One hour, far past the six seconds of an error without an action and well short of the full
  // day.
  clock.advance(3600 * 1000);
  EXPECT_FALSE(withAction->leaving());
  auto* action = withAction->findChild<PressFeedback*>(QStringLiteral("toast-action"));
  ASSERT_TRUE(action);
  // Runs the button's action directly, with no mouse event to aim.
  action->activate();
  EXPECT_TRUE(withAction->leaving()) << "the action hides the toast first";
  EXPECT_TRUE(retried);
  AppFeedback::error(&page, QStringLiteral("Couldn't save"));
  QPointer<ToastBar> plain = current();
  // Six seconds in all, tested on both sides of the limit: 5999 stays, 6000 leaves.
  clock.advance(5999);
  EXPECT_FALSE(plain->leaving());
  clock.advance(1);
  EXPECT_TRUE(plain->leaving());
  EXPECT_EQ(haptics, (std::vector<HapticKind>{HapticKind::failure, HapticKind::failure}));
}

TEST_F(ToastTest, AToastStandsAboveAFootThePageShowsAndComesDownWhenItHides) {
  auto* foot = new QWidget(&page);
  // Covers the lowest 60 pixels of the page, from 440 to 500, where a toast would otherwise stand.
  foot->setGeometry(0, 440, 600, 60);
  foot->show();
  ToastHost::standAbove(foot);
  AppFeedback::info(&page, QStringLiteral("Forwarded"));
  QPointer<ToastBar> bar = current();
  ASSERT_TRUE(bar);
  // Worked out afresh on each call, because the bar moves as the foot comes and goes. It measures
  // the card, since the bar around it also holds the shadow's room.
  const auto cardRect = [&] { return QRect(bar->card()->mapTo(&page, QPoint(0, 0)), bar->card()->size()); };
  EXPECT_FALSE(cardRect().intersects(foot->geometry()));
  foot->hide();
  // No event loop turn lies between hiding the foot and this check, so the toast has to move as
  // part of the hide itself.
  EXPECT_GT(cardRect().bottom(), foot->geometry().top()) << "no foot, the toast keeps to the page's bottom";
  foot->show();
  EXPECT_FALSE(cardRect().intersects(foot->geometry()));
}

// The kit's feet hold toasts above them without a screen marking them: a foot pill, a pinned band
// of controls and the phone's bottom bar.
TEST_F(ToastTest, AToastStandsTwelveAboveTheKitsFeet) {
  const struct {
    const char* what;
    // Builds the foot on the page it is given and hands it to the caller, who deletes it.
    std::function<QWidget*(QWidget*)> make;
  } cases[] = {
      {"a foot pill", [](QWidget* page) -> QWidget* {
         auto* pill = new FootPill(QStringLiteral("Plan a shift"), [] {}, LumoGlyph::plus, QStringLiteral("foot"), true, page);
         pill->show();
         pill->pinToFoot();
         return pill;
       }},
      {"a band of controls", [](QWidget* page) -> QWidget* {
         auto* band = new FootBand(page);
         band->setGeometry(0, page->height() - 90, page->width(), 90);
         band->show();
         return band;
       }},
      {"the bottom bar", [](QWidget* page) -> QWidget* {
         auto* bar = new PobiBottomBar({{0, LumoGlyph::home, QStringLiteral("Home")}}, 0, [](int) {}, page);
         bar->setGeometry(PobiBottomBar::frameIn(QRectF(page->rect())).toRect());
         bar->show();
         return bar;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Deletes the foot at the end of its round although the page is its parent, so the next kind
    // of foot meets a page without the last one.
    std::unique_ptr<QWidget> foot(c.make(&page));
    QWidget* face = foot->findChild<QWidget*>(QStringLiteral("foot"));  // the pill, not its fade above
    // The band and the bar have no child of that name and are measured as a whole.
    if (!face) face = foot.get();
    AppFeedback::success(&page, QStringLiteral("13 shifts published"));
    ToastBar* bar = current();
    ASSERT_TRUE(bar);
    const QRect card(bar->card()->mapTo(&page, QPoint(0, 0)), bar->card()->size());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge. For the
    // band, whose top is at 500 - 90 = 410, the card's edge must lie at 398.
    EXPECT_EQ(card.bottom() + 1, face->mapTo(&page, QPoint(0, 0)).y() - 12);
    ToastHost::of(&page)->clearAll();
  }
}

// The chats a share goes to are picked on a tall sheet that slides in over the page after the
// toast that the share is being got ready: the toast rises above the sheet's foot as it arrives, so
// Done can be pressed. A foot standing higher than the toast reaches (a desktop card's) leaves it
// at the window's bottom.
TEST_F(ToastTest, AToastStandsAboveATallSheetsFootOnlyWhereItWouldMeetIt) {
  // The page that holds the toasts; the sheet stands over it, outside it.
  auto* shell = new QWidget(&page);
  shell->setGeometry(page.rect());
  shell->show();
  // Gives the shell a host of its own, so toasts raised from it belong to the shell and not to the
  // page around it.
  ToastHost::install(shell);
  // 0 puts the sheet on the window's bottom; 120 lifts it like a card standing clear of it.
  for (const int gapBelow : {0, 120}) {
    SCOPED_TRACE(gapBelow);
    AppFeedback::info(shell, QStringLiteral("Getting what you shared ready\u2026"));
    std::unique_ptr<QWidget> slide(new QWidget(&page));
    // The toast is already up at this point, so it has to react to a foot that arrives later.
    slide->setGeometry(0, page.height(), page.width(), page.height());  // below the window, coming up
    auto* done = new QWidget;
    done->setFixedHeight(56);
    auto* sheet = new GlassFullSheet({.header = nullptr, .children = {}, .foot = done, .listKey = {}}, slide.get());
    slide->show();
    sheet->show();  // as tall as the window lets it be
    QCoreApplication::processEvents();
    // The sheet's height is known only after the events above, and its lower edge is set from it:
    // 500 or 380.
    sheet->setGeometry(0, page.height() - sheet->height() - gapBelow, page.width(), sheet->height());
    // Moves the slide through 500, 375, 250, 125 and 0. Only the sheet's parent moves, never the
    // sheet, so the toast has to follow the foot's place in the window and not its position in its
    // parent.
    for (int y = page.height(); y >= 0; y -= page.height() / 4) slide->move(0, y);
    QCoreApplication::processEvents();
    auto* band = sheet->findChild<QWidget*>(QStringLiteral("glass-full-sheet-foot"));
    ASSERT_TRUE(band);
    ToastBar* bar = ToastHost::of(shell)->current();
    ASSERT_TRUE(bar);
    const QRect card(bar->card()->mapTo(&page, QPoint(0, 0)), bar->card()->size());
    const QRect foot(band->mapTo(&page, QPoint(0, 0)), band->size());
    EXPECT_FALSE(card.intersects(foot));
    // In the raised case the foot ends no lower than 380, while the card's edge stays at 500 - 12
    // = 488, so the two don't meet and the toast must not climb.
    if (gapBelow == 0)
      EXPECT_EQ(card.bottom() + 1, foot.top() - 12);
    else
      EXPECT_EQ(card.bottom() + 1, page.height() - 12) << "nothing met: the window's bottom";
    ToastHost::of(shell)->clearAll();
  }
}

TEST_F(ToastTest, TappingTheBodyHidesWithoutRunningTheAction) {
  bool ran = false;
  AppFeedback::success(&page, QStringLiteral("Moved"), FeedbackAction{QStringLiteral("Undo"), [&] { ran = true; }});
  QPointer<ToastBar> bar = current();
  settle();
  QWidget* card = bar->card();
  // The click is sent to the bar, so the point is in the bar's coordinates. Starting from the
  // card's corner skips the shadow's room, and 20 pixels in lands on the card's body.
  QTest::mouseClick(bar, Qt::LeftButton, {}, card->geometry().topLeft() + QPoint(20, 20));
  EXPECT_TRUE(bar->leaving());
  EXPECT_FALSE(ran);
}

TEST_F(ToastTest, OverASheetTheToastStandsInTheWindowAndLeavesWithThePop) {
  auto* nav = new pobi::Navigator(new QWidget, &page);
  nav->resize(page.size());
  nav->show();
  // Lets AppFeedback hear of the pop further down, which is what takes the toast away with its
  // sheet.
  AppFeedback::observe(nav);
  auto* sheet = new QWidget;
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Sheet;
  nav->pushRoute(sheet, options);
  settle();
  AppFeedback::error(sheet, QStringLiteral("Couldn't add that"));
  QPointer<QWidget> over = AppFeedback::overSheetToast();
  ASSERT_TRUE(over);
  // The toast hangs in the window and not in the sheet, so it isn't deleted as the sheet's child
  // and has to be removed on its own.
  EXPECT_EQ(over->parentWidget(), page.window());
  EXPECT_TRUE(over->objectName().startsWith(QStringLiteral("app-feedback-over-")));
  EXPECT_TRUE(AppFeedback::showing().value());
  nav->pop();
  // The toast is forgotten at once, while the widget itself is only due for deletion.
  EXPECT_EQ(AppFeedback::overSheetToast(), nullptr);
  // Carries out the pending deleteLater calls now; without this the pointer could still be set at
  // the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(over.isNull());
  EXPECT_FALSE(AppFeedback::showing().value());
}

// A toast holds the words it was given: a change of language takes it off the screen at once, on the
// page and over a sheet alike, and the flag goes down with it. The next toast shows as ever.
TEST_F(ToastTest, AChangeOfLanguageClosesTheToastsOnScreenAtOnce) {
  auto* nav = new pobi::Navigator(new QWidget, &page);
  nav->resize(page.size());
  nav->show();
  auto* sheet = new QWidget;
  nav->pushRoute(sheet, pobi::RouteOptions{.kind = pobi::RouteKind::Sheet});
  settle();
  AppFeedback::error(&page, QStringLiteral("Couldn't save"), FeedbackAction{QStringLiteral("Try again"), [] {}});
  QPointer<ToastBar> bar = current();
  // Raised from the sheet, this toast goes to the window and does not replace the one on the page,
  // so two are up together.
  AppFeedback::error(sheet, QStringLiteral("Couldn't add that"), FeedbackAction{QStringLiteral("Try again"), [] {}});
  QPointer<QWidget> over = AppFeedback::overSheetToast();
  ASSERT_TRUE(bar && over);
  settle();
  // Both must be seen first, or the isHidden() checks below would prove nothing.
  ASSERT_TRUE(bar->isVisible() && over->isVisible());
  QEvent changed(QEvent::LanguageChange);
  // sendEvent delivers before it returns, so the checks right after it show what happened with no
  // exit time in between.
  QCoreApplication::sendEvent(&page, &changed);
  EXPECT_TRUE(bar->isHidden()) << "the page's toast left at once";
  EXPECT_TRUE(bar->leaving());
  EXPECT_TRUE(over->isHidden()) << "the toast over the sheet left at once";
  EXPECT_EQ(AppFeedback::overSheetToast(), nullptr);
  settle();
  EXPECT_FALSE(AppFeedback::showing().value());
  // Hiding is immediate but deletion comes later, so the pointers are given time to clear.
  pobitest::waitUntil([&] { return bar.isNull() && over.isNull(); }, 1000);
  EXPECT_TRUE(bar.isNull() && over.isNull()) << "both went";
  AppFeedback::info(&page, QStringLiteral("Synced"));
  ASSERT_TRUE(current());
  EXPECT_TRUE(current()->isVisible());
  EXPECT_TRUE(AppFeedback::showing().value());
}

TEST_F(ToastTest, FailureWording) {
  // A time-out: the not-sure texts, with Check only when the caller can check.
  AppFeedback::failure(&page, std::make_exception_ptr(pobi::TimeoutException(20000)), QStringLiteral("Couldn't save"), {},
                       [] {});
  // After a time-out the outcome is unknown, so the caller's "Couldn't save" is not used. A retry
  // was passed but no check, and no button appears: the retry is not offered for this kind of
  // error.
  EXPECT_EQ(titleOf(current()), QStringLiteral("Not sure it saved"));
  EXPECT_EQ(current()->findChild<PressFeedback*>(QStringLiteral("toast-action")), nullptr);
  AppFeedback::failure(&page, std::make_exception_ptr(pobi::TimeoutException(20000)), QStringLiteral("Couldn't save"),
                       [] {}, [] {});
  // current() is already the newer toast here, so the button found belongs to the second call.
  auto* check = current()->findChild<PressFeedback*>(QStringLiteral("toast-action"));
  ASSERT_TRUE(check);
  EXPECT_EQ(check->accessibleName(), QStringLiteral("Check"));
  // A missing network: the caller's words, the signal line and the retry.
  AppFeedback::failure(&page, std::make_exception_ptr(std::runtime_error("SocketException: Connection refused")),
                       QStringLiteral("Couldn't save"), {}, [] {});
  // The exception is a plain std::runtime_error, so only its text can mark it as a network
  // failure. Here the retry does become the button.
  EXPECT_EQ(titleOf(current()), QStringLiteral("Couldn't save"));
  EXPECT_EQ(current()->findChild<StyledText*>(QStringLiteral("toast-line"))->text(), QStringLiteral("Check your signal."));
  EXPECT_EQ(current()->findChild<PressFeedback*>(QStringLiteral("toast-action"))->accessibleName(), QStringLiteral("Try again"));
}

TEST_F(ToastTest, AfterLeavingShowsOnThePageThatComesBack) {
  auto* nav = new pobi::Navigator(new QWidget, &page);
  nav->resize(page.size());
  nav->show();
  auto* pushed = new QWidget;
  nav->pushRoute(pushed);
  settle();
  AppFeedback::afterLeaving(pushed, QStringLiteral("Flat removed"));
  // The pop takes effect during the call. Depth counts the pages pushed on top, so 0 means only
  // the base page is left.
  EXPECT_EQ(nav->depth(), 0);
  // The toast comes a little after the pop, on the page below, so the test waits for it; the page
  // that asked for it is no longer the one showing.
  pobitest::waitUntil([&] { return ToastHost::of(&page)->current() != nullptr; }, 500);
  ASSERT_TRUE(current());
  EXPECT_EQ(titleOf(current()), QStringLiteral("Flat removed"));
  // From a root page that cannot pop, at once.
  AppFeedback::afterLeaving(nav->basePage(), QStringLiteral("Saved"));
  // No wait is needed here: nothing is popped, and the new toast has already taken the place of
  // "Flat removed".
  EXPECT_EQ(titleOf(current()), QStringLiteral("Saved"));
}

}  // namespace
}  // namespace app
