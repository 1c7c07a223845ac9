/*
 * Filters the flats down to those still to be planned on a day, by collecting the flat ids the
 * rounds already hold and then walking the flats once against their day status.
 */
#include "app/features/housekeeping/logic/ready_to_assign.h"

#include <QSet>

namespace app {

QList<ReadyFlat> readyToAssign(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                               const QHash<QString, DayStatus>& statuses) {
  QSet<QString> planned;
  for (const DailyAssignment& round : rounds)
    for (const AssignmentFlat& place : round.flats)
      if (place.flatId) planned.insert(*place.flatId);
  QList<ReadyFlat> out;
  for (const Flat& flat : flats) {
    const auto status = statuses.constFind(flat.id());
    // A flat without a status for the day is left out.
    if (status == statuses.constEnd() || planned.contains(flat.id())) continue;
    if (*status == DayStatus::empty || *status == DayStatus::staying) continue;
    out.append({flat, *status});
  }
  return out;
}

}  // namespace app
