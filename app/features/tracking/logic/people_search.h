#pragma once
// The live map's name search: a plain, case-blind substring of the route's name; accents match only
// themselves.
#include "app/features/tracking/data/day_route.h"

#include <QList>
#include <QString>

namespace app {

// An empty (or blank) search gives the list as it is.
[[nodiscard]] QList<WorkerDayRoute> filterRoutesByQuery(const QList<WorkerDayRoute>& routes, const QString& query);

}  // namespace app
