/*
 * Scans the plans once and keeps the earliest start among those open now; on equal starts the
 * first in the list stays.
 */
#include "app/features/timeclock/logic/clock_in_plan.h"

namespace app {

std::optional<PlannedShift> planForClockIn(const QList<PlannedShift>& plans, const pobi::Instant& now,
                                           int earlyMinutes) {
  std::optional<PlannedShift> best;
  for (const PlannedShift& plan : plans) {
    if (!plan.publishedAt || !plan.workerId) continue;
    // With 10 early minutes, a 09:00 start opens at 08:50 exactly.
    if (plan.startsAt.addSecs(-qint64(earlyMinutes) * 60) > now || plan.endsAt < now) continue;
    if (!best || plan.startsAt < best->startsAt) best = plan;
  }
  return best;
}

}  // namespace app
