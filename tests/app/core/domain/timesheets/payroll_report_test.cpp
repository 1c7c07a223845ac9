// The payroll report: each person's days, pay, adjustments and payments, and the report's totals.
#include "app/core/domain/timesheets/logic/payroll_report.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"

#include <gtest/gtest.h>

using namespace app;
using namespace paytest;

namespace payroll_report_tests {

QDate mar(int day) { return QDate(2024, 3, day); }

Profile person(const char* id, const char* basis = "hourly", QJsonObject extra = {}) {
  QJsonObject r{{"id", id}, {"org_id", "o"}, {"full_name", id}, {"active", true}, {"pay_basis", basis}};
  // Extras go in last and replace a default of the same key.
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return Profile::fromJson(r);
}

// The last field is the gross pay in pence. Leaving it empty means the pay could not be worked
// out, which differs from a pay of zero.
WorkerPeriodTotal row(const Profile& p, std::optional<qint64> pay, qint64 minutes = 0) {
  return WorkerPeriodTotal{p, minutes, std::nullopt, std::nullopt, std::nullopt, pay};
}

// The one value lands in the amount or in the percentage depending on the kind. Amounts are in
// pence and percentages in hundredths, so 1000 is 10.00 or 10 percent.
PayAdjustment adjustment(const char* worker, QDate day, AdjustmentDirection dir, AdjustmentKind kind, qint64 value,
                         std::optional<QString> reason = std::nullopt) {
  PayAdjustment a;
  a.workerId = worker;
  a.workDate = day;
  a.direction = dir;
  a.kind = kind;
  (kind == AdjustmentKind::amount ? a.amount : a.percent) = value;
  a.reason = reason;
  return a;
}

PaySettlement payment(const char* worker, const char* at, qint64 amount) {
  PaySettlement s;
  s.workerId = worker;
  // The parse result is dereferenced unchecked, so the text passed in must be a valid instant.
  s.paidAt = *pobi::Instant::parse(at);
  s.amount = amount;
  return s;
}

PayrollInputs inputs(QList<WorkerPeriodTotal> rows, bool withPay = true) {
  PayrollInputs in;
  in.rows = std::move(rows);
  // The period is the week from Monday 4 to Sunday 10 March 2024. Tests that need another zone or
  // period overwrite these fields afterwards.
  in.start = mar(4);
  in.end = mar(10);
  in.timeZone = kZone;
  in.withPay = withPay;
  in.madeBy = "Olivia";
  in.nameOf = [](const Profile& p) { return p.displayName(); };
  // The report is made on the Friday of that week, inside the period, so a shift can still be
  // running at that moment.
  in.now = *pobi::Instant::parse("2024-03-08T15:00:00Z");
  return in;
}


// Gross pay comes from the pay rules through the period's rows; the report adds it up unchanged.
TEST(PayrollReport, GrossComesFromThePayRules) {
  struct Case {
    const char* name;
    // These terms hold until the first dated change takes over. An empty gross with a missing
    // count of 1 marks pay that can't be worked out.
    PayTerms fallback;
    QList<PayTermsRow> changes;
    QList<Shift> shifts;
    QList<FinishedFlat> flats;
    std::optional<qint64> gross;
    int missing;
  };
  // The raise splits the week at 6 March: 8 hours at 10.00 and 4 hours at 15.00 make 14000 pence.
  // One minute at 30 pence an hour is exactly 0.5 and becomes 1, while at 29 it is about 0.48 and
  // becomes 0. Two flats at 2500 make 5000, but one flat without a type empties the whole gross
  // and doesn't leave 2500.
  const QList<Case> cases{
      {"rate raised mid-week: 8h at 10.00, then 4h at 15.00",
       hourly(1000),
       {termsFrom(mar(6), hourly(1500))},
       {clocked("2024-03-04T09:00:00Z", "2024-03-04T17:00:00Z"), clocked("2024-03-07T09:00:00Z", "2024-03-07T13:00:00Z")},
       {},
       14000,
       0},
      {"half a penny rounds up", hourly(30), {}, {clocked("2024-03-04T09:00:00Z", "2024-03-04T09:01:00Z")}, {}, 1, 0},
      {"just under half a penny rounds down", hourly(29), {}, {clocked("2024-03-04T09:00:00Z", "2024-03-04T09:01:00Z")},
       {}, 0, 0},
      {"per flat: two priced flats", perFlat(), {}, {}, {{mar(4), "t1", "w"}, {mar(5), "t1", "w"}}, 5000, 0},
      {"per flat: a flat without a type has no price", perFlat(), {}, {}, {{mar(4), "t1", "w"}, {mar(5), std::nullopt, "w"}},
       std::nullopt, 1},
      {"no rate but work", hourly(std::nullopt), {}, {clocked("2024-03-04T09:00:00Z", "2024-03-04T10:00:00Z")}, {},
       std::nullopt, 1},
  };
  for (const Case& c : cases) {
    WorkerPayInputs pin;
    pin.shifts = c.shifts;
    pin.flats = c.flats;
    pin.typePrices = {{"t1", 2500}};
    const WorkerPay pay = computeWorkerPay(mar(4), mar(10), PayTermsTimeline(c.changes), c.fallback, pin, kZone, kNow);
    // The profile's basis follows the terms of the case, so the profile and the computed pay don't
    // contradict each other.
    const Profile w = person("w", c.fallback.basis == PayBasis::perFlat ? "per_flat" : "hourly");
    const OrgPeriodSummary summary = buildOrgPeriodSummary({}, {}, {{"w", pay}}, c.shifts, {w}, kNow);

    const PayrollReport r = payroll_report::buildPayrollReport(inputs(summary.rows));
    // Must stop here when the count is off, because the lines below index the first person.
    ASSERT_EQ(r.people.size(), 1) << c.name;
    EXPECT_EQ(r.people[0].grossPence, c.gross) << c.name;
    // Without adjustments net equals gross, and an empty gross leaves net empty too.
    EXPECT_EQ(r.people[0].netPence, c.gross) << c.name;
    // Unknown pay adds nothing to the total, so the missing count is what tells a reader that the
    // total is incomplete.
    EXPECT_EQ(r.totalGross(), c.gross.value_or(0)) << c.name;
    EXPECT_EQ(r.missingCount, c.missing) << c.name;
  }
}

TEST(PayrollReport, DaysRunFromFirstInToLastOutOnTheOrganisationClock) {
  // The second person has no shifts and checks that someone without time still appears in the
  // report.
  PayrollInputs in = inputs({row(person("w"), 0), row(person("idle"), 0)});
  in.shifts = {
      // Two shifts on one day, in London's winter time (UTC).
      clocked("2024-03-04T08:00:00Z", "2024-03-04T12:00:00Z"),
      clocked("2024-03-04T13:00:00Z", "2024-03-04T17:30:00Z"),
      // Out after midnight: the day of the clock-in.
      clocked("2024-03-05T22:00:00Z", "2024-03-06T02:00:00Z"),
      // Still running at the moment of making (15:00).
      clocked("2024-03-08T11:00:00Z", nullptr),
      clocked("2024-03-09T09:00:00Z", "2024-03-09T10:00:00Z", "someone else"),
  };
  const PayrollReport r = payroll_report::buildPayrollReport(in);
  const PayrollPerson& w = r.people[0];
  // Five shifts make three days: the two on 4 March merge, and the one on 9 March belongs to
  // another worker.
  ASSERT_EQ(w.days.size(), 3);
  EXPECT_EQ(w.days[0].date, mar(4));
  EXPECT_EQ(w.days[0].firstIn, WallTime(2024, 3, 4, 8, 0));
  EXPECT_EQ(w.days[0].lastOut, WallTime(2024, 3, 4, 17, 30));
  // Minutes add up the shifts, not the span from first in to last out: 240 and 270 make 510,
  // leaving out the hour between them.
  EXPECT_EQ(w.days[0].minutes, 510);
  EXPECT_EQ(w.days[1].date, mar(5));
  // The clock-out keeps its own date, 6 March, although the day it is listed under is the 5th.
  EXPECT_EQ(w.days[1].lastOut, WallTime(2024, 3, 6, 2, 0));
  EXPECT_EQ(w.days[2].date, mar(8));
  // A running shift has no clock-out to show, yet its time counts up to the moment of making:
  // 11:00 to 15:00 is 240 minutes.
  EXPECT_EQ(w.days[2].lastOut, std::nullopt);
  EXPECT_EQ(w.days[2].minutes, 240);
  EXPECT_EQ(w.minutes, 510 + 240 + 240);

  EXPECT_TRUE(r.people[1].days.isEmpty());
  EXPECT_EQ(r.people[1].minutes, 0);
  EXPECT_EQ(r.totalMinutes(), 990);
  EXPECT_EQ(r.madeAt, WallTime(2024, 3, 8, 15, 0));
  EXPECT_EQ(r.madeBy, "Olivia");
}

// The zone is added by turning the shift into its JSON row and reading it back, which also passes
// it through the normal row reader.
Shift zoned(const char* in, const char* out, const char* tz, const char* worker = "w") {
  QJsonObject r = clocked(in, out, worker).toJson();
  r.insert("tz", tz);
  return Shift::fromJson(r);
}

// After the organisation moved to Auckland, a shift clocked in London stands under the day it had on
// Auckland's calendar with that day's times.
TEST(PayrollReport, AShiftClockedInAnotherZoneReadsOnTheOrganisationsClock) {
  PayrollInputs in = inputs({row(person("w"), 0)});
  in.timeZone = QStringLiteral("Pacific/Auckland");
  in.shifts = {zoned("2024-03-05T11:56:00Z", "2024-03-05T19:58:00Z", "Europe/London")};
  const PayrollReport r = payroll_report::buildPayrollReport(in);
  const QList<PayrollDay>& days = r.people.at(0).days;
  ASSERT_EQ(days.size(), 1);
  // Auckland is 13 hours ahead of UTC in early March, so 11:56 UTC on the 5th is 00:56 on the 6th.
  // The London day would be the 5th.
  EXPECT_EQ(days[0].date, mar(6));
  EXPECT_EQ(days[0].firstIn, WallTime(2024, 3, 6, 0, 56));
  EXPECT_EQ(days[0].lastOut, WallTime(2024, 3, 6, 8, 58));
  // The time of making moves as well: 15:00 UTC on the 8th is 04:00 on the 9th.
  EXPECT_EQ(r.madeAt, WallTime(2024, 3, 9, 4, 0));
}

// Wherever a shift was clocked, its day, its clock-in and its clock-out read on the organisation's clock
// (London here), as does the moment the report was made: the report keeps no other clock.
TEST(PayrollReport, AShiftsDayAndTimesStayOnTheOrganisationsClockWhereverItWasClocked) {
  struct Case {
    const char* what;
    Shift shift;
    QDate day;
    WallTime in;
    WallTime out;
    WallTime made;  // three days after the shift's day, at 12:00 UTC
  };
  // Reykjavik stays on UTC all year, so in July its 09:00 is 10:00 in London. London's clocks went
  // forward on 31 March 2024, so an overnight shift starts at 20:00 with no offset and ends at
  // 09:00 UTC, shown as 10:00. At 23:30 UTC Berlin already has 6 March while London still has the
  // 5th, and London's day counts.
  const QList<Case> cases{
      {"clocked in Dublin in winter", zoned("2024-03-05T09:00:00Z", "2024-03-05T17:00:00Z", "Europe/Dublin"), mar(5),
       WallTime(2024, 3, 5, 9, 0), WallTime(2024, 3, 5, 17, 0), WallTime(2024, 3, 8, 12, 0)},
      {"clocked in Reykjavik in summer, an hour behind London",
       zoned("2024-07-02T09:00:00Z", "2024-07-02T17:00:00Z", "Atlantic/Reykjavik"), QDate(2024, 7, 2),
       WallTime(2024, 7, 2, 10, 0), WallTime(2024, 7, 2, 18, 0), WallTime(2024, 7, 5, 13, 0)},
      {"clocked in Reykjavik before London's clocks go forward, out after",
       zoned("2024-03-30T20:00:00Z", "2024-03-31T09:00:00Z", "Atlantic/Reykjavik"), QDate(2024, 3, 30),
       WallTime(2024, 3, 30, 20, 0), WallTime(2024, 3, 31, 10, 0), WallTime(2024, 4, 2, 13, 0)},
      {"clocked in Berlin", zoned("2024-03-05T09:00:00Z", "2024-03-05T17:00:00Z", "Europe/Berlin"), mar(5),
       WallTime(2024, 3, 5, 9, 0), WallTime(2024, 3, 5, 17, 0), WallTime(2024, 3, 8, 12, 0)},
      {"clocked in Berlin after its midnight, still London's evening",
       zoned("2024-03-05T23:30:00Z", "2024-03-06T03:00:00Z", "Europe/Berlin"), mar(5), WallTime(2024, 3, 5, 23, 30),
       WallTime(2024, 3, 6, 3, 0), WallTime(2024, 3, 8, 12, 0)},
      {"clocked without a zone", clocked("2024-03-05T09:00:00Z", "2024-03-05T17:00:00Z"), mar(5),
       WallTime(2024, 3, 5, 9, 0), WallTime(2024, 3, 5, 17, 0), WallTime(2024, 3, 8, 12, 0)},
  };
  for (const Case& c : cases) {
    PayrollInputs in = inputs({row(person("w"), 0)});
    in.timeZone = QStringLiteral("Europe/London");
    // The period is built around each case's day, as the cases lie months apart, and leaves room
    // for a clock-out on the next day.
    in.start = c.day.addDays(-1);
    in.end = c.day.addDays(2);
    // Noon is set in UTC, so the expected time of making is 13:00 for the cases that fall in
    // London's summer time.
    in.now = pobi::Instant::fromDateTime(QDateTime(c.day.addDays(3), QTime(12, 0), Qt::UTC));
    in.shifts = {c.shift};
    const PayrollReport r = payroll_report::buildPayrollReport(in);
    const QList<PayrollDay>& days = r.people.at(0).days;
    ASSERT_EQ(days.size(), 1) << c.what;
    EXPECT_EQ(days[0].date, c.day) << c.what;
    EXPECT_EQ(days[0].firstIn, c.in) << c.what;
    EXPECT_EQ(days[0].lastOut, c.out) << c.what;
    EXPECT_EQ(r.madeAt, c.made) << c.what;
  }
}

TEST(PayrollReport, AdjustmentsAndPaymentsMakeUpNetAndOwed) {
  // The rate shown depends on the basis: the hourly rate for "a", the day rate for "b", and none
  // for the salaried "c".
  PayrollInputs in = inputs({row(person("a", "hourly", {{"hourly_rate", 12.5}}), 10000),
                             row(person("b", "per_day", {{"day_rate", 90}}), std::nullopt, 60),
                             row(person("c", "salary"), 5000), row(person("d"), 1000)});
  in.adjustments = {
      adjustment("a", mar(4), AdjustmentDirection::bonus, AdjustmentKind::percent, 1000, "Weekend cover"),
      adjustment("a", mar(5), AdjustmentDirection::deduction, AdjustmentKind::amount, 15000),
      adjustment("b", mar(4), AdjustmentDirection::bonus, AdjustmentKind::percent, 1000),
      adjustment("b", mar(5), AdjustmentDirection::deduction, AdjustmentKind::amount, 300),
  };
  // The later payment is listed first on purpose, so the order checked below must come from the
  // report.
  in.settlements = {payment("c", "2024-03-09T10:00:00Z", 4000), payment("c", "2024-03-05T10:00:00Z", 3000)};
  const PayrollReport r = payroll_report::buildPayrollReport(in);

  const PayrollPerson& a = r.people[0];
  EXPECT_EQ(a.ratePence, 1250);
  // Ten percent of the gross of 10000 is 1000.
  EXPECT_EQ(a.bonusesPence, 1000);
  EXPECT_EQ(a.deductionsPence, 15000);
  // 10000 plus 1000 less 15000 would be -4000, and net stops at zero.
  EXPECT_EQ(a.netPence, 0);  // never below nothing
  ASSERT_EQ(a.bonuses.size(), 1);
  EXPECT_EQ(a.bonuses[0].amountPence, 1000);
  EXPECT_EQ(a.bonuses[0].note, "Weekend cover");
  EXPECT_EQ(a.deductions[0].amountPence, 15000);

  // Pay that cannot be worked out: no net, no sums, but the lines still show what is stored.
  const PayrollPerson& b = r.people[1];
  EXPECT_EQ(b.ratePence, 9000);
  EXPECT_EQ(b.netPence, std::nullopt);
  EXPECT_EQ(b.bonusesPence, 0);
  EXPECT_EQ(b.deductionsPence, 0);
  // A percentage of unknown pay has no amount, while the fixed deduction of 300 can still be shown
  // on its line. Neither enters the sums above.
  EXPECT_EQ(b.bonuses[0].amountPence, std::nullopt);
  EXPECT_EQ(b.deductions[0].amountPence, 300);

  const PayrollPerson& c = r.people[2];
  EXPECT_EQ(c.ratePence, std::nullopt);
  EXPECT_EQ(c.paidPence, 7000);
  ASSERT_EQ(c.payments.size(), 2);
  EXPECT_EQ(c.payments[0].amountPence, 3000);  // oldest first
  EXPECT_EQ(c.payments[0].date, WallTime(2024, 3, 5, 10, 0));

  EXPECT_EQ(r.missingCount, 1);
  // "a" gives 0, "c" 5000 and "d" 1000, while "b" is skipped because its net is unknown.
  EXPECT_EQ(r.totalNet(), 0 + 5000 + 1000);
  EXPECT_EQ(r.totalPaid(), 7000);
  // c is paid ahead by 2000, d owes 1000, b has no net and adds nothing.
  EXPECT_EQ(r.totalOwed(), -1000);
}

TEST(PayrollReport, HoursReportCarriesNoMoney) {
  // Pay is switched off here, although a gross, a bonus and a payment are all supplied, so the
  // report itself has to drop them.
  PayrollInputs in = inputs({row(person("s", "salary"), std::nullopt), row(person("w"), 4000)}, false);
  in.adjustments = {adjustment("w", mar(4), AdjustmentDirection::bonus, AdjustmentKind::amount, 500)};
  in.settlements = {payment("w", "2024-03-05T10:00:00Z", 3000)};
  const PayrollReport r = payroll_report::buildPayrollReport(in);
  // The salaried person has no pay here either, but an hours report asks for none, so nobody
  // counts as missing.
  EXPECT_EQ(r.missingCount, 0);
  for (const PayrollPerson& p : r.people) {
    EXPECT_EQ(p.grossPence, std::nullopt);
    EXPECT_EQ(p.netPence, std::nullopt);
    EXPECT_EQ(p.paidPence, 0);
    EXPECT_TRUE(p.bonuses.isEmpty() && p.deductions.isEmpty() && p.payments.isEmpty());
  }
  EXPECT_EQ(r.totalOwed(), 0);
}

TEST(PayrollReport, SalaryWithoutPayCountsAsMissingEvenWithoutTime) {
  const PayrollReport none = payroll_report::buildPayrollReport(inputs({}));
  EXPECT_TRUE(none.people.isEmpty());
  // With nobody in the report each total must come out as a plain zero.
  EXPECT_EQ(none.totalGross() + none.totalNet() + none.totalOwed() + none.totalMinutes(), 0);
  EXPECT_EQ(none.missingCount, 0);

  const PayrollReport r = payroll_report::buildPayrollReport(
      inputs({row(person("s", "salary"), std::nullopt), row(person("idle"), std::nullopt)}));
  // Only the salaried person counts, since a salary is due without any time worked. The hourly one
  // has neither pay nor minutes, so nothing is missing there.
  EXPECT_EQ(r.missingCount, 1);
}

}  // namespace payroll_report_tests
