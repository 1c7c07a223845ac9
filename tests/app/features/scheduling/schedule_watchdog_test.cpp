// The schedule watchdog on a hand-driven feed and clock, and what the repository sends for the
// answers it cannot count on.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/session/app_providers.h"
#include "app/features/scheduling/data/schedule_watchdog.h"
#include "tests/app/core/live/live_test_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <gtest/gtest.h>

namespace {

using livetest::Event;

// A session with the watchdog kept alive and one scheduling cache listened to, which counts its loads.
struct Rig {
  // Members are destroyed in reverse order, so the subscriptions go first, then the container, and
  // last the clock that the container points to. Keep the clock above the container.
  pobi::FakeClock clock;
  std::shared_ptr<livetest::FakeFeed> feed = std::make_shared<livetest::FakeFeed>();
  std::optional<app::Profile> profile;
  int loads = 0;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep, watched;

  // An empty orgId gives a signed-out session, since no profile is set before the container is
  // built.
  explicit Rig(std::optional<QString> orgId = QStringLiteral("o1")) {
    if (orgId) profile = livetest::member("m1", *orgId);
    pobi::ProviderContainer::Options o;
    o.clock = &clock;
    // The lambdas capture this, so a Rig must stay where it was built. The profile override reads
    // the field each time it runs, which is how moveTo can change the session later.
    o.overrides = {app::liveFeedProvider.overrideWithValue(std::shared_ptr<app::LiveFeed>(feed)),
                   app::profileProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<app::ProfileValue> {
                     co_return app::ProfileValue(profile);
                   }),
                   app::openSwapsProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<QList<app::SwapRequest>> {
                     ++loads;
                     co_return QList<app::SwapRequest>{};
                   })};
    c = std::make_unique<pobi::ProviderContainer>(std::move(o));
    keep = c->listen(app::scheduleWatchdogProvider, [] {});
    watched = c->listen(app::openSwapsProvider, [] {});
    settle();
    // Listening has already caused a first load, so the count starts again here and the tests see
    // refreshes alone.
    loads = 0;
  }
  // Pumping and flushing alternate because work finished by one can leave more for the other. The
  // three rounds are a fixed bound, not a wait until nothing is left.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      livetest::pump();
      c->flush();
    }
  }
  void advance(qint64 ms) {
    clock.advance(ms);
    settle();
  }
  // Setting the field changes nothing by itself; the invalidation makes the override run again.
  // The member id stays m1, so the organisation is what differs.
  void moveTo(std::optional<QString> orgId) {
    profile = orgId ? std::optional(livetest::member("m1", *orgId)) : std::nullopt;
    c->invalidate(app::profileProvider);
    settle();
  }
  // The channel opened last, even if it has been removed since; the signed-out check below depends
  // on that.
  livetest::FakeChannel& channel() const { return feed->last(); }
};

TEST(ScheduleWatchdog, OneChannelPerOrganisationOnItsThreeTables) {
  Rig rig;
  ASSERT_EQ(rig.feed->opened.size(), 1u);
  EXPECT_TRUE(rig.channel().topic().startsWith("schedule-o1-")) << rig.channel().topic().toStdString();
  QStringList heard;
  for (const auto& l : rig.channel().listeners) {
    EXPECT_EQ(l.event, Event::all);
    EXPECT_EQ(l.filter, "org_id=eq.o1");
    heard << l.table;
  }
  // The lists are compared in order, so the listeners must also be added in this order.
  EXPECT_EQ(heard, QStringList({"planned_shifts", "worker_unavailability", "shift_swap_requests"}));
}

TEST(ScheduleWatchdog, ABurstOfChangesRefreshesOnceAfterItsQuietOrEverySecond) {
  Rig rig;
  for (int i = 0; i < 20; ++i) {
    // No wait before the first change, so the twenty fall at 0 to 190 ms. Then 249 ms more reaches
    // 439, still silent, and 1 ms more reaches 440, which is 250 after the last and well short of
    // a second.
    if (i > 0) rig.advance(10);
    rig.channel().send("planned_shifts", Event::update);
  }
  rig.advance(249);
  EXPECT_EQ(rig.loads, 0);
  rig.advance(1);
  EXPECT_EQ(rig.loads, 1) << "250 ms after the last change";

  // Without a pause: about once a second.
  rig.loads = 0;
  // Changes come at 0, 100 and so on to 2900 ms, so 250 ms of quiet never occurs. A limit of one
  // second from the first waiting change gives refreshes at 1000, 2000 and 3000 ms, hence 3. The
  // tables alternate, so they must share one timer to give that count.
  for (int i = 0; i < 30; ++i) {
    rig.channel().send(i % 2 ? "worker_unavailability" : "shift_swap_requests", Event::insert);
    rig.advance(100);
  }
  EXPECT_EQ(rig.loads, 3);
}

TEST(ScheduleWatchdog, OnlyANewOrganisationJoinsAgainAndAPendingBurstStaysWithTheOld) {
  Rig rig;
  rig.c->invalidate(app::profileProvider);
  rig.settle();
  EXPECT_EQ(rig.feed->opened.size(), 1u) << "a reload keeping the organisation keeps the channel";

  auto& first = rig.channel();
  // No time passes after this change, so its refresh is still pending when the organisation
  // switches.
  first.send("planned_shifts", Event::insert);
  rig.moveTo(QStringLiteral("o2"));
  EXPECT_TRUE(first.removed);
  ASSERT_EQ(rig.feed->opened.size(), 2u);
  EXPECT_TRUE(rig.channel().topic().startsWith("schedule-o2-"));
  // A late message on the removed channel. The 2000 ms that follow outlast both the quiet time and
  // the one-second limit, so a surviving timer would show in loads. The swaps override reads no
  // profile, so the switch itself adds no load.
  first.send("planned_shifts", Event::insert);
  rig.advance(2'000);
  EXPECT_EQ(rig.loads, 0) << "nothing of the old organisation refreshes after the switch";

  // Signed out: no channel; back in: a fresh topic.
  const QString o2Topic = rig.channel().topic();
  rig.moveTo(std::nullopt);
  EXPECT_TRUE(rig.channel().removed);
  EXPECT_EQ(rig.feed->opened.size(), 2u);
  rig.moveTo(QStringLiteral("o2"));
  ASSERT_EQ(rig.feed->opened.size(), 3u);
  // The organisation is the same as before, so the part of the topic after its id must differ from
  // one join to the next.
  EXPECT_NE(rig.channel().topic(), o2Topic);
  rig.channel().report(livetest::Status::channelError);
  rig.advance(10'000);
  EXPECT_EQ(rig.feed->opened.size(), 3u) << "no join of its own after an error";
}

TEST(SchedulingRepositoryRequests, AnEmptySaveSendsNothingAndMissingCountsReadAsZero) {
  auto transport = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client(QStringLiteral("http://backend.test"), QStringLiteral("anon"), transport);
  const app::SchedulingRepository repo(&client);
  // With no ids and no slots the call must finish without a request, not send an empty list.
  pobitest::run(repo.createMany({}, QStringLiteral("g"), {}, {}, {}));
  EXPECT_TRUE(transport->requests.empty());

  // Three ways for the counts to be absent: a null body, an object without the keys, and a key
  // holding null.
  for (const QByteArray& answer : {QByteArray("null"), QByteArray("{}"), QByteArray(R"({"copied":null})")}) {
    transport->handler = [answer](const pobi::HttpRequest&) { return pobitest::jsonResponse(200, answer); };
    const pobi::Instant at = pobi::Instant::now();
    EXPECT_EQ(pobitest::run(repo.copyWeek(at, QStringLiteral("g"), at, QStringLiteral("UTC"))), app::CopyCounts{})
        << answer.toStdString();
    EXPECT_EQ(pobitest::run(repo.nudgeMissedClockIns({QStringLiteral("p")})), app::MissedNudgeCounts{});
  }
  // A fractional count is cut, not rounded: 2.9 reads as 2.
  transport->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(200, R"({"nudged":2.9,"skipped":1})"); };
  EXPECT_EQ(pobitest::run(repo.nudgeMissedClockIns({QStringLiteral("p")})), (app::MissedNudgeCounts{2, 1}));
}

TEST(SchedulingProviders, SignedOutReadsNothingAndMissedTodayOnASundayReadsTheWeekBefore) {
  auto transport = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client(QStringLiteral("http://backend.test"), QStringLiteral("anon"), transport);
  // 8 June 2031 is a Sunday, the last day of the week that began on Monday 2 June. Taking the next
  // Monday instead would ask for 9 June.
  pobi::FakeClock sunday(QDateTime(QDate(2031, 6, 8), QTime(12, 0), Qt::UTC));
  QList<QDate> weeksRead;
  pobi::ProviderContainer::Options o;
  o.clock = &sunday;
  o.overrides = {app::supabaseClientProvider.overrideWithValue(&client),
                 app::profileProvider.overrideWith(
                     [](pobi::Ref&) -> QCoro::Task<app::ProfileValue> { co_return app::ProfileValue(); }),
                 app::weekScheduleProvider.overrideWith(
                     [&](pobi::Ref&, const QDate& week) -> QCoro::Task<QList<app::PlannedShift>> {
                       // Records the key asked for, so the test can tell which week was read as
                       // well as what came back.
                       weeksRead << week;
                       co_return QList<app::PlannedShift>{app::PlannedShift::fromJson(
                           {{"id", "a"}, {"org_id", "o"}, {"worker_id", "w"}, {"starts_at", "2031-06-08T09:00:00Z"},
                            {"ends_at", "2031-06-08T12:00:00Z"}, {"missed_at", "2031-06-08T09:16:00Z"}})};
                     })};
  pobi::ProviderContainer c(std::move(o));
  EXPECT_TRUE(pobitest::run(c.future(app::myScheduleProvider)).isEmpty());
  EXPECT_TRUE(pobitest::run(c.future(app::openShiftsProvider)).isEmpty());
  EXPECT_TRUE(pobitest::run(c.future(app::myUnavailabilityProvider)).isEmpty());
  // The client is a working one with a recording transport, so an empty list here proves that the
  // three providers stopped before sending.
  EXPECT_TRUE(transport->requests.empty());

  EXPECT_EQ(pobitest::run(c.future(app::missedTodayProvider)), 1);
  EXPECT_EQ(weeksRead, QList<QDate>{QDate(2031, 6, 2)});
  // The row carries nothing about publishing, so the same shift also counts as a draft.
  EXPECT_EQ(c.read(app::weekDraftCountProvider(QDate(2031, 6, 2))), 1);
}

}  // namespace
