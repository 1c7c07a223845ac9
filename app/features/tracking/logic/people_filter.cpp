/*
 * Maps each people filter to a text name and back, and narrows the day's routes to a group by
 * looking up each worker's profile.
 */
#include "app/features/tracking/logic/people_filter.h"

namespace app {

QString mapPeopleFilterName(MapPeopleFilter filter) {
  switch (filter) {
    case MapPeopleFilter::all: return QStringLiteral("all");
    case MapPeopleFilter::managers: return QStringLiteral("managers");
    case MapPeopleFilter::handymen: return QStringLiteral("handymen");
    case MapPeopleFilter::housekeepers: return QStringLiteral("housekeepers");
  }
  return QStringLiteral("all");
}

// Compares through mapPeopleFilterName, so both directions share one set of names. A new filter
// must join this list too, or its name reads back as all.
MapPeopleFilter mapPeopleFilterNamed(const QString& name) {
  for (MapPeopleFilter f : {MapPeopleFilter::all, MapPeopleFilter::managers, MapPeopleFilter::handymen,
                            MapPeopleFilter::housekeepers})
    if (mapPeopleFilterName(f) == name) return f;
  return MapPeopleFilter::all;
}

int onTheClockCount(const QList<WorkerDayRoute>& routes) {
  int n = 0;
  for (const WorkerDayRoute& r : routes)
    if (r.isOnTheClock()) ++n;
  return n;
}

QList<WorkerDayRoute> filterRoutesByPeople(const QList<WorkerDayRoute>& routes, const ProfilesById& profiles,
                                           MapPeopleFilter filter) {
  if (filter == MapPeopleFilter::all) return routes;
  QList<WorkerDayRoute> out;
  for (const WorkerDayRoute& r : routes) {
    const Profile* p = profiles.find(r.workerId);
    if (!p) continue;
    // The last branch takes whatever is not managers or handymen, so a new filter needs a branch
    // of its own here.
    const bool in = filter == MapPeopleFilter::managers ? p->role() == AppRole::admin || p->role() == AppRole::manager
                    : filter == MapPeopleFilter::handymen ? p->isHandyman()
                                                          : p->isHousekeeper();
    if (in) out << r;
  }
  return out;
}

}  // namespace app
