#pragma once
// The order of the live map's people panel: on the clock first, newest ping first; then the others,
// latest clock-out first; then by name (lower-cased, plain code order).
#include "app/features/tracking/data/day_route.h"

#include <QList>

namespace app {

[[nodiscard]] QList<WorkerDayRoute> orderRoutesForPanel(const QList<WorkerDayRoute>& routes);

}  // namespace app
