// Work pauses: reading rows, the reads per piece of work and per organisation day, and their reset.
#include "app/core/session/app_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/pauses/work_pause.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using app::WorkPause;

// Builds the smallest row that can be read and lays extra over it. An existing key is replaced, so
// {"id", "b"} gives a row with id b and the default time; a null is inserted as null and does not
// remove the key.
QJsonObject pauseRow(QJsonObject extra) {
  QJsonObject row{{"id", "p1"}, {"paused_at", "2024-07-01T09:00:00.123456+00:00"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return row;
}

TEST(WorkPause, ReadsRowsAndRefusesMalformedOnes) {
  // A JSON null in an optional column must read as no value, the same as the column being absent.
  const auto running = WorkPause::fromJson(pauseRow({{"resumed_at", QJsonValue::Null}, {"seconds", QJsonValue::Null}}));
  EXPECT_EQ(running.pausedAt.toString(), "2024-07-01T09:00:00.123456+00:00");
  EXPECT_FALSE(running.resumedAt.has_value());
  EXPECT_FALSE(running.seconds.has_value());
  EXPECT_FALSE(running.targetId.has_value());

  const auto ended = WorkPause::fromJson(pauseRow({{"resumed_at", "2024-07-01T09:10:00Z"}, {"seconds", 12.9},
                                                   {"ended_by", "worker"}, {"shift_id", "s1"},
                                                   {"assignment_flat_id", "f1"}}));
  // Fractions of a second are cut off, not rounded: 12.9 becomes 12.
  EXPECT_EQ(ended.seconds, 12);
  EXPECT_EQ(ended.endedBy, "worker");
  EXPECT_EQ(ended.targetId, "s1") << "a shift wins over a flat";
  EXPECT_EQ(WorkPause::fromJson(pauseRow({{"maintenance_job_id", "j1"}})).targetId, "j1");

  // The first two rows lack a required key; the others hold a value of the wrong type or a time
  // that cannot be parsed. Wrong types are refused even in optional columns, and "12" is not taken
  // as a number.
  const QJsonObject bad[] = {
      QJsonObject{{"paused_at", "2024-07-01T09:00:00Z"}},
      QJsonObject{{"id", "p1"}},
      pauseRow({{"paused_at", 17}}),
      pauseRow({{"paused_at", "yesterday"}}),
      pauseRow({{"worker_id", 5}}),
      pauseRow({{"seconds", "12"}}),
      pauseRow({{"shift_id", true}}),
  };
  for (const auto& row : bad)
    EXPECT_THROW((void)WorkPause::fromJson(row), app::WorkPauseFormatError) << QJsonDocument(row).toJson().constData();
}

// The order of members matters: the client uses the transport, and the container's override holds
// the client's address, so the container is made last and destroyed first.
struct PauseRig {
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", transport};
  pobi::ProviderContainer c{{.overrides = {app::supabaseClientProvider.overrideWithValue(&client)}}};

  // Returns a list of pairs and not a map, because a day's read sends paused_at twice, once for
  // each bound. Full decoding lets the tests compare times as plain text.
  QList<QPair<QString, QString>> lastQuery() const {
    return QUrlQuery(transport->last().url).queryItems(QUrl::FullyDecoded);
  }
};

TEST(WorkPause, ADaysPausesAreReadInTheOrganisationsDayAndGroupedByTheirWork) {
  app::setWorkPauseZoneRead({});  // London's days until the time clock hands its zone over
  PauseRig rig;
  rig.transport->handler = [](const pobi::HttpRequest&) {
    const QJsonArray rows{pauseRow({{"id", "a"}, {"shift_id", "s1"}}), pauseRow({{"id", "b"}}),
                          pauseRow({{"id", "c"}, {"assignment_flat_id", "f1"}}), pauseRow({{"id", "d"}, {"shift_id", "s1"}})};
    return pobitest::jsonResponse(200, QJsonDocument(rows).toJson());
  };
  // The listener keeps the day's provider alive between the reads below.
  pobi::Subscription keep = rig.c.listen(app::dayWorkPausesProvider(QDate(2024, 7, 1)), [] {});
  const app::DayWorkPauses day = pobitest::run(rig.c.future(app::dayWorkPausesProvider(QDate(2024, 7, 1))));
  // Row b names no piece of work and so belongs to no group; a and d share s1 and keep the order
  // of the reply.
  ASSERT_EQ(day.keys(), (QStringList{"f1", "s1"}));
  EXPECT_EQ(day["s1"].size(), 2);
  EXPECT_EQ(day["s1"][0].id, "a");
  EXPECT_EQ(day["s1"][1].id, "d");
  // Summer time in London: the day starts at 23:00 UTC the evening before.
  const auto query = rig.lastQuery();
  // Midnight on 1 July in London is UTC+1, so the day runs from 23:00 UTC on 30 June up to, but
  // not including, 23:00 UTC on 1 July.
  EXPECT_TRUE(query.contains({"paused_at", "gte.2024-06-30T23:00:00.000000+00:00"}));
  EXPECT_TRUE(query.contains({"paused_at", "lt.2024-07-01T23:00:00.000000+00:00"}));
  EXPECT_TRUE(query.contains({"order", "paused_at.asc"}));

  // The zone the organisation's clock names, once the time clock hands it over.
  app::setWorkPauseZoneRead([](pobi::Ref&) -> QCoro::Task<QString> { co_return QStringLiteral("America/New_York"); });
  // The day has already been read under London's zone, so it must be invalidated before the new
  // zone can show in a request.
  app::invalidateWorkPauses(rig.c);
  (void)pobitest::run(rig.c.future(app::dayWorkPausesProvider(QDate(2024, 7, 1))));
  // New York is at UTC-4 in July, so its midnight is 04:00 UTC on the same date.
  EXPECT_TRUE(rig.lastQuery().contains({"paused_at", "gte.2024-07-01T04:00:00.000000+00:00"}));
  // The zone read is held outside the rig and would outlast this test, so it is put back.
  app::setWorkPauseZoneRead({});
}

TEST(WorkPause, OnePieceOfWorksPausesAreNewestFirstAndTheLiveRoutineReloadsBothReads) {
  PauseRig rig;
  rig.transport->handler = [](const pobi::HttpRequest&) {
    return pobitest::jsonResponse(200, QJsonDocument(QJsonArray{pauseRow({{"id", "b"}}), pauseRow({{"id", "a"}})}).toJson());
  };
  // The kind of target picks the column to filter on: a job becomes maintenance_job_id=eq.j1 in
  // the query.
  const app::PausedWork job{"j1", app::PauseTarget::job};
  pobi::Subscription keep = rig.c.listen(app::workPausesProvider(job), [] {});
  const auto pauses = pobitest::run(rig.c.future(app::workPausesProvider(job)));
  ASSERT_EQ(pauses.size(), 2);
  // The list keeps the order of the reply; newest first is asked of the backend through the order
  // parameter checked below.
  EXPECT_EQ(pauses[0].id, "b");
  const auto query = rig.lastQuery();
  EXPECT_TRUE(query.contains({"maintenance_job_id", "eq.j1"}));
  EXPECT_TRUE(query.contains({"order", "paused_at.desc"}));
  EXPECT_TRUE(query.contains({"select", "id,worker_id,paused_at,resumed_at,seconds,ended_by"}));

  const size_t before = rig.transport->requests.size();
  // The routine is looked up by its name in the shared registry, so this string has to match the
  // one it was registered under.
  app::LiveInvalidations::instance().run("invalidateWorkPauses", rig.c);
  rig.c.flush();
  (void)pobitest::run(rig.c.future(app::workPausesProvider(job)));
  // Exactly one further request: the routine made the live read go out again, and waiting for its
  // future did not send another.
  EXPECT_EQ(rig.transport->requests.size(), before + 1);
}

}  // namespace
