#pragma once
// When a planned shift that covers areas or buildings is saved, the flats there that already have a
// plan that day go to its worker: a housekeeper gets those with a status added to their round, a
// handyman a job at those with the maintenance reminder on.

#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace app {

struct BackfillArgs {
  QStringList areaIds;
  QStringList buildingIds;
  QList<QDate> days;  // one per saved shift
  ShiftAssignKind kind = ShiftAssignKind::cleaning;
  QString managerId;  // recorded as the maker of a new round
  QString orgId;
  QString workerId;
};

// The flats, in the flats' order, that have a status that day, are not in the worker's round yet
// and are covered by the areas or buildings.
[[nodiscard]] QStringList backfillCleaningPicks(const QList<Flat>& flats, const QHash<QString, DayStatus>& statuses,
                                                const QSet<QString>& inRound, const QStringList& areaIds,
                                                const QStringList& buildingIds);
// The covered flats whose maintenance reminder is on that day, in the flats' order.
[[nodiscard]] QStringList backfillMaintenancePicks(const QList<Flat>& flats, const QList<FlatDayStatusRow>& rows,
                                                   const QStringList& areaIds, const QStringList& buildingIds);

// Adds the places and jobs for one worker over the days and answers how many it added; renews the
// day list when that is above 0. A failure stops it and is thrown; what was added before stays.
QCoro::Task<int> backfillAreaAssignments(pobi::ProviderContainer& container, BackfillArgs args);

}  // namespace app
