#pragma once
// Assigning many flats at once: which rows can take people, and who is new on which flat, so the
// list shows them as planned before the one write lands.

#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/scheduling/data/planned_shift.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

namespace app {

// The record id of a person planned and not yet written.
inline const QString kPendingRecord = QStringLiteral("pending");

struct BulkAssignPlan {
  QStringList flatIds;
  QHash<QString, QList<DayListAssignee>> additions;
  [[nodiscard]] bool isEmpty() const { return flatIds.isEmpty(); }
};

// Rows with a status, in order.
[[nodiscard]] QList<DayListRow> assignableRows(const QList<DayListRow>& rows);
// Per row, the chosen people not already there in the same kind; cleanings first.
[[nodiscard]] BulkAssignPlan planBulkAssign(const QList<DayListRow>& rows, const QStringList& handymen,
                                            const QStringList& housekeepers);
// A shift covering these areas and buildings reaches the flat: by its area, or failing that by its
// building. A flat with neither is reached by no shift.
[[nodiscard]] bool coversFlat(const QStringList& areaIds, const QStringList& buildingIds, const Flat& flat);
// The workers whose planned shift that day (in the organisation's zone) covers the flat, in the
// order first met, each once and none of `leaveOut`. Housekeepers come from cleaning shifts and
// both; handymen from maintenance shifts and both, and only while the flat's maintenance reminder
// is on.
[[nodiscard]] QStringList autoAssignHousekeepers(const QStringList& leaveOut, QDate day, const Flat& flat,
                                                 const QList<PlannedShift>& shifts, const QString& zone);
[[nodiscard]] QStringList autoAssignHandymen(const QStringList& leaveOut, QDate day, DayFlags flags, const Flat& flat,
                                             const QList<PlannedShift>& shifts, const QString& zone);
// The occupancy a round place takes from the flat's status; turnover when it has none.
[[nodiscard]] Occupancy occupancyFor(const std::optional<DayStatus>& status);

}  // namespace app
