// When an availability entry makes its worker away: spans, weekly rules laid out on the zone's calendar
// (through daylight-saving changes in London and Sydney), whole days, weeks, and one entry per worker.
#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/domain/scheduling/logic/schedule_rules.h"

#include "tests/app/features/scheduling/scheduling_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace app;
using schedtest::at;

// The two zones change their clocks in opposite seasons: in 2026 London goes forward on 29 March
// and Sydney back on 5 April, then Sydney goes forward on 4 October and London back on 25 October.
// Between them the cases meet a 23-hour and a 25-hour day in either hemisphere.
const QString kLondon = QStringLiteral("Europe/London");
const QString kSydney = QStringLiteral("Australia/Sydney");

// Builds one entry from UTC texts. The defaults give approved time off for worker "a", so a case
// spells out just what it changes; the weekday and the until day keep the struct's own defaults,
// which makes it a plain span.
Unavailability span(const char* start, const char* end, RequestStatus status = RequestStatus::approved,
                    UnavailabilityKind kind = UnavailabilityKind::timeOff, const char* worker = "a") {
  Unavailability u;
  // Worker and start make the id, as in "u-a-2026-03-02T09:00:00Z". Two entries of one worker need
  // different starts to get different ids.
  u.id = QStringLiteral("u-%1-%2").arg(QString::fromLatin1(worker), QString::fromLatin1(start));
  u.workerId = QString::fromLatin1(worker);
  u.kind = kind;
  u.startsAt = at(start);
  u.endsAt = at(end);
  u.status = status;
  return u;
}

// Turns a span into a weekly rule. The two instants supply the clock times once they are read in a
// zone, and the weekday counts from Monday as 1 to Sunday as 7. It has to be the weekday in the
// rule's own zone: 2026-01-06T22:00Z is a Tuesday in UTC but Wednesday 09:00 in Sydney, so that
// rule passes 3.
Unavailability weekly(const char* start, const char* end, int weekday, std::optional<QDate> until = std::nullopt) {
  Unavailability u = span(start, end, RequestStatus::approved, UnavailabilityKind::unavailable);
  u.weekday = weekday;
  // Without a date the rule has no last day. With one, that day still counts: until 11 March
  // covers Wednesday the 11th and not the 18th.
  u.until = until;
  return u;
}

TEST(Availability, CoversWindows) {
  struct Case {
    const char* name;
    Unavailability entry;
    const char* from;
    const char* to;
    QString zone;
    bool covers;
  };
  // London is on GMT in early March, so these UTC hours are also the clock's. The windows
  // 08:00-09:00 and 12:00-13:00 share no more than an instant with the span, and touching is not
  // covering.
  const Unavailability morning = span("2026-03-02T09:00:00Z", "2026-03-02T12:00:00Z");
  // Monday 22:00 London (winter) for four hours.
  const Unavailability mondayNight = weekly("2026-01-05T22:00:00Z", "2026-01-06T02:00:00Z", 1);
  // Wednesday 10:00-12:00 London, until Wednesday 11 March.
  const Unavailability wednesdays = weekly("2026-03-04T10:00:00Z", "2026-03-04T12:00:00Z", 3, QDate(2026, 3, 11));
  // Tuesday 09:00-12:00 London, first set in winter (GMT).
  const Unavailability tuesdays = weekly("2026-01-06T09:00:00Z", "2026-01-06T12:00:00Z", 2);
  // Wednesday 09:00-11:00 Sydney, first set in summer (+11).
  const Unavailability sydneyWednesdays = weekly("2026-01-06T22:00:00Z", "2026-01-07T00:00:00Z", 3);
  // The July cases tell clock time from elapsed time. Tuesday 09:00-12:00 in London is 08:00-11:00
  // UTC in summer, so 08:00 is covered and 11:30 is not; a rule repeated every 168 hours would
  // stay at 09:00-12:00 UTC and get both wrong. A rule also reaches back before the date it was
  // first set: the one from 4 March covers 11 February.
  const QList<Case> cases{
      {"a declined span covers nothing", span("2026-03-02T09:00:00Z", "2026-03-02T12:00:00Z", RequestStatus::declined),
       "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z", kLondon, false},
      {"a requested span covers", span("2026-03-02T09:00:00Z", "2026-03-02T12:00:00Z", RequestStatus::requested),
       "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z", kLondon, true},
      {"a span's last minute", morning, "2026-03-02T11:59:00Z", "2026-03-02T12:00:00Z", kLondon, true},
      {"a window from the span's end", morning, "2026-03-02T12:00:00Z", "2026-03-02T13:00:00Z", kLondon, false},
      {"a window up to the span's start", morning, "2026-03-02T08:00:00Z", "2026-03-02T09:00:00Z", kLondon, false},
      {"Monday night runs into Tuesday", mondayNight, "2026-02-03T00:00:00Z", "2026-02-03T01:00:00Z", kLondon, true},
      {"Monday night is over by Tuesday 02:00", mondayNight, "2026-02-03T02:00:00Z", "2026-02-03T03:00:00Z", kLondon,
       false},
      {"a declined weekly rule", [&] {
         // The window lies inside Monday night's hours, so the changed status alone turns the
         // answer to false.
         Unavailability u = mondayNight;
         u.status = RequestStatus::declined;
         return u;
       }(),
       "2026-02-02T22:00:00Z", "2026-02-02T23:00:00Z", kLondon, false},
      {"the until day itself", wednesdays, "2026-03-11T10:30:00Z", "2026-03-11T11:00:00Z", kLondon, true},
      {"the Wednesday after until", wednesdays, "2026-03-18T10:30:00Z", "2026-03-18T11:00:00Z", kLondon, false},
      {"weeks before the first occurrence", wednesdays, "2026-02-11T10:30:00Z", "2026-02-11T11:00:00Z", kLondon,
       true},
      {"another weekday", wednesdays, "2026-03-10T10:30:00Z", "2026-03-10T11:00:00Z", kLondon, false},
      // In summer the rule stays at 09:00 on the clock: 08:00 UTC, not 09:00 UTC.
      {"a winter rule in summer, by the clock", tuesdays, "2026-07-07T08:00:00Z", "2026-07-07T08:30:00Z", kLondon,
       true},
      {"a winter rule in summer, not an hour late", tuesdays, "2026-07-07T11:30:00Z", "2026-07-07T12:00:00Z",
       kLondon, false},
      {"the week of the spring change", tuesdays, "2026-03-31T08:00:00Z", "2026-03-31T08:10:00Z", kLondon, true},
      // Sydney in winter (+10): Wednesday 09:00 is Tuesday 23:00 UTC.
      {"Sydney winter, by the clock", sydneyWednesdays, "2026-06-30T23:00:00Z", "2026-06-30T23:30:00Z", kSydney,
       true},
      {"Sydney winter, not an hour early", sydneyWednesdays, "2026-06-30T22:00:00Z", "2026-06-30T23:00:00Z",
       kSydney, false},
      // Laid out in London the rule falls on Wednesday evenings there, not at that instant.
      {"another zone lays the rule out elsewhere", sydneyWednesdays, "2026-06-30T23:00:00Z", "2026-06-30T23:30:00Z",
       kLondon, false},
  };
  for (const Case& c : cases) {
    // An entry carries no zone; the caller names one on each call. The same Sydney rule therefore
    // covers an instant when laid out in Sydney and misses it when laid out in London.
    EXPECT_EQ(c.entry.covers(at(c.from), at(c.to), c.zone), c.covers) << c.name;
  }
}

// A day runs from one local midnight to the next, not for 24 hours. London's 25 October starts at
// 23:00 UTC the evening before and ends at 00:00 UTC on the 26th, so 23:30 GMT is still inside; 24
// hours after its start would be 23:00 UTC, and the late rule would be missed.
TEST(Availability, BlocksWholeCalendarDaysAcrossClockChanges) {
  struct Case {
    const char* name;
    Unavailability entry;
    QDate day;
    QString zone;
    bool blocks;
  };
  // Sunday 23:30 on the clock, first set in London's summer (22:30 UTC).
  const Unavailability londonLate = weekly("2026-07-05T22:30:00Z", "2026-07-05T22:45:00Z", 7);
  // Sunday 23:30 on the clock, first set in Sydney's winter (13:30 UTC).
  const Unavailability sydneyLate = weekly("2026-07-05T13:30:00Z", "2026-07-05T13:45:00Z", 7);
  // Sydney's 5 April starts at 13:00 UTC on the 4th and ends at 14:00 UTC on the 5th, so the
  // rule's 23:30, then 13:30 UTC, belongs to it. On 4 October the same 23:30 is 12:30 UTC, half an
  // hour before that short day ends.
  const QList<Case> cases{
      // 25 October: London's 25-hour day; 23:30 GMT is 24.5 hours after its midnight.
      {"London, the day the clocks go back", londonLate, QDate(2026, 10, 25), kLondon, true},
      {"London, the Monday after", londonLate, QDate(2026, 10, 26), kLondon, false},
      // 29 March: London's 23-hour day ends at 23:00 UTC.
      {"London, the short day leaves the next midnight out",
       span("2026-03-29T23:00:00Z", "2026-03-29T23:30:00Z"), QDate(2026, 3, 29), kLondon, false},
      {"London, the next day takes it", span("2026-03-29T23:00:00Z", "2026-03-29T23:30:00Z"), QDate(2026, 3, 30),
       kLondon, true},
      {"London, the short day's last minute", span("2026-03-29T22:59:00Z", "2026-03-29T23:00:00Z"),
       QDate(2026, 3, 29), kLondon, true},
      // 5 April: Sydney's 25-hour day (back to +10 at 03:00).
      {"Sydney, the day the clocks go back", sydneyLate, QDate(2026, 4, 5), kSydney, true},
      // 4 October: Sydney's 23-hour day (on to +11 at 02:00); it starts at 14:00 UTC the day before.
      {"Sydney, the short day", sydneyLate, QDate(2026, 10, 4), kSydney, true},
      {"Sydney, the short day's first minute", span("2026-10-03T14:00:00Z", "2026-10-03T14:01:00Z"),
       QDate(2026, 10, 4), kSydney, true},
      {"Sydney, the short day ends at 13:00 UTC", span("2026-10-04T13:00:00Z", "2026-10-04T13:30:00Z"),
       QDate(2026, 10, 4), kSydney, false},
  };
  for (const Case& c : cases) {
    // Each list holds one entry, so a size of 1 or 0 says whether that entry touches the day.
    EXPECT_EQ(blocksOn({c.entry}, c.day, c.zone).size(), c.blocks ? 1 : 0) << c.name;
  }

  // Entries come back in their given order, the declined one left out.
  const Unavailability b = span("2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z", RequestStatus::approved,
                                UnavailabilityKind::timeOff, "b");
  // It lies on the same day as the other two, so nothing but its status can leave it out.
  const Unavailability declined = span("2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z", RequestStatus::declined);
  const Unavailability a = span("2026-03-02T11:00:00Z", "2026-03-02T12:00:00Z");
  // Worker b stands before a, so a result sorted by worker would fail here. The expected list is
  // in parentheses because the macro would otherwise split it at the comma between its braces.
  EXPECT_EQ(blocksOn({b, declined, a}, QDate(2026, 3, 2), kLondon), (QList<Unavailability>{b, a}));
}

// The search goes by the list's order, not by time. For 09:00-17:00 it passes over the declined
// entry and the one of worker b, then stops at the entry from 16:00, although a later one in the
// list starts at noon. A partial overlap is enough: that entry shares just the shift's last hour.
TEST(Availability, FindsTheWorkersEntryOverANewShift) {
  const Unavailability declinedA = span("2026-03-02T08:00:00Z", "2026-03-02T18:00:00Z", RequestStatus::declined);
  const Unavailability awayB = span("2026-03-02T08:00:00Z", "2026-03-02T18:00:00Z", RequestStatus::approved,
                                    UnavailabilityKind::unavailable, "b");
  const Unavailability lateA = span("2026-03-02T16:00:00Z", "2026-03-02T18:00:00Z");
  const Unavailability noonA = span("2026-03-02T12:00:00Z", "2026-03-02T13:00:00Z", RequestStatus::requested);
  struct Case {
    const char* name;
    QList<Unavailability> entries;
    const char* from;
    const char* to;
    std::optional<Unavailability> want;
  };
  for (const Case& c : QList<Case>{
           {"the worker's first covering entry", {declinedA, awayB, lateA, noonA}, "2026-03-02T09:00:00Z",
            "2026-03-02T17:00:00Z", lateA},
           {"a shift that ends as the entry starts", {declinedA, awayB, lateA}, "2026-03-02T09:00:00Z",
            "2026-03-02T16:00:00Z", std::nullopt},
           {"only other workers and declines", {declinedA, awayB}, "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z",
            std::nullopt},
       }) {
    EXPECT_EQ(unavailableDuring(c.entries, "a", at(c.from), at(c.to), kLondon), c.want) << c.name;
  }
}

// The window runs from Monday's local midnight to the next Monday's. An ordinary week has 7 x 24 =
// 168 hours; the one holding a clock change has 167 or 169, so adding a fixed number of hours to
// the start would miss the closing midnight.
TEST(Availability, WeeksAreSevenCalendarDays) {
  struct Case {
    const char* name;
    QDate monday;
    QString zone;
    int hours;
  };
  for (const Case& c : QList<Case>{{"London, an ordinary week", QDate(2026, 3, 16), kLondon, 168},
                                   {"London, clocks forward", QDate(2026, 3, 23), kLondon, 167},
                                   {"London, clocks back", QDate(2026, 10, 19), kLondon, 169},
                                   {"Sydney, clocks back", QDate(2026, 3, 30), kSydney, 169},
                                   {"Sydney, clocks forward", QDate(2026, 9, 28), kSydney, 167}}) {
    const auto [from, to] = weekWindow(c.monday, c.zone);
    EXPECT_EQ(orgLocal(from, c.zone), WallTime(c.monday)) << c.name;
    EXPECT_EQ(orgLocal(to, c.zone), WallTime(c.monday.addDays(7))) << c.name;
    // The hours are widened before multiplying: 169 x 3600 x 1,000,000 is 608,400,000,000, far
    // beyond a 32-bit int.
    EXPECT_EQ(to.epochMicros() - from.epochMicros(), qint64(c.hours) * 3600 * 1'000'000) << c.name;
  }
}

// Entries of one worker are ranked: approved time off, then a request, then a decline, then
// unavailable. A better entry takes over the worker's place in the output, so a worker whose first
// entry loses still keeps the position it was first seen at.
TEST(Availability, KeepsOneEntryPerWorker) {
  using K = UnavailabilityKind;
  using S = RequestStatus;
  // Every entry ends at the same time but is given its own start, which also gives it its own id
  // through span. A comparison can then tell which of two equally ranked entries was kept.
  const auto e = [](const char* worker, K kind, S status, const char* start) {
    return span(start, "2026-03-09T00:00:00Z", status, kind, worker);
  };
  const Unavailability awayA = e("a", K::unavailable, S::approved, "2026-03-02T01:00:00Z");
  const Unavailability askedA = e("a", K::timeOff, S::requested, "2026-03-02T02:00:00Z");
  const Unavailability grantedA = e("a", K::timeOff, S::approved, "2026-03-02T03:00:00Z");
  const Unavailability grantedB = e("b", K::timeOff, S::approved, "2026-03-02T04:00:00Z");
  const Unavailability declinedA = e("a", K::timeOff, S::declined, "2026-03-02T05:00:00Z");
  const Unavailability awayB = e("b", K::unavailable, S::approved, "2026-03-02T06:00:00Z");
  // It ranks the same as the earlier approved entry of this worker, so position alone decides
  // between them.
  const Unavailability grantedA2 = e("a", K::timeOff, S::approved, "2026-03-02T07:00:00Z");
  struct Case {
    const char* name;
    QList<Unavailability> in;
    QList<Unavailability> out;
  };
  for (const Case& c : QList<Case>{
           {"approved time off wins", {awayA, askedA, grantedA, grantedB}, {grantedA, grantedB}},
           {"a request outranks a later decline", {askedA, declinedA}, {askedA}},
           {"a decline still outranks unavailable", {awayA, declinedA}, {declinedA}},
           {"workers in first-seen order", {awayB, grantedA, grantedB}, {grantedB, grantedA}},
           {"the earliest of equals stays", {grantedA, grantedA2}, {grantedA}},
           {"nothing", {}, {}},
       }) {
    EXPECT_EQ(onePerWorker(c.in), c.out) << c.name;
  }
}

}  // namespace
