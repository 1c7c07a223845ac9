// What one save of the shift sheet sends: the length rule, the plan of a repeat for several people
// placed in the zone across a month end and a daylight-saving change, and ids that a retry keeps.
#include "app/features/scheduling/data/shift_plan.h"
#include "tests/app/features/scheduling/scheduling_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace app;
using schedtest::at;

// Only the end varies against a fixed 09:00 start, and the cases sit right at both limits: 24
// hours passes, 24 hours and one minute is tooLong. A length of zero gives the same problem as a
// negative one, endBeforeStart.
TEST(ShiftPlan, TheLengthIsAboveZeroAndAtMostADay) {
  const WallTime nine(2026, 3, 2, 9, 0);
  struct Case {
    const char* name;
    WallTime end;
    // Empty means the times are accepted.
    std::optional<ShiftTimesProblem> want;
  } cases[] = {
      {"eight hours", WallTime(2026, 3, 2, 17, 0), std::nullopt},
      {"exactly a day", WallTime(2026, 3, 3, 9, 0), std::nullopt},
      {"a day and a minute", WallTime(2026, 3, 3, 9, 1), ShiftTimesProblem::tooLong},
      {"end equals start", nine, ShiftTimesProblem::endBeforeStart},
      {"end before start", WallTime(2026, 3, 2, 8, 0), ShiftTimesProblem::endBeforeStart},
  };
  for (const Case& c : cases) EXPECT_EQ(checkShiftTimes(nine, c.end), c.want) << c.name;
}

TEST(ShiftPlan, SlotsGoByDateThenPersonAndKeepTheClockAcrossMonthEndsAndDaylightSaving) {
  const QString london = QStringLiteral("Europe/London");
  // Tuesdays from 24 March 2026: the clocks go forward on Sunday 29 March, and the month ends.
  const RepeatRule tuesdays{.weekdays = {2}, .lastDay = QDate(2026, 4, 7)};
  // The last day counts: 24 March, 31 March and 7 April make three dates.
  const auto dates = shiftDates(WallTime(2026, 3, 24, 8, 0), WallTime(2026, 3, 24, 16, 0), tuesdays);
  ASSERT_EQ(dates.size(), 3);
  const QList<std::optional<QString>> people{QStringLiteral("w1"), QStringLiteral("w2")};
  // Three dates for two people give six slots, with both people of one date before the next date.
  const QList<ShiftSlot> plan = shiftSlots(dates, people, london);
  // 08:00 in London is 08:00 UTC on 24 March but 07:00 UTC from 29 March on, so the later rows
  // start an hour earlier in UTC and still last eight hours.
  struct Want {
    const char* worker;
    const char* start;
    const char* end;
  } want[] = {
      {"w1", "2026-03-24T08:00:00Z", "2026-03-24T16:00:00Z"}, {"w2", "2026-03-24T08:00:00Z", "2026-03-24T16:00:00Z"},
      {"w1", "2026-03-31T07:00:00Z", "2026-03-31T15:00:00Z"}, {"w2", "2026-03-31T07:00:00Z", "2026-03-31T15:00:00Z"},
      {"w1", "2026-04-07T07:00:00Z", "2026-04-07T15:00:00Z"}, {"w2", "2026-04-07T07:00:00Z", "2026-04-07T15:00:00Z"},
  };
  // Stops here on a wrong count, since the loop reads six entries by index.
  ASSERT_EQ(plan.size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(plan[i].workerId, QString::fromLatin1(want[i].worker)) << i;
    EXPECT_EQ(plan[i].startsUtc, at(want[i].start)) << i;
    EXPECT_EQ(plan[i].endsUtc, at(want[i].end)) << i;
  }
  // No rule, or a rule without days: the one shift; an open shift has one slot per date.
  EXPECT_EQ(shiftDates(dates[0].first, dates[0].second, std::nullopt).size(), 1);
  // A last day two weeks on repeats nothing while the weekdays are empty.
  EXPECT_EQ(shiftDates(dates[0].first, dates[0].second, RepeatRule{.lastDay = QDate(2026, 4, 7)}).size(), 1);
  // The open shift is passed as one empty person, so three dates times one entry give three slots.
  EXPECT_EQ(shiftSlots(dates, {std::nullopt}, london).size(), 3);
}

TEST(ShiftPlan, ARetryOfTheSameContentKeepsItsIdsAndAnyChangeMakesNew) {
  const QString london = QStringLiteral("Europe/London");
  const auto dates = shiftDates(WallTime(2026, 3, 5, 9, 0), WallTime(2026, 3, 5, 17, 0), std::nullopt);
  const QList<ShiftSlot> two = shiftSlots(dates, {QStringLiteral("w1"), QStringLiteral("w2")}, london);
  const ShiftContent content{.note = QStringLiteral("Keys at the desk"), .tasks = {"Bins"}};
  // Holds the ids between calls: an equal key gets the same ids back, another key gets new ones.
  ShiftSaveIds ids;
  // One id for each of the two slots.
  const QStringList first = ids.idsFor(shiftContentKey(two, content, std::nullopt), 2);
  const QString group = ids.groupId();
  ASSERT_EQ(first.size(), 2);
  EXPECT_NE(first[0], first[1]);
  // The key is built again from equal values, as a second send would do.
  EXPECT_EQ(ids.idsFor(shiftContentKey(two, content, std::nullopt), 2), first);
  EXPECT_EQ(ids.groupId(), group);

  // Each variant differs from the base content in one field, so a failing case names the input
  // that the key misses.
  ShiftContent edited = content;
  edited.note = QStringLiteral("Keys at the office");
  ShiftContent published = content;
  published.publish = true;
  ShiftContent moreTasks = content;
  moreTasks.tasks << QStringLiteral("Towels");
  // Same dates and same number of people; only w3 stands in for w2.
  const QList<ShiftSlot> other = shiftSlots(dates, {QStringLiteral("w1"), QStringLiteral("w3")}, london);
  struct Case {
    const char* name;
    QString key;
  } changes[] = {
      {"note", shiftContentKey(two, edited, std::nullopt)},
      {"publish", shiftContentKey(two, published, std::nullopt)},
      {"to-do lines", shiftContentKey(two, moreTasks, std::nullopt)},
      {"people", shiftContentKey(other, content, std::nullopt)},
      {"typed address", shiftContentKey(two, content, QStringLiteral("1 Quay St"))},
  };
  for (const Case& c : changes) {
    // A new holder for each case compares every change with the base content, not with the case
    // before, and leaves the ids above untouched for the check after forget().
    ShiftSaveIds fresh;
    const QStringList before = fresh.idsFor(shiftContentKey(two, content, std::nullopt), 2);
    EXPECT_NE(fresh.idsFor(c.key, 2), before) << c.name;
  }
  // A successful save: the same content again is a new save.
  ids.forget();
  // The key equals the one of the first call, so only forget() can account for the new ids.
  EXPECT_NE(ids.idsFor(shiftContentKey(two, content, std::nullopt), 2), first);
}

// Only a sheet for both is narrowed, and only when the person has exactly one of the two trades.
// With both or neither it stays both, and a cleaning sheet stays cleaning even for a handyman.
TEST(ShiftPlan, AShiftForBothNarrowsToEachPersonsTrade) {
  struct Case {
    ShiftAssignKind sheet;
    bool housekeeper, handyman;
    ShiftAssignKind want;
  } cases[] = {
      {ShiftAssignKind::both, true, false, ShiftAssignKind::cleaning},
      {ShiftAssignKind::both, false, true, ShiftAssignKind::maintenance},
      {ShiftAssignKind::both, true, true, ShiftAssignKind::both},
      {ShiftAssignKind::both, false, false, ShiftAssignKind::both},
      {ShiftAssignKind::cleaning, false, true, ShiftAssignKind::cleaning},
  };
  for (const Case& c : cases) EXPECT_EQ(personKind(c.sheet, c.housekeeper, c.handyman), c.want);
}

}  // namespace
