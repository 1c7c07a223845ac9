#include "app/core/places/tracking.h"

namespace app {

void TrackingService::stop() {}

}  // namespace app
