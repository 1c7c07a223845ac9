// Pay of a range: the terms timeline, per-day and salary pay, and a worker's pay cut by terms.
#include "app/core/domain/timesheets/logic/pay_segments.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace app;
using namespace paytest;

namespace {
QDate ymd(int y, int m, int day) { return QDate(y, m, day); }
}  // namespace

// The later row is passed first, and the expected segments still come out in date order. Terms
// hold from their first day until the day before the next row begins.
TEST(PayTermsTimeline, SegmentsAndTermsOnADate) {
  // No row has this rate, so a segment that carries it can only have come from the fallback.
  const PayTerms fallback = hourly(999);
  const PayTermsTimeline timeline({termsFrom(ymd(2024, 3, 15), perDay(9000)), termsFrom(ymd(2024, 1, 1), hourly(1200))});
  struct Case {
    const char* name;
    QDate from, to;
    QList<TermsSegment> expected;
  };
  const Case cases[] = {
      {"split mid-range",
       ymd(2024, 3, 1),
       ymd(2024, 3, 31),
       {{{ymd(2024, 3, 1), ymd(2024, 3, 14)}, hourly(1200)}, {{ymd(2024, 3, 15), ymd(2024, 3, 31)}, perDay(9000)}}},
      {"change on the first day", ymd(2024, 3, 15), ymd(2024, 3, 20), {{{ymd(2024, 3, 15), ymd(2024, 3, 20)}, perDay(9000)}}},
      {"change the day after", ymd(2024, 3, 1), ymd(2024, 3, 14), {{{ymd(2024, 3, 1), ymd(2024, 3, 14)}, hourly(1200)}}},
      {"before every row", ymd(2023, 12, 1), ymd(2023, 12, 31), {{{ymd(2023, 12, 1), ymd(2023, 12, 31)}, fallback}}},
  };
  for (const Case& c : cases) EXPECT_EQ(timeline.segments(c.from, c.to, fallback), c.expected) << c.name;

  // on() takes no fallback: before the first row it has no terms to give, where segments() fills
  // the same days with the fallback.
  EXPECT_EQ(timeline.on(ymd(2024, 3, 15)), perDay(9000));
  EXPECT_EQ(timeline.on(ymd(2024, 3, 14)), hourly(1200));
  EXPECT_FALSE(timeline.on(ymd(2023, 12, 31)));
  const PayTermsTimeline none{QList<PayTermsRow>{}};
  EXPECT_FALSE(none.on(ymd(2024, 3, 1)));
  EXPECT_EQ(none.segments(ymd(2024, 3, 1), ymd(2024, 3, 2), fallback),
            (QList<TermsSegment>{{{ymd(2024, 3, 1), ymd(2024, 3, 2)}, fallback}}));
}

TEST(PayEngine, PerDayShortLongAndMissedDays) {
  // 4 March: planned 480, worked 450. 5 March: unplanned, 525. 6 March: planned, no work.
  const QList<Shift> shifts = {clocked("2024-03-04T09:00:00Z", "2024-03-04T16:30:00Z"),
                               clocked("2024-03-05T08:00:00Z", "2024-03-05T16:45:00Z")};
  // The last plan has no worker. It falls on the same day as an assigned one, and that day still
  // expects 480 minutes rather than 960.
  const QList<PlannedShift> plans = {planned("2024-03-04T09:00:00Z", "2024-03-04T17:00:00Z"),
                                     planned("2024-03-06T09:00:00Z", "2024-03-06T17:00:00Z"),
                                     planned("2024-03-06T09:00:00Z", "2024-03-06T17:00:00Z", 0, nullptr)};
  const PayResult r = computePerDay(ymd(2024, 3, 1), ymd(2024, 3, 10), shifts, plans, perDay(9000), kZone, kNow);
  // The values of a day are its date, kind, pence, expected minutes and worked minutes. A day with
  // neither work nor a plan gets no entry. The unplanned day takes its 480 from the standard day
  // of the terms, and the missed day keeps its expected minutes but earns nothing.
  EXPECT_EQ(r.days, (QList<PayDay>{{ymd(2024, 3, 4), PayDayKind::planned, 9000, 480, 450},
                                   {ymd(2024, 3, 5), PayDayKind::unplanned, 9000, 480, 525},
                                   {ymd(2024, 3, 6), PayDayKind::missed, 0, 480, 0}}));
  // Days worked include the unplanned one. A missed day is counted apart and not among the planned
  // ones.
  EXPECT_EQ(std::tie(r.daysWorked, r.daysPlanned, r.daysUnplanned, r.daysMissed), std::make_tuple(2, 1, 1, 1));
  // The 30 short minutes are from the 4th and the 45 extra from the 5th, and net is extra less
  // short. The 480 minutes of the missed day are not short minutes; that day simply has no pay.
  EXPECT_EQ(std::tie(r.underMinutes, r.overMinutes, r.netMinutes), std::make_tuple(30, 45, 15));
  // Without a rate of their own, minutes are priced pro rata from the day: 9000 / 480 is 18.75
  // pence a minute, so 30 minutes are 562.5, rounded to 563, and 45 are 843.75, rounded to 844.
  EXPECT_EQ(r.underPence, 563);
  EXPECT_EQ(r.overPence, 844);
  // Two days worked at 9000, less 563, plus 844.
  EXPECT_EQ(r.grossPence, 18281);
  // Three days of 480, the missed one included.
  EXPECT_EQ(r.breakdown.value("expected_minutes").toInt(), 1440);
  EXPECT_EQ(r.breakdown.value("day_rate").toString(), "90.00");
  EXPECT_FALSE(r.dayFor(ymd(2024, 3, 7)));
  EXPECT_EQ(r.dayFor(ymd(2024, 3, 5))->workedMinutes, 525);

  // Netting: only the 15 extra minutes are paid.
  PayTerms net = perDay(9000);
  // Short and extra minutes are set off before they are priced: 45 - 30 = 15 minutes at 18.75
  // pence is 281.25, so 281. Pricing each side first would give 844 - 563, which agrees here but
  // can differ by a penny through rounding.
  net.netOverUnder = true;
  const PayResult n = computePerDay(ymd(2024, 3, 1), ymd(2024, 3, 10), shifts, plans, net, kZone, kNow);
  EXPECT_EQ(std::tie(n.underPence, n.overPence), std::make_tuple(qint64(0), qint64(281)));

  // No day rate: the days are still counted, the money is not.
  const PayResult noRate = computePerDay(ymd(2024, 3, 1), ymd(2024, 3, 10), shifts, plans, perDay(std::nullopt), kZone, kNow);
  // The gross is empty, not 0, so that an unknown pay can't be taken for no pay. The short and
  // extra sums are plain numbers and fall to 0.
  EXPECT_FALSE(noRate.grossPence);
  EXPECT_EQ(noRate.underMinutes, 30);
  EXPECT_EQ(std::tie(noRate.underPence, noRate.overPence), std::make_tuple(qint64(0), qint64(0)));
  EXPECT_FALSE(noRate.breakdown.contains("day_rate"));
}

TEST(PayEngine, PerDayEdges) {
  struct Case {
    const char* name;
    QList<Shift> shifts;
    QList<PlannedShift> plans;
    PayTerms terms;
    QDate day;
    PayDay expected;
    std::optional<qint64> gross;
  };
  // At 6000 pence an hour, the 470 minutes missing from a 480 minute day would take off 47000
  // pence, far more than the 1000 earned.
  PayTerms harsh = perDay(1000);
  harsh.underRatePence = 6000;
  // Expected minutes come from the day's plans less their breaks, else from the standard day, else
  // from the work itself, which leaves nothing short or extra. Two plans of 240 minutes with 30
  // minute breaks expect 420, so 480 worked is 60 extra, or 1125 pence. A 90 minute break in a 60
  // minute plan stops at 0 expected instead of going negative; the 60 extra minutes are still
  // priced against the standard 480.
  const Case cases[] = {
      {"no standard day: expected is worked",
       {clocked("2024-03-05T08:00:00Z", "2024-03-05T16:45:00Z")},
       {},
       perDay(9000, std::nullopt),
       ymd(2024, 3, 5),
       {ymd(2024, 3, 5), PayDayKind::unplanned, 9000, 525, 525},
       9000},
      {"overnight shift counts on its first day",
       {clocked("2024-03-05T23:30:00Z", "2024-03-06T01:30:00Z")},
       {},
       perDay(9000, 120),
       ymd(2024, 3, 5),
       {ymd(2024, 3, 5), PayDayKind::unplanned, 9000, 120, 120},
       9000},
      {"two planned shifts less their breaks",
       {clocked("2024-03-05T08:00:00Z", "2024-03-05T16:00:00Z")},
       {planned("2024-03-05T08:00:00Z", "2024-03-05T12:00:00Z", 30),
        planned("2024-03-05T13:00:00Z", "2024-03-05T17:00:00Z", 30)},
       perDay(9000),
       ymd(2024, 3, 5),
       {ymd(2024, 3, 5), PayDayKind::planned, 9000, 420, 480},
       9000 + 1125},
      {"a break as long as the plan still plans the day",
       {clocked("2024-03-05T08:00:00Z", "2024-03-05T09:00:00Z")},
       {planned("2024-03-05T08:00:00Z", "2024-03-05T09:00:00Z", 90)},
       perDay(9000),
       ymd(2024, 3, 5),
       {ymd(2024, 3, 5), PayDayKind::planned, 9000, 0, 60},
       9000 + 1125},
      {"short-minute money never makes the gross negative",
       {clocked("2024-03-05T08:00:00Z", "2024-03-05T08:10:00Z")},
       {},
       harsh,
       ymd(2024, 3, 5),
       {ymd(2024, 3, 5), PayDayKind::unplanned, 1000, 480, 10},
       0},
      {"spring-forward day of 23 hours",
       {clocked("2024-03-31T00:00:00Z", "2024-03-31T23:00:00Z")},
       {},
       perDay(9000, 1380),
       ymd(2024, 3, 31),
       {ymd(2024, 3, 31), PayDayKind::unplanned, 9000, 1380, 1380},
       9000},
      {"fall-back day of 25 hours, midnight to midnight on the London clock",
       {clocked("2024-10-26T23:00:00Z", "2024-10-28T00:00:00Z")},
       {planned("2024-10-26T23:00:00Z", "2024-10-28T00:00:00Z")},
       perDay(9000, 480),
       ymd(2024, 10, 27),
       {ymd(2024, 10, 27), PayDayKind::planned, 9000, 1500, 1500},
       9000},
  };
  for (const Case& c : cases) {
    // The range reaches one day to each side, so work put on a neighbouring day, or split at
    // midnight, would show up as a wrong entry or a second one.
    const PayResult r = computePerDay(c.day.addDays(-1), c.day.addDays(1), c.shifts, c.plans, c.terms, kZone, kNow);
    ASSERT_EQ(r.days.size(), 1) << c.name;
    EXPECT_EQ(r.days.front(), c.expected) << c.name;
    EXPECT_EQ(r.grossPence, c.gross) << c.name;
  }
}

TEST(PayEngine, Salary) {
  const PayCadence monthly(PayCycle::months, 1, ymd(2025, 1, 1));
  struct Case {
    QDate from, to;
    std::optional<qint64> salary, gross;
    int periodDays, rangeDays;
  };
  // Each pay period touched pays its own share, rounded by itself. For 20 January to 10 February
  // that is 12 of 31 days and 10 of 28, 300000 * 12 / 31 = 116129 and 300000 * 10 / 28 = 107143.
  // Three whole months therefore pay exactly three salaries, though their lengths differ. The
  // period length reported is that of January, which holds the first day, even when the range runs
  // on into February.
  const Case cases[] = {
      {ymd(2025, 1, 1), ymd(2025, 1, 31), 300000, 300000, 31, 31},
      {ymd(2025, 1, 20), ymd(2025, 2, 10), 300000, 223272, 31, 22},  // 116129 + 107143
      {ymd(2025, 1, 1), ymd(2025, 3, 31), 300000, 900000, 31, 90},
      {ymd(2025, 1, 1), ymd(2025, 1, 31), std::nullopt, std::nullopt, 31, 31},
  };
  for (const Case& c : cases) {
    const PayResult r = computeSalary(monthly, c.from, c.to, salary(c.salary));
    EXPECT_EQ(r.grossPence, c.gross) << c.from.toString().toStdString();
    EXPECT_EQ(r.periodDays, c.periodDays);
    EXPECT_EQ(r.rangeDays, c.rangeDays);
    EXPECT_EQ(r.breakdown.value("period_days").toInt(), c.periodDays);
    // Without a salary the key is left out of the breakdown, while the day counts are still filled
    // in.
    EXPECT_EQ(r.breakdown.contains("salary"), c.salary.has_value());
    EXPECT_EQ(r.breakdown.value("cycle").toString(), "months");
  }
}

TEST(PaySegments, WorkerPayAcrossTerms) {
  const QDate from = ymd(2024, 3, 1), to = ymd(2024, 3, 31);
  WorkerPayInputs in;
  // The second shift crosses the change of terms at midnight. All its 240 minutes stay with the
  // day it began, so they are paid by the hour and the 15th gets no day rate for them.
  in.shifts = {clocked("2024-03-04T09:00:00Z", "2024-03-04T16:30:00Z"),
               clocked("2024-03-14T22:00:00Z", "2024-03-15T02:00:00Z"),  // belongs to the 14th
               clocked("2024-03-20T09:00:00Z", "2024-03-20T17:00:00Z")};
  // Three finished flats have a type with a price; the fourth has no type and so can't be priced.
  in.flats = {{ymd(2024, 3, 2), QString("A"), "w"}, {ymd(2024, 3, 3), QString("A"), "w"},
              {ymd(2024, 3, 4), QString("A"), "w"}, {ymd(2024, 3, 5), std::nullopt, "w"}};
  in.typePrices = {{"A", 2500}};

  // Hourly then per day from the 15th.
  const WorkerPay split = computeWorkerPay(
      from, to, PayTermsTimeline({termsFrom(from, hourly(1200)), termsFrom(ymd(2024, 3, 15), perDay(9000))}), hourly(1),
      in, kZone, kNow);
  ASSERT_EQ(split.segments.size(), 2);
  // 690 minutes at 1200 pence an hour are 13800. The shift of the 20th is exactly the standard 480
  // minutes, so the second segment is one plain day rate.
  EXPECT_EQ(split.segments[0].minutes, 450 + 240);
  EXPECT_EQ(split.segments[0].pence, 13800);
  EXPECT_EQ(split.segments[1].pence, 9000);
  EXPECT_EQ(split.grossPence(), 22800);
  // With mixed terms the basis given is that of the later segment, and no single hourly rate is
  // offered although the first segment has one.
  EXPECT_EQ(split.basis(), PayBasis::perDay);
  EXPECT_FALSE(split.hourlyRatePence());
  ASSERT_TRUE(split.result());
  EXPECT_EQ(split.result()->days.size(), 1) << "the per-day segment's result alone";
  // The input does hold flats, but no segment here is paid per flat, so there is no count rather
  // than 0.
  EXPECT_FALSE(split.finishedFlats());

  struct Case {
    const char* name;
    PayTerms terms;
    std::optional<qint64> pence;
  };
  // With an empty timeline the terms under test act as the fallback and cover the whole range as
  // one segment. An hourly rate of 0 counts as no rate here, although payPence itself answers 0
  // for it. One unpriced flat withholds the money of the whole segment.
  const Case single[] = {
      {"hourly without a rate", hourly(std::nullopt), std::nullopt},
      {"hourly below a penny", hourly(0), std::nullopt},
      {"per flat with an unpriced flat", perFlat(), std::nullopt},
      {"salary without a cadence", salary(300000), std::nullopt},
  };
  for (const Case& c : single) {
    const WorkerPay p = computeWorkerPay(from, to, PayTermsTimeline(), c.terms, in, kZone, kNow);
    EXPECT_EQ(p.segments.front().pence, c.pence) << c.name;
    EXPECT_FALSE(p.grossPence()) << c.name;
  }
  const WorkerPay flats = computeWorkerPay(from, to, PayTermsTimeline(), perFlat(), in, kZone, kNow);
  // The count, sum and unpriced number remain available when the segment's pence are not: 3 flats
  // at 2500 are 7500, with 1 of the 4 left out of the sum.
  EXPECT_EQ(flats.segments.front().flatPay, (PerFlatPay{4, 7500, 1}));
  EXPECT_EQ(flats.finishedFlats(), 4);
  EXPECT_EQ(flats.unpricedFlats(), 1);

  EXPECT_EQ(computeWorkerPay(from, to, PayTermsTimeline(), hourly(1200), {}, kZone, kNow).grossPence(), 0)
      << "a rate without shifts is 0, not unknown";

  // An unknown segment makes the whole gross unknown.
  const WorkerPay mixed = computeWorkerPay(
      from, to, PayTermsTimeline({termsFrom(ymd(2024, 3, 15), hourly(std::nullopt))}), hourly(1200), in, kZone, kNow);
  // The only row starts on the 15th, so the fallback of 1200 pays the days before it. That known
  // part keeps its 13800, but the total is left empty rather than passing off a partial sum as the
  // whole.
  EXPECT_EQ(mixed.segments[0].pence, 13800);
  EXPECT_FALSE(mixed.grossPence());
}

TEST(PaySegments, MergedPerDayResults) {
  WorkerPayInputs in;
  // Both shifts last the standard 480 minutes, so each segment earns just its day rate and the
  // merged gross is 9000 + 10000.
  in.shifts = {clocked("2024-03-04T09:00:00Z", "2024-03-04T17:00:00Z"),
               clocked("2024-03-20T09:00:00Z", "2024-03-20T17:00:00Z")};
  const WorkerPay pay =
      computeWorkerPay(ymd(2024, 3, 1), ymd(2024, 3, 31),
                       PayTermsTimeline({termsFrom(ymd(2024, 3, 1), perDay(9000)), termsFrom(ymd(2024, 3, 15), perDay(10000))}),
                       hourly(1), in, kZone, kNow);
  const std::optional<PayResult> r = pay.result();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->grossPence, 19000);
  EXPECT_EQ(r->daysWorked, 2);
  EXPECT_EQ(r->days.size(), 2);
  EXPECT_EQ(r->breakdown.value("basis").toString(), "per_day");
  // The merged breakdown keeps one entry for each segment, so the two day rates stay apart.
  EXPECT_EQ(r->breakdown.value("segments").toArray().size(), 2);

  PayResult unknown;
  PayResult salaryPart;
  salaryPart.grossPence = 5;
  salaryPart.rangeDays = 3;
  salaryPart.periodDays = 30;
  // Gross and range days are sums, so one part without them leaves the merged value unset. The
  // period length is not added up and is kept from the part that has it.
  const PayResult m = mergePayResults({salaryPart, unknown});
  EXPECT_FALSE(m.grossPence);
  EXPECT_FALSE(m.rangeDays);
  EXPECT_EQ(m.periodDays, 30);
}
