#pragma once
// For organisations that clock in only on a planned shift: the plan that lets a clock-in happen now.
#include "app/core/domain/scheduling/data/planned_shift.h"

#include <QList>

#include <optional>

namespace app {

// Published plans with a worker, from `earlyMinutes` before their start up to and including their
// end; the earliest start wins.
[[nodiscard]] std::optional<PlannedShift> planForClockIn(const QList<PlannedShift>& plans, const pobi::Instant& now,
                                                         int earlyMinutes);

}  // namespace app
