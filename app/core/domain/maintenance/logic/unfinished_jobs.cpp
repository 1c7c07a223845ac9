/*
 * Picks out late jobs, sorts them and groups them by day; grouping keeps the order it is given, so
 * sort first.
 */
#include "app/core/domain/maintenance/logic/unfinished_jobs.h"

#include <algorithm>

namespace app {

QList<UnfinishedJob> unfinishedJobsBefore(const QList<MaintenanceJob>& jobs, const QDate& today) {
  QList<UnfinishedJob> out;
  // The comparison is strict: an unfinished job dated today is not listed.
  for (const MaintenanceJob& j : jobs)
    if (j.progress != JobProgress::finished && j.workDate < today) out.append({j});
  std::stable_sort(out.begin(), out.end(), [](const UnfinishedJob& a, const UnfinishedJob& b) {
    if (a.workDate() != b.workDate()) return a.workDate() < b.workDate();
    return a.job.sortOrder < b.job.sortOrder;
  });
  return out;
}

QList<std::pair<QDate, QList<UnfinishedJob>>> groupUnfinishedJobsByDay(const QList<UnfinishedJob>& jobs) {
  QList<std::pair<QDate, QList<UnfinishedJob>>> out;
  for (const UnfinishedJob& j : jobs) {
    // Looks through all groups, so days 3, 4, 3 give two groups: 3 with two jobs, then 4.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == j.workDate(); });
    if (it == out.end()) out.append({j.workDate(), {j}});
    else it->second.append(j);
  }
  return out;
}

}  // namespace app
