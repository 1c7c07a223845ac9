/*
 * Checks the shared feedback widgets: the error, empty and inline-retry views, the async view that
 * switches between them, the skeletons, the slow-wait words, the refresh button and the box shown
 * for a view that fails to build. Widgets are built directly and inspected through object names
 * and the texts of their StyledText children. Waits that depend on time run on a fake clock which
 * the test advances, while the refresh test spins the event loop until its task ends. Some tests
 * change process-wide state, such as reduced motion or the failed-build view, and put it back at
 * their end.
 */
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/refresh_square.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/app_error_box.h"
#include "app/core/ui/feedback/install_app_error_box.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/text/styled_text.h"
#include "platform/async/clock.h"
#include "platform/ui/failed_build.h"
#include "platform/ui/watch_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QTest>

#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace app {
namespace {

// Wraps the text in a std::runtime_error, so the error cases differ in their wording alone and not
// in exception type.
std::exception_ptr failure(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

// The search goes through all descendants and does not look at visibility, so a hidden text is
// listed too.
QStringList texts(QWidget* w) {
  QStringList out;
  for (auto* t : w->findChildren<StyledText*>()) out << t->text();
  return out;
}

TEST(StateViewsTest, OfflineTest) {
  const struct {
    const char* text;
    bool offline;
  } cases[] = {{"SocketException: Failed host lookup", true}, {"NETWORK unreachable", true},
               {"Connection refused", true}, {"HK002 flat already done", false}, {"", false}};
  // Matching ignores case, as "NETWORK unreachable" shows, and an ordinary server failure such as
  // "HK002" stays an ordinary failure.
  for (const auto& c : cases) EXPECT_EQ(AppErrorState::looksOffline(failure(c.text)), c.offline) << c.text;
  // A null exception_ptr means there is no error to inspect; it must answer false and not be
  // rethrown.
  EXPECT_FALSE(AppErrorState::looksOffline(nullptr));
}

TEST(StateViewsTest, ErrorStateWordingRetryAndReassurance) {
  AppErrorState offline(QStringLiteral("Couldn't load flats"), {}, failure("Connection refused"));
  EXPECT_TRUE(offline.offline());
  EXPECT_TRUE(texts(&offline).contains(QStringLiteral("You're offline")));
  EXPECT_TRUE(texts(&offline).contains(QStringLiteral("Check your signal and try again.")));
  // The offline wording replaces the caller's title instead of standing beside it.
  EXPECT_FALSE(texts(&offline).contains(QStringLiteral("Couldn't load flats")));
  EXPECT_NE(offline.findChild<QWidget*>(QStringLiteral("error-offline-safe")), nullptr);
  // The retry callback passed above is empty, so there must be no button that would do nothing.
  EXPECT_EQ(offline.findChild<QWidget*>(QStringLiteral("error-state-retry")), nullptr);

  bool retried = false;
  AppErrorState failed(QStringLiteral("Couldn't load flats"), [&] { retried = true; }, failure("HK002"));
  EXPECT_TRUE(texts(&failed).contains(QStringLiteral("Couldn't load flats")));
  EXPECT_TRUE(texts(&failed).contains(QStringLiteral("This usually sorts itself out. Try again in a moment.")));
  EXPECT_EQ(failed.findChild<QWidget*>(QStringLiteral("error-offline-safe")), nullptr);
  auto* retry = failed.findChild<QWidget*>(QStringLiteral("error-state-retry"));
  ASSERT_TRUE(retry);
  // Calls the press object's "activate" by name through the meta-object system, so the widget
  // needs no window, layout or mouse event.
  QMetaObject::invokeMethod(retry->findChild<QObject*>(QStringLiteral("state-action-press")), "activate");
  EXPECT_TRUE(retried);
}

TEST(StateViewsTest, EmptyStateLineAndCelebration) {
  AppEmptyState blank(QStringLiteral("No tasks"), QStringLiteral("   "), LumoGlyph::tasks);
  // Comparing the whole list proves that a detail made of spaces adds no second, blank line.
  EXPECT_EQ(texts(&blank), QStringList{QStringLiteral("No tasks")});
  AppEmptyState celebrate(QStringLiteral("All done"), {}, LumoGlyph::tasks, nullptr, true);
  EXPECT_NE(celebrate.findChild<QVariantAnimation*>(QStringLiteral("empty-celebrate")), nullptr);
  // The tile starts at 0.85 of its size and the animation has not advanced yet; without the
  // animation it must stand at 1.0 from the start.
  EXPECT_DOUBLE_EQ(celebrate.tileScale(), 0.85);
  // The setting is static and must be in place before the view is built. It is switched back
  // below, because later tests in this process would otherwise run without motion.
  PobiMotion::setReduced(true);
  AppEmptyState still(QStringLiteral("All done"), {}, {}, nullptr, true);
  EXPECT_EQ(still.findChild<QVariantAnimation*>(QStringLiteral("empty-celebrate")), nullptr);
  EXPECT_DOUBLE_EQ(still.tileScale(), 1.0);
  PobiMotion::setReduced(false);
}

TEST(StateViewsTest, InlineRetryWithADetailNeverSaysOffline) {
  // The same SocketException counts as offline in the second view below; here the caller's own
  // detail takes precedence.
  InlineRetry withDetail(QStringLiteral("Couldn't load"), [] {}, failure("SocketException"), QStringLiteral("Pull to retry"));
  EXPECT_FALSE(withDetail.offline());
  EXPECT_TRUE(texts(&withDetail).contains(QStringLiteral("Couldn't load")));
  InlineRetry offline(QStringLiteral("Couldn't load"), [] {}, failure("SocketException"));
  EXPECT_TRUE(offline.offline());
  EXPECT_TRUE(texts(&offline).contains(QStringLiteral("Check your connection")));
  InlineRetry noRetry(QStringLiteral("Couldn't load"));
  // Without a callback the retry control still exists but is disabled, unlike the full error
  // state, which leaves its button out.
  EXPECT_FALSE(noRetry.findChild<QWidget*>(QStringLiteral("inline-retry"))->isEnabled());
}

TEST(StateViewsTest, AsyncViewKeepsWhatItShowedWhileReloading) {
  AsyncView view;
  // Names the built widget after its value, so the object name of current() tells which value is
  // on screen.
  auto build = std::function<QWidget*(const QString&)>([](const QString& s) {
    auto* w = new QWidget;
    w->setObjectName(s);
    return w;
  });
  view.setValue(pobi::AsyncValue<QString>(), build);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("skeleton-list"));
  auto data = pobi::AsyncValue<QString>::data(QStringLiteral("flats"));
  view.setValue(data, build);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("flats"));
  // asLoading() keeps the earlier value, so the view goes on showing "flats" and does not fall
  // back to the skeleton.
  view.setValue(data.asLoading(), build);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("flats"));
  // This error carries no earlier value, so the error state takes over, under the view's default
  // title.
  view.setValue(pobi::AsyncValue<QString>::error(failure("HK002")), build);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("app-error-state"));
  EXPECT_TRUE(texts(view.current()).contains(QStringLiteral("That didn't load")));
}

TEST(StateViewsTest, SkeletonGeometry) {
  // The parts add up to 72, so a requested 30 is raised to 72, while the 200 below is above that
  // floor and is used as it is.
  EXPECT_EQ(SkeletonCard(30).sizeHint().height(), 36 + 14 + 12 + 10) << "no minimum below the bars' own height";
  EXPECT_EQ(SkeletonCard(200).sizeHint().height(), 200);
  EXPECT_EQ(SkeletonRows(1).sizeHint().height(), 61);
  // Rows are 61 high with 1 between neighbours: three rows have two gaps, 183 + 2 = 185, and a
  // single row has none.
  EXPECT_EQ(SkeletonRows(3).sizeHint().height(), 3 * 61 + 2);
}

TEST(PatientBusyTest, WordsGrowMorePatientOnTheClock) {
  pobi::FakeClock clock;
  // The fake clock must be installed before the PatientBusy is made, and both are declared first
  // so that they outlive it.
  pobi::ScopedClock scoped(clock);
  int slow = 0;
  PatientBusyOptions o;
  o.onSlow = [&] { ++slow; };
  PatientBusy busy(o);
  busy.show();
  EXPECT_EQ(busy.words(), QString());
  // The words change at exact totals: 2999 ms is still the first stage, 3000 ms the second, and
  // 8000 ms the slow one.
  clock.advance(2999);
  EXPECT_EQ(busy.stage(), PatientBusy::Stage::start);
  clock.advance(1);
  EXPECT_EQ(busy.words(), QStringLiteral("Still working…"));
  clock.advance(5000);
  EXPECT_EQ(busy.words(), QStringLiteral("Slow connection — still trying"));
  clock.advance(60000);
  // A further minute in the slow stage must not call onSlow again.
  EXPECT_EQ(slow, 1);
  EXPECT_EQ(PatientBusy::wordsFor(PatientBusy::Stage::start, BusyVerb::save), QStringLiteral("Saving…"));
  EXPECT_EQ(PatientBusy::wordsFor(PatientBusy::Stage::still, BusyVerb::send), QStringLiteral("Still sending…"));

  PatientBusyOptions onDark;
  onDark.verb = BusyVerb::save;
  onDark.color = QColor(Qt::white);
  // The spinner's colour follows the text colour: white text gets the lighter tone, and options
  // without a colour get the darker one.
  EXPECT_EQ(PatientBusy(onDark).spinnerColor(), QColor(228, 193, 133));
  EXPECT_EQ(PatientBusy(o).spinnerColor(), QColor(169, 120, 58));
}

// A button's busy words that grow as the wait goes on ("Saving…", then "Still saving…") stay whole
// inside the button, in both directions.
TEST(PatientBusyTest, AButtonsLongerWordsStayInsideIt) {
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    pobi::FakeClock clock;
    pobi::ScopedClock scoped(clock);
    QWidget window;
    window.setLayoutDirection(dir);
    window.resize(400, 120);
    auto* button = new GlassSheetButton({.label = QStringLiteral("Add"), .onPressed = [] {}, .primary = true}, &window);
    button->setGeometry(20, 20, 300, GlassSheetButton::kHeight);
    window.show();
    // The button is laid out idle with the short "Add" and turns busy at the same geometry, so the
    // longer words must fit a width that was not chosen for them.
    button->setOptions({.label = QStringLiteral("Add"), .onPressed = [] {}, .primary = true, .busy = BusyVerb::save});
    pobitest::settleView();
    clock.advance(3000);
    pobitest::settleView();
    auto* words = button->findChild<StyledText*>(QStringLiteral("patient-busy-words"));
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->text(), QStringLiteral("Still saving…"));
    EXPECT_GE(words->width(), words->sizeHint().width()) << "not cut";
    // The words may sit in nested widgets, so their corner is mapped into the button's coordinates
    // before the containment check.
    const QRect at(words->mapTo(button, QPoint()), words->size());
    EXPECT_TRUE(button->rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
  }
}

TEST(RefreshSquareTest, TwoQuickTapsRefreshOnce) {
  int runs = 0;
  // The callback loops until this flag is set, which holds the refresh open for as long as the
  // test needs.
  auto gate = std::make_shared<bool>(false);
  RefreshSquare square(
      [&, gate]() -> QCoro::Task<void> {
        ++runs;
        while (!*gate) co_await pobi::Clock::instance().sleep(5);
      },
      QStringLiteral("board-refresh"), &AppLocalizations::commonRefresh, LumoGlyph::refreshArc, RefreshSquareLook::square,
      QColor(169, 120, 58));
  square.tap();
  // The first run is still waiting on the gate, so this tap finds the square busy and must not
  // start a second run.
  square.tap();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(square.busy());
  *gate = true;
  EXPECT_TRUE(pobitest::waitUntil([&] { return !square.busy(); }, 2000));
  // The glyph finishes its turn and rests at 0.
  EXPECT_TRUE(pobitest::waitUntil([&] { return square.turn() == 0; }, 2000));
}


const pobi::Provider<int> shownCount{"shownCount", [](pobi::Ref&) { return 3; }};

// A screen that reads what it shows and fails while building it.
class BrokenScreen : public QWidget {
 public:
  explicit BrokenScreen(pobi::ProviderContainer& c) {
    // scope_ has to be assigned before rebuildNow(), because the builder reads it. The builder's
    // exception must not leave the constructor, or the screen that should hold the error box would
    // never exist.
    scope_ = new pobi::WatchScope(this, c, [this] {
      (void)scope_->watch(shownCount);
      throw std::runtime_error("a row the screen cannot read");
    });
    scope_->rebuildNow();
  }

 private:
  pobi::WatchScope* scope_;
};

// The box alone, filling a window of either size: its words and button stand whole inside its card,
// in a column no wider than the card.
TEST(AppErrorBoxTest, ItsCardStaysWholeAtPhoneAndDesktopSizes) {
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    AppErrorBox box(std::make_exception_ptr(std::runtime_error("x")), QStringLiteral("test"));
    box.resize(size);
    box.show();
    pobitest::settleView();
    auto* card = box.findChild<QWidget*>(QStringLiteral("app-error-box"));
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->width(), 420);
    // One pixel of slack covers integer rounding: a 420 wide card centred in 1280 spans 430 to
    // 849, whose QRect centre is 639, against 640 for half the width.
    EXPECT_NEAR(card->geometry().center().x(), box.width() / 2, 1);
    EXPECT_TRUE(box.rect().contains(card->geometry()));
    for (auto* text : card->findChildren<StyledText*>()) {
      if (!text->isVisible()) continue;
      SCOPED_TRACE(text->text().toStdString());
      // Wrapped text needs more height as it gets narrower, so the height is checked against the
      // width the text really received.
      EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the words are cut";
    }
    auto* back = box.findChild<QWidget*>(QStringLiteral("app-error-back"));
    ASSERT_NE(back, nullptr);
    const QRect backInCard(back->mapTo(card, QPoint(0, 0)), back->size());
    EXPECT_TRUE(card->rect().contains(backInCard)) << "the button is cut";
    EXPECT_GE(back->height(), back->minimumSizeHint().height());
  }
}

TEST(AppErrorBoxTest, InstalledItStandsInForAViewThatFailsToBuildAndBackRestartsTheApp) {
  // Must come before the BrokenScreen is built, since that screen runs its failing builder inside
  // its constructor.
  installAppErrorBox();
  pobi::ProviderContainer c;
  BrokenScreen screen(c);
  screen.resize(390, 844);
  screen.show();
  QWidget* card = screen.findChild<QWidget*>(QStringLiteral("app-error-box"));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isVisible());
  EXPECT_TRUE(texts(&screen).contains(QStringLiteral("Something went wrong")));
  auto* back = screen.findChild<QWidget*>(QStringLiteral("app-error-back"));
  ASSERT_NE(back, nullptr);
  // The epoch belongs to a shared instance that earlier tests may have raised, so the click is
  // measured against its value just before.
  const int epoch = AppEpoch::instance().value();
  QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
  EXPECT_EQ(AppEpoch::instance().value(), epoch + 1);

  pobitest::shootVariants(QStringLiteral("app-error-box"), [&](const pobitest::ShotVariant&) { return new BrokenScreen(c); });
  // Clears the process-wide view only after the screenshots, which build further broken screens
  // and still need the box.
  pobi::setFailedBuildView({});
}

}  // namespace
}  // namespace app
