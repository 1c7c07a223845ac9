// Money and minutes of pay: hourly and per-flat pay, bonuses and deductions, the two minute texts,
// the money of short and extra minutes, and the past periods still waiting for approval.
#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/domain/timesheets/logic/pending_periods.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// The value goes into the field that matches the kind and the other stays unset. No value at all
// leaves both unset.
PayAdjustment adj(AdjustmentDirection dir, AdjustmentKind kind, std::optional<qint64> value, QDate day = {}) {
  PayAdjustment a;
  a.workDate = day;
  a.direction = dir;
  a.kind = kind;
  (kind == AdjustmentKind::amount ? a.amount : a.percent) = value;
  return a;
}

PayPeriod locked(QDate s, QDate e, PayPeriodStatus status = PayPeriodStatus::locked) {
  PayPeriod p;
  p.startDate = s;
  p.endDate = e;
  p.status = status;
  return p;
}

}  // namespace

TEST(PayMath, HourlyAndMinutesMoney) {
  struct Case {
    qint64 minutes;
    std::optional<qint64> rate;
    qint64 expected;
  };
  // Pay is minutes * rate / 60, rounded to the nearest penny: 1 minute at 1 penny an hour is 0, 30
  // minutes are half a penny and give 1. A missing rate or negative minutes give 0.
  const Case hourly[] = {{0, 1500, 0}, {90, std::nullopt, 0}, {1, 1, 0}, {30, 1, 1}, {450, 1200, 9000}, {60, 0, 0},
                         {-30, 1200, 0}};
  for (const Case& c : hourly) EXPECT_EQ(payPence(c.minutes, c.rate), c.expected) << c.minutes;

  struct MoneyCase {
    std::optional<qint64> rate;
    qint64 dayRate, minutes;
    std::optional<int> standard;
    qint64 expected;
  };
  // An hourly rate gives minutes * rate / 60, so 30 minutes at 1200 are 600. Without one the day
  // rate is divided by the standard minutes, and a standard that is absent or 0 gives 0 instead of
  // a division by zero.
  const MoneyCase minutes[] = {
      {std::nullopt, 9000, 30, 480, 563},  // 562.5 rounds up
      {std::nullopt, 9000, 45, 480, 844},
      {1200, 9000, 30, 480, 600},  // an hourly rate wins over the pro-rata day
      {std::nullopt, 9000, 30, std::nullopt, 0},
      {std::nullopt, 9000, 30, 0, 0},
      {1200, 9000, 0, 480, 0},
  };
  for (const MoneyCase& c : minutes)
    EXPECT_EQ(minutesMoney(c.rate, c.dayRate, c.minutes, c.standard), c.expected) << c.minutes;
}

TEST(PayMath, PerFlatPay) {
  const QHash<QString, qint64> prices{{"A", 2500}};
  // The result holds the flats counted, their pence and how many had no price. The flat without a
  // type is counted but adds no money.
  EXPECT_EQ(perFlatPayPence({{QString("A"), 3}, {std::nullopt, 1}}, prices, std::nullopt), (PerFlatPay{4, 7500, 1}));
  // A worker's own price for a type wins over the general one: 3 * 2000, not 3 * 2500.
  EXPECT_EQ(perFlatPayPence({{QString("A"), 3}}, prices, QHash<QString, qint64>{{"A", 2000}}), (PerFlatPay{3, 6000, 0}));
  EXPECT_EQ(perFlatPayPence({{QString("B"), 2}}, prices, QHash<QString, qint64>{{"A", 2000}}), (PerFlatPay{2, 0, 2}));
  EXPECT_EQ(perFlatPayPence({{QString("B"), 2}}, prices, QHash<QString, qint64>{{"B", 0}}), (PerFlatPay{2, 0, 0}))
      << "an own rate of 0 is a price";
}

TEST(PayMath, Adjustments) {
  using D = AdjustmentDirection;
  using K = AdjustmentKind;
  // Percentages are in hundredths, so 1250 is 12.5%. Of 10001 that is 1250.125, cut to 1250, and
  // of 4 it is 0.5, which rounds up to 1.
  EXPECT_EQ(adjustmentPence(adj(D::bonus, K::percent, 1250), 10001), 1250);
  EXPECT_EQ(adjustmentPence(adj(D::bonus, K::percent, 1250), 4), 1);
  EXPECT_EQ(adjustmentPence(adj(D::deduction, K::percent, std::nullopt), 4000), 0);
  EXPECT_EQ(adjustmentPence(adj(D::deduction, K::amount, std::nullopt), 4000), 0);
  EXPECT_EQ(adjustmentPence(adj(D::deduction, K::amount, 700), 4000), 700);

  // Percentages all taken of the gross, never of each other.
  EXPECT_EQ(applyAdjustments({adj(D::bonus, K::percent, 1000), adj(D::bonus, K::percent, 1000),
                              adj(D::deduction, K::amount, 500)},
                             10000),
            (AdjustedPay{2000, 500, 11500}));
  // 1000 + 100 - 5000 would be -3900.
  EXPECT_EQ(applyAdjustments({adj(D::bonus, K::amount, 100), adj(D::deduction, K::amount, 5000)}, 1000),
            (AdjustedPay{100, 5000, 0}))
      << "the net stops at 0 while both sums are reported in full";
  EXPECT_EQ(applyAdjustments({}, 1234), (AdjustedPay{0, 0, 1234}));
}

TEST(PayMath, MinuteTexts) {
  // Hours run on past a day, as 7385 minutes are 123 hours and 5 minutes, and negative minutes
  // read as zero.
  const std::tuple<qint64, const char*, const char*> cases[] = {
      {450, "7h 30m", "07:30"}, {5, "0h 5m", "00:05"}, {60, "1h 0m", "01:00"},
      {-5, "0h 0m", "00:00"},   {0, "0h 0m", "00:00"}, {7385, "123h 5m", "123:05"},
  };
  for (const auto& [m, text, clock] : cases) {
    EXPECT_EQ(formatMinutes(m), text);
    EXPECT_EQ(formatMinutesClock(m), clock);
  }
}

// Weeks run from Monday 4 March, so by the 20th those of the 4th and 11th have ended. The work on
// the 19th lies in the week still running and is in no expected range.
TEST(PendingPeriods, RunsOfUnapprovedWork) {
  const PayCadence weekly(PayCycle::weeks, 1, QDate(2024, 3, 4));
  const QDate today(2024, 3, 20), since(2024, 3, 4);
  const QSet<QDate> work{QDate(2024, 3, 5), QDate(2024, 3, 12), QDate(2024, 3, 14), QDate(2024, 3, 19)};
  const PayPeriod firstWeek = locked(QDate(2024, 3, 4), QDate(2024, 3, 10));
  const auto d = [](int day) { return QDate(2024, 3, day); };

  // Weeks from Sundays after the Monday week of 4 March was approved.
  const PayCadence sundays(PayCycle::weeks, 1, QDate(2024, 3, 10));
  struct Case {
    const char* name;
    QList<PayPeriod> periods;
    bool salaried;
    QList<DateRange> expected;
    const PayCadence* cadence = nullptr;  // weekly from Mondays
    QDate on = QDate(2024, 3, 20);        // today
  };
  // Ranges come newest first. A worker paid by time gets a range from the first to the last worked
  // day, so the 12th to the 14th spans an idle 13th, while a salaried one gets the whole open
  // week. An approved day cuts a range in two. With Sunday weeks, 10 to 16 March is still running
  // on the 14th, so nothing is due yet.
  const Case cases[] = {
      {"worked days", {firstWeek}, false, {{d(12), d(14)}}},
      {"salaried", {firstWeek}, true, {{d(11), d(17)}}},
      {"split by a locked day", {firstWeek, locked(d(13), d(13))}, false, {{d(14), d(14)}, {d(12), d(12)}}},
      {"unlocked covers nothing",
       {locked(d(4), d(10), PayPeriodStatus::unlocked)},
       false,
       {{d(12), d(14)}, {d(5), d(5)}}},
      {"a Sunday week whose Sunday is approved: its other days once it has ended", {firstWeek}, false, {{d(12), d(14)}},
       &sundays},
      {"a Sunday week whose Sunday is approved: nothing while it runs", {firstWeek}, false, {}, &sundays, d(14)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pendingRanges(c.cadence ? *c.cadence : weekly, since, c.periods, c.salaried, c.on, work), c.expected)
        << c.name;

  // The start in 2021 would let this work in, but 730 days before 20 March 2024 is 21 March 2022,
  // and the work is from the 1st of that month.
  EXPECT_TRUE(pendingRanges(weekly, QDate(2021, 1, 1), {}, false, today, {QDate(2022, 3, 1)}).isEmpty())
      << "work older than 730 days";
}
