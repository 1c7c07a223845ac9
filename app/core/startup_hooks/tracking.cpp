/*
 * Makes stopping a no-op, so it can be called repeatedly.
 */
#include "app/core/startup_hooks/tracking.h"

namespace app {

void TrackingService::stop() {}

}  // namespace app
