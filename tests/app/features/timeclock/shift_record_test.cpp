// The shift record, the bodies and guards of clock writes, organisation days, the queue laid over the
// running shift, and which failures wait or drop a punch.
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

#include <QJsonArray>

#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <gtest/gtest.h>

namespace {

using timeclocktest::at;

using app::Shift;
using pobi::Instant;

// A smallest readable row for a running shift. The creation time has an offset on purpose:
// 09:00:01.5+01:00 must read as 08:00:01.5Z.
QJsonObject row(QJsonObject extra = {}) {
  QJsonObject r{{"id", "s1"},          {"org_id", "o1"},   {"worker_id", "w1"},
                {"clock_in_at", "2026-03-02T09:00:00Z"}, {"status", "active"}, {"source", "app"},
                {"created_at", "2026-03-02T09:00:01.5+01:00"}};
  // insert replaces the value of a key that is already there, so a test can override a default as
  // well as add a column.
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return r;
}

TEST(ShiftRecord, ReadsDefaultsAndRoundTripsAllColumns) {
  // Fractions of a second are cut off, not rounded: 12.9 reads as 12. A missing column reads as 0.
  const Shift bare = Shift::fromJson(row({{"paused_seconds", 12.9}}));
  EXPECT_FALSE(bare.syncedLate());
  EXPECT_FALSE(bare.locationSkipped());
  EXPECT_EQ(bare.pausedSeconds(), 12);
  EXPECT_EQ(Shift::fromJson(row()).pausedSeconds(), 0);
  EXPECT_EQ(bare.createdAt(), at("2026-03-02T08:00:01.5Z"));

  // The latitude is a whole number here, as JSON may carry it, and must still read as a
  // coordinate.
  const Shift full = Shift::fromJson(row({{"clock_in_lat", 51}, {"clock_out_at", "2026-03-02T17:00:00.123456Z"},
                                          {"status", "completed"}, {"paused_at", "2026-03-02T12:00:00Z"},
                                          {"tz", "Europe/London"}, {"synced_late", true}}));
  const QJsonObject json = full.toJson();
  // Every column is written, the empty ones as null, so the count does not depend on which values
  // are set.
  EXPECT_EQ(json.size(), 24);
  EXPECT_TRUE(json.value("manager_note").isNull());
  // Microseconds survive when there are any; otherwise the time gets three decimals, so 09:00:00Z
  // is written as 09:00:00.000Z.
  EXPECT_EQ(json.value("clock_out_at").toString(), "2026-03-02T17:00:00.123456Z");
  EXPECT_EQ(json.value("clock_in_at").toString(), "2026-03-02T09:00:00.000Z");
  EXPECT_EQ(Shift::fromJson(json), full);

  // Wall times in the shift's own zone, else the organisation's.
  const Shift paris = Shift::fromJson(row({{"tz", "Europe/Paris"}, {"clock_out_at", "2026-03-02T17:30:00Z"}}));
  // Paris is one hour ahead of UTC in early March: 09:00Z is 10:00 there, and 17:30Z is 18:30.
  EXPECT_EQ(paris.localClockInAt(), app::WallTime(2026, 3, 2, 10, 0));
  EXPECT_EQ(paris.localClockOutAt(), app::WallTime(2026, 3, 2, 18, 30));
  EXPECT_EQ(paris.zoneLabel(), "Paris");
  // The organisation's zone is shared static state. The bare shift has no zone of its own, so it
  // follows this one: 09:00Z is 04:00 in New York. London is set at the end so that New York does
  // not reach later tests.
  app::OrgClock::setTimezone("America/New_York");
  EXPECT_EQ(bare.localClockInAt(), app::WallTime(2026, 3, 2, 4, 0));
  EXPECT_EQ(bare.localClockOutAt(), std::nullopt);
  app::OrgClock::setTimezone("Europe/London");
}

TEST(ShiftRecord, UnreadableRowsFail) {
  // Each row spoils one column: an unknown status, null for a required text, a number given as
  // text, a number in place of a boolean, and a time that cannot be read. Wrong types are refused,
  // not converted.
  const QJsonObject cases[] = {
      row({{"status", "paused"}}),
      row({{"source", QJsonValue::Null}}),
      row({{"clock_in_lat", "51.5"}}),
      row({{"synced_late", 1}}),
      row({{"clock_in_at", "yesterday"}}),
  };
  for (const QJsonObject& bad : cases) EXPECT_THROW(Shift::fromJson(bad), app::ShiftFormatError) << bad.size();
  QJsonObject noId = row();
  noId.remove("id");
  EXPECT_THROW(Shift::fromJson(noId), app::ShiftFormatError);
}

TEST(ShiftRecord, WorkedAndPausedTimeAndNoTimeShifts) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  const Shift paused = Shift::fromJson(row({{"paused_seconds", 600}, {"paused_at", "2026-03-02T11:00:00Z"}}));
  // From 09:00 to 11:30 is 150 minutes. Less the 10 already counted as paused (600 s) and the 30
  // of the pause open since 11:00, that leaves 110.
  EXPECT_EQ(paused.activeElapsed(at("2026-03-02T11:30:00Z")), minutes(110));
  EXPECT_EQ(paused.pausedTotalAt(at("2026-03-02T11:30:00Z")), minutes(40));
  EXPECT_EQ(paused.pausedTotalAt(at("2026-03-02T10:00:00Z")), minutes(10)) << "a pause that starts later adds nothing";
  EXPECT_EQ(Shift::fromJson(row()).activeElapsed(at("2026-03-02T08:00:00Z")).count(), 0) << "never below zero";

  // One hour less 10 recorded minutes gives 50. Counting the open pause from 09:30 as well would
  // give 20, and running on to the time passed in would give far more.
  const Shift done = Shift::fromJson(row({{"status", "completed"}, {"clock_out_at", "2026-03-02T10:00:00Z"},
                                          {"paused_seconds", 600}, {"paused_at", "2026-03-02T09:30:00Z"}}));
  EXPECT_EQ(done.activeElapsed(at("2026-03-02T23:00:00Z")), minutes(50)) << "a finished shift's pause is ignored";

  // The limit is one full minute: 59 seconds record no time, 60 seconds do. A running shift has no
  // clock-out to measure and does not count as one without time.
  struct Case {
    const char* clockOut;
    const char* status;
    bool noTime;
  } cases[] = {{"2026-03-02T09:00:59Z", "completed", true},
               {"2026-03-02T09:01:00Z", "completed", false},
               {nullptr, "active", false}};
  for (const Case& c : cases) {
    QJsonObject r = row({{"status", c.status}});
    if (c.clockOut) r.insert("clock_out_at", c.clockOut);
    EXPECT_EQ(Shift::fromJson(r).recordsNoTime(), c.noTime) << (c.clockOut ? c.clockOut : "running");
  }
}

TEST(ClockBodies, FixWinsAndMissingLocationIsExplicit) {
  const Instant punch = at("2026-03-02T09:00:00Z");
  // No fix, no zone, and the location skipped. The clock-in time then comes from the punch itself.
  const QJsonObject skipped = app::clockInInsert(punch, std::nullopt, true, "o1", std::nullopt, "w1");
  EXPECT_EQ(skipped.value("clock_in_at").toString(), "2026-03-02T09:00:00.000Z");
  EXPECT_TRUE(skipped.contains("clock_in_lat") && skipped.value("clock_in_lat").isNull());
  // For an absent key, value() gives an undefined value, for which isNull() is false. So this
  // passes only if the column is written as null.
  EXPECT_TRUE(skipped.value("clock_in_address").isNull());
  EXPECT_TRUE(skipped.value("location_skipped").toBool());
  EXPECT_FALSE(skipped.contains("tz"));
  EXPECT_FALSE(skipped.value("synced_late").toBool());

  // Asked for 30 seconds before the punch, so the time in the body shows which of the two was
  // used.
  const app::PunchFix fix{51.5, -0.1, QStringLiteral("1 High St"), at("2026-03-02T08:59:30Z")};
  const QJsonObject located = app::clockInInsert(punch, fix, false, "o1", QStringLiteral("Europe/London"), "w1", true);
  EXPECT_EQ(located.value("clock_in_at").toString(), "2026-03-02T08:59:30.000Z");
  EXPECT_EQ(located.value("clock_in_address").toString(), "1 High St");
  EXPECT_FALSE(located.contains("location_skipped"));
  EXPECT_EQ(located.value("tz").toString(), "Europe/London");
  EXPECT_TRUE(located.value("synced_late").toBool());

  // Two ways to treat what is not given: the note is left out of the update, while the reason is
  // sent as an explicit null.
  const QJsonObject out = app::clockOutUpdate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, punch);
  EXPECT_FALSE(out.contains("note"));
  EXPECT_TRUE(out.contains("auto_clock_out_reason") && out.value("auto_clock_out_reason").isNull());
  EXPECT_EQ(out.value("status").toString(), "completed");
  // Three times compete here: the fix at 08:59:30, the given time at 20:00 and the punch at 09:00.
  // The fix comes first.
  const QJsonObject auto_ = app::clockOutUpdate(QStringLiteral("long_shift"), fix, QStringLiteral("done"),
                                                at("2026-03-02T20:00:00Z"), punch);
  EXPECT_EQ(auto_.value("clock_out_at").toString(), "2026-03-02T08:59:30.000Z") << "the fix's time wins";
  EXPECT_EQ(auto_.value("note").toString(), "done");
  // Without a fix, the given time of 20:00 is used and not the 09:00 passed last.
  EXPECT_EQ(app::clockOutUpdate(std::nullopt, std::nullopt, std::nullopt, at("2026-03-02T20:00:00Z"), punch)
                .value("clock_out_at")
                .toString(),
            "2026-03-02T20:00:00.000Z");
}

TEST(ClockBodies, GuardsFollowTheShiftsState) {
  const Shift running = Shift::fromJson(row());
  const Shift done = Shift::fromJson(row({{"status", "completed"}, {"clock_out_at", "2026-03-02T10:00:00Z"}}));
  EXPECT_NO_THROW(app::guardClockIn(std::nullopt));
  // A finished shift does not block a new clock-in, just as having none does not.
  EXPECT_NO_THROW(app::guardClockIn(done));
  // The inner try checks the message and throws again, so the outer check can still confirm the
  // type.
  EXPECT_THROW(
      {
        try {
          app::guardClockIn(running);
        } catch (const app::ShiftStateError& e) {
          EXPECT_STREQ(e.what(), "Already clocked in.");
          throw;
        }
      },
      app::ShiftStateError);
  EXPECT_NO_THROW(app::guardClockOut(running));
  // No shift at all and a finished one are refused with the same message.
  for (const auto& s : {std::optional<Shift>(), std::optional<Shift>(done)}) {
    try {
      app::guardClockOut(s);
      // Reached only if the guard returned normally; without it, a guard that never throws would
      // pass unnoticed.
      ADD_FAILURE() << "guard let it through";
    } catch (const app::ShiftStateError& e) {
      EXPECT_STREQ(e.what(), "No active shift to clock out of.");
    }
  }
}

TEST(OrgDays, WindowsFollowTheZonesMidnights) {
  // The window's end is the start of the next day in that zone, not the start plus 24 hours. On 8
  // September in Santiago it runs from 04:00Z to 03:00Z the next day, which is 23 hours, and it
  // begins where the window of the 7th ends.
  struct Case {
    QDate day;
    const char* zone;
    const char* start;
    const char* end;
  } cases[] = {
      {{2026, 3, 29}, "Europe/London", "2026-03-29T00:00:00Z", "2026-03-29T23:00:00Z"},   // 23 hours
      {{2026, 10, 25}, "Europe/London", "2026-10-24T23:00:00Z", "2026-10-26T00:00:00Z"},  // 25 hours
      {{2026, 7, 1}, "Asia/Kolkata", "2026-06-30T18:30:00Z", "2026-07-01T18:30:00Z"},
      // Chile moves its clocks at midnight: that day starts at 01:00.
      {{2024, 9, 7}, "America/Santiago", "2024-09-07T04:00:00Z", "2024-09-08T04:00:00Z"},
      {{2024, 9, 8}, "America/Santiago", "2024-09-08T04:00:00Z", "2024-09-09T03:00:00Z"},
  };
  for (const Case& c : cases) {
    const auto [start, end] = app::orgDayWindowUtc(c.day, QString::fromLatin1(c.zone));
    EXPECT_EQ(start, at(c.start)) << c.zone << " " << c.day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(end, at(c.end)) << c.zone << " " << c.day.toString(Qt::ISODate).toStdString();
  }
  // The date can be on either side of the UTC date: 23:30Z on 30 June is 00:30 on 1 July in
  // London, and 03:30Z on 1 July is still 23:30 on 30 June in New York.
  EXPECT_EQ(app::orgDateNow("Europe/London", at("2026-06-30T23:30:00Z")), QDate(2026, 7, 1));
  EXPECT_EQ(app::orgDateNow("America/New_York", at("2026-07-01T03:30:00Z")), QDate(2026, 6, 30));
  // An unknown zone is an error and does not fall back to UTC, which would give a believable but
  // wrong day.
  EXPECT_THROW((void)app::orgDayWindowUtc(QDate(2026, 1, 1), "Mars/Olympus"), app::UnknownTimeZone);
}

TEST(PunchFailures, WhichFailuresWaitAndWhichDrop) {
  // A null code builds a refusal without any code, which is a different case from an empty code;
  // neither is permanent.
  auto refusal = [](const char* code) {
    return std::make_exception_ptr(
        pobi::PostgrestException("refused", code ? std::optional<QString>(QString::fromLatin1(code)) : std::nullopt));
  };
  // The two answers are separate questions, and no row has both true. Several have neither, such
  // as an expired sign-in or a statement time-out: the server was reached, but the refusal is not
  // final.
  struct Case {
    const char* what;
    std::exception_ptr error;
    bool network;
    bool permanent;
  } cases[] = {
      {"refused connection", std::make_exception_ptr(pobi::TransportException("SocketException: Connection refused")),
       true, false},
      {"time-out", std::make_exception_ptr(pobi::TimeoutException(4000)), true, false},
      {"auth fetch", std::make_exception_ptr(std::runtime_error("AuthRetryableFetchException(message: x)")), true,
       false},
      {"socket text", std::make_exception_ptr(std::runtime_error("SocketException: reset")), true, false},
      {"expired sign-in", refusal("PGRST301"), false, false},
      {"statement time-out", refusal("57014"), false, false},
      {"no code", refusal(nullptr), false, false},
      {"empty code", refusal(""), false, false},
      {"pay period", refusal("PL001"), false, true},
      {"overlap", refusal("SH001"), false, true},
      {"housekeeping", refusal("HK002"), false, true},
      {"maintenance", refusal("MT001"), false, true},
      {"mandatory task", refusal("TK007"), false, true},
      {"duplicate", refusal("23505"), false, true},
      {"bad time", refusal("22007"), false, true},
      {"not allowed", refusal("42501"), false, true},
      {"raised", refusal("P0001"), false, true},
      {"other 42", refusal("42P01"), false, false},
      {"plain failure", std::make_exception_ptr(std::runtime_error("boom")), false, false},
  };
  // Some network failures are known only by their text: a plain runtime_error counts when it names
  // a socket or retryable sign-in failure, but not when it says "boom". Refusals go by the code:
  // 42501 is permanent, while 42P01 is not, although both begin with 42.
  for (const Case& c : cases) {
    EXPECT_EQ(app::isNetworkFailure(c.error), c.network) << c.what;
    EXPECT_EQ(app::isPermanentPunchRefusal(c.error), c.permanent) << c.what;
  }
}

TEST(ShiftAfterQueue, QueuedPunchesShowAndHideTheRunningShift) {
  using app::PendingPunch;
  using app::PunchKind;
  // The 123 microseconds are there to show that ids use the full precision: they are the last
  // three digits of 1772442000000123.
  const Instant t = at("2026-03-02T09:00:00.000123Z");
  const QString provisional = app::provisionalShiftId(t);
  // The provisional id comes from the clock-in time alone, so a clock-out queued offline can name
  // a shift the server has not created yet.
  EXPECT_EQ(provisional, "pending-1772442000000123");
  const PendingPunch in = PendingPunch::create(std::nullopt, t, PunchKind::clockIn, std::nullopt, std::nullopt,
                                               QStringLiteral("o1"), {}, {}, {}, QStringLiteral("Europe/Paris"));
  EXPECT_EQ(in.id(), "1772442000000123-clockIn");
  // Builds a clock-out that names the shift it ends. The time is fixed, since the cases differ
  // only in the shift id and the organisation.
  auto outOf = [](const QString& shiftId, const char* org = "o1") {
    return PendingPunch::create(std::nullopt, at("2026-03-02T17:00:00Z"), PunchKind::clockOut, 51.0, 0.1,
                                QString::fromLatin1(org), {}, {}, shiftId);
  };
  const Shift server = Shift::fromJson(row({{"id", "X"}}));
  const auto noLookup = [](const QString&) -> std::optional<QString> { return std::nullopt; };
  // Stands for the remembered real ids: once the queued clock-in has landed, its provisional id
  // leads to the server's X, and any other id to nothing.
  const auto landedAsX = [provisional](const QString& id) -> std::optional<QString> {
    return id == provisional ? std::optional<QString>("X") : std::nullopt;
  };

  // With no shift from the server, the queued clock-in alone produces one. It is marked as synced
  // late, and as location skipped because the punch has no coordinates.
  const auto shown = app::shiftAfterQueue(std::nullopt, {in}, "o1", noLookup, "w1");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->id(), provisional);
  EXPECT_TRUE(shown->isActive());
  EXPECT_TRUE(shown->syncedLate());
  EXPECT_TRUE(shown->locationSkipped());
  EXPECT_EQ(shown->tz(), "Europe/Paris");
  EXPECT_EQ(shown->clockInAt(), t);

  // In the last row the queued clock-in takes the place of X, so the clock-out of the provisional
  // id leaves nothing. Were X still shown, that clock-out would not match it and X would remain,
  // as in the row for another shift.
  struct Case {
    const char* what;
    std::optional<Shift> shift;
    QList<PendingPunch> punches;
    std::function<std::optional<QString>(const QString&)> lookup;
    std::optional<QString> expectedId;
  } cases[] = {
      {"clock-out of the server's shift", server, {outOf("X")}, noLookup, std::nullopt},
      {"clock-out of another shift", server, {outOf("Y")}, noLookup, QString("X")},
      {"clock-out of the provisional id that landed as X", server, {outOf(provisional)}, landedAsX, std::nullopt},
      {"queued clock-in and its clock-out", std::nullopt, {in, outOf(provisional)}, noLookup, std::nullopt},
      {"clock-out of another organisation", server, {outOf("X", "o2")}, noLookup, QString("X")},
      {"clock-in of another organisation", std::nullopt, {PendingPunch::create({}, t, PunchKind::clockIn, {}, {}, "o2")},
       noLookup, std::nullopt},
      {"clock-in behind a running shift, then its clock-out", server, {in, outOf(provisional)}, noLookup,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Punches are passed in queue order, which matters where a clock-in is followed by its own
    // clock-out. Punches of an organisation other than "o1" must change nothing.
    const auto result = app::shiftAfterQueue(c.shift, c.punches, "o1", c.lookup, "w1");
    EXPECT_EQ(result ? std::optional<QString>(result->id()) : std::nullopt, c.expectedId) << c.what;
  }
}

}  // namespace
