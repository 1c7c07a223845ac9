/*
 * Runs the area back-fill for the workers of a saved shift one after another and adds up the
 * counts it gets back.
 */
#include "app/features/scheduling/data/shift_backfill.h"

#include "app/core/domain/day_list/data/area_backfill.h"
#include "app/core/support/crash_reporting.h"

namespace app {

QCoro::Task<int> backfillSavedShift(pobi::ProviderContainer& container, SavedShiftPlaces saved) {
  if (saved.areaIds.isEmpty() && saved.buildingIds.isEmpty()) co_return 0;
  int total = 0;
  for (const auto& [workerId, kind] : saved.workers) {
    // The try sits inside the loop, so a throw costs one worker's count and the loop goes on: with
    // 3, a failure and 2, the total is 5. The sum alone therefore does not tell a caller that
    // somebody was left out.
    try {
      auto handing = backfillAreaAssignments(container, BackfillArgs{.areaIds = saved.areaIds,
                                                                     .buildingIds = saved.buildingIds,
                                                                     .days = saved.days,
                                                                     .kind = kind,
                                                                     .managerId = saved.managerId,
                                                                     .orgId = saved.orgId,
                                                                     .workerId = workerId});
      total += co_await std::move(handing);
    } catch (...) {
      CrashReporting::report(QStringLiteral("area back-fill"), std::current_exception());
    }
  }
  co_return total;
}

}  // namespace app
