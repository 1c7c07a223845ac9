// The schedule's pure rules: repeats (across a clock change), clashes, planned totals, the clock-in of
// a plan, attendance at the 15-minute line, and which open shifts can still be taken.
#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/domain/timeclock/data/shift.h"

#include "tests/app/features/scheduling/scheduling_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace app;
using namespace std::chrono_literals;
using schedtest::at;
using schedtest::planned;

using Pairs = QList<std::pair<WallTime, WallTime>>;

// Weekdays are numbered as QDate numbers them, from 1 for Monday to 7 for Sunday. The last day is
// inclusive and bounds the day on which a shift starts.
RepeatRule rule(QSet<int> weekdays, QDate lastDay) { return {std::move(weekdays), lastDay}; }

// Works on wall times alone, with no zone. The wanted list is compared whole, so a missing, extra
// or misplaced occurrence fails its case.
TEST(ScheduleRules, ExpandsRepeats) {
  const WallTime mon8(2026, 3, 2, 8, 0);
  const WallTime mon16(2026, 3, 2, 16, 0);
  const auto day = [](int month, int d, int h, int m = 0) { return WallTime(2026, month, d, h, m); };
  struct Case {
    const char* name;
    WallTime start, end;
    RepeatRule rule;
    Pairs want;
  };
  // The first pair comes back whatever the rule says: with no weekdays, with a last day before the
  // start, or when Monday 2 March is not among the rule's days. After it the days are matched by
  // weekday, so {1, 3, 5} until Friday 13 March gives the 2nd, 4th, 6th, 9th, 11th and 13th. In
  // the night case the last shift starts on the last day, Sunday 29 March, and may end on the
  // 30th.
  const QList<Case> cases{
      {"Monday, Wednesday and Friday for two weeks", mon8, mon16, rule({1, 3, 5}, QDate(2026, 3, 13)),
       {{mon8, mon16},
        {day(3, 4, 8), day(3, 4, 16)},
        {day(3, 6, 8), day(3, 6, 16)},
        {day(3, 9, 8), day(3, 9, 16)},
        {day(3, 11, 8), day(3, 11, 16)},
        {day(3, 13, 8), day(3, 13, 16)}}},
      {"no weekdays", mon8, mon16, rule({}, QDate(2026, 6, 1)), {{mon8, mon16}}},
      {"last day is the start day", mon8, mon16, rule({1, 2, 3}, QDate(2026, 3, 2)), {{mon8, mon16}}},
      {"last day before the start", mon8, mon16, rule({1, 2, 3}, QDate(2026, 2, 1)), {{mon8, mon16}}},
      {"the first occurrence off the rule's days", mon8, mon16, rule({2}, QDate(2026, 3, 3)),
       {{mon8, mon16}, {day(3, 3, 8), day(3, 3, 16)}}},
      {"the first kept as given, repeats on the minute", WallTime(2026, 3, 2, 8, 0, 30),
       WallTime(2026, 3, 2, 16, 0, 30), rule({2}, QDate(2026, 3, 3)),
       {{WallTime(2026, 3, 2, 8, 0, 30), WallTime(2026, 3, 2, 16, 0, 30)}, {day(3, 3, 8), day(3, 3, 16)}}},
      // The night of 28-29 March loses an hour in London; on the wall clock each night is still 22:00-06:00.
      {"a night shift keeps its length over the clock change", day(3, 27, 22), day(3, 28, 6),
       rule({6, 7}, QDate(2026, 3, 29)),
       {{day(3, 27, 22), day(3, 28, 6)}, {day(3, 28, 22), day(3, 29, 6)}, {day(3, 29, 22), day(3, 30, 6)}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandRepeat(c.start, c.end, c.rule), c.want) << c.name;
  }

  // The rule runs for a year, but the repeats stop 84 days after the start: the first day and 84
  // more make 85 pairs.
  const Pairs everyDay = expandRepeat(mon8, mon16, rule({1, 2, 3, 4, 5, 6, 7}, QDate(2027, 3, 2)));
  // A wrong size has to stop the test here, since last() must not be called on an empty list.
  ASSERT_EQ(everyDay.size(), 85);
  EXPECT_EQ(everyDay.last().first, WallTime(QDate(2026, 5, 25), QTime(8, 0)));  // start + 84 days
}

// Turns the expanded wall times into UTC to show that the UTC hour moves at a clock change while
// the hour on the wall stays.
TEST(ScheduleRules, RepeatsStayOnTheClockAcrossDaylightSaving) {
  struct Case {
    const char* name;
    QString zone;
    WallTime start;
    QDate lastDay;
    QList<const char*> startsUtc;
  };
  // London's 08:00 is 08:00Z on 23 March and 07:00Z once summer time has begun on the 29th.
  // Sydney's 08:00 on 30 March is 21:00Z the day before at UTC+11, and 22:00Z from 6 April at
  // UTC+10.
  for (const Case& c : QList<Case>{
           {"London, into summer time", "Europe/London", WallTime(2026, 3, 23, 8, 0), QDate(2026, 4, 6),
            {"2026-03-23T08:00:00Z", "2026-03-30T07:00:00Z", "2026-04-06T07:00:00Z"}},
           {"Sydney, out of summer time", "Australia/Sydney", WallTime(2026, 3, 30, 8, 0), QDate(2026, 4, 13),
            {"2026-03-29T21:00:00Z", "2026-04-05T22:00:00Z", "2026-04-12T22:00:00Z"}},
       }) {
    const WallTime end(c.start.date(), QTime(16, 0));
    const Pairs pairs = expandRepeat(c.start, end, rule({1}, c.lastDay));
    // The loop below indexes startsUtc by the position in pairs, so the sizes must agree first.
    ASSERT_EQ(pairs.size(), c.startsUtc.size()) << c.name;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pobi::Instant::fromDateTime(OrgClock::toUtcFrom(pairs[i].first, c.zone)), at(c.startsUtc[i]))
          << c.name << " #" << i;
      EXPECT_EQ(pairs[i].second.time(), QTime(16, 0)) << c.name << " #" << i;
    }
  }
}

// Two shifts clash when they have the same worker and share some time. Ends are exclusive, so
// shifts that touch at 09:00 or at 12:00 do not clash.
TEST(ScheduleRules, FindsClashesWithTheSameWorker) {
  const PlannedShift nineToNoon = planned("edit", "a", "2026-03-02T09:00:00Z", "2026-03-02T12:00:00Z");
  // Without publishedAt the shift is a draft. A draft still clashes: its 10:00 to 11:00 lies
  // inside 09:00 to 12:00.
  PlannedShift draft = planned("d", "a", "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z");
  draft.publishedAt.reset();
  struct Case {
    const char* name;
    PlannedShift shift;
    QList<PlannedShift> existing;
    // An edited shift is in the stored list too. Passing its id keeps it from clashing with its
    // own old times; a new shift has no id to pass.
    std::optional<QString> ignoreId;
    bool clash;
  };
  // The last case lists the ignored shift first and a real clash second, 08:00 to 09:30 against a
  // start at 09:00, so the search must go on after skipping one. The open shifts are tried both
  // ways round: a shift without a worker neither blocks a worker's shift nor is blocked by one.
  const QList<Case> cases{
      {"the edited shift itself", nineToNoon, {nineToNoon}, "edit", false},
      {"a new shift against an equal one", nineToNoon, {nineToNoon}, std::nullopt, true},
      {"touching at noon", nineToNoon, {planned("x", "a", "2026-03-02T12:00:00Z", "2026-03-02T15:00:00Z")},
       std::nullopt, false},
      {"touching at nine", nineToNoon, {planned("x", "a", "2026-03-02T06:00:00Z", "2026-03-02T09:00:00Z")},
       std::nullopt, false},
      {"a minute over", nineToNoon, {planned("x", "a", "2026-03-02T11:59:00Z", "2026-03-02T15:00:00Z")},
       std::nullopt, true},
      {"inside", nineToNoon, {draft}, std::nullopt, true},
      {"another worker", nineToNoon, {planned("x", "b", "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z")},
       std::nullopt, false},
      {"an open shift over it", nineToNoon, {planned("x", nullptr, "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z")},
       std::nullopt, false},
      {"an open shift never clashes", planned("o", nullptr, "2026-03-02T09:00:00Z", "2026-03-02T12:00:00Z"),
       {planned("x", nullptr, "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z"), nineToNoon}, std::nullopt, false},
      {"the clash after an ignored one", nineToNoon,
       {nineToNoon, planned("x", "a", "2026-03-02T08:00:00Z", "2026-03-02T09:30:00Z")}, "edit", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlapsExisting(c.shift, c.existing, c.ignoreId), c.clash) << c.name;
  }
}

// A total is end minus start minus break, summed over one worker's shifts; shifts without a worker
// add no row. The result is compared in order, so workers must come out as they were first met.
TEST(ScheduleRules, TotalsPlannedHoursPerWorker) {
  PlannedShift draft = planned("d", "a", "2026-03-04T08:00:00Z", "2026-03-04T09:00:00Z");
  draft.publishedAt.reset();
  struct Case {
    const char* name;
    QList<PlannedShift> shifts;
    QList<WorkerHours> want;
  };
  // Two shifts of 8 h less 30 min give 15 h. For b, 2 h and 1 h 30 min give 3 h 30 min. A break is
  // not capped at the length of its shift: 1 h less 120 min counts as minus 1 h, which brings the
  // 8 h of the other shift down to 7 h.
  const QList<Case> cases{
      {"two shifts with breaks and an open one",
       {planned("1", "a", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z", 30),
        planned("2", "a", "2026-03-03T08:00:00Z", "2026-03-03T16:00:00Z", 30),
        planned("3", nullptr, "2026-03-03T08:00:00Z", "2026-03-03T12:00:00Z")},
       {{"a", 15h}}},
      {"workers in first-seen order, drafts counted",
       {planned("1", "b", "2026-03-02T08:00:00Z", "2026-03-02T10:00:00Z"), draft,
        planned("3", "b", "2026-03-05T08:00:00Z", "2026-03-05T09:30:00Z")},
       {{"b", 3h + 30min}, {"a", 1h}}},
      {"a break longer than its shift lowers the total",
       {planned("1", "a", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z"),
        planned("2", "a", "2026-03-03T08:00:00Z", "2026-03-03T09:00:00Z", 120)},
       {{"a", 7h}}},
      {"only open shifts", {planned("1", nullptr, "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z")}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weeklyTotals(c.shifts), c.want) << c.name;
  }
}

// Builds the record through Shift::fromJson. It has no clock_out_at, so it is still running. The
// id joins worker and time, so the same pair gives the same id twice.
Shift clockedIn(const char* worker, const char* in, const char* plannedId = nullptr) {
  QJsonObject r{{"id", QStringLiteral("c-%1-%2").arg(worker, in)},
                {"org_id", "o1"},
                {"worker_id", worker},
                {"clock_in_at", in},
                {"source", "app"},
                {"created_at", in},
                {"status", "active"}};
  // Without a plan the key is left out instead of being set to null.
  if (plannedId) r.insert("planned_shift_id", plannedId);
  return Shift::fromJson(r);
}

// Starts from the JSON of a running record, so only the clock-out and the status differ from it;
// insert replaces the "active" already there.
Shift clockedInOut(const char* worker, const char* in, const char* out, const char* plannedId = nullptr) {
  QJsonObject r = clockedIn(worker, in, plannedId).toJson();
  r.insert("clock_out_at", out);
  r.insert("status", "completed");
  return Shift::fromJson(r);
}

// Fixes the order of choice: a record linked to the plan comes first, whoever clocked it and
// whenever, and otherwise the plan's own worker must have clocked in within the window. Either
// kind is passed over if it ended by the planned start.
TEST(ScheduleRules, FindsTheClockInOfAPlan) {
  const PlannedShift plan = planned("p", "a", "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z");
  const PlannedShift open = planned("o", nullptr, "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z");
  struct Case {
    const char* name;
    PlannedShift shift;
    QList<Shift> clocked;
    const char* want;  // none: no clock-in
  };
  // For a plan from 09:00 to 17:00 the window runs from 07:00 to 17:00, both included. Unlinked
  // records are chosen by time, so 08:30 wins though listed after 08:50; linked ones by their
  // place in the list, so 09:20 wins over the later-listed 09:10. A clock-out at 09:00:00 is still
  // before the work, one at 09:00:01 is not.
  const QList<Case> cases{
      {"two hours early", plan, {clockedIn("a", "2026-03-02T07:00:00Z")}, "2026-03-02T07:00:00Z"},
      {"a minute more", plan, {clockedIn("a", "2026-03-02T06:59:00Z")}, nullptr},
      {"at the planned end", plan, {clockedIn("a", "2026-03-02T17:00:00Z")}, "2026-03-02T17:00:00Z"},
      {"after the end", plan, {clockedIn("a", "2026-03-02T17:00:01Z")}, nullptr},
      {"the earliest in the window",
       plan, {clockedIn("a", "2026-03-02T08:50:00Z"), clockedIn("a", "2026-03-02T08:30:00Z")}, "2026-03-02T08:30:00Z"},
      {"another worker's", plan, {clockedIn("b", "2026-03-02T09:00:00Z")}, nullptr},
      {"a linked record wins, whoever clocked it",
       plan, {clockedIn("a", "2026-03-02T08:55:00Z"), clockedIn("b", "2026-03-02T10:30:00Z", "p")},
       "2026-03-02T10:30:00Z"},
      {"a linked record outside the window", plan, {clockedIn("a", "2026-03-01T20:00:00Z", "p")},
       "2026-03-01T20:00:00Z"},
      {"the first linked record", plan,
       {clockedIn("a", "2026-03-02T09:20:00Z", "p"), clockedIn("a", "2026-03-02T09:10:00Z", "p")},
       "2026-03-02T09:20:00Z"},
      {"a record linked to another plan is only a clock-in", plan,
       {clockedIn("b", "2026-03-02T09:00:00Z", "other")}, nullptr},
      {"an open shift has none", open, {clockedIn("a", "2026-03-02T09:00:00Z", "o")}, nullptr},
      {"in and out again before the start", plan, {clockedInOut("a", "2026-03-02T07:18:00Z", "2026-03-02T07:31:00Z")},
       nullptr},
      {"out exactly at the start", plan, {clockedInOut("a", "2026-03-02T08:00:00Z", "2026-03-02T09:00:00Z")}, nullptr},
      {"out a second into it", plan, {clockedInOut("a", "2026-03-02T08:00:00Z", "2026-03-02T09:00:01Z")},
       "2026-03-02T08:00:00Z"},
      {"a linked record over before the start", plan,
       {clockedInOut("a", "2026-03-02T08:30:00Z", "2026-03-02T08:40:00Z", "p")}, nullptr},
      {"the later clock-in that worked it", plan,
       {clockedInOut("a", "2026-03-02T07:18:00Z", "2026-03-02T07:31:00Z"), clockedIn("a", "2026-03-02T09:20:00Z")},
       "2026-03-02T09:20:00Z"},
  };
  for (const Case& c : cases) {
    const auto got = clockInFor(c.shift, c.clocked);
    if (c.want) {
      EXPECT_EQ(got, at(c.want)) << c.name;
    } else {
      EXPECT_FALSE(got) << c.name;
    }
  }
}

TEST(ScheduleRules, JudgesAttendanceAtTheFifteenMinuteLine) {
  const PlannedShift plan = planned("p", "a", "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z");
  // A copy of the plan marked missed an hour before its start, to set the mark against both a
  // clock-in and the clock.
  PlannedShift markedMissed = plan;
  markedMissed.missedAt = at("2026-03-02T08:00:00Z");
  const PlannedShift open = planned("o", nullptr, "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z");
  struct Case {
    const char* name;
    PlannedShift shift;
    const char* clockIn;  // none: not clocked in
    const char* now;
    Attendance want;
  };
  // The late line is 09:15:00 and belongs to the good side: a clock-in then is on time, and a
  // shift nobody has clocked into is still upcoming. One second later they become late and missed.
  // A clock-in outweighs the missed mark; without one the mark counts even before the start.
  const QList<Case> cases{
      {"in at the late line", plan, "2026-03-02T09:15:00Z", "2026-03-02T12:00:00Z", Attendance::onTime},
      {"in a second after it", plan, "2026-03-02T09:15:01Z", "2026-03-02T12:00:00Z", Attendance::late},
      {"in early", plan, "2026-03-02T07:30:00Z", "2026-03-02T07:31:00Z", Attendance::onTime},
      {"in, though marked missed", markedMissed, "2026-03-02T09:05:00Z", "2026-03-02T12:00:00Z",
       Attendance::onTime},
      {"marked missed before the start", markedMissed, nullptr, "2026-03-02T08:50:00Z", Attendance::missed},
      {"not in, at the late line", plan, nullptr, "2026-03-02T09:15:00Z", Attendance::upcoming},
      {"not in, a second after", plan, nullptr, "2026-03-02T09:15:01Z", Attendance::missed},
      {"open, at the late line", open, nullptr, "2026-03-02T09:15:00Z", Attendance::upcoming},
      {"open, a second after", open, nullptr, "2026-03-02T09:15:01Z", Attendance::missed},
  };
  for (const Case& c : cases) {
    QList<Shift> clocked;
    if (c.clockIn) clocked << clockedIn("a", c.clockIn);
    EXPECT_EQ(attendanceOf(c.shift, clocked, at(c.now)), c.want) << c.name;
  }
  // In and out two hours before the start: nothing to judge yet, then missed, never on time.
  const QList<Shift> before{clockedInOut("a", "2026-03-02T07:18:00Z", "2026-03-02T07:31:00Z")};
  // The record ended at 07:31, before the start at 09:00, so it does not count as a clock-in. The
  // same record is judged on both sides of the 09:15 line.
  EXPECT_EQ(attendanceOf(plan, before, at("2026-03-02T07:40:00Z")), Attendance::upcoming);
  EXPECT_EQ(attendanceOf(plan, before, at("2026-03-02T09:16:00Z")), Attendance::missed);
}

// A shift can be taken if it has no worker, is published and has not started; the start moment
// itself still counts, one second later does not.
TEST(ScheduleRules, OpenShiftsCanBeTakenUntilTheyStart) {
  // Also used as the current time of one case, so that case compares two equal moments.
  const char* start = "2026-03-02T09:00:00Z";
  PlannedShift draft = planned("d", nullptr, start, "2026-03-02T17:00:00Z");
  draft.publishedAt.reset();
  struct Case {
    const char* name;
    PlannedShift shift;
    const char* now;
    bool claimable;
  };
  for (const Case& c : QList<Case>{
           {"published and ahead", planned("o", nullptr, start, "2026-03-02T17:00:00Z"), "2026-03-02T08:00:00Z", true},
           {"at its start", planned("o", nullptr, start, "2026-03-02T17:00:00Z"), start, true},
           {"a second after its start", planned("o", nullptr, start, "2026-03-02T17:00:00Z"), "2026-03-02T09:00:01Z",
            false},
           {"a draft", draft, "2026-03-02T08:00:00Z", false},
           {"somebody's shift", planned("w", "a", start, "2026-03-02T17:00:00Z"), "2026-03-02T08:00:00Z", false},
       }) {
    EXPECT_EQ(isClaimable(c.shift, at(c.now)), c.claimable) << c.name;
  }
}

}  // namespace
