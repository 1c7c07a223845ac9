#pragma once
// The flats the day builder offers to plan on a day.

#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QHash>
#include <QList>
#include <QString>

namespace app {

struct ReadyFlat {
  Flat flat;
  DayStatus status = DayStatus::turnover;
};

// In the flats' order: those whose movement that day needs a clean (turnover, check-in, checkout,
// service) and that no round of the day holds yet.
[[nodiscard]] QList<ReadyFlat> readyToAssign(const QList<DailyAssignment>& rounds, const QList<Flat>& flats,
                                             const QHash<QString, DayStatus>& statuses);

}  // namespace app
