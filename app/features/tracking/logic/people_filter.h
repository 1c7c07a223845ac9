#pragma once
// Which of the day's people the live map lists: everyone, or one group by role or trade.
#include "app/core/orgs/profiles_by_id.h"
#include "app/features/tracking/data/day_route.h"

#include <QList>
#include <QString>

namespace app {

enum class MapPeopleFilter { all, managers, handymen, housekeepers };

[[nodiscard]] QString mapPeopleFilterName(MapPeopleFilter filter);
// The first value whose name is the text; anything else is all.
[[nodiscard]] MapPeopleFilter mapPeopleFilterNamed(const QString& name);

[[nodiscard]] int onTheClockCount(const QList<WorkerDayRoute>& routes);
// All gives the list as it is; a group leaves out workers without a profile. Groups overlap.
[[nodiscard]] QList<WorkerDayRoute> filterRoutesByPeople(const QList<WorkerDayRoute>& routes,
                                                         const ProfilesById& profiles, MapPeopleFilter filter);

}  // namespace app
