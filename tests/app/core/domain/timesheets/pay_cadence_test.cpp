// Pay periods from an anchor: the period holding a date for each rhythm, stepping between periods,
// and the cadence a member's stored settings give.
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <gtest/gtest.h>

using app::DateRange;
using app::PayCadence;
using app::PayCycle;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Renders both days of a range in ISO form, so that a failed case in the table names the dates it
// got.
std::string show(const DateRange& r) {
  return (r.start.toString(Qt::ISODate) + QStringLiteral("..") + r.end.toString(Qt::ISODate)).toStdString();
}

}  // namespace

// Each case builds a fresh cadence from a unit, a count of units and an anchor, and asks for the
// one period that holds the date. Both ends of a range belong to it, so the next period starts on
// the day after end.
TEST(PayCadence, ThePeriodHoldingADate) {
  struct Case {
    PayCycle cycle;
    int n;
    QDate anchor, date;
    DateRange expected;
  };
  // The number of whole periods from the anchor must be rounded down, not towards zero: 17 January
  // is 16 days on, so one fortnight has passed and the period starts on the 15th, while 31
  // December is 1 day before and belongs to period -1, from 18 December. Month starts are counted
  // from the anchor and clamped each time: 31 January gives 28 February, 31 March and 30 April.
  // Stepping from the clamped 28 February would stay on the 28th.
  const Case cases[] = {
      // Fortnightly from Monday 1 January 2024, also before the anchor.
      {PayCycle::weeks, 2, d(2024, 1, 1), d(2024, 1, 17), {d(2024, 1, 15), d(2024, 1, 28)}},
      {PayCycle::weeks, 2, d(2024, 1, 1), d(2024, 1, 14), {d(2024, 1, 1), d(2024, 1, 14)}},
      {PayCycle::weeks, 2, d(2024, 1, 1), d(2023, 12, 31), {d(2023, 12, 18), d(2023, 12, 31)}},
      // Every ten days; the spring clock change between anchor and date changes nothing.
      {PayCycle::days, 10, d(2024, 3, 1), d(2024, 3, 25), {d(2024, 3, 21), d(2024, 3, 30)}},
      {PayCycle::days, 10, d(2024, 3, 1), d(2024, 3, 31), {d(2024, 3, 31), d(2024, 4, 9)}},
      // Monthly from the 31st comes back to the 31st after a short month.
      {PayCycle::months, 1, d(2025, 1, 31), d(2025, 2, 27), {d(2025, 1, 31), d(2025, 2, 27)}},
      {PayCycle::months, 1, d(2025, 1, 31), d(2025, 2, 28), {d(2025, 2, 28), d(2025, 3, 30)}},
      {PayCycle::months, 1, d(2025, 1, 31), d(2025, 3, 31), {d(2025, 3, 31), d(2025, 4, 29)}},
      {PayCycle::months, 1, d(2025, 1, 31), d(2025, 1, 30), {d(2024, 12, 31), d(2025, 1, 30)}},
      // Quarterly, after and before the anchor.
      {PayCycle::months, 3, d(2024, 1, 15), d(2024, 12, 1), {d(2024, 10, 15), d(2025, 1, 14)}},
      {PayCycle::months, 3, d(2024, 1, 15), d(2023, 12, 1), {d(2023, 10, 15), d(2024, 1, 14)}},
  };
  for (const Case& c : cases) {
    const DateRange got = PayCadence(c.cycle, c.n, c.anchor).periodContaining(c.date);
    EXPECT_EQ(got, c.expected) << c.date.toString(Qt::ISODate).toStdString() << " gave " << show(got);
  }
}

TEST(PayCadence, StepsAndRanges) {
  const PayCadence fortnight(PayCycle::weeks, 2, d(2024, 1, 1));
  const DateRange first{d(2024, 1, 1), d(2024, 1, 14)};
  EXPECT_EQ(fortnight.next(first), (DateRange{d(2024, 1, 15), d(2024, 1, 28)}));
  EXPECT_EQ(fortnight.previous(first), (DateRange{d(2023, 12, 18), d(2023, 12, 31)}));
  // A single shared day is enough to bring a period in: 15 January is the first day of the second
  // fortnight.
  const QList<DateRange> between = fortnight.periodsBetween(d(2024, 1, 10), d(2024, 1, 15));
  // Stops the test here on a wrong size, because front() and back() need a list that isn't empty.
  ASSERT_EQ(between.size(), 2);
  EXPECT_EQ(between.front(), first) << "the first period may start before from";
  EXPECT_EQ(between.back().end, d(2024, 1, 28)) << "the last may end after to";
  // The day is cut to the length of the target month, here 29 days in a leap year, and a negative
  // count also crosses the year.
  EXPECT_EQ(app::addMonthsClamped(d(2024, 1, 31), 1), d(2024, 2, 29));
  EXPECT_EQ(app::addMonthsClamped(d(2024, 1, 31), -2), d(2023, 11, 30));
  // The second argument is the weekday that starts the week, 1 for Monday and 7 for Sunday. A date
  // that is itself that weekday is its own start, as 17 March shows.
  EXPECT_EQ(app::startOfWeek(d(2024, 3, 20), 1), d(2024, 3, 18));
  EXPECT_EQ(app::startOfWeek(d(2024, 3, 20), 7), d(2024, 3, 17));
  EXPECT_EQ(app::startOfWeek(d(2024, 3, 17), 7), d(2024, 3, 17));
}

TEST(PayCadence, FallbackFromStoredSettings) {
  const QDate today = d(2024, 3, 20);  // a Wednesday
  struct Case {
    std::optional<QDate> anchor;
    std::optional<QString> type;
    std::optional<QDate> firstLocked;
    std::optional<int> n;
    PayCadence expected;
  };
  // The anchor is the stored one if there is one, else the first locked date, else a day worked
  // out from today: the 1st for months, the start of the week for weeks and days. An unknown or
  // absent type becomes weeks, and a count that is absent, 0 or negative becomes 1.
  const Case cases[] = {
      {std::nullopt, QStringLiteral("months"), std::nullopt, 1, {PayCycle::months, 1, d(2024, 3, 1)}},
      {std::nullopt, QStringLiteral("fortnightly"), std::nullopt, 0, {PayCycle::weeks, 1, d(2024, 3, 18)}},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {PayCycle::weeks, 1, d(2024, 3, 18)}},
      {std::nullopt, QStringLiteral("days"), d(2024, 2, 2), 14, {PayCycle::days, 14, d(2024, 2, 2)}},
      {std::nullopt, QStringLiteral("days"), std::nullopt, -3, {PayCycle::days, 1, d(2024, 3, 18)}},
      {d(2024, 1, 5), QStringLiteral("weeks"), d(2024, 2, 2), 2, {PayCycle::weeks, 2, d(2024, 1, 5)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PayCadence::fallback(c.anchor, c.type, c.firstLocked, c.n, today, 1), c.expected)
        << c.type.value_or(QStringLiteral("(none)")).toStdString();
}
