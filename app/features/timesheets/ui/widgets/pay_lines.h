#pragma once
// The short line beside a pay figure that says how it came about: rate times hours, day rate times
// days, flats counted, short and extra minutes, the salary's share of days, or one day's planned and
// worked time. Plain texts, money in whole pence.

#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

namespace pay_lines {

// "+1h 30m", "−0h 45m": a plus for 0 too.
[[nodiscard]] QString signedMinutes(qint64 minutes);
// Per-day and salary pay only.
[[nodiscard]] std::optional<QString> payBasisLine(const AppLocalizations& texts, const Timesheet& timesheet);
// None when the pay cannot be worked out. `dayRate`: the member's current day rate.
[[nodiscard]] std::optional<QString> payFormula(const AppLocalizations& texts, const Timesheet& timesheet,
                                                std::optional<qint64> dayRate);
// From what was stored when the period was approved.
[[nodiscard]] std::optional<QString> approvedFormula(const AppLocalizations& texts, const PayPeriod& period);
[[nodiscard]] QString payDayLine(const AppLocalizations& texts, const PayDay& day, bool markUnplanned);

}  // namespace pay_lines

}  // namespace app
