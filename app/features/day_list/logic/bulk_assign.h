#pragma once
// Assigning many flats at once: which rows can take people, and who is new on which flat, so the
// list shows them as planned before the one write lands.

#include "app/features/day_list/logic/day_list_rows.h"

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
// The occupancy a round place takes from the flat's status; turnover when it has none.
[[nodiscard]] Occupancy occupancyFor(const std::optional<DayStatus>& status);

}  // namespace app
