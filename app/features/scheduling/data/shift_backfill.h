#pragma once
// After a planned shift is saved: the flats of its areas and buildings that already have work on
// its days go to each of its workers. One worker's failure is reported and the next one follows.
#include "app/core/domain/scheduling/logic/assign_kind.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QStringList>

#include <utility>

namespace app {

struct SavedShiftPlaces {
  QStringList areaIds;
  QStringList buildingIds;
  QList<QDate> days;                                   // the start day of every saved occurrence
  QList<std::pair<QString, ShiftAssignKind>> workers;  // an open shift has none
  QString managerId;
  QString orgId;
};

// How many flats were handed over in all; 0 at once without places.
QCoro::Task<int> backfillSavedShift(pobi::ProviderContainer& container, SavedShiftPlaces saved);

}  // namespace app
