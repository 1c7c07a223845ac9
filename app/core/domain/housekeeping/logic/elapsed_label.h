#pragma once
// The worked-time text of the live board: "12 min", "1 h 5 min".

#include <QString>

#include <chrono>

namespace app {

class AppLocalizations;

// Whole minutes (seconds dropped, a negative duration as 0): minutes alone under an hour, else
// hours and the remaining minutes.
[[nodiscard]] QString elapsedLabel(const AppLocalizations& texts, std::chrono::microseconds duration);

}  // namespace app
