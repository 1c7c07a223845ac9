// The clock card's flows against the local backend, on a fake position source: clock in, pause,
// resume and clock out; the disclosure declined; a manager without location; the plan an
// organisation asks for; a shift still running elsewhere; the server's refusals read by their codes;
// a refused permission; punches made offline that survive a restart of the app; and a clock-in that
// names another worker.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/location/fake_location.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/cuttable_transport.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace app;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }
// Expected words are taken from the same translations the card uses, so a change of wording does
// not break the tests.
const AppLocalizations& texts() { return AppLocalizations::of(); }

using pobitest::CuttableTransport;

// A position source that lets the test change the world while the card waits for the fix.
struct Device : pobi::FakeLocationServices {
  // Runs once, at the next request for a position, between the card's own checks and its call to
  // the server.
  std::function<void()> whileFixing;
  QCoro::Task<pobi::GeoPosition> currentPosition() override {
    // The hook is emptied before it is called, so it fires for one fix only and could set a new
    // one itself. It finishes before the position is handed over, so the card goes on in an
    // already changed world.
    if (whileFixing) std::exchange(whileFixing, nullptr)();
    return FakeLocationServices::currentPosition();
  }
};

// Each test gets a new fixture and with it a new organisation. The preferences, device, transport
// and client belong to the fixture, while the container, window and card come and go with open and
// close. Calling close and then open therefore acts as a restart of the app.
struct ClockCardLive : ::testing::Test {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  Device device;
  std::shared_ptr<CuttableTransport> transport = std::make_shared<CuttableTransport>();
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  std::unique_ptr<sheettest::Window> w;
  // Owned by the window's layout, so it is valid only between open and close.
  MyClockCard* card = nullptr;
  // Titles of the menus and confirmations the card brought up, in order. Comparing the whole list
  // shows which question was put and that no other was.
  QStringList asked;
  // What the menu hook answers; a test that wants the other choice sets "skip" before clocking in.
  // Confirmations are answered no unless a test changes confirmAnswer.
  std::optional<QString> menuAnswer = QStringLiteral("share");
  bool confirmAnswer = false;

  ClockCardLive() {
    device.position = pobi::GeoPosition{55.95312, -3.18836, QDateTime::currentMSecsSinceEpoch(), 8};
    // The hooks are shared by the whole process and capture this fixture, so the destructor has to
    // reset them before the fixture is gone. They answer at once in place of a person.
    ClockDoorHooks& h = ClockDoorHooks::instance();
    h.menu = [this](QObject*, QString title, QList<DoorMenuEntry>) -> QCoro::Task<std::optional<QString>> {
      asked << title;
      co_return menuAnswer;
    };
    h.confirm = [this](QObject*, DoorConfirm ask) -> QCoro::Task<bool> {
      asked << ask.title;
      co_return confirmAnswer;
    };
    // Marked as already seen, so that clocking in goes straight on to the position. The test about
    // the disclosure takes the mark away again.
    prefs.setBool(LocationDisclosureStore::kSeenKey, true);
  }
  ~ClockCardLive() override {
    // The card goes first, while the hooks it may call still stand. The hooks follow, then the
    // feedback that might otherwise show up in the next test.
    close();
    ClockDoorHooks::reset();
    AppFeedback::removeOver();
  }

  // Builds the app around one member. The client is made and signed in only on the first call and
  // kept after that, so a second open has to name the same person: the profile would change but
  // the token would not.
  void open(const pobitest::TestMember& who, const char* role) {
    if (!client) {
      client = std::make_unique<pobi::BackendClient>(
          q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), transport,
          pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
      pobitest::run(client->initialize());
      pobitest::run(client->auth().signInWithPassword({.email = q(who.email), .password = q(who.password)}));
    }
    const Profile me = Profile::fromJson(QJsonObject{{"id", q(who.id)}, {"org_id", q(org.id)}, {"role", role},
                                                     {"full_name", q(who.fullName)}, {"timezone", "Europe/London"}});
    // The container is given the fixture's device by pointer. Its counters and failures stay in
    // the test's hands, and they carry over when the container is built again.
    pobi::FakeLocationServices* services = &device;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(std::optional(q(who.id))),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      locationServiceProvider.overrideWith(
                          [services](pobi::Ref&) { return std::make_shared<LocationService>(services); })}});
    w = std::make_unique<sheettest::Window>(390, 844);
    ProvidersOf::setScope(&w->window, c.get());
    card = new MyClockCard(*c);
    (new QVBoxLayout(w->base))->addWidget(card);
    settle();
  }
  // The window goes before the container, because the card in it was built on the container.
  void close() {
    w.reset();
    c.reset();
  }
  // One pass is not enough: flushed changes can post events, and handling events can change
  // providers again. The check on c lets it be called while no container is open.
  void settle() {
    for (int i = 0; i < 8; ++i) {
      if (c) c->flush();
      QCoreApplication::processEvents();
    }
  }
  // Reads the running shift and hands it to the card, as nothing else in the fixture does. Call it
  // after each punch: the next action needs the shift as it now stands, and an empty result tells
  // the card that none is running.
  std::optional<Shift> running() {
    const std::optional<Shift> now = pobitest::run(c->future(activeShiftProvider), 20'000);
    card->setShift(now);
    settle();
    return now;
  }
  // Each piece of text in a toast is an entry of its own, so a title and the words under it have
  // to be looked for separately.
  QStringList toasts() const {
    QStringList out;
    for (ToastBar* bar : w->window.findChildren<ToastBar*>())
      for (StyledText* t : bar->findChildren<StyledText*>()) out << t->text();
    return out;
  }
  // Gives the count and then, for each shift, its status, whether location was skipped, and
  // whether a position was stored at clock-in and at clock-out. "1 active f t f" is one running
  // shift with a clock-in position only. With no rows string_agg gives null, which the coalesce
  // turns into nothing, leaving "0".
  std::string shiftsOf(const pobitest::TestMember& who) {
    return superuserValue("select count(*)::text || coalesce(' ' || string_agg(concat_ws(' ', status, location_skipped, "
                          "clock_in_lat is not null, clock_out_lat is not null), ','), '') from public.shifts "
                          "where worker_id = $1",
                          {who.id});
  }
};

TEST_F(ClockCardLive, AWorkerClocksInPausesResumesAndClocksOutWithHerPosition) {
  const auto& worker = org.byRole("worker");
  open(worker, "worker");
  pobitest::run(card->clockIn(), 30'000);
  std::optional<Shift> shift = running();
  ASSERT_TRUE(shift);
  EXPECT_FALSE(shift->locationSkipped());
  EXPECT_EQ(shiftsOf(worker), "1 active f t f");
  EXPECT_TRUE(asked.isEmpty());  // a worker is never offered to go without location

  // Pausing works on the shift just read. It is read again before resuming, so that the card is
  // given the paused one.
  pobitest::run(card->setPaused(*shift, true), 20'000);
  shift = running();
  ASSERT_TRUE(shift && shift->isPaused());
  pobitest::run(card->setPaused(*shift, false), 20'000);
  shift = running();
  ASSERT_TRUE(shift && !shift->isPaused());

  pobitest::run(card->clockOut(*shift), 30'000);
  EXPECT_FALSE(running());
  // The last t is the position at clock-out; it was f while the shift ran.
  EXPECT_EQ(shiftsOf(worker), "1 completed f t t");
  EXPECT_FALSE(card->busy());
}

TEST_F(ClockCardLive, DeclinedDisclosureOrARefusedPermissionClocksNothingIn) {
  const auto& worker = org.byRole("worker");
  // Without the mark, the disclosure comes up before anything else happens.
  prefs.remove(LocationDisclosureStore::kSeenKey);
  open(worker, "worker");
  // Started but not waited for, since it cannot finish until the disclosure is answered. The flag
  // behind clocking turns true once it has.
  auto clocking = sheettest::watchVoid(card->clockIn());
  QWidget* notNow = nullptr;
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle();
    sheettest::finishMotion(w->nav);
    notNow = w->window.findChild<QWidget*>("loc-not-now");
    return notNow && notNow->isVisible();
  }, 10'000));
  sheettest::tap(notNow);
  ASSERT_TRUE(sheettest::pumpUntil([&] { settle(); return *clocking; }, 10'000));
  // Saying "not now" is not remembered as having seen the disclosure, and it is no failure either,
  // so no toast follows.
  EXPECT_FALSE(LocationDisclosureStore(&prefs).seen());
  EXPECT_TRUE(toasts().isEmpty());

  prefs.setBool(LocationDisclosureStore::kSeenKey, true);
  // Both the present state and the answer to a new request are set to denied, so asking again does
  // not help the card.
  device.permission = pobi::LocationPermission::denied;
  device.answerWhenAsked = pobi::LocationPermission::denied;
  pobitest::run(card->clockIn(), 20'000);
  settle();
  EXPECT_TRUE(toasts().contains(texts().clockLocationNeeded(texts().clockVerbIn())));
  EXPECT_EQ(shiftsOf(worker), "0");
  // The counter covers both halves of the test: neither declining nor a refused permission lets a
  // fix be asked for.
  EXPECT_EQ(device.positionRequests, 0);
}

TEST_F(ClockCardLive, APositionSourceThatFailsIsSaidInWordsAndTheClockOutGoesOnWithoutIt) {
  // A desktop whose position source has nothing behind it.
  const auto& worker = org.byRole("worker");
  open(worker, "worker");
  // Permission is in order here; it is the fix itself that fails.
  device.positionFailure = QStringLiteral("the location service is not running");
  pobitest::run(card->clockIn(), 30'000);
  settle();
  // The toast shows the first sentence as its title.
  EXPECT_TRUE(toasts().contains(texts().clockNoFix().section(QLatin1Char('.'), 0, 0))) << toasts().join(" | ").toStdString();
  EXPECT_FALSE(toasts().contains(texts().failClockInTitle()));
  EXPECT_EQ(shiftsOf(worker), "0");
  AppFeedback::removeOver();

  device.positionFailure.reset();
  pobitest::run(card->clockIn(), 30'000);
  std::optional<Shift> shift = running();
  ASSERT_TRUE(shift);
  // The source fails only now, because a clock-in would not have gone through without a fix. A
  // clock-out does, so a broken source does not keep the worker on the clock.
  device.positionFailure = QStringLiteral("the location service stopped");
  pobitest::run(card->clockOut(*shift), 30'000);
  EXPECT_FALSE(running());
  // The position at clock-out is missing, yet the shift is not marked as skipped: location was
  // wanted and could not be had.
  EXPECT_EQ(shiftsOf(worker), "1 completed f t f");
}

TEST_F(ClockCardLive, AManagerWhoGoesWithoutLocationIsNeverAskedForIt) {
  const auto& admin = org.admin();
  menuAnswer = QStringLiteral("skip");
  open(admin, "admin");
  pobitest::run(card->clockIn(), 30'000);
  std::optional<Shift> shift = running();
  ASSERT_TRUE(shift);
  EXPECT_TRUE(shift->locationSkipped());
  pobitest::run(card->clockOut(*shift), 30'000);
  EXPECT_EQ(shiftsOf(admin), "1 completed t f f");
  // Both counters cover the clock-out as well as the clock-in.
  EXPECT_EQ(device.permissionRequests, 0);
  EXPECT_EQ(device.positionRequests, 0);
  // The menu came up once, at clock-in. The clock-out follows the choice kept on the shift and
  // does not ask again.
  EXPECT_EQ(asked, QStringList{texts().clockIn()});
}

TEST_F(ClockCardLive, WithAPlanRequiredAWorkerWithoutOneIsStoppedBeforeAnyFix) {
  const auto& worker = org.byRole("worker");
  pobitest::asSuperuser("update public.org_settings set clock_in_needs_plan = true where org_id = $1", {org.id});
  open(worker, "worker");
  // The listener is held to the end of the test so that the settings loaded on the next line are
  // still in place when the card looks at them.
  pobi::Subscription keep = c->listen(orgSettingsProvider, [] {});
  ASSERT_TRUE(pobitest::run(c->future(orgSettingsProvider), 20'000).clockInNeedsPlan());
  pobitest::run(card->clockIn(), 20'000);
  settle();
  // The toast shows title and body apart, so only the title part of the message is searched for.
  EXPECT_TRUE(toasts().join(' ').contains(AppFeedback::split(texts().clockNoPlan()).title)) << toasts().join('|').toStdString();
  EXPECT_EQ(device.positionRequests, 0);
  EXPECT_EQ(shiftsOf(worker), "0");
}

TEST_F(ClockCardLive, WithAPlanRequiredAWorkerOnAPublishedShiftClocksInAgainstIt) {
  const auto& worker = org.byRole("worker");
  pobitest::asSuperuser("update public.org_settings set clock_in_needs_plan = true where org_id = $1", {org.id});
  // The id is picked beforehand so that the finished shift can be compared with it.
  const std::string plan = superuserValue("select gen_random_uuid()::text");
  // Published and starting in ten minutes: a worker who comes a little early still clocks in
  // against the plan.
  pobitest::asSuperuser("insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, published_at) "
                        "values ($1, $2, $3, now() + interval '10 minutes', now() + interval '4 hours', now())",
                        {plan, org.id, worker.id});
  open(worker, "worker");
  pobi::Subscription keep = c->listen(orgSettingsProvider, [] {});
  ASSERT_TRUE(pobitest::run(c->future(orgSettingsProvider), 20'000).clockInNeedsPlan());
  pobitest::run(card->clockIn(), 30'000);
  settle();
  EXPECT_FALSE(toasts().join(' ').contains(AppFeedback::split(texts().clockNoPlan()).title)) << toasts().join('|').toStdString();
  // A shift that started without its plan would read "1 -", so the dash keeps that case visible
  // where null would have blanked the result.
  EXPECT_EQ(superuserValue("select count(*)::text || ' ' || coalesce(min(planned_shift_id::text), '-') "
                           "from public.shifts where worker_id = $1",
                           {worker.id}),
            "1 " + plan);
}

TEST_F(ClockCardLive, AShiftStillRunningElsewhereIsNamedAndNothingStartsHere) {
  const auto& worker = org.byRole("worker");
  const auto other = pobitest::makeOrg({"admin"});
  // Written straight into the table, as the worker is no member of the other organisation and has
  // no way there through the app.
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, status, source) "
                        "values ($1, $2, now() - interval '1 hour', 'active', 'app')",
                        {other.id, worker.id});
  open(worker, "worker");
  pobitest::run(card->clockIn(), 20'000);
  // The only question asked is the one about the other shift, and no fix is requested, so the card
  // stops before it turns to the position.
  EXPECT_EQ(asked, QStringList{texts().clockElsewhereTitle()});
  EXPECT_EQ(superuserValue("select count(*)::text from public.shifts where org_id = $1", {org.id}), "0");
  EXPECT_EQ(device.positionRequests, 0);
}

TEST_F(ClockCardLive, TheServersRefusalsOfAClockInAreReadByTheirCodes) {
  const auto& worker = org.byRole("worker");
  const auto other = pobitest::makeOrg({"admin"});
  // A shift elsewhere starts while the card waits for the fix: the server refuses the second one,
  // and the card names the shift elsewhere rather than failing.
  device.whileFixing = [&] {
    // The card has already looked for a shift elsewhere and found none. This row appears after
    // that look, so only the server can turn the clock-in away.
    pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, status, source) "
                          "values ($1, $2, now() - interval '1 hour', 'active', 'app')",
                          {other.id, worker.id});
  };
  open(worker, "worker");
  pobitest::run(card->clockIn(), 30'000);
  settle();
  // One request shows that the card's own check passed and that the refusal came after the fix.
  EXPECT_EQ(device.positionRequests, 1);
  EXPECT_EQ(asked, QStringList{texts().clockElsewhereTitle()});
  EXPECT_FALSE(toasts().join(' ').contains(texts().failClockInTitle())) << toasts().join('|').toStdString();
  EXPECT_EQ(superuserValue("select count(*)::text from public.shifts where org_id = $1", {org.id}), "0");
  EXPECT_FALSE(card->busy());

  // The organisation now asks for a plan, and the worker's plan is taken back while the card waits
  // for the fix: the server turns her away, in the same words as the card would.
  pobitest::asSuperuser("delete from public.shifts where worker_id = $1", {worker.id});
  pobitest::asSuperuser("update public.org_settings set clock_in_needs_plan = true where org_id = $1", {org.id});
  // Published and already begun, so the card's own check finds a plan and goes on to the fix.
  pobitest::asSuperuser("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, published_at) "
                        "values ($1, $2, now() - interval '10 minutes', now() + interval '4 hours', now())",
                        {org.id, worker.id});
  // Reopened so that a new container reads the changed settings and the plan, and not what the
  // first one had loaded. The sign-in is kept.
  close();
  AppFeedback::removeOver();
  open(worker, "worker");
  pobi::Subscription keep = c->listen(orgSettingsProvider, [] {});
  ASSERT_TRUE(pobitest::run(c->future(orgSettingsProvider), 20'000).clockInNeedsPlan());
  device.whileFixing = [&] {
    // Unpublishing the plan here falls between the card's check and the server's.
    pobitest::asSuperuser("update public.planned_shifts set published_at = null where worker_id = $1", {worker.id});
  };
  pobitest::run(card->clockIn(), 30'000);
  settle();
  // The device is the same throughout the test: one request from the first half and one from this
  // one.
  EXPECT_EQ(device.positionRequests, 2) << "the card's own check let her through";
  EXPECT_TRUE(toasts().join(' ').contains(AppFeedback::split(texts().clockNoPlan()).title)) << toasts().join('|').toStdString();
  EXPECT_FALSE(toasts().join(' ').contains(texts().failClockInTitle())) << toasts().join('|').toStdString();
  EXPECT_EQ(shiftsOf(worker), "0");
}

TEST_F(ClockCardLive, PunchesMadeOfflineSurviveARestartAndLandOnceInOrder) {
  const auto& worker = org.byRole("worker");
  open(worker, "worker");
  // Cut only after open, as signing in needs the network.
  transport->cut = true;
  pobitest::run(card->clockIn(), 30'000);
  std::optional<Shift> shift = running();
  ASSERT_TRUE(shift);
  // The shift exists only on the device so far; its made-up id is what the clock-out below refers
  // to.
  EXPECT_TRUE(shift->id().startsWith("pending-"));
  pobitest::run(card->clockOut(*shift), 30'000);
  // Copied out before close destroys the container, because the punches' times are compared with
  // the server's at the end.
  const QList<PendingPunch> queued = c->read(punchQueueProvider)->all();
  ASSERT_EQ(queued.size(), 2);
  EXPECT_EQ(queued[0].kind(), PunchKind::clockIn);
  EXPECT_EQ(queued[1].kind(), PunchKind::clockOut);

  // The app quits and starts again with the network back.
  close();
  transport->cut = false;
  open(worker, "worker");
  pobitest::run(syncPendingPunches(*c), 60'000);
  // The second pass must find nothing left to send. If it sent the punches again, the count below
  // could be 2.
  pobitest::run(syncPendingPunches(*c), 60'000);
  EXPECT_TRUE(c->read(punchQueueProvider)->all().isEmpty());
  // An empty queue alone could also mean that punches were given up, so the dropped ones are
  // checked too.
  EXPECT_TRUE(c->read(punchQueueProvider)->dropped().isEmpty());
  EXPECT_EQ(shiftsOf(worker), "1 completed f t t");
  // The stored times are those of the punches and not of the later sync. Casting to timestamptz
  // compares moments, so the way the text is written does not matter.
  EXPECT_EQ(superuserValue("select (clock_in_at = $2::timestamptz and clock_out_at = $3::timestamptz)::text "
                           "from public.shifts where worker_id = $1",
                           {worker.id, queued[0].at().toString().toStdString(), queued[1].at().toString().toStdString()}),
            "true");
}

TEST_F(ClockCardLive, AClockInNamingAnotherWorkerLandsAsTheCallersOwn) {
  const auto& worker = org.byRole("worker");
  open(worker, "worker");
  // The last argument names the admin while the client is signed in as the worker. The shift has
  // to follow the token and not the name passed in.
  const Shift made = pobitest::run(c->read(shiftRepositoryProvider)
                                       ->clockIn(std::nullopt, true, q(org.id), std::nullopt, q(org.admin().id)),
                                   20'000);
  EXPECT_EQ(made.workerId(), q(worker.id));
  EXPECT_EQ(shiftsOf(org.admin()), "0");
  // The t answers to the true passed in the call, and no position was given, so both position
  // marks are f.
  EXPECT_EQ(shiftsOf(worker), "1 active t f f");
}

}  // namespace
