#pragma once
// Worked time as short texts: "3h 05m", compact "45m" / "3h 5m", and decimal hours "1.5".

#include <QString>

namespace app {

class AppLocalizations;

[[nodiscard]] QString formatDuration(const AppLocalizations& texts, qint64 minutes, bool compact = false);

// Whole minutes (negative as 0) over 60, with the pattern "0.#" in the texts' language.
[[nodiscard]] QString formatHoursDecimal(const AppLocalizations& texts, qint64 durationMs);

}  // namespace app
