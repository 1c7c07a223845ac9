/*
 * Turns the grouping choice into its stored text and back. Reading compares against the names the
 * switch writes, so the two directions cannot drift apart.
 */
#include "app/features/day_list/logic/day_list_groups.h"

#include <array>

namespace app {

QString dayListGroupByName(DayListGroupBy g) {
  switch (g) {
    case DayListGroupBy::none: return QStringLiteral("none");
    case DayListGroupBy::building: return QStringLiteral("building");
    case DayListGroupBy::area: return QStringLiteral("area");
    case DayListGroupBy::areaBuilding: return QStringLiteral("areaBuilding");
    case DayListGroupBy::unassigned: return QStringLiteral("unassigned");
  }
  return QStringLiteral("building");
}

QString toString(DayListGroupBy g) { return QStringLiteral("DayListGroupBy.") + dayListGroupByName(g); }

// A new enum value has to join kAll as well as the switch, or its own stored name reads back as
// building. The match is exact: "Area" gives building.
DayListGroupBy dayListGroupByFromName(const std::optional<QString>& name) {
  constexpr std::array kAll{DayListGroupBy::none, DayListGroupBy::building, DayListGroupBy::area,
                            DayListGroupBy::areaBuilding, DayListGroupBy::unassigned};
  if (name)
    for (DayListGroupBy g : kAll)
      if (dayListGroupByName(g) == *name) return g;
  return DayListGroupBy::building;
}

}  // namespace app
