// The clock's providers over a scripted backend on a fake clock: the running shift with and without a
// network, the punches of the member's organisation, the flusher's single pass, and the organisation's
// zone and date.
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/net/network_health.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/time/work_clock.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using timeclocktest::at;

using app::PendingPunch;
using app::PunchKind;
using pobi::Instant;

// Answers from `answer`, or never (until the clock runs an hour) while `hang` is set; counts requests.
class SlowTransport : public pobi::HttpTransport {
 public:
  explicit SlowTransport(pobi::Clock& clock) : clock_(clock) {}
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // Counted before the wait, so a request that is still hanging is already visible to the test.
    ++sent;
    if (QString::fromLatin1(request.method) == "POST") ++posts;
    // The flag is read once, when the request starts. Clearing it later does not release a request
    // already waiting: that one still sleeps out its hour and then throws.
    if (hang) {
      co_await clock_.sleep(3'600'000);
      throw pobi::TransportException("SocketException: Connection timed out");
    }
    co_return answer(request);
  }
  std::function<pobi::HttpResponse(const pobi::HttpRequest&)> answer = [](const pobi::HttpRequest& r) {
    return timeclocktest::offline(r);
  };
  bool hang = false;
  int sent = 0;
  int posts = 0;

 private:
  pobi::Clock& clock_;
};

// A shift running since 07:00, two hours before the fixture's starting time.
QJsonObject runningRow(const char* id) {
  return QJsonObject{{"id", id},         {"org_id", "o1"},  {"worker_id", "w1"}, {"clock_in_at", "2026-03-02T07:00:00Z"},
                     {"status", "active"}, {"source", "app"}, {"created_at", "2026-03-02T07:00:00Z"}};
}

struct ProvidersFixture : ::testing::Test {
  // Declared first because the scope, the transport and the container all refer to it, and so must
  // be destroyed before it.
  pobi::FakeClock clock{at("2026-03-02T09:00:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<SlowTransport> transport = std::make_shared<SlowTransport>(clock);
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(transport);
  app::Profile me = app::Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}});
  // Stays last: makeContainer() uses the client, prefs, profile and clock, which have to exist by
  // then.
  std::unique_ptr<pobi::ProviderContainer> container = makeContainer();

  std::unique_ptr<pobi::ProviderContainer> makeContainer() {
    // Only the edges are replaced: backend client, preferences, user id and profile. The timeclock
    // providers under test run their own code on top of them.
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {app::supabaseClientProvider.overrideWithValue(client.get()),
                      app::sharedPreferencesProvider.overrideWithValue(&prefs),
                      app::currentUserIdProvider.overrideWithValue(QString("w1")),
                      app::profileProvider.overrideWithValue(app::ProfileValue(me))},
        .clock = &clock});
  }
  // NetworkHealth is one instance for the whole process, so a state left behind would carry over
  // into the next test.
  ~ProvidersFixture() override { app::NetworkHealth::instance().state.setValue(app::NetworkState::online); }

  std::shared_ptr<const app::PunchQueue> queue() { return container->read(app::punchQueueProvider); }
  pobi::AsyncValue<std::optional<app::Shift>> active() {
    // Work waiting on the clock goes first, then the container takes in its results, and only then
    // is the provider read. Reading earlier could return the state from before the answer arrived.
    clock.flush();
    container->flush();
    return container->read(app::activeShiftProvider);
  }
};

TEST_F(ProvidersFixture, OfflineQueuedClockInShowsWithinFourSecondsAndTheRealRowOnceBack) {
  queue()->add(PendingPunch::create({}, at("2026-03-02T08:00:00Z"), PunchKind::clockIn, {}, {}, QString("o1")));
  transport->hang = true;
  auto keep = container->listen(app::activeShiftProvider, [] {});
  // The request hangs for an hour, so the limit tested here is the provider's own: still loading
  // at 3,999 ms, and the queued punch shown at 4,000 ms.
  clock.advance(3'999);
  EXPECT_TRUE(active().isLoading());
  clock.advance(1);
  const auto shown = active();
  ASSERT_TRUE(shown.hasValue()) << shown.errorText().toStdString();
  ASSERT_TRUE(shown.value().has_value());
  EXPECT_EQ(shown.value()->id(), "pending-1772438400000000");
  EXPECT_TRUE(container->read(app::activeShiftSourceProvider)->fromDevice);

  // Back online, the punch sent meanwhile: the backend's row, and it becomes the device copy.
  transport->hang = false;
  transport->answer = [](const pobi::HttpRequest&) { return timeclocktest::rows({runningRow("R")}); };
  // Stands in for a successful send, as no flusher runs in this test. With the punch still queued,
  // the shift shown could come from the device.
  queue()->remove(queue()->all().first());
  // Going offline first makes the next line a real change of state; setting online over online
  // might notify nobody.
  app::NetworkHealth::instance().state.setValue(app::NetworkState::offline);
  app::NetworkHealth::instance().state.setValue(app::NetworkState::online);
  const auto back = active();
  ASSERT_TRUE(back.hasValue() && back.value().has_value()) << back.errorText().toStdString();
  EXPECT_EQ(back.value()->id(), "R");
  EXPECT_FALSE(container->read(app::activeShiftSourceProvider)->fromDevice);
  // The row read from the backend has been written back as the copy for o1, ready for the next
  // time without a network.
  EXPECT_EQ(queue()->lastActive("o1").second->value("id").toString(), "R");
}

TEST_F(ProvidersFixture, DeviceCopyFollowsTheBackendAndServesOnlyItsOrganisation) {
  transport->answer = [](const pobi::HttpRequest&) { return timeclocktest::rows({}); };
  auto keep = container->listen(app::activeShiftProvider, [] {});
  EXPECT_EQ(active().value(), std::nullopt);
  // True with an empty row: the answer "no shift running" is remembered too, not just a running
  // shift.
  EXPECT_EQ(queue()->lastActive("o1"), std::make_pair(true, std::optional<QJsonObject>()));

  // The copy kept is another organisation's: offline, nothing is running here.
  queue()->rememberActive("o2", runningRow("elsewhere"));
  transport->answer = [](const pobi::HttpRequest& r) { return timeclocktest::offline(r); };
  // The provider still holds its earlier value, so it has to be invalidated before the new answer
  // can have an effect.
  container->invalidate(app::activeShiftProvider);
  const auto offline = active();
  ASSERT_TRUE(offline.hasValue()) << offline.errorText().toStdString();
  EXPECT_EQ(offline.value(), std::nullopt);

  // A refusal is no reason to fall back.
  transport->answer = [](const pobi::HttpRequest&) { return timeclocktest::restError(403, "42501", "no"); };
  container->invalidate(app::activeShiftProvider);
  // With a 403 the backend has answered, so the error is passed on. Only a missing network leads
  // to the device copy.
  EXPECT_TRUE(active().hasError());
}

TEST_F(ProvidersFixture, PendingPunchesAreThoseOfTheMembersOrganisation) {
  queue()->add(PendingPunch::create({}, at("2026-03-02T07:00:00Z"), PunchKind::clockIn, {}, {}, QString("o1")));
  queue()->add(PendingPunch::create({}, at("2026-03-02T07:30:00Z"), PunchKind::clockIn, {}, {}, QString("o2")));
  queue()->add(PendingPunch::create({}, at("2026-03-02T08:00:00Z"), PunchKind::clockOut, {}, {}, std::nullopt));
  const auto mine = pobitest::run(container->future(app::pendingPunchesProvider));
  // Three punches go in and two come out: the one for o2 is left out, while the one without an
  // organisation counts as the member's own. An assertion, because the next lines index the list.
  ASSERT_EQ(mine.size(), 2);
  EXPECT_EQ(mine[0].orgId(), "o1");
  EXPECT_EQ(mine[1].orgId(), std::nullopt);
}

TEST_F(ProvidersFixture, FlusherRunsOnePassAtATime) {
  queue()->add(PendingPunch::create({}, at("2026-03-02T07:00:00Z"), PunchKind::clockIn, {}, {}, QString("o1")));
  transport->hang = true;
  auto flusher = container->read(app::punchFlusherProvider);
  std::optional<bool> first, second;
  // The flusher comes in as a parameter, so the coroutine's frame holds its own shared pointer
  // across the wait. The result goes out through a pointer, and first and second must outlive both
  // tasks.
  auto a = [](std::shared_ptr<app::PunchFlusher> f, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await f->flush();
  };
  auto t1 = a(flusher, &first);
  auto t2 = a(flusher, &second);
  // The tasks start at once and run up to the hanging request, so the POST has been counted before
  // the clock moves.
  EXPECT_TRUE(flusher->isRunning());
  EXPECT_EQ(transport->posts, 1) << "the second caller joins the pass under way";
  clock.advance(3'600'000);
  // True says that a pass took place, not that anything arrived: the request timed out and the
  // punch is still queued. Both callers get the result of the same pass.
  EXPECT_EQ(first, true);
  EXPECT_EQ(second, true);
  EXPECT_EQ(queue()->all().size(), 1) << "a missing network keeps the punch";

  // The transport now fails immediately with its default offline answer, so this pass ends without
  // moving the clock and adds the second POST.
  transport->hang = false;
  EXPECT_TRUE(pobitest::run(flusher->flush())) << "a new pass after the last one ended";
  EXPECT_EQ(transport->posts, 2);

  queue()->remove(queue()->all().first());
  // With an empty queue the result is false and the count stays at 2, so no request is made.
  EXPECT_FALSE(pobitest::run(flusher->flush())) << "nothing to send";
  EXPECT_EQ(transport->posts, 2);
}

TEST_F(ProvidersFixture, OrganisationDateStartsOnTheRememberedZoneWhileTheSettingsLoad) {
  prefs.setString(app::kOrgTimezoneKey, "Europe/Paris");
  clock.advance(14 * 3'600'000 + 30 * 60'000);  // 23:30 UTC, 00:30 the next day in Paris
  auto hanging = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {app::supabaseClientProvider.overrideWithValue(client.get()),
                    app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::orgSettingsProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<app::OrgSettings> {
                      // Longer than the test ever advances the clock, so the settings stay loading
                      // and the date can come only from the remembered zone.
                      co_await clock.sleep(3'600'000 * 24);
                      throw std::runtime_error("never");
                    })},
      .clock = &clock});
  std::optional<QDate> today;
  auto keep = hanging->listen(app::orgTodayProvider, [&today](const pobi::AsyncValue<QDate>& v) {
    if (v.hasValue()) today = v.value();
  });
  clock.flush();
  hanging->flush();
  // In UTC it is still 2 March; only the Paris zone gives the 3rd.
  EXPECT_EQ(today, QDate(2026, 3, 3));
  EXPECT_EQ(app::OrgClock::timezone(), "Europe/Paris");
}

TEST_F(ProvidersFixture, OrganisationZoneComesFromTheSettingsAndIsRemembered) {
  auto settled = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::orgSettingsProvider.overrideWithValue(app::OrgSettings::fromJson(
                        QJsonObject{{"org_id", "o1"}, {"timezone", "Africa/Nairobi"}, {"currency", QJsonValue::Null}}))},
      .clock = &clock});
  // Resolving the provider comes first, since the checks below look at what it leaves behind in
  // OrgClock and in the preferences.
  EXPECT_EQ(pobitest::run(settled->future(app::orgTimezoneProvider)), "Africa/Nairobi");
  EXPECT_EQ(app::OrgClock::timezone(), "Africa/Nairobi");
  EXPECT_EQ(prefs.getString(app::kOrgTimezoneKey), "Africa/Nairobi");
  // The settings hold a null currency, yet KES is stored for this Nairobi organisation.
  EXPECT_EQ(prefs.getString(app::kOrgCurrencyKey), "KES");
}

TEST(MondayOf, RollsBackIntoThePreviousMonth) {
  // A Wednesday, two days after its Monday, so the result crosses the year as well as the month.
  EXPECT_EQ(app::mondayOf(QDate(2025, 1, 1)), QDate(2024, 12, 30));
  EXPECT_EQ(app::mondayOf(QDate(2026, 3, 8)), QDate(2026, 3, 2)) << "a Sunday reads the week from six days before";
  // A Monday is its own start of week and must not move back seven days.
  EXPECT_EQ(app::mondayOf(QDate(2026, 3, 2)), QDate(2026, 3, 2));
}

}  // namespace
