// A worker's timesheet (days, weeks, pay state), the pay not approved yet, and the organisation's
// per-member totals of a range.
#include "app/core/domain/timesheets/logic/org_period_summary.h"
#include "app/core/domain/timesheets/logic/timesheet_builder.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"

#include <gtest/gtest.h>

using namespace app;
using namespace paytest;

namespace {

QDate mar(int day) { return QDate(2024, 3, day); }

// The stored pay is left at its default; a test that needs a figure sets totalPay itself.
PayPeriod lockedPeriod(QDate s, QDate e, PayPeriodStatus status = PayPeriodStatus::locked) {
  PayPeriod p;
  p.workerId = "w";
  p.startDate = s;
  p.endDate = e;
  p.status = status;
  return p;
}

// The unit of value depends on the kind: pence for an amount, hundredths of a percent for a
// percentage, so 1000 means 10%. Just the one matching field is written.
PayAdjustment adjustment(QDate day, AdjustmentDirection dir, AdjustmentKind kind, qint64 value) {
  PayAdjustment a;
  a.workDate = day;
  a.direction = dir;
  a.kind = kind;
  (kind == AdjustmentKind::amount ? a.amount : a.percent) = value;
  return a;
}

// The salary is in pounds, unlike the pence used elsewhere here. When none is given the key is
// left out, which is how a salaried member with unknown pay is made.
Profile member(const char* id, const char* name, bool active = true, const char* basis = "hourly",
               std::optional<double> salaryPounds = std::nullopt) {
  QJsonObject r{{"id", id}, {"org_id", "o"}, {"full_name", name}, {"active", active}, {"pay_basis", basis}};
  if (salaryPounds) r.insert("salary", *salaryPounds);
  return Profile::fromJson(r);
}

QList<QDate> weekStarts(const Timesheet& t) {
  QList<QDate> out;
  for (const TimesheetWeek& w : t.weeks) out << w.start;
  return out;
}

}  // namespace

TEST(TimesheetBuilder, DaysAndWeeks) {
  struct Case {
    int weekStart;
    QList<QDate> starts;
    QList<int> daysPerWeek;
  };
  // 1 March 2024 is a Friday. With weeks from Monday (1) the range holds Friday to Sunday, a full
  // week, then the 11th to the 14th: 3 + 7 + 4. From Sunday (7) it splits 2 + 7 + 5. Days outside
  // the range are left out, yet a week keeps its true start, even one in February.
  const Case cases[] = {
      {1, {QDate(2024, 2, 26), mar(4), mar(11)}, {3, 7, 4}},
      {7, {QDate(2024, 2, 25), mar(3), mar(10)}, {2, 7, 5}},
  };
  for (const Case& c : cases) {
    TimesheetInputs in;
    in.weekStart = c.weekStart;
    const Timesheet t = buildTimesheet(mar(1), mar(14), {}, kZone, in);
    EXPECT_EQ(weekStarts(t), c.starts) << c.weekStart;
    QList<int> sizes;
    for (const TimesheetWeek& w : t.weeks) sizes << int(w.days.size());
    EXPECT_EQ(sizes, c.daysPerWeek) << c.weekStart;
    EXPECT_EQ(t.daysWorked, 0);
    EXPECT_EQ(t.totalMinutes, 0);
  }
}

TEST(TimesheetBuilder, ShiftsMinutesAndRunning) {
  // The afternoon shift comes before the morning one, so the order within the day has to come from
  // the builder.
  const QList<Shift> shifts = {clocked("2024-03-05T13:00:00Z", "2024-03-05T15:00:00Z"),
                               clocked("2024-03-05T08:00:00Z", "2024-03-05T12:00:00Z"),
                               clocked("2024-03-06T23:30:00Z", "2024-03-07T01:30:00Z"),
                               clocked("2024-03-07T09:00:00Z", nullptr), clocked("2024-03-20T09:00:00Z", "2024-03-20T10:00:00Z")};
  TimesheetInputs in;
  // The current time is an input and not read from a clock, which keeps the running shift's
  // minutes fixed.
  in.now = *pobi::Instant::parse("2024-03-07T10:00:00Z");
  const Timesheet t = buildTimesheet(mar(4), mar(10), shifts, kZone, in);
  // The default week start has to be Monday for this: 4 to 10 March is then a single week, and
  // index 1 is Tuesday the 5th.
  ASSERT_EQ(t.weeks.size(), 1);
  const TimesheetDay& tue = t.weeks[0].days[1];
  ASSERT_EQ(tue.shifts.size(), 2);
  EXPECT_LT(tue.shifts[0].clockInAt(), tue.shifts[1].clockInAt()) << "earliest first";
  // 08:00 to 12:00 and 13:00 to 15:00: 240 + 120 minutes.
  EXPECT_EQ(tue.minutes, 360);
  EXPECT_EQ(t.weeks[0].days[2].minutes, 120) << "an overnight shift stays on the day it began";
  EXPECT_EQ(t.weeks[0].days[3].minutes, 60) << "a running shift counts up to now";
  // 360 + 120 + 60 = 540; the shift of 20 March adds nothing.
  EXPECT_EQ(t.totalMinutes, 540) << "shifts of other dates are left out";
  EXPECT_EQ(t.daysWorked, 3);
  EXPECT_TRUE(t.hasRunningShift());

  // One hour later the running shift counts 120 minutes and the total is 600. Minutes are worked
  // out when the sheet is built, so a sheet has to be built again to follow the time.
  in.now = *pobi::Instant::parse("2024-03-07T11:00:00Z");
  EXPECT_EQ(buildTimesheet(mar(4), mar(10), shifts, kZone, in).totalMinutes, 600);
}

TEST(TimesheetBuilder, PayStateAndAdjustments) {
  WorkerPayInputs pin;
  pin.shifts = {clocked("2024-03-05T08:00:00Z", "2024-03-05T16:00:00Z")};
  TimesheetInputs in;
  in.now = kNow;
  in.pay = computeWorkerPay(mar(4), mar(10), PayTermsTimeline(), hourly(1200), pin, kZone, kNow);
  // The deduction is larger than gross and bonus together: 9600 + 500 - 20000 is below zero, so
  // net pay stops at 0. Gross, bonuses and deductions each keep their full figure.
  in.adjustments = {adjustment(mar(5), AdjustmentDirection::bonus, AdjustmentKind::amount, 500),
                    adjustment(mar(5), AdjustmentDirection::deduction, AdjustmentKind::amount, 20000)};
  const Timesheet t = buildTimesheet(mar(4), mar(10), pin.shifts, kZone, in);
  EXPECT_EQ(t.grossPence, 9600);
  EXPECT_EQ(t.hourlyRatePence, 1200);
  EXPECT_FALSE(t.payUnknown());
  EXPECT_EQ(t.bonusesPence(), 500);
  EXPECT_EQ(t.deductionsPence(), 20000);
  EXPECT_EQ(t.netPayPence(), 0);

  // Unknown pay is held as 0 and reads as unknown, unless an approved period stores it.
  in.pay = computeWorkerPay(mar(4), mar(10), PayTermsTimeline(), hourly(std::nullopt), pin, kZone, kNow);
  Timesheet unknown = buildTimesheet(mar(4), mar(10), pin.shifts, kZone, in);
  EXPECT_EQ(unknown.grossPence, 0);
  EXPECT_TRUE(unknown.payUnknown());
  // The worker pay in the inputs is still the unknown one; adding an approved period is all that
  // changes the answer.
  in.approved = lockedPeriod(mar(4), mar(10));
  EXPECT_FALSE(buildTimesheet(mar(4), mar(10), pin.shifts, kZone, in).payUnknown());

  // Without worker pay (the payroll report) the pay is unknown unless approved.
  const Timesheet bare = buildTimesheet(mar(4), mar(10), pin.shifts, kZone, {});
  // With empty inputs the basis falls back to hourly, so the basis alone does not tell that pay
  // was worked out; payUnknown() does.
  EXPECT_EQ(bare.basis, PayBasis::hourly);
  EXPECT_TRUE(bare.payUnknown());
  EXPECT_FALSE(bare.payDayFor(mar(5)));
}

TEST(ApprovalSplit, RunsAndTheirPay) {
  // Each day is worth 100, except that a run touching 20 March has unknown pay.
  const RangePay pay = [](const QDate& s, const QDate& e) -> std::optional<qint64> {
    // The usual overlap test with both ends counted: a run touches the 20th if it starts on or
    // before it and ends on or after it.
    if (s <= mar(20) && e >= mar(20)) return std::nullopt;
    // daysTo() leaves the last day out, hence the + 1: 1 to 7 March is 6 + 1 = 7 days, worth 700.
    return 100 * (s.daysTo(e) + 1);
  };
  const PayPeriod week2 = lockedPeriod(mar(8), mar(14));
  using D = AdjustmentDirection;
  using K = AdjustmentKind;
  struct Case {
    const char* name;
    QDate from, to;
    QList<PayPeriod> periods;
    QList<PayAdjustment> adjustments;
    // Holds the sum, empty when it is unknown, and the runs of days that no locked period covers.
    NotApprovedPay expected;
  };
  // From 1 to 19 March, the locked week of the 8th to the 14th leaves runs of 7 and 5 days, worth
  // 1200. One run of unknown pay makes the whole sum unknown, but both runs are still listed. The
  // 10% is taken from the runs' pay before bonuses: 120 of 1200, not 170 of 1700. The bonuses of
  // 100, 20 and 3 sit on edge days and add to 123, so a missing one can be told from the wrong
  // total.
  const Case cases[] = {
      {"no locked periods", mar(1), mar(7), {}, {}, {700, {{mar(1), mar(7)}}}},
      {"a locked week inside", mar(1), mar(19), {week2}, {}, {1200, {{mar(1), mar(7)}, {mar(15), mar(19)}}}},
      {"all covered", mar(8), mar(14), {week2}, {}, {0, {}}},
      {"an unknown run", mar(1), mar(31), {week2}, {}, {std::nullopt, {{mar(1), mar(7)}, {mar(15), mar(31)}}}},
      {"unlocked covers nothing",
       mar(1),
       mar(14),
       {lockedPeriod(mar(8), mar(14), PayPeriodStatus::unlocked)},
       {},
       {1400, {{mar(1), mar(14)}}}},
      {"bonus on a covered day is ignored",
       mar(1),
       mar(19),
       {week2},
       {adjustment(mar(10), D::bonus, K::amount, 500)},
       {1200, {{mar(1), mar(7)}, {mar(15), mar(19)}}}},
      {"bonus in a run and 10% off the runs' sum",
       mar(1),
       mar(19),
       {week2},
       {adjustment(mar(2), D::bonus, K::amount, 500), adjustment(mar(16), D::deduction, K::percent, 1000)},
       {1200 + 500 - 120, {{mar(1), mar(7)}, {mar(15), mar(19)}}}},
      {"bonuses on the first and last days of the runs",
       mar(1),
       mar(19),
       {week2},
       {adjustment(mar(7), D::bonus, K::amount, 100), adjustment(mar(15), D::bonus, K::amount, 20),
        adjustment(mar(19), D::bonus, K::amount, 3)},
       {1200 + 123, {{mar(1), mar(7)}, {mar(15), mar(19)}}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(notApprovedSplit(c.from, c.to, c.periods, pay, c.adjustments), c.expected) << c.name;
}

TEST(OrgPeriodSummary, RowsAndTotals) {
  // The lower-case "ann" is deliberate: in plain character order "Bob" would come first, but the
  // rows below must put ann ahead.
  const Profile ann = member("ann", "ann"), bob = member("bob", "Bob"), cat = member("cat", "Cat");
  const Profile gone = member("gone", "Gone", false), idle = member("idle", "Idle", false);
  const Profile sal = member("sal", "Sal", true, "salary"), flatty = member("flat", "Flatty", true, "per_flat");
  const Profile dayz = member("day", "Dayz", true, "per_day");
  // The shift of "left" belongs to nobody in the member list. The one extra minute of "cat"
  // settles first place, while ann and bob stay level at 600.
  const QList<Shift> shifts = {
      clocked("2024-03-04T08:00:00Z", "2024-03-04T18:00:00Z", "ann"),  // 600
      clocked("2024-03-04T08:00:00Z", "2024-03-04T18:00:00Z", "bob"),  // 600
      clocked("2024-03-04T08:00:00Z", "2024-03-04T18:01:00Z", "cat"),  // 601
      clocked("2024-03-05T08:00:00Z", "2024-03-05T09:00:00Z", "gone"),
      clocked("2024-03-05T08:00:00Z", "2024-03-05T10:00:00Z", "left"),
  };
  // The given order is kept, and "left" is not among the results because there is no profile to
  // list. Its row is made later, by buildOrgPeriodSummary.
  const QList<Profile> workers =
      workersForSummary({ann, bob, cat, gone, idle, sal, flatty, dayz}, shifts);
  QStringList ids;
  for (const Profile& p : workers) ids << p.id();
  EXPECT_EQ(ids, (QStringList{"ann", "bob", "cat", "gone", "sal", "flat", "day"}))
      << "an inactive member is listed only with a shift";

  // The inputs are taken by value, so the shifts added here do not leak into the next member's
  // pay.
  const auto payOf = [&](const PayTerms& terms, const char* worker, WorkerPayInputs in = {}) {
    for (const Shift& s : shifts)
      if (s.workerId() == worker) in.shifts << s;
    return computeWorkerPay(mar(1), mar(7), PayTermsTimeline(), terms, in, kZone, kNow);
  };
  WorkerPayInputs flatIn;
  // The flat has no price, which makes the pay of this member unknown although the flat itself
  // still counts.
  flatIn.flats = {{mar(4), std::nullopt, "flat"}};
  // There is no entry for "left", so that row has minutes but no pay.
  QHash<QString, WorkerPay> pay{{"ann", payOf(hourly(1200), "ann")},
                                {"bob", payOf(hourly(1200), "bob")},
                                {"cat", payOf(hourly(1200), "cat")},
                                {"gone", payOf(hourly(1200), "gone")},
                                {"sal", payOf(salary(std::nullopt), "sal")},
                                {"flat", payOf(perFlat(), "flat", flatIn)},
                                {"day", payOf(perDay(9000), "day")}};
  // This member has no shifts in the range, so the 27000 pence and the 3 days can come from
  // nowhere but the approved period and its breakdown.
  PayPeriod dayApproved = lockedPeriod(mar(1), mar(7));
  dayApproved.totalPay = 27000;
  dayApproved.breakdown = QJsonObject{{"days_worked", 3.0}};
  // Three different answers: an amount, an unknown one, and nothing left to approve. The total
  // further down is 12000, so the unknown one adds nothing to it and does not make it unknown.
  const QHash<QString, std::optional<qint64>> unapproved{{"ann", 12000}, {"bob", std::nullopt}, {"day", 0}};

  const OrgPeriodSummary s = buildOrgPeriodSummary({{"day", dayApproved}}, unapproved, pay, shifts, workers, kNow);
  QStringList order;
  for (const WorkerPeriodTotal& r : s.rows) order << r.profile.id();
  // Most minutes first: 601, 600, 600, 120, 60, then three members at 0. Equal minutes come out
  // alphabetically whatever the case, so Dayz, Flatty and Sal appear in the reverse of the order
  // they were given.
  EXPECT_EQ(order, (QStringList{"cat", "ann", "bob", "left", "gone", "day", "flat", "sal"}));

  // The find result is dereferenced unchecked, so the id must be one of the rows checked just
  // above.
  const auto row = [&](const char* id) {
    return *std::find_if(s.rows.begin(), s.rows.end(), [&](const WorkerPeriodTotal& r) { return r.profile.id() == id; });
  };
  EXPECT_EQ(row("ann").payPence, 12000);
  EXPECT_EQ(row("day").payPence, 27000) << "an approved period's stored pay";
  EXPECT_EQ(row("day").daysWorked, 3);
  EXPECT_FALSE(row("sal").payPence);
  EXPECT_FALSE(row("flat").payPence);
  EXPECT_EQ(row("flat").flats, 1);
  // The placeholder for a worker without a profile counts as inactive but still carries the
  // organisation's id.
  const WorkerPeriodTotal left = row("left");
  EXPECT_EQ(left.minutes, 120);
  EXPECT_FALSE(left.payPence);
  EXPECT_FALSE(left.profile.active());
  EXPECT_EQ(left.profile.orgId(), "o");

  // Unknown: the salaried member without a salary, the unpriced flat, the placeholder with minutes.
  EXPECT_EQ(s.unknownPayCount, 3);
  // The placeholder's 120 minutes are part of the time total even though its pay is missing from
  // the pay total.
  EXPECT_EQ(s.totalMinutes, 600 + 600 + 601 + 60 + 120);
  // cat's 601 minutes at 1200 an hour give 601 * 1200 / 60 = 12020, and gone's single hour 1200.
  // The approved 27000 counts in full; the three unknown ones add nothing.
  EXPECT_EQ(s.totalPayPence, 12000 + 12000 + 12020 + 1200 + 27000);
  EXPECT_EQ(s.totalUnapprovedPence, 12000);

  // An hourly member without shifts: 0 minutes, pay 0, not unknown.
  const Profile quiet = member("quiet", "Quiet");
  const OrgPeriodSummary q =
      buildOrgPeriodSummary({}, {}, {{"quiet", payOf(hourly(1200), "quiet")}}, {}, {quiet}, kNow);
  EXPECT_EQ(q.rows.front().payPence, 0);
  EXPECT_EQ(q.unknownPayCount, 0);
}
