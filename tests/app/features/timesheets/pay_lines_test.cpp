// The lines beside pay figures, from timesheets the builder makes out of the engine's own results.
#include "app/features/timesheets/ui/widgets/pay_lines.h"
#include "app/core/money/money.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"

#include <gtest/gtest.h>

namespace pay_lines_test {

using namespace app;
using namespace app::pay_lines;

// Checks the wording beside pay figures: the formula, the basis line and the line for a single
// day. sheetOf runs the pay engine over one week and hands its result to buildTimesheet, so most
// expectations rest on computed figures. The last test takes another path and fills a PayPeriod by
// hand, because an approved formula is read from stored values.
const AppLocalizations& texts() { return *AppLocalizations::current(); }
const QString kZone = QStringLiteral("Europe/London");
const QString kMinus = QStringLiteral("\u2212");
const QDate kMon(2024, 3, 4), kSun(2024, 3, 10);

// The shifts argument replaces any shifts in extra, so the engine and the builder see the same
// list. London is on GMT in this week, so the UTC clock times are also local ones.
Timesheet sheetOf(const QList<Shift>& shifts, const PayTermsTimeline& timeline, const PayTerms& fallback,
                  const WorkerPayInputs& extra = {}) {
  WorkerPayInputs in = extra;
  in.shifts = shifts;
  TimesheetInputs built;
  built.pay = computeWorkerPay(kMon, kSun, timeline, fallback, in, kZone);
  return buildTimesheet(kMon, kSun, shifts, kZone, built);
}

// The counter gives each row its own id (t1, t2 and so on), so two rows in one timeline stay
// distinct.
PayTermsRow rowFrom(QDate from, PayTerms terms) {
  static int n = 0;
  return {QStringLiteral("t%1").arg(++n), QStringLiteral("w"), from, terms};
}

TEST(PayLines, FormulasOfEachBasis) {
  const QList<Shift> day{paytest::clocked("2024-03-04T09:00:00Z", "2024-03-04T16:30:00Z")};
  const Timesheet hourly = sheetOf(day, {}, paytest::hourly(1200));
  EXPECT_EQ(payFormula(texts(), hourly, std::nullopt), formatMoney(1200) + " / hour × 07:30");
  EXPECT_EQ(payFormula(texts(), sheetOf(day, {}, paytest::hourly(std::nullopt)), std::nullopt), std::nullopt)
      << "unknown pay has no formula";

  // Hourly then per flat from Wednesday: one piece per segment.
  WorkerPayInputs flats;
  // The flats fall on Thursday, after the switch to per flat, while the shift is on Monday under
  // the hourly terms, so both segments have something to show.
  for (int i = 0; i < 4; ++i) flats.flats.append({QDate(2024, 3, 7), QStringLiteral("studio"), QStringLiteral("w")});
  flats.typePrices = {{QStringLiteral("studio"), 1500}};
  const Timesheet mixed = sheetOf(day, PayTermsTimeline({rowFrom(kMon, paytest::hourly(1200)),
                                                         rowFrom(QDate(2024, 3, 6), paytest::perFlat())}),
                                  paytest::hourly(1200), flats);
  EXPECT_EQ(payFormula(texts(), mixed, std::nullopt),
            formatMoney(1200) + " / hour × 07:30 · 4 flats");

  EXPECT_EQ(signedMinutes(-45), kMinus + "0h 45m");
  EXPECT_EQ(signedMinutes(90), "+1h 30m");
  EXPECT_EQ(signedMinutes(0), "+0h 0m");
}

TEST(PayLines, PerDayLinesWithAndWithoutNetting) {
  // Planned 8 h on three days; worked 8 h, 7 h 45 m and 8 h: 15 minutes short.
  const QList<Shift> shifts{paytest::clocked("2024-03-04T09:00:00Z", "2024-03-04T17:00:00Z"),
                            paytest::clocked("2024-03-05T09:00:00Z", "2024-03-05T16:45:00Z"),
                            paytest::clocked("2024-03-06T09:00:00Z", "2024-03-06T17:00:00Z")};
  WorkerPayInputs in;
  for (const char* d : {"04", "05", "06"})
    in.planned.append(paytest::planned(qPrintable(QStringLiteral("2024-03-%1T09:00:00Z").arg(d)),
                                       qPrintable(QStringLiteral("2024-03-%1T17:00:00Z").arg(d))));
  PayTerms terms = paytest::perDay(9000);
  // 1125 pence an hour is 9000 spread over eight hours, so the missing 15 minutes come to 281.25
  // pence, shown as 281.
  terms.hourlyRatePence = 1125;
  const Timesheet plain = sheetOf(shifts, {}, terms, in);
  EXPECT_EQ(payBasisLine(texts(), plain), "3 days · under " + kMinus + formatMoney(281));
  EXPECT_EQ(payFormula(texts(), plain, 9000), formatMoney(9000) + " / day × 3 days");

  terms.netOverUnder = true;
  EXPECT_EQ(payBasisLine(texts(), sheetOf(shifts, {}, terms, in)),
            "3 days · net " + kMinus + "0h 15m · " + kMinus + formatMoney(281));
  // The net minutes are still stated when neither rule moves money.
  terms.underPolicy = UnderPolicy::ignore;
  terms.overPolicy = OverPolicy::ignore;
  EXPECT_EQ(payBasisLine(texts(), sheetOf(shifts, {}, terms, in)), "3 days · net " + kMinus + "0h 15m · nothing applied");

  const Timesheet missed = sheetOf({}, {}, paytest::perDay(9000), in);
  ASSERT_TRUE(missed.payDayFor(kMon));
  EXPECT_EQ(payDayLine(texts(), *missed.payDayFor(kMon), true), "Planned 8h 0m · missed");
  // Built by hand: 480 planned minutes read as 8h 0m and 525 worked as 8h 45m. The flag decides
  // whether the kind of day is added.
  const PayDay unplanned{kMon, PayDayKind::unplanned, 9000, 480, 525};
  EXPECT_EQ(payDayLine(texts(), unplanned, true), "8h 45m of 8h 0m · unplanned");
  EXPECT_EQ(payDayLine(texts(), unplanned, false), "8h 45m of 8h 0m");
}

TEST(PayLines, ApprovedFormulaReadsWhatWasStored) {
  PayPeriod p;
  p.basisSnapshot = QStringLiteral("hourly");
  p.hourlyRateSnapshot = 1200;
  p.totalMinutes = 450;
  // With a single contract the list is passed over, even though it names another basis here; 450
  // minutes give 07:30.
  p.breakdown = QJsonObject{{"contracts", QJsonArray{QJsonObject{{"basis", "per_flat"}, {"gross", 60}}}}};
  EXPECT_EQ(approvedFormula(texts(), p), formatMoney(1200) + " / hour × 07:30") << "one contract: the snapshot";
  // Two contracts give two pieces. The rate is in pounds, so 12 becomes 1200 pence; 90.6 minutes
  // lose their fraction and read 01:30; gross may be a string.
  p.breakdown = QJsonObject{{"contracts", QJsonArray{QJsonObject{{"basis", "hourly"}, {"rate", 12}, {"minutes", 90.6}},
                                                     QJsonObject{{"basis", "per_flat"}, {"gross", "60.00"}}}}};
  EXPECT_EQ(approvedFormula(texts(), p), formatMoney(1200) + " / hour × 01:30 · " + formatMoney(6000));
  p.breakdown = QJsonObject{{"flats", 3}};
  p.basisSnapshot = QStringLiteral("per_flat");
  EXPECT_EQ(approvedFormula(texts(), p), "3 flats");
  p.basisSnapshot = QStringLiteral("salary");
  EXPECT_EQ(approvedFormula(texts(), p), std::nullopt);
}

}  // namespace pay_lines_test
