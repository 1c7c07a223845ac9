#pragma once
// The guest movement of a flat on one day, as the day list keeps it in "flat_day_status".

#include <QString>

#include <optional>

namespace app {

enum class DayStatus { turnover, checkin, checkout, empty, staying, service };

// The wire text: the value's name.
[[nodiscard]] QString dayStatusName(DayStatus status);
// "DayStatus." and the name.
[[nodiscard]] QString toString(DayStatus status);
// The value whose name is exactly the text; none for none, an empty or any other text.
[[nodiscard]] std::optional<DayStatus> dayStatusFromWire(const std::optional<QString>& text);

}  // namespace app
