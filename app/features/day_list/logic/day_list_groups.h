#pragma once
// How the day list groups its flats: the remembered choice and its stored names.

#include <QString>

#include <optional>

namespace app {

enum class DayListGroupBy { none, building, area, areaBuilding, unassigned };

// "none", "building", "area", "areaBuilding", "unassigned".
[[nodiscard]] QString dayListGroupByName(DayListGroupBy g);
// "DayListGroupBy." and the name.
[[nodiscard]] QString toString(DayListGroupBy g);
// The value of a stored name; building for none or any other text.
[[nodiscard]] DayListGroupBy dayListGroupByFromName(const std::optional<QString>& name);

}  // namespace app
