// A worker's route against the local backend, on a fake position source and a hand-driven clock: a
// clock-out that does not go through (an open mandatory task, location refused) leaves the shift
// recording its route; and pings queued while the network was gone land although one of them is
// refused.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timeclock/ui/active_shift_screen.h"
#include "app/features/timeclock/ui/widgets/my_clock_card.h"
#include "app/l10n/app_localizations.h"
#include "platform/location/fake_location.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/cuttable_transport.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;
using pobitest::superuserValue;

// The backend helpers use std::string and the app uses QString; this bridges the two.
QString q(const std::string& s) { return QString::fromStdString(s); }
const AppLocalizations& texts() { return AppLocalizations::of(); }

// Joins a real organisation in the local backend to the app's own card, providers and recorder,
// while position and time are faked. `worker` refers into `org`, so `org` has to be declared
// before it. Tests that need the screen call open() first and then clockIn().
struct RouteE2e : ::testing::Test {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& worker = org.byRole("worker");
  // The clock starts at the real time, which keeps the app's times close to the backend's own
  // now(), and from there it moves when a test advances it.
  pobi::FakeClock clock{QDateTime::currentMSecsSinceEpoch()};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::shared_ptr<pobi::FakeLocationServices> device = std::make_shared<pobi::FakeLocationServices>();
  std::shared_ptr<pobitest::CuttableTransport> transport = std::make_shared<pobitest::CuttableTransport>();
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> c;
  std::unique_ptr<sheettest::Window> w;
  MyClockCard* card = nullptr;
  // What the shells hold while they are open.
  pobi::Subscription inStep;

  // The fake clock and location services are installed before the client is built and signed in.
  // Token refresh is off and the session stays in memory, so nothing about the sign-in outlives
  // the test.
  RouteE2e() {
    pobi::Clock::setInstance(&clock);
    pobi::LocationServices::setInstance(device);
    device->position = pobi::GeoPosition{55.95312, -3.18836, QDateTime::currentMSecsSinceEpoch(), 8};
    prefs.setBool(LocationDisclosureStore::kSeenKey, true);
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), transport,
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(worker.email), .password = q(worker.password)}));
  }
  // Widgets hold a reference to the container, so the window goes before it. The global clock and
  // location services are cleared last, as the container's providers may use them until they are
  // gone.
  ~RouteE2e() override {
    inStep = {};
    w.reset();
    c.reset();
    ClockDoorHooks::reset();
    AppFeedback::removeOver();
    pobi::LocationServices::setInstance(nullptr);
    pobi::Clock::setInstance(nullptr);
  }

  void open() {
    const Profile me = Profile::fromJson(QJsonObject{{"id", q(worker.id)}, {"org_id", q(org.id)}, {"role", "worker"},
                                                     {"full_name", q(worker.fullName)}, {"timezone", "Europe/London"}});
    pobi::FakeLocationServices* services = device.get();
    // The signed-in user and profile are handed in directly, while shifts and pings still go
    // through the real client. The location service wraps the fake device, whose raw pointer stays
    // valid because the fixture holds it longer than the container.
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(std::optional(q(worker.id))),
                      profileProvider.overrideWithValue(ProfileValue(me)),
                      locationServiceProvider.overrideWith(
                          [services](pobi::Ref&) { return std::make_shared<LocationService>(services); })}});
    (void)pobitest::run(c->future(profileProvider));
    w = std::make_unique<sheettest::Window>(390, 844);
    ProvidersOf::setScope(&w->window, c.get());
    card = new MyClockCard(*c);
    (new QVBoxLayout(w->base))->addWidget(card);
    // The subscription is kept in a member because dropping it would end the link between the
    // shift and the recorder.
    inStep = keepTrackingInStep(*c);
    settle();
  }
  void settle() {
    // Each flush can queue events that make further providers due, so several rounds are run.
    for (int i = 0; i < 8; ++i) {
      if (c) c->flush();
      QCoreApplication::processEvents();
    }
  }
  Shift clockIn() {
    pobitest::run(card->clockIn(), 30'000);
    // The shift is read back through the provider and given to the card by hand, as the card
    // stands here without a screen around it to pass the shift on.
    const std::optional<Shift> now = pobitest::run(c->future(activeShiftProvider), 20'000);
    EXPECT_TRUE(now.has_value());
    card->setShift(now);
    settle();
    return *now;
  }
  // Reads past the row policies as superuser, so the count shows what was stored and not what the
  // worker may see.
  int pingsOf(const Shift& shift) {
    return std::stoi(superuserValue("select count(*)::text from public.location_pings where shift_id = $1",
                                    {shift.id().toStdString()}));
  }
  // Waits for at least `count` pings, for up to 20 seconds. It settles before each look because
  // the recorder's work moves on only while events and providers are being run. The fake clock
  // stands still meanwhile, so waiting does not bring on an interval.
  bool waitForPings(const Shift& shift, int count) {
    return sheettest::pumpUntil([&] {
      settle();
      return pingsOf(shift) >= count;
    }, 20'000);
  }
  std::shared_ptr<TrackingService> recorder() { return c->read(trackingServiceProvider); }
  // One interval of the organisation's, which records every minute.
  void nextInterval() {
    clock.advance(60'000);
    settle();
  }
  QStringList toasts() const {
    QStringList out;
    // Collects the text of every toast in the window, so a test can look for its sentence among
    // others.
    for (ToastBar* bar : w->window.findChildren<ToastBar*>())
      for (StyledText* t : bar->findChildren<StyledText*>()) out << t->text();
    return out;
  }
  std::string statusOf(const Shift& shift) {
    return superuserValue("select status from public.shifts where id = $1", {shift.id().toStdString()});
  }
};

TEST_F(RouteE2e, AClockOutRefusedForAnOpenMandatoryTaskLeavesTheRouteRecording) {
  open();
  const Shift shift = clockIn();
  ASSERT_TRUE(waitForPings(shift, 1)) << "the recorder starts with the shift";
  // The office gives her a mandatory task due today just as she clocks out: the card's own look at
  // her tasks still finds none, the backend refuses the clock-out.
  ClockDoorHooks::instance().blockingTasks = [](pobi::ProviderContainer&, QDate, QString,
                                                QString) -> QCoro::Task<QStringList> { co_return QStringList{}; };
  // One statement creates the task and assigns it, using the id the first insert returns. It is
  // mandatory and due now, which makes the backend refuse the clock-out.
  pobitest::asSuperuser("with t as (insert into public.tasks (org_id, title, created_by, due_at, mandatory) "
                        "values ($1, 'Lock the bins', $2, now(), true) returning id) "
                        "insert into public.task_assignees (task_id, profile_id, org_id) select id, $3, $1 from t",
                        {org.id, org.admin().id, worker.id});

  pobitest::run(card->clockOut(shift), 30'000);
  settle();
  // The message is split because the toast shows its title as a text of its own; comparing the
  // unsplit message would not match.
  EXPECT_TRUE(toasts().join(' ').contains(AppFeedback::split(texts().clockOutMandatoryTitle()).title))
      << toasts().join('|').toStdString();
  EXPECT_EQ(statusOf(shift), "active");
  // The clock has not been advanced since the clock-in, so this second ping comes from the
  // recorder starting again and not from an interval. The third one, below, needs the interval.
  ASSERT_TRUE(waitForPings(shift, 2)) << "recording starts again with a fresh reading";
  EXPECT_TRUE(recorder()->isRecording());
  nextInterval();
  EXPECT_TRUE(waitForPings(shift, 3)) << "and goes on at the interval";
}

TEST_F(RouteE2e, AnEndOfShiftWithoutLocationPermissionLeavesTheRouteRecording) {
  open();
  const Shift shift = clockIn();
  ASSERT_TRUE(waitForPings(shift, 1));
  auto* page = new ActiveShiftScreen(*c);
  w->base->layout()->addWidget(page);
  settle();
  // Location was switched off for this app while she worked.
  device->permission = pobi::LocationPermission::denied;
  // Asking again has to be denied as well, or the request for permission could bring the location
  // back and let the shift end.
  device->answerWhenAsked = pobi::LocationPermission::denied;
  // The ending runs while the loop below keeps settling, and the flag it returns turns true when
  // the ending is finished.
  auto ending = sheettest::watchVoid(page->endShift());
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle();
    return *ending;
  }, 30'000));
  EXPECT_TRUE(toasts().contains(texts().clockLocationNeeded(texts().clockVerbEndShift())))
      << toasts().join('|').toStdString();
  EXPECT_EQ(statusOf(shift), "active");
  EXPECT_TRUE(recorder()->isRecording()) << "the shift keeps its route";
  // The screen must leave its ending state after the refusal, so that she can try again.
  EXPECT_FALSE(page->ending());
  // She switches it back on: the next interval records again.
  device->permission = pobi::LocationPermission::whileInUse;
  // The count is taken afresh so the check does not depend on how many pings came in earlier. One
  // more must arrive within one interval, without a new clock-in.
  const int before = pingsOf(shift);
  nextInterval();
  EXPECT_TRUE(waitForPings(shift, before + 1));
}

TEST_F(RouteE2e, OneRefusedPingAmongFiftyQueuedOnesHoldsNoneOfThemBack) {
  // Both shifts are committed straight to the database, because the client reads over its own
  // connection and would not see an open transaction. The window and the recorder are not used in
  // this test.
  const std::string running = pobitest::committedValue(
      "insert into public.shifts (org_id, worker_id, clock_in_at, status, source) "
      "values ($1, $2, now() - interval '1 hour', 'active', 'app') returning id::text",
      {org.id, worker.id});
  const std::string earlier = pobitest::committedValue(
      "insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, source) "
      "values ($1, $2, now() - interval '3 hours', now() - interval '2 hours', 'completed', 'app') returning id::text",
      {org.id, worker.id});
  PingRepository repo(client.get(), prefs, [id = q(worker.id)] { return std::optional<QString>(id); });
  // Gives true when the ping was taken by the backend and false when it had to stay in the queue.
  auto record = [&](const std::string& shift, double lat) {
    return pobitest::run(repo.record(q(org.id), q(shift), q(worker.id), lat, -3.18, 9), 20'000);
  };

  // The odd ping goes in after twenty good ones, with thirty more behind it, so a queue that
  // stopped at the refusal would hold those thirty back. The good latitudes climb from 55.000 to
  // 55.049, which lets the order be read from them later.
  transport->cut = true;
  for (int i = 0; i < 50; ++i) {
    if (i == 20) EXPECT_FALSE(record(earlier, 1.0));
    EXPECT_FALSE(record(running, 55.0 + i / 1000.0));
  }
  ASSERT_EQ(repo.queued().size(), 51);
  // The office deleted the shift that odd ping belongs to while she was out of reach.
  pobitest::asSuperuser("delete from public.shifts where id = $1", {earlier});

  transport->cut = false;
  // Recording with the network back sends the queue along with the new ping. The queue must end up
  // empty, so the refused ping is dropped and not kept for another try.
  EXPECT_TRUE(record(running, 56.0));
  EXPECT_TRUE(repo.queued().isEmpty());
  // The new ping has latitude 56, so the limit counts just those that waited in the queue.
  EXPECT_EQ(superuserValue("select count(*)::text from public.location_pings where shift_id = $1 and lat < 56",
                           {running}),
            "50")
      << "all fifty arrive";
  // Each latitude is compared with the one stored before it, by id. The first has none before it
  // and is compared with 0, which keeps a null out of the result.
  EXPECT_EQ(superuserValue("select bool_and(ordered)::text from (select lat >= lag(lat, 1, 0::float8) over "
                           "(order by id) as ordered from public.location_pings where shift_id = $1) o",
                           {running}),
            "true")
      << "in the order they were taken, the new one last";
  // Counts over all the worker's shifts: the fifty queued and the new one. The odd ping would make
  // 52 if it had landed under any shift.
  EXPECT_EQ(superuserValue("select count(*)::text from public.location_pings where worker_id = $1", {worker.id}), "51");
}

}  // namespace
