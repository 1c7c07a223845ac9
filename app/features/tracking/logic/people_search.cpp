/*
 * Cleans the typed query with the login-name normaliser and keeps, in their given order, the
 * routes whose lower-cased name contains it.
 */
#include "app/features/tracking/logic/people_search.h"

#include "app/core/auth/login_id.h"

namespace app {

QList<WorkerDayRoute> filterRoutesByQuery(const QList<WorkerDayRoute>& routes, const QString& query) {
  const QString needle = normaliseUsername(query);
  if (needle.isEmpty()) return routes;
  QList<WorkerDayRoute> out;
  for (const WorkerDayRoute& r : routes)
    if (r.name.toLower().contains(needle)) out << r;
  return out;
}

}  // namespace app
