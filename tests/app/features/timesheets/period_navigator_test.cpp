// The period navigator: its steps by length or by pay period, the earliest day, and how it looks.
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "tests/support/screenshots.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace period_navigator_test {

using app::DateRange;
using app::PayCadence;
using app::PayCycle;
using app::PeriodNavigator;

// Tests the date arithmetic of PeriodNavigator::stepped from a table, then the widget that uses
// it. The arrows only report a new range through the callback; the shown range changes when the
// host calls setRange, which the test does by hand. Dates are written as month and day of 2025, so
// a range in another year has to be spelled out.
QDate d(int month, int day) { return QDate(2025, month, day); }

TEST(PeriodNavigator, StepsByTheRangesLengthOrByPayPeriodAndNeverBeforeTheFirstDay) {
  // Fortnights counted from 6 January start on 20 January, 3 and 17 February, then 3 and 17 March.
  // One step back from 3 to 5 March therefore gives 17 February to 2 March, although only three
  // days are shown.
  const PayCadence fortnights(PayCycle::weeks, 2, d(1, 6));
  const struct {
    const char* what;
    DateRange from;
    int direction;
    std::optional<PayCadence> cadence;
    // A plain step back from 3 to 9 March would start on 24 February. With 1 March as the first
    // day the whole range moves to 1 to 7 March and keeps its seven days instead of being cut
    // short.
    std::optional<QDate> first;
    DateRange to;
  } cases[] = {
      {"a week forward", {d(3, 3), d(3, 9)}, +1, {}, {}, {d(3, 10), d(3, 16)}},
      {"a week back over the month's edge", {d(3, 3), d(3, 9)}, -1, {}, {}, {d(2, 24), d(3, 2)}},
      {"one day", {d(3, 3), d(3, 3)}, -1, {}, {}, {d(3, 2), d(3, 2)}},
      {"a week across the spring clock change", {d(3, 27), d(4, 2)}, +1, {}, {}, {d(4, 3), d(4, 9)}},
      {"back, held at the first day", {d(3, 3), d(3, 9)}, -1, {}, d(3, 1), {d(3, 1), d(3, 7)}},
      {"the cadence's previous period, whatever is shown", {d(3, 3), d(3, 5)}, -1, fortnights, {}, {d(2, 17), d(3, 2)}},
      {"the cadence's next period", {d(3, 3), d(3, 16)}, +1, fortnights, {}, {d(3, 17), d(3, 30)}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PeriodNavigator::stepped(c.from, c.direction, c.cadence, c.first), c.to) << c.what;
}

TEST(PeriodNavigator, ArrowsReportTheNewRangeAndTheBackArrowRestsAtTheFirstDay) {
  QList<DateRange> reported;
  PeriodNavigator nav(d(3, 3), d(3, 9), [&](QDate s, QDate e) { reported.append({s, e}); }, {.first = d(3, 1)});
  EXPECT_EQ(nav.lengthDays(), 7);
  EXPECT_FALSE(nav.atFirst());
  nav.findChild<app::PressFeedback*>(QStringLiteral("period-back"))->activate();
  ASSERT_EQ(reported.size(), 1);
  EXPECT_EQ(reported[0], (DateRange{d(3, 1), d(3, 7)}));
  EXPECT_EQ(nav.start(), d(3, 3)) << "the host sets the range";
  // Plays the host's part by accepting the reported range. Only now does the navigator stand at
  // its first day and the back arrow switch off.
  nav.setRange(d(3, 1), d(3, 7));
  EXPECT_TRUE(nav.atFirst());
  EXPECT_FALSE(nav.findChild<QWidget*>(QStringLiteral("period-back"))->isEnabled());
  // Calls shift directly, past the disabled arrow, so the limit has to hold in the navigator
  // itself. The range would stay 1 to 7 March, and an unchanged range is not reported.
  nav.shift(-1);
  EXPECT_EQ(reported.size(), 1) << "nothing before the first day";
  // Seven days on from 25 December crosses into 2026, so the expected range cannot use d().
  nav.setRange(d(12, 25), d(12, 31));
  nav.findChild<app::PressFeedback*>(QStringLiteral("period-next"))->activate();
  EXPECT_EQ(reported.back(), (DateRange{QDate(2026, 1, 1), QDate(2026, 1, 7)})) << "the future is always open";
}

TEST(PeriodNavigator, Screenshots) {
  pobitest::shootVariants(QStringLiteral("period-navigator"), [](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 24, 16, 16);
    col->setSpacing(16);
    const auto none = [](QDate, QDate) {};
    col->addWidget(new PeriodNavigator(d(3, 3), d(3, 9), none), 0, Qt::AlignHCenter);
    col->addWidget(new PeriodNavigator(d(3, 3), d(3, 16), none, {.expand = true}));
    // Starts on its first day, so this variant shows the back arrow at rest.
    col->addWidget(new PeriodNavigator(d(3, 1), d(3, 7), none, {.first = d(3, 1), .compact = true}), 0,
                   Qt::AlignHCenter);
    col->addStretch(1);
    return page;
  });
}

}  // namespace period_navigator_test
