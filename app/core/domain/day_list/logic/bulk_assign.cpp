/*
 * Plans a bulk assignment before anything is written and works out which workers' shifts reach a
 * flat. planBulkAssign compares the chosen people with each row's assignees and collects the
 * missing ones under kPendingRecord. The two autoAssign functions both go through coveringWorkers
 * and differ in the shift kind they leave out; coversFlat decides whether a shift reaches the
 * flat. Everything works on its arguments alone and keeps no state between calls.
 */
#include "app/core/domain/day_list/logic/bulk_assign.h"

#include <QSet>

namespace app {

QList<DayListRow> assignableRows(const QList<DayListRow>& rows) {
  QList<DayListRow> out;
  for (const DayListRow& row : rows)
    if (row.status) out.append(row);
  return out;
}

BulkAssignPlan planBulkAssign(const QList<DayListRow>& rows, const QStringList& handymen,
                              const QStringList& housekeepers) {
  BulkAssignPlan plan;
  for (const DayListRow& row : rows) {
    // Kind and person together form the key, so somebody already cleaning a flat can still be
    // added there for maintenance.
    QSet<std::pair<int, QString>> present;
    for (const DayListAssignee& a : row.assignees) present.insert({int(a.kind), a.personId});
    QList<DayListAssignee> added;
    const auto add = [&](const QStringList& ids, AssigneeKind kind) {
      for (const QString& id : ids)
        if (!present.contains({int(kind), id})) {
          // Recording the id at once keeps a person listed twice in the input from being added
          // twice.
          present.insert({int(kind), id});
          added.append({.personId = id, .kind = kind, .recordId = kPendingRecord});
        }
    };
    add(housekeepers, AssigneeKind::cleaning);
    add(handymen, AssigneeKind::maintenance);
    // A flat that gains nobody stays out of both flatIds and additions, so isEmpty() is true when
    // every chosen person is already in place.
    if (added.isEmpty()) continue;
    plan.flatIds << row.flat.id();
    plan.additions.insert(row.flat.id(), added);
  }
  return plan;
}

bool coversFlat(const QStringList& areaIds, const QStringList& buildingIds, const Flat& flat) {
  if (flat.areaOptionId() && areaIds.contains(*flat.areaOptionId())) return true;
  return flat.buildingOptionId() && buildingIds.contains(*flat.buildingOptionId());
}

namespace {

QStringList coveringWorkers(const QStringList& leaveOut, QDate day, const Flat& flat, const QList<PlannedShift>& shifts,
                            const QString& zone, ShiftAssignKind excluded) {
  QStringList out;
  if (!flat.areaOptionId() && !flat.buildingOptionId()) return out;
  for (const PlannedShift& shift : shifts) {
    // Leaving out one kind lets the remaining kinds through, which is how shifts for both serve
    // housekeepers and handymen alike.
    if (!shift.workerId || shift.assignKind == excluded) continue;
    if (shift.dayIn(zone) != day) continue;
    if (!coversFlat(shift.areaOptionIds, shift.buildingOptionIds, flat)) continue;
    if (leaveOut.contains(*shift.workerId) || out.contains(*shift.workerId)) continue;
    out << *shift.workerId;
  }
  return out;
}

}  // namespace

QStringList autoAssignHousekeepers(const QStringList& leaveOut, QDate day, const Flat& flat,
                                   const QList<PlannedShift>& shifts, const QString& zone) {
  return coveringWorkers(leaveOut, day, flat, shifts, zone, ShiftAssignKind::maintenance);
}

QStringList autoAssignHandymen(const QStringList& leaveOut, QDate day, DayFlags flags, const Flat& flat,
                               const QList<PlannedShift>& shifts, const QString& zone) {
  if (!flags.maintenance) return {};
  return coveringWorkers(leaveOut, day, flat, shifts, zone, ShiftAssignKind::cleaning);
}

Occupancy occupancyFor(const std::optional<DayStatus>& status) {
  // A flat without a status gets the same occupancy as a turnover, though statusRank sorts it
  // last.
  if (!status) return Occupancy::turnover;
  switch (*status) {
    case DayStatus::turnover: return Occupancy::turnover;
    case DayStatus::checkin: return Occupancy::checkin;
    case DayStatus::checkout: return Occupancy::checkout;
    case DayStatus::empty: return Occupancy::empty;
    case DayStatus::staying: return Occupancy::staying;
    case DayStatus::service: return Occupancy::service;
  }
  return Occupancy::turnover;
}

}  // namespace app
