// The repository's clock writes without a network, and the punch sync's pass over the queue, against
// a scripted backend: what is sent, in which order, and what stays, goes or is dropped.
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using timeclocktest::at;

using app::PendingPunch;
using app::PunchKind;
using pobi::Instant;
using timeclocktest::object;
using timeclocktest::restError;
using timeclocktest::rows;

// A default row is a running shift of worker w1 in o1. A finished one needs both the other status
// and a clock_out_at, which the caller inserts itself.
QJsonObject shiftRow(const QString& id, const char* clockIn, const char* status = "active") {
  return QJsonObject{{"id", id},         {"org_id", "o1"},  {"worker_id", "w1"}, {"clock_in_at", clockIn},
                     {"status", status}, {"source", "app"}, {"created_at", clockIn}};
}

// What the scripted backend saw: "POST shifts", "PATCH shifts id=eq.R&status=eq.active", ...
QString describe(const pobi::HttpRequest& r) {
  const QString path = r.url.path().section('/', -1);
  // Filters keep the order they have in the URL, so the expected strings depend on the order in
  // which the repository adds them. The select, limit and order parameters are left out, so a
  // change to those does not break the tests. Values are fully decoded, which is why a time filter
  // reads "+00:00" and not an escaped form.
  QStringList filters;
  for (const auto& [k, v] : QUrlQuery(r.url).queryItems(QUrl::FullyDecoded))
    if (k != "select" && k != "limit" && k != "order") filters << k + "=" + v;
  return QString::fromLatin1(r.method) + " " + path + (filters.isEmpty() ? "" : " " + filters.join('&'));
}

// Members are built in declaration order: the clock comes before its scope, the directory before
// prefs, the transport before the client, and repo last because it takes the client, the queue and
// the clock. Keep that order when adding a member. The fake time stands at 09:00 UTC until a test
// advances it.
struct RepositoryFixture : ::testing::Test {
  pobi::FakeClock clock{at("2026-03-02T09:00:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(transport);
  // The callback supplies the worker id for the queue. It matches the worker_id in shiftRow, so
  // queue and scripted rows belong to the same person.
  std::shared_ptr<app::PunchQueue> queue =
      std::make_shared<app::PunchQueue>(prefs, [] { return std::optional<QString>("w1"); });
  app::ShiftRepository repo{client.get(), queue, &clock};
  QStringList sent;

  void script(std::function<pobi::HttpResponse(const QString& what, const pobi::HttpRequest&)> fn) {
    transport->handler = [this, fn](const pobi::HttpRequest& r) {
      // The request is recorded before the handler runs, so one whose handler throws still appears
      // in sent.
      sent << describe(r);
      return fn(sent.last(), r);
    };
  }
  QStringList queuedIds() const {
    QStringList ids;
    for (const auto& p : queue->all()) ids << p.id();
    return ids;
  }
};

TEST_F(RepositoryFixture, OfflineClockInIsQueuedAndShownAsProvisional) {
  // The lambda has no return of its own and relies on offline() throwing. The explicit return type
  // is needed because it would otherwise be deduced as void.
  script([](const QString&, const pobi::HttpRequest& r) -> pobi::HttpResponse { timeclocktest::offline(r); });
  const app::Shift shift = pobitest::run(repo.clockIn(std::nullopt, true, "o1", QStringLiteral("Europe/London"), "w1"));
  // The provisional id is "pending-" plus the clock-in time in microseconds: 09:00 UTC is
  // 1772442000 seconds, times 1,000,000. The queued punch uses the same number, followed by its
  // kind.
  EXPECT_EQ(shift.id(), "pending-1772442000000000");
  EXPECT_TRUE(shift.isActive());
  EXPECT_TRUE(shift.syncedLate());
  EXPECT_EQ(shift.tz(), std::nullopt);
  EXPECT_FALSE(shift.locationSkipped());
  ASSERT_EQ(queuedIds(), QStringList{"1772442000000000-clockIn"});
  // The zone is kept on the queued punch, from where it can be sent later, while the provisional
  // shift itself reports none.
  EXPECT_EQ(queue->all().first().tz(), "Europe/London");
  EXPECT_EQ(queue->all().first().lat(), std::nullopt);
}

TEST_F(RepositoryFixture, ClockInOverARunningShiftFailsAndQueuesNothing) {
  script([](const QString&, const pobi::HttpRequest&) { return rows({shiftRow("s1", "2026-03-02T08:00:00Z")}); });
  EXPECT_THROW(pobitest::run(repo.clockIn(std::nullopt, false, "o1", std::nullopt, "w1")), app::ShiftStateError);
  // The running shift is looked up before anything is written, so the refusal leaves a single GET
  // and no POST. A state error is not handled like a missing network, hence the empty queue below.
  EXPECT_EQ(sent, QStringList{"GET shifts worker_id=eq.w1&status=eq.active"});
  EXPECT_TRUE(queue->all().isEmpty());
}

TEST_F(RepositoryFixture, OfflineClockOutOfAProvisionalShiftWaitsBehindItsClockIn) {
  script([](const QString&, const pobi::HttpRequest& r) -> pobi::HttpResponse { timeclocktest::offline(r); });
  const app::Shift in = pobitest::run(repo.clockIn(std::nullopt, true, "o1", std::nullopt, "w1"));
  // One hour in milliseconds, which moves the clock-out to 10:00 and its id from 1772442000000000
  // to 1772445600000000.
  clock.advance(3'600'000);
  const app::Shift out = pobitest::run(repo.clockOut("o1", in.id(), {.note = QStringLiteral("all done")}));
  EXPECT_EQ(out.id(), in.id());
  EXPECT_FALSE(out.isActive());
  EXPECT_EQ(out.clockInAt(), at("2026-03-02T09:00:00Z")) << "taken from the provisional id";
  EXPECT_EQ(out.clockOutAt(), at("2026-03-02T10:00:00Z"));
  EXPECT_EQ(out.workerId(), "w1");
  EXPECT_EQ(out.note(), "all done");
  EXPECT_EQ(queuedIds(), QStringList({"1772442000000000-clockIn", "1772445600000000-clockOut"}));
  // The clock-out refers to the provisional id, as no real one exists yet. It can be sent only
  // once the clock-in has produced a real id, so the queue order matters.
  EXPECT_EQ(queue->all().last().shiftId(), in.id());
}

TEST_F(RepositoryFixture, OfflineClockOutOfAReadShiftKeepsItsColumns) {
  QJsonObject read = shiftRow("s1", "2026-03-02T07:00:00Z");
  read.insert("tz", "Europe/Paris");
  read.insert("manager_note", "keys in the box");
  // The read succeeds and only the write fails. The returned shift is therefore built from the row
  // just read, with the clock-out laid over it, and columns such as tz and manager_note survive.
  script([read](const QString& what, const pobi::HttpRequest& r) -> pobi::HttpResponse {
    if (what.startsWith("GET")) return rows({read});
    timeclocktest::offline(r);
  });
  const app::Shift out = pobitest::run(repo.clockOut("o1", "s1", {.autoReason = QStringLiteral("long_shift")}));
  EXPECT_EQ(out.tz(), "Europe/Paris");
  EXPECT_EQ(out.managerNote(), "keys in the box");
  EXPECT_EQ(out.clockInAt(), at("2026-03-02T07:00:00Z"));
  EXPECT_EQ(out.clockOutAt(), at("2026-03-02T09:00:00Z"));
  EXPECT_EQ(out.autoClockOutReason(), "long_shift");
  EXPECT_TRUE(out.syncedLate());
  // The shift already has a backend id, so the queued clock-out carries that one and needs no
  // translation during a sync.
  EXPECT_EQ(queue->all().last().shiftId(), "s1");
}

TEST_F(RepositoryFixture, ClockOutOfAFinishedShiftIsRefusedBeforeAnyWrite) {
  script([](const QString&, const pobi::HttpRequest&) {
    QJsonObject done = shiftRow("s1", "2026-03-02T07:00:00Z", "completed");
    done.insert("clock_out_at", "2026-03-02T08:00:00Z");
    return rows({done});
  });
  EXPECT_THROW(pobitest::run(repo.clockOut("o1", "s1")), app::ShiftStateError);
  // The one request is the read that shows the shift as completed; no PATCH follows.
  EXPECT_EQ(sent.size(), 1);
  EXPECT_TRUE(queue->all().isEmpty());
}

// Queue: a clock-in at 08:00 and its clock-out at 09:00, both made offline in organisation o1.
struct SyncCase {
  const char* what;
  std::function<pobi::HttpResponse(const QString&)> backend;
  QStringList expectSent;
  QStringList expectQueued;
  // Lists only punches with a drop record of their own. A clock-out that goes because its clock-in
  // was dropped is in neither this list nor the queue.
  QStringList expectDropped;  // "id code"
  std::optional<QString> expectRealId;
};

TEST_F(RepositoryFixture, SyncPassSendsInOrderAndStopsDropsOrRecognisesLandedPunches) {
  const QString pending = "pending-1772438400000000";
  const QString inId = "1772438400000000-clockIn";
  const QString outId = "1772442000000000-clockOut";
  // The filter names R, not the provisional id, so this request also proves that the clock-out was
  // redirected to the real shift. The status filter limits the change to a row that is still
  // active.
  const QString closeR = "PATCH shifts id=eq.R&status=eq.active";
  const QString insert = "POST shifts";
  const QString active = "GET shifts worker_id=eq.w1&status=eq.active";
  auto ok = [](const QJsonObject& body) { return object(body, 201); };
  const SyncCase cases[] = {
      {"both land",
       [&](const QString& w) { return w == insert ? ok({{"id", "R"}}) : pobitest::jsonResponse(204, ""); },
       {insert, closeR}, {}, {}, QString("R")},
      {"an expired sign-in stops the pass and keeps everything",
       [](const QString&) { return restError(401, "PGRST301", "JWT expired"); },
       {insert}, {inId, outId}, {}, std::nullopt},
      {"a bad time drops the clock-in and its clock-out goes unsent",
       [](const QString&) { return restError(400, "22007", "invalid input syntax for type timestamp"); },
       {insert}, {}, {inId + " 22007"}, std::nullopt},
      {"a landed clock-in is taken from the one-running index's duplicate key",
       [&](const QString& w) {
         // The constraint name in the message marks this as a running shift, so the pass looks
         // that shift up and takes its id, although it began at 07:00, an hour before the punch.
         if (w == insert)
           return restError(409, "23505", "duplicate key value violates unique constraint \"shifts_one_active_per_worker\"");
         if (w == active) return rows({shiftRow("R", "2026-03-02T07:00:00Z")});
         return pobitest::jsonResponse(204, "");
       },
       {insert, active, closeR}, {}, {}, QString("R")},
      {"and from a server's own code for a running shift",
       [&](const QString& w) {
         if (w == insert) return restError(400, "SH004", "You are already clocked in.");
         if (w == active) return rows({shiftRow("R", "2026-03-02T07:00:00Z")});
         return pobitest::jsonResponse(204, "");
       },
       {insert, active, closeR}, {}, {}, QString("R")},
      {"a duplicate of another key is no landed clock-in",
       [&](const QString& w) {
         // Same code as the one-running case but another constraint, so the code alone must not
         // decide. No lookup follows, even though the backend would have offered R.
         if (w == insert) return restError(409, "23505", "duplicate key value violates unique constraint \"shifts_pkey\"");
         return rows({shiftRow("R", "2026-03-02T07:00:00Z")});
       },
       {insert}, {}, {inId + " 23505"}, std::nullopt},
      {"an overlap with a shift that began 20 minutes later is dropped",
       [&](const QString& w) {
         if (w == insert) return restError(409, "SH001", "These hours overlap another shift.");
         // For an overlap the start time counts: 08:20 is 20 minutes from the 08:00 punch, so R is
         // not taken for it. Finding a running shift also ends the search, and the wider query of
         // the next case is not sent.
         return rows({shiftRow("R", "2026-03-02T08:20:00Z")});
       },
       {insert, active}, {}, {inId + " SH001"}, std::nullopt},
      {"an overlap with a closed app shift ten minutes earlier takes that shift",
       [&](const QString& w) {
         if (w == insert) return restError(409, "SH001", "These hours overlap another shift.");
         // Must be tested before the general GET check below, which would match this request as
         // well. With nothing running, the pass asks again for app shifts within 15 minutes either
         // side of 08:00, that is 07:45 to 08:15.
         if (w == active) return rows({});
         if (w.startsWith("GET")) return rows({QJsonObject{{"id", "R"}}});
         return pobitest::jsonResponse(204, "");
       },
       {insert, active,
        "GET shifts worker_id=eq.w1&source=eq.app&clock_in_at=gte.2026-03-02T07:45:00.000000+00:00&"
        "clock_in_at=lte.2026-03-02T08:15:00.000000+00:00",
        closeR},
       {}, {}, QString("R")},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a device of its own.
    QTemporaryDir caseDir;
    pobi::Prefs casePrefs(caseDir.path());
    const auto caseQueue = std::make_shared<app::PunchQueue>(casePrefs, [] { return std::optional<QString>("w1"); });
    const app::ShiftRepository caseRepo{client.get(), caseQueue, &clock};
    // The client and transport are shared by the cases, so requests of the previous case have to
    // be cleared.
    sent.clear();
    caseQueue->add(PendingPunch::create({}, at("2026-03-02T08:00:00Z"), PunchKind::clockIn, {}, {}, QString("o1")));
    // The last argument ties the clock-out to the provisional id made from the 08:00 clock-in, as
    // a clock-out made offline would be.
    caseQueue->add(PendingPunch::create({}, at("2026-03-02T09:00:00Z"), PunchKind::clockOut, {}, {}, QString("o1"), {}, {},
                                        pending));
    script([&c](const QString& w, const pobi::HttpRequest&) { return c.backend(w); });

    pobitest::run(caseRepo.syncPending("o1"));

    // The lists are compared whole, so an extra retry or lookup fails the case just as a missing
    // request does.
    EXPECT_EQ(sent, c.expectSent);
    QStringList queued;
    for (const auto& p : caseQueue->all()) queued << p.id();
    EXPECT_EQ(queued, c.expectQueued);
    QStringList dropped;
    for (const auto& d : caseQueue->dropped()) dropped << d.id + " " + d.code.value_or("-");
    EXPECT_EQ(dropped, c.expectDropped);
    // The translation from provisional to real id outlasts the pass. It is absent when the
    // clock-in was kept or dropped.
    EXPECT_EQ(caseQueue->realIdFor(pending), c.expectRealId);
  }
}

TEST_F(RepositoryFixture, SyncLeavesAnotherOrganisationsPunchesAndSendsItsOwnAsSyncedLate) {
  // The older punch stands first in the queue, so the test also shows that a skipped punch does
  // not hold up those behind it.
  queue->add(PendingPunch::create({}, at("2026-03-02T07:00:00Z"), PunchKind::clockIn, {}, {}, QString("o2")));
  queue->add(PendingPunch::create(QStringLiteral("Dock 4"), at("2026-03-02T08:00:00Z"), PunchKind::clockIn, 51.5,
                                  -0.1, std::nullopt, {}, {}, {}, QStringLiteral("Europe/London")));
  // Holds the body of the latest request only, which is enough because exactly one is expected.
  QJsonObject body;
  script([&body](const QString&, const pobi::HttpRequest& r) {
    body = QJsonDocument::fromJson(r.body).object();
    return object({{"id", "R"}}, 201);
  });
  pobitest::run(repo.syncPending("o1"));
  EXPECT_EQ(sent, QStringList{"POST shifts"});
  EXPECT_EQ(queuedIds(), QStringList{"1772434800000000-clockIn"});
  EXPECT_EQ(body.value("org_id").toString(), "o1") << "a punch of an older version goes with the pass's organisation";
  EXPECT_EQ(body.value("worker_id").toString(), "w1");
  EXPECT_TRUE(body.value("synced_late").toBool());
  EXPECT_EQ(body.value("clock_in_address").toString(), "Dock 4");
  EXPECT_FALSE(body.contains("location_skipped"));
  EXPECT_EQ(body.value("tz").toString(), "Europe/London");
}

}  // namespace
