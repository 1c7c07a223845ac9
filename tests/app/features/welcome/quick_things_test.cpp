// The two quick things after joining: what each answer shows, the first look that only marks a
// permission already given, the re-read on the way back from the system settings, the guards of the
// two running asks, the location explanation page in its two modes, the worker shell around them
// and the push registration's prompt rule; and the screenshots of both pages.
#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/onboarding/pointer_tips.h"
#include "app/core/push/push_service.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/permission_card.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/auth/ui/two_quick_things_screen.h"
#include "app/features/timeclock/ui/location_permission_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/worker_shell.h"
#include "platform/location/fake_location.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using app::LocationPermissionResult;
using app::QuickLocation;
using app::QuickNotif;
using app::TwoQuickThingsScreen;

// Runs the page with the two permission cards, the location explanation and the worker shell
// against a fake push service and a fake location device, and checks the cards, the stored flags
// and how often the system was asked. Provider overrides in makeContainer() put the fakes and a
// temporary preferences store under the real widgets. The asks are coroutines, so tests tap a
// widget by its key and then wait for the busy state to end. Preferences and fakes live for the
// whole test, so looping tests set them again for each case. After a case the widgets go first and
// the container is disposed second.
const app::AppLocalizations& texts() { return app::AppLocalizations::of(); }

// Push as a test wants it: what the system says, whether registering fails, and a gate that holds a
// registration until the test lets it go.
struct FakePush : app::PushService {
  FakePush() : PushService({}) {}
  // Empty means the system cannot tell, which is a different answer from false, a refusal.
  std::optional<bool> answer;
  bool fail = false;
  // Borrowed from the test. A timer that has not been started holds the registration open; null
  // lets it run straight through.
  QTimer* gate = nullptr;
  // One entry for each registration, holding the prompt flag it was called with, so the list
  // checks both the count and the manner of asking.
  QList<bool> prompts;
  bool reachable = true;  // a device that can receive push messages
  bool available() const override { return reachable; }
  QCoro::Task<std::optional<bool>> allowed() override { co_return answer; }
  QCoro::Task<bool> registerDevice(bool prompt) override {
    // Recorded before the gate and before the failure, so a registration that is held or that
    // throws still counts as made.
    prompts << prompt;
    if (gate) co_await qCoro(gate, &QTimer::timeout);
    // Thrown inside the coroutine, so it reaches the caller where the task is awaited and not at
    // the call itself.
    if (fail) throw std::runtime_error("push registration failed");
    co_return true;
  }
};

// Location over the fake device, with an answer to the ask that a phone would give and a gate.
struct FakeLocation : app::LocationService {
  explicit FakeLocation(pobi::FakeLocationServices* device) : LocationService(device) {}
  // When set, this is the outcome of the ask and the device is not consulted. When empty, the real
  // service code runs against the fake device.
  std::optional<LocationPermissionResult> asked;
  QTimer* gate = nullptr;
  // Mutable because the overridden ask is const. It counts calls of the service, whereas the
  // device's permissionRequests counts the requests that get through to the system.
  mutable int asks = 0;
  QCoro::Task<LocationPermissionResult> ensurePunchPermission() const override {
    ++asks;
    if (gate) co_await qCoro(gate, &QTimer::timeout);
    if (asked) co_return *asked;
    co_return co_await LocationService::ensurePunchPermission();
  }
};

using sheettest::tap;

// The view with that key that is on screen now (a card's old look lingers until deleted).
QWidget* shown(QWidget* root, const QString& key) {
  for (QWidget* w : root->findChildren<QWidget*>(key))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

struct QuickThings : ::testing::Test {
  QuickThings() {
    app::PobiMotion::setReduced(true);
    // The starting point is a device without the permission and a member who has just joined. The
    // explanation counts as seen, so a tap on allow leads straight to the ask; the test of the
    // explanation removes that key again.
    device.permission = pobi::LocationPermission::denied;
    prefs.setBool(app::LocationDisclosureStore::kSeenKey, true);
    app::OnboardingFlags(prefs).markJoined();
  }
  ~QuickThings() override {
    nav.reset();
    // Empty until makeContainer() has run. Tests that loop have disposed their last container
    // already, so this can be the second dispose() on the same one.
    if (container) container->dispose();
    app::PobiMotion::setReduced(false);
  }
  // Builds a container over the fakes, with the overrides of the caller added after the common
  // ones. The retention of 30 days set here is the number the explanation page later shows in its
  // text. A container from an earlier case is replaced, so the widgets using it must be gone by
  // then.
  void makeContainer(std::vector<pobi::Override> more = {}) {
    std::vector<pobi::Override> overrides{
        app::sharedPreferencesProvider.overrideWithValue(&prefs),
        app::pushServiceProvider.overrideWithValue(push),
        app::locationServiceProvider.overrideWithValue(location),
        app::knownPingRetentionDaysProvider.overrideWithValue(std::optional<int>(30))};
    for (auto& o : more) overrides.push_back(std::move(o));
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = overrides});
  }
  // The screen becomes the root of the navigator, so treat the returned pointer as gone once nav
  // is reset. The settle at the end gives the screen's first look at the permissions time to
  // finish; tests read its result right after open().
  TwoQuickThingsScreen* open() {
    makeContainer();
    screen = new TwoQuickThingsScreen(*container, [this] { ++done; });
    nav = std::make_unique<pobi::Navigator>(screen);
    nav->resize(390, 844);
    nav->show();
    pobitest::settleView();
    return screen;
  }
  void press(const QString& key) {
    // The search starts at the navigator, so it also finds buttons on a page pushed over the
    // cards, such as those of the explanation.
    tap(shown(nav.get(), key));
    pobitest::settleView();
  }
  app::PermissionCard* card(const QString& key) const { return nav->findChild<app::PermissionCard*>(key); }
  bool notifPending() { return app::OnboardingFlags(prefs).notifCardPending(); }

  // The order of these members matters, since they are destroyed from the bottom up: the
  // preferences need their directory, the location service holds a pointer to the device, and the
  // container refers to the preferences and both services.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<FakePush> push = std::make_shared<FakePush>();
  pobi::FakeLocationServices device;
  std::shared_ptr<FakeLocation> location = std::make_shared<FakeLocation>(&device);
  std::unique_ptr<pobi::ProviderContainer> container;
  TwoQuickThingsScreen* screen = nullptr;
  std::unique_ptr<pobi::Navigator> nav;
  // Counts the calls of the screen's finish callback, so a test can tell one hand-over from two.
  int done = 0;
};

TEST_F(QuickThings, EachNotificationAnswerShowsItsTagAndSettlesTheHeldBackQuestion) {
  // The second case has a registration that succeeds and still ends as off: the system's own
  // refusal outweighs it. In the first case the system says nothing, and the successful
  // registration decides.
  struct Case {
    const char* what;
    std::optional<bool> system;
    bool fail;
    QString key;
    QuickNotif expected;
    QString tag;
  } cases[] = {
      {"the system cannot tell", std::nullopt, false, "quick-notif-on", QuickNotif::on, texts().quickOn()},
      {"refused", false, false, "quick-notif-on", QuickNotif::off, texts().quickOff()},
      {"registering fails", std::nullopt, true, "quick-notif-on", QuickNotif::off, texts().quickOff()},
      {"not now", std::nullopt, false, "quick-notif-later", QuickNotif::later, texts().commonNotNow()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before has settled the held-back question, so the flags are raised again. Without
    // this the check of notifPending() below would pass without the screen having done anything.
    app::OnboardingFlags(prefs).markJoined();
    push->answer = c.system;
    push->fail = c.fail;
    push->prompts.clear();
    open();
    // Holds in the refused case too: a refusal known beforehand does not answer the card, and the
    // member still gets the question.
    ASSERT_EQ(screen->notif(), QuickNotif::asking);
    press(c.key);
    ASSERT_TRUE(pobitest::waitUntil([&] { return screen->notif() != QuickNotif::asking && !screen->notifBusy(); }, 2000));
    EXPECT_EQ(screen->notif(), c.expected);
    EXPECT_FALSE(card(QStringLiteral("quick-notif"))->asking());
    EXPECT_EQ(card(QStringLiteral("quick-notif"))->options().tagLabel, c.tag);
    // Not now must leave the list empty: it closes the question without touching the registration.
    EXPECT_EQ(push->prompts, c.key == "quick-notif-on" ? QList<bool>{true} : QList<bool>{}) << "asks with the prompt";
    EXPECT_FALSE(notifPending());
    EXPECT_TRUE(app::OnboardingFlags(prefs).justJoined()) << "the shell clears that one";
    // The widgets go before their container here as in the destructor, and both go before open()
    // builds the next pair.
    nav.reset();
    container->dispose();
  }
}

TEST_F(QuickThings, EachLocationAnswerShowsItsCardAndNotNowEndsIt) {
  // Both kinds of refusal lead to the same card, whether or not the system would let the app ask
  // again.
  struct Case {
    LocationPermissionResult answer;
    QuickLocation expected;
    QString title;
    QString body;
  } cases[] = {
      {LocationPermissionResult::whileInUseOnly, QuickLocation::on, texts().quickLocTitle(), texts().quickLocBodyRoute()},
      {LocationPermissionResult::approximateOnly, QuickLocation::rough, texts().quickLocRough(),
       texts().clockNeedsPreciseFixAndroid()},
      {LocationPermissionResult::deniedForever, QuickLocation::denied, texts().quickLocOff(), texts().quickLocOffBody()},
      {LocationPermissionResult::deniedRetryable, QuickLocation::denied, texts().quickLocOff(), texts().quickLocOffBody()},
      {LocationPermissionResult::serviceOff, QuickLocation::serviceOff, texts().quickLocServiceComputer(),
       texts().quickLocServiceBodyComputer()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    // The device keeps its denied permission throughout, so a card that turns on shows that the
    // screen takes the result of the ask and does not read the device again.
    location->asked = c.answer;
    open();
    press(QStringLiteral("quick-loc-allow"));
    ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->locBusy(); }, 2000));
    EXPECT_EQ(screen->location(), c.expected);
    app::PermissionCard* loc = card(QStringLiteral("quick-loc"));
    EXPECT_EQ(loc->options().title, c.title);
    EXPECT_EQ(loc->options().body, c.body);
    // Any result but on keeps the card open with the settings as its main button. Not now then
    // closes it and brings the usual title back in place of the one naming the problem.
    const bool problem = c.expected != QuickLocation::on;
    EXPECT_EQ(loc->asking(), problem);
    if (problem) {
      EXPECT_EQ(loc->options().primaryKey, QStringLiteral("quick-settings"));
      press(QStringLiteral("quick-loc-later"));
      EXPECT_EQ(screen->location(), QuickLocation::later);
      EXPECT_EQ(card(QStringLiteral("quick-loc"))->options().tagLabel, texts().commonNotNow());
      EXPECT_EQ(card(QStringLiteral("quick-loc"))->options().title, texts().quickLocTitle());
    }
    nav.reset();
    container->dispose();
  }
}

// Opens the page on devices in different states and taps nothing. A refusal or switched-off
// location services leave the question open, even when the permission itself has been given; only
// a permission that can be used marks its card.
TEST_F(QuickThings, TheFirstLookOnlyMarksAPermissionAlreadyGiven) {
  struct Case {
    const char* what;
    bool servicesOn;
    pobi::LocationPermission permission;
    std::optional<bool> push;
    QuickNotif notif;
    QuickLocation location;
  } cases[] = {
      {"nothing given yet", true, pobi::LocationPermission::denied, std::nullopt, QuickNotif::asking, QuickLocation::asking},
      {"refused for good", true, pobi::LocationPermission::deniedForever, false, QuickNotif::asking,
       QuickLocation::asking},
      {"services off", false, pobi::LocationPermission::whileInUse, std::nullopt, QuickNotif::asking,
       QuickLocation::asking},
      {"both given", true, pobi::LocationPermission::whileInUse, true, QuickNotif::on, QuickLocation::on},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::OnboardingFlags(prefs).markJoined();
    device.enabled = c.servicesOn;
    device.permission = c.permission;
    push->answer = c.push;
    open();
    EXPECT_EQ(screen->notif(), c.notif);
    EXPECT_EQ(screen->location(), c.location);
    // The flag is cleared only when push is on already. In the other cases it stays up, because
    // nobody has answered.
    EXPECT_EQ(notifPending(), c.notif == QuickNotif::asking) << "a given permission settles the question";
    EXPECT_EQ(location->asks, 0) << "nothing is asked by looking";
    nav.reset();
    container->dispose();
  }
}

// A desktop without push and without any position source: neither card offers what cannot be had.
TEST_F(QuickThings, WhatThisDeviceCannotDoReadsAsNotAvailableAndOff) {
  struct Case {
    const char* what;
    bool push;
    bool source;
    QuickNotif notif;
    QuickLocation location;
  } cases[] = {
      {"no push, no position source", false, false, QuickNotif::unavailable, QuickLocation::unavailable},
      {"no push, a position source", false, true, QuickNotif::unavailable, QuickLocation::asking},
      {"push, no position source", true, false, QuickNotif::asking, QuickLocation::unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::OnboardingFlags(prefs).markJoined();
    push->reachable = c.push;
    device.source = c.source;
    // A device without a position source also reports its services as off, so this checks that the
    // missing source is told apart from mere switched-off services, which would leave the card
    // asking.
    device.enabled = c.source;
    open();
    EXPECT_EQ(screen->notif(), c.notif);
    EXPECT_EQ(screen->location(), c.location);
    if (!c.push) {
      EXPECT_FALSE(card(QStringLiteral("quick-notif"))->asking());
      EXPECT_EQ(card(QStringLiteral("quick-notif"))->options().tagLabel, texts().quickNotAvailable());
      EXPECT_FALSE(notifPending()) << "nothing left to ask later";
    }
    if (!c.source) {
      EXPECT_FALSE(card(QStringLiteral("quick-loc"))->asking());
      EXPECT_EQ(card(QStringLiteral("quick-loc"))->options().tagLabel, texts().quickOff());
      // Coming back to the app must not turn the card into a question, as there is still no source
      // to ask for.
      screen->resumed();
      EXPECT_EQ(screen->location(), QuickLocation::unavailable);
    }
    EXPECT_EQ(location->asks, 0);
    EXPECT_TRUE(push->prompts.isEmpty()) << "nothing is asked by looking";
    nav.reset();
    container->dispose();
  }
}

TEST_F(QuickThings, BackFromTheSettingsReadsThePermissionAgain) {
  // Location services were off; back with them on and the app never asked: the question again.
  location->asked = LocationPermissionResult::serviceOff;
  open();
  press(QStringLiteral("quick-loc-allow"));
  ASSERT_EQ(screen->location(), QuickLocation::serviceOff);
  press(QStringLiteral("quick-settings"));
  // Switched-off services lead to the system's location settings, a refusal to the app's own page.
  // The second flag has to be checked here, before the other half of the test sets it.
  EXPECT_TRUE(device.locationSettingsOpened);
  EXPECT_FALSE(device.settingsOpened);
  EXPECT_TRUE(screen->openedSettings());
  // Uses up the note that the settings were opened and reads the device again. The result is
  // checked without a wait, so with these fakes the re-read has to be complete when the call
  // returns.
  screen->resumed();
  EXPECT_FALSE(screen->openedSettings());
  EXPECT_EQ(screen->location(), QuickLocation::asking);

  // Refused; the member allows it in the app's own settings page.
  location->asked = LocationPermissionResult::deniedForever;
  press(QStringLiteral("quick-loc-allow"));
  ASSERT_EQ(screen->location(), QuickLocation::denied);
  press(QStringLiteral("quick-settings"));
  EXPECT_TRUE(device.settingsOpened);
  // Changed between the trip and the return, as a member would do it in the settings. The scripted
  // answer still says refused, so on can only come from the device.
  device.permission = pobi::LocationPermission::whileInUse;
  screen->resumed();
  EXPECT_EQ(screen->location(), QuickLocation::on);
}

TEST_F(QuickThings, SettingsThatCannotOpenLeaveNothingToReRead) {
  // The attempt to open the settings fails. The device still records that it was tried, which is
  // why settingsOpened is true below while the screen's own openedSettings() stays false.
  device.settingsOpen = false;  // as on the desktop
  location->asked = LocationPermissionResult::deniedForever;
  open();
  press(QStringLiteral("quick-loc-allow"));
  press(QStringLiteral("quick-settings"));
  EXPECT_TRUE(device.settingsOpened);
  EXPECT_FALSE(screen->openedSettings());
  device.permission = pobi::LocationPermission::whileInUse;
  screen->resumed();
  EXPECT_EQ(screen->location(), QuickLocation::denied) << "a return without a trip to the settings reads nothing";
}

TEST_F(QuickThings, AnAskThatRunsDisablesItsCardAndASecondTapDoesNothing) {
  // Neither timer is running, so both asks hang until the test starts them. The timers live on
  // this stack frame, so the asks must have ended before the test returns.
  QTimer pushGate, locationGate;
  push->gate = &pushGate;
  location->gate = &locationGate;
  location->asked = LocationPermissionResult::granted;
  open();
  press(QStringLiteral("quick-notif-on"));
  press(QStringLiteral("quick-loc-allow"));
  ASSERT_TRUE(screen->notifBusy());
  ASSERT_TRUE(screen->locBusy());
  for (const QString& key : {QStringLiteral("quick-notif"), QStringLiteral("quick-loc")}) {
    // A card without actions is how a running ask shows itself: both buttons lose their callbacks,
    // the one for not now as well.
    EXPECT_FALSE(card(key)->options().primaryAction) << key.toStdString();
    EXPECT_FALSE(card(key)->options().secondaryAction) << key.toStdString();
  }
  press(QStringLiteral("quick-notif-on"));
  press(QStringLiteral("quick-notif-later"));
  press(QStringLiteral("quick-loc-allow"));
  press(QStringLiteral("quick-loc-later"));
  // Still one ask each after the extra taps, and neither card has moved to later: a not now during
  // an ask must not overtake the answer on its way.
  EXPECT_EQ(push->prompts.size(), 1);
  EXPECT_EQ(location->asks, 1);
  EXPECT_EQ(screen->notif(), QuickNotif::asking);
  EXPECT_EQ(screen->location(), QuickLocation::asking);
  // An interval of 0 fires on the next turn of the event loop, which the wait below keeps running.
  // Both asks then end in their ordinary way.
  pushGate.start(0);
  locationGate.start(0);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->notifBusy() && !screen->locBusy(); }, 2000));
  EXPECT_EQ(screen->notif(), QuickNotif::on);
  EXPECT_EQ(screen->location(), QuickLocation::on);
}

TEST_F(QuickThings, TheExplanationComesFirstOnADeviceThatHasNotSeenIt) {
  prefs.remove(app::LocationDisclosureStore::kSeenKey);
  // No answer is scripted on the service here, so the real ask runs and the device grants it. That
  // is what makes the count of permissionRequests at the end meaningful.
  device.answerWhenAsked = pobi::LocationPermission::whileInUse;
  open();
  // The page is pushed from a running ask and so appears a little later. The check covers the type
  // of the top page too, which the static_cast in the loop relies on.
  auto explanationShown = [&] {
    return pobitest::waitUntil(
        [&] { return nav->top() && qobject_cast<app::LocationPermissionScreen*>(nav->top()->content()); }, 2000);
  };
  // Declined, or left without an answer: nothing asked, the card asks again.
  for (const bool escape : {false, true}) {
    press(QStringLiteral("quick-loc-allow"));
    ASSERT_TRUE(explanationShown());
    auto* page = static_cast<app::LocationPermissionScreen*>(nav->top()->content());
    EXPECT_EQ(page->mode(), app::LocationDisclosureMode::beforeRequest);
    if (escape) QTest::keyClick(page, Qt::Key_Escape);
    else press(QStringLiteral("loc-not-now"));
    ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->locBusy(); }, 2000));
    // Depth 0 means that only the root is left, with the explanation closed again.
    EXPECT_EQ(nav->depth(), 0);
    EXPECT_EQ(location->asks, 0);
    EXPECT_EQ(screen->location(), QuickLocation::asking);
    // Only continuing marks the explanation as seen. If declining did so as well, the next tap
    // would go to the system's question without it.
    EXPECT_FALSE(app::LocationDisclosureStore(&prefs).seen());
  }
  press(QStringLiteral("quick-loc-allow"));
  ASSERT_TRUE(explanationShown());
  press(QStringLiteral("loc-continue"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return !screen->locBusy(); }, 2000));
  EXPECT_TRUE(app::LocationDisclosureStore(&prefs).seen());
  EXPECT_EQ(location->asks, 1);
  EXPECT_EQ(device.permissionRequests, 1);
  EXPECT_EQ(screen->location(), QuickLocation::on);
}

// The button and the back gesture share one callback, so the count goes from 1 to 2. The screen
// does not close itself here; that is left to whoever receives the callback.
TEST_F(QuickThings, GoToMyWorkAndBackBothHandOver) {
  open();
  press(QStringLiteral("quick-go"));
  EXPECT_EQ(done, 1);
  screen->page()->goBack();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(screen->notif(), QuickNotif::asking) << "leaving answers nothing";
}

// The explanation page pushed on its own.
struct Explanation : QuickThings {
  // Pushes the page over an empty root and records how it is closed. Earlier results are cleared
  // first, so a looping test cannot take the answer of the case before for its own.
  app::LocationPermissionScreen* show(app::LocationDisclosureMode mode, std::vector<pobi::Override> more = {}) {
    makeContainer(std::move(more));
    (void)container->read(app::profileProvider);
    // The page is built once the profile has stopped loading, because its text depends on what the
    // member does.
    pobitest::waitUntil([&] { return !container->read(app::profileProvider).isLoading(); }, 2000);
    nav = std::make_unique<pobi::Navigator>(new QWidget);
    nav->resize(390, 844);
    nav->show();
    page = new app::LocationPermissionScreen(*container, mode);
    answer = std::nullopt;
    answered = false;
    // The pointers are passed as arguments and not captured: arguments are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, long before the page closes.
    [](pobi::Navigator* n, QWidget* content, std::optional<pobi::RouteResult>* out, bool* flag) -> QCoro::Task<void> {
      *out = co_await n->pushPage(content);
      *flag = true;
    }(nav.get(), page, &answer, &answered);
    pobitest::settleView();
    return page;
  }
  // The first text that is not empty, or an empty string when the widget has none.
  QString textOf(QWidget* w) const {
    for (auto* t : w->findChildren<app::StyledText*>())
      if (!t->text().isEmpty()) return t->text();
    return {};
  }
  // Compares whole texts anywhere on the page, not only headings, so a title that is merely part
  // of a longer text does not count.
  bool hasTitle(const QString& title) const {
    for (auto* t : page->findChildren<app::StyledText*>())
      if (t->text() == title) return true;
    return false;
  }
  app::LocationPermissionScreen* page = nullptr;
  // Two levels: the outer optional is empty while the page is open, the inner one when it was
  // closed without an answer. A plain false is an answer of its own.
  std::optional<pobi::RouteResult> answer;
  bool answered = false;
};

TEST_F(Explanation, BeforeTheAskContinueAnswersTrueNotNowFalseAndEscapeNothing) {
  struct Case {
    const char* how;
    std::optional<bool> expected;
  } cases[] = {{"loc-continue", true}, {"loc-not-now", false}, {"escape", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    show(app::LocationDisclosureMode::beforeRequest);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("loc-route")));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("loc-for-you")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("loc-turned-off"))) << "a desktop shift is never ended for it";
    EXPECT_FALSE(hasTitle(texts().locHowBackTitle()));
    // The 30 comes from the retention override in makeContainer(), so both must change together.
    EXPECT_EQ(textOf(page->findChild<QWidget*>(QStringLiteral("loc-seen"))),
              QStringLiteral("You and your manager can see it. Your route is deleted after 30 days; your "
                             "organisation can change this."));
    EXPECT_EQ(page->findChild<app::GlassSheetButton*>(QStringLiteral("loc-continue"))->options().label, texts().locContinue());
    EXPECT_EQ(page->findChild<app::PressFeedback*>(QStringLiteral("loc-not-now"))->accessibleName(), texts().commonNotNow());
    if (QString(c.how) == "escape") QTest::keyClick(page, Qt::Key_Escape);
    else tap(page->findChild<QWidget*>(QString::fromLatin1(c.how)));
    ASSERT_TRUE(pobitest::waitUntil([&] { return answered; }, 2000));
    ASSERT_TRUE(answer.has_value());
    // Unpacks the inner level into three outcomes: true for continue, false for not now, and empty
    // for escape. Comparing a plain bool would make the last two look the same.
    EXPECT_EQ(answer->has_value() ? std::optional<bool>(answer->value().toBool()) : std::nullopt, c.expected);
    nav.reset();
    container->dispose();
  }
}

// Arrivals at a flat and the reminder once the flats are done come with a round: the explainer
// promises them to a housekeeper, and a handyman reads only what every shift gives.
TEST_F(Explanation, WhatItDoesForYouSpeaksOfFlatsOnlyToSomeoneWithARound) {
  for (const auto& [flag, body] : {std::pair{"is_housekeeper", texts().locForYouBody()},
                                   std::pair{"is_handyman", texts().locForYouBodyNoRound()}}) {
    SCOPED_TRACE(flag);
    // The two profiles differ in a single flag, so the flag alone accounts for the different text.
    const auto profile =
        app::Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {flag, true}});
    show(app::LocationDisclosureMode::beforeRequest, {app::profileProvider.overrideWithValue(app::ProfileValue(profile))});
    QStringList shown;
    for (auto* t : page->findChild<QWidget*>(QStringLiteral("loc-for-you"))->findChildren<app::StyledText*>())
      shown << t->text();
    // Looks for a list entry equal to the whole text, so the shorter wording cannot pass as a part
    // of the longer one.
    EXPECT_TRUE(shown.contains(body)) << shown.join(" | ").toStdString();
    nav.reset();
    container->dispose();
  }
}

TEST_F(Explanation, AfterARefusalTheMainButtonOpensTheSettingsAndOnlyBackCloses) {
  show(app::LocationDisclosureMode::denied);
  EXPECT_TRUE(hasTitle(texts().locHowBackTitle()));
  EXPECT_EQ(page->findChild<app::GlassSheetButton*>(QStringLiteral("loc-continue"))->options().label,
            texts().locOpenAppSettings());
  auto* back = page->findChild<app::PressFeedback*>(QStringLiteral("loc-not-now"));
  EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
  tap(page->findChild<QWidget*>(QStringLiteral("loc-continue")));
  pobitest::settleView();
  EXPECT_TRUE(device.settingsOpened);
  // Opening the settings gives no answer; the member can come back to the same page and leave it
  // from there.
  EXPECT_EQ(nav->depth(), 1) << "the page stays open";
  EXPECT_FALSE(answered);
  tap(back);
  ASSERT_TRUE(pobitest::waitUntil([&] { return answered; }, 2000));
  // Back in this mode gives a real false, unlike escape in the other mode, which closes the page
  // with an empty result.
  EXPECT_EQ(*answer, pobi::RouteResult(QVariant(false)));
  // With no retention known, the line falls back to a text that takes no number of days.
  EXPECT_EQ(app::LocationPermissionScreen::seenLine(std::nullopt), texts().locSeenRoute());
}

// The worker shell over a signed-in worker or manager.
struct Shell : QuickThings {
  // Puts a shell on screen for member w1 of organisation o1; the key of the pending tip is made
  // from the same two ids. The wait for the profile comes before the shell is built, because the
  // role decides between the questions and the shell itself.
  void build(const QString& role) {
    const auto profile = app::Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", role}});
    makeContainer({app::profileProvider.overrideWithValue(app::ProfileValue(profile)),
                   app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("w1")))});
    (void)container->read(app::profileProvider);
    pobitest::waitUntil([&] { return container->read(app::profileProvider).hasValue(); }, 2000);
    shell = std::make_unique<app::WorkerShell>(*container, new QWidget);
    shell->resize(390, 844);
    shell->show();
    pobitest::settleView();
  }
  // Being a member of the derived fixture, it is destroyed before the base destructor disposes the
  // container it was built on.
  std::unique_ptr<app::WorkerShell> shell;
};

TEST_F(Shell, AWorkerWhoJustJoinedSeesTheQuestionsThenTheShellAndTheClockInTipIsArmed) {
  EXPECT_EQ(app::WorkerShell::tipDelayMicros(false), 266'668);
  EXPECT_EQ(app::WorkerShell::tipDelayMicros(true), 216'668);
  build(QStringLiteral("worker"));
  ASSERT_TRUE(shell->showsQuickThings());
  EXPECT_TRUE(shown(shell.get(), QStringLiteral("worker-quick-things")));
  EXPECT_FALSE(shown(shell.get(), QStringLiteral("worker-shell")));
  tap(shown(shell.get(), QStringLiteral("quick-go")));
  EXPECT_FALSE(shell->showsQuickThings());
  const app::OnboardingFlags flags(prefs);
  EXPECT_FALSE(flags.justJoined());
  // Leaving without an answer clears this flag too. The page alone leaves it standing, so it is
  // the shell that settles it when the member moves on.
  EXPECT_FALSE(flags.notifCardPending());
  const QString pending = app::pointerPendingKey(app::PointerId::clockIn, QStringLiteral("w1"), QStringLiteral("o1"));
  // Read straight after the tap with no settle in between, because running the event loop here
  // could let the delay pass. The shorter of the two delays checked above is about 217 ms.
  EXPECT_FALSE(prefs.getBool(pending).has_value()) << "not before the delay";
  ASSERT_TRUE(pobitest::waitUntil([&] { return !shell->tipPending() && prefs.getBool(pending).has_value(); }, 2000));
  EXPECT_TRUE(container->read(app::pointerArmedProvider).contains(app::PointerId::clockIn));
  pobitest::settleView();
  EXPECT_TRUE(shown(shell.get(), QStringLiteral("worker-shell")));
  // Searches for the widget itself and not for a visible one, so it has to be deleted; hiding it
  // would not be enough.
  EXPECT_FALSE(shell->findChild<TwoQuickThingsScreen*>()) << "the questions are gone for good";
}

TEST_F(Shell, AManagerWhoJustJoinedAndAWorkerWhoDidNotGoStraightToTheShell) {
  build(QStringLiteral("manager"));
  EXPECT_FALSE(shell->showsQuickThings());
  EXPECT_TRUE(shown(shell.get(), QStringLiteral("worker-shell")));
  EXPECT_TRUE(app::OnboardingFlags(prefs).justJoined()) << "left for the manager's own opener";
  // The first shell is removed before its container, and both before build() makes the second
  // pair.
  shell.reset();
  container->dispose();

  // Now the role would allow the questions and only the flag is missing, the reverse of the first
  // half, so each condition is seen to count by itself.
  app::OnboardingFlags(prefs).clearJoined();
  build(QStringLiteral("worker"));
  EXPECT_FALSE(shell->showsQuickThings());
  EXPECT_TRUE(shown(shell.get(), QStringLiteral("worker-shell")));
}

TEST(PushRegistration, TheLatchRegistersOncePerMember) {
  app::PushRegistrationLatch latch;
  EXPECT_TRUE(latch.claim(QStringLiteral("a")));
  EXPECT_FALSE(latch.claim(QStringLiteral("a")));
  EXPECT_TRUE(latch.claim(QStringLiteral("b")));
  // An empty member is never claimed, and it wipes the one remembered, so b can register again on
  // the next line. release() has the same effect without a change of member.
  EXPECT_FALSE(latch.claim(std::nullopt)) << "signed out forgets the member";
  EXPECT_TRUE(latch.claim(QStringLiteral("b")));
  latch.release();
  EXPECT_TRUE(latch.claim(QStringLiteral("b")));
}

TEST_F(Shell, RegistrationMayPromptOnlyWhenTheFirstRunCardIsNotWaiting) {
  for (const bool pending : {true, false}) {
    // The first pass runs with the flag the fixture raised by marking the member as joined; the
    // second lowers it.
    if (!pending) app::OnboardingFlags(prefs).clearNotifCard();
    push->prompts.clear();
    const auto profile = app::Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}});
    makeContainer({app::profileProvider.overrideWithValue(app::ProfileValue(profile))});
    (void)container->read(app::pushRegistrationProvider);
    ASSERT_TRUE(pobitest::waitUntil([&] { return !push->prompts.isEmpty(); }, 2000));
    // Makes the profile be worked out again for the same member. The registration may run again
    // because of it but must not reach the push service a second time.
    container->invalidate(app::profileProvider);
    // The condition can never hold, so this simply keeps the event loop running for 100 ms, giving
    // an unwanted second registration time to show up.
    pobitest::waitUntil([] { return false; }, 100);
    // With the card still waiting the list is {false}: the device is registered all the same, only
    // without a prompt. Once the flag is gone it is {true}.
    EXPECT_EQ(push->prompts, QList<bool>{!pending}) << "once per member";
    container->dispose();
  }
}

TEST_F(QuickThings, Screenshots) {
  // One container serves all the pictures, and the fixture's own navigator stays unused, since
  // each variant builds its own.
  makeContainer();
  struct Shot {
    QString name;
    std::function<void()> setUp;
    QStringList taps;
  } shots[] = {
      {QStringLiteral("quick-things-asking"), [] {}, {}},
      {QStringLiteral("quick-things-answered"),
       [this] {
         push->answer = true;
         device.permission = pobi::LocationPermission::whileInUse;
       },
       {}},
      {QStringLiteral("quick-things-rough"), [this] { location->asked = LocationPermissionResult::approximateOnly; },
       {QStringLiteral("quick-notif-later"), QStringLiteral("quick-loc-allow")}},
      {QStringLiteral("quick-things-denied"), [this] { location->asked = LocationPermissionResult::deniedForever; },
       {QStringLiteral("quick-notif-on"), QStringLiteral("quick-loc-allow")}},
  };
  for (const Shot& s : shots) {
    // The shots share the fakes, so all are put back before each set-up; otherwise the permissions
    // given for the answered picture would carry over into the ones after it.
    push->answer.reset();
    device.permission = pobi::LocationPermission::denied;
    location->asked.reset();
    s.setUp();
    const QStringList paths = pobitest::shootVariants(
        s.name, [this](const pobitest::ShotVariant&) { return new pobi::Navigator(new TwoQuickThingsScreen(*container, [] {})); },
        [&](QWidget* root) {
          // The taps run in order with a settle after each, so the next key is looked up among the
          // views as they stand after the last answer.
          for (const QString& key : s.taps) {
            tap(shown(root, key));
            pobitest::settleView();
          }
        });
    EXPECT_EQ(paths.size(), 5);
  }
  for (const auto mode : {app::LocationDisclosureMode::beforeRequest, app::LocationDisclosureMode::denied}) {
    const QString name = mode == app::LocationDisclosureMode::denied ? QStringLiteral("location-permission-denied")
                                                                    : QStringLiteral("location-permission");
    EXPECT_EQ(pobitest::shootVariants(name,
                                      [&](const pobitest::ShotVariant&) {
                                        return new app::LocationPermissionScreen(*container, mode);
                                      })
                  .size(),
              5);
  }
}

}  // namespace
