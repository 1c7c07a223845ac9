/*
 * Collects the places left undone before a given day and groups them by work day; grouping keeps
 * the order it is given, so passing it the collected list yields the oldest day first.
 */
#include "app/core/domain/housekeeping/logic/unfinished_flats.h"

#include <algorithm>

namespace app {

QList<UnfinishedFlat> unfinishedFlatsBefore(const QList<DailyAssignment>& rounds, const QDate& today) {
  QList<UnfinishedFlat> out;
  for (const DailyAssignment& round : rounds) {
    // Today's own rounds are left out, as their work may still be going on.
    if (!(round.workDate < today)) continue;
    for (const AssignmentFlat& place : round.flats)
      if (place.progress != Progress::finished) out.append({place, round.workDate, round.housekeeperId});
  }
  std::stable_sort(out.begin(), out.end(), [](const UnfinishedFlat& a, const UnfinishedFlat& b) {
    if (a.workDay != b.workDay) return a.workDay < b.workDay;
    return a.flat.sortOrder < b.flat.sortOrder;
  });
  return out;
}

QList<UnfinishedDay> groupUnfinishedByDay(const QList<UnfinishedFlat>& flats) {
  QList<UnfinishedDay> out;
  for (const UnfinishedFlat& f : flats) {
    // Searches the existing groups, so flats of one day join up even when the input is not sorted.
    auto it = std::find_if(out.begin(), out.end(), [&](const UnfinishedDay& d) { return d.day == f.workDay; });
    if (it == out.end()) {
      out.append({f.workDay, {f}});
    } else {
      it->flats.append(f);
    }
  }
  return out;
}

}  // namespace app
