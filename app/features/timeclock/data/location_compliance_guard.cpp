/*
 * Finishes without suspending and yields no reason, whatever container it gets.
 */
#include "app/features/timeclock/data/location_compliance_guard.h"

namespace app {

QCoro::Task<std::optional<QString>> enforceLocationCompliance(pobi::ProviderContainer&) {
  co_return std::nullopt;
}

}  // namespace app
