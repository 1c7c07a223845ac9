/*
 * Groups a day's jobs by handyman and orders one handyman's day. Jobs keep their incoming order
 * inside a group; the sort moves only the groups.
 */
#include "app/features/maintenance/logic/day_groups.h"

#include "app/core/domain/day_list/logic/day_list_rows.h"

#include <algorithm>

namespace app {

QList<HandymanDay> groupJobsByHandyman(const QList<MaintenanceJob>& jobs,
                                       const std::function<QString(const QString&)>& nameOf,
                                       const QString& unassignedName) {
  QList<HandymanDay> out;
  for (const MaintenanceJob& j : jobs) {
    // Two empty ids compare equal, so the unassigned jobs share one group, and nameOf is asked
    // once per handyman.
    auto it = std::find_if(out.begin(), out.end(), [&](const HandymanDay& d) { return d.id == j.handymanId; });
    if (it == out.end()) out.append({j.handymanId, j.handymanId ? nameOf(*j.handymanId) : unassignedName, {j}});
    else it->jobs.append(j);
  }
  std::stable_sort(out.begin(), out.end(), [](const HandymanDay& a, const HandymanDay& b) {
    // Past this line both ids exist and may be dereferenced. Names that differ only in case, such
    // as "Ana" and "ana", are ordered by id.
    if (!a.id || !b.id) return !a.id && b.id;
    const int byName = a.name.toLower().compare(b.name.toLower());
    if (byName != 0) return byName < 0;
    return *a.id < *b.id;
  });
  return out;
}

QList<MaintenanceJob> orderJobsForWorker(const QList<MaintenanceJob>& jobs, const QHash<QString, QTime>& etas) {
  bool manual = false;
  for (const MaintenanceJob& j : jobs) manual = manual || j.manualOrder;
  return orderForWorker<MaintenanceJob>(jobs, etas, [](const MaintenanceJob& j) -> std::optional<QString> {
    return j.flatId.value_or(j.id);
  }, manual);
}

}  // namespace app
