/*
 * Reads the counts of a single day from the housekeeping repository and registers the provider of
 * those counts for the organisation reset and for live updates.
 */
#include "app/core/domain/admin/data/home_day_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/live/live_invalidations.h"

namespace app {

QCoro::Task<DayCounts> readHomeDayCounts(pobi::Ref& ref, QDate day) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  const QDate first(day.year(), day.month(), day.day());
  // A one-day range runs to the next day: 31 March asks for 31 March to 1 April.
  co_return co_await repo.dayCountsInRange(first, first.addDays(1));
}

namespace {

const bool kHomeDayCountsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::homeCounts, QStringLiteral("homeDayCountsProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(homeDayCountsProvider); });
const bool kLiveHomeDayCounts = LiveInvalidations::instance().add(homeDayCountsProvider);

}  // namespace

}  // namespace app
