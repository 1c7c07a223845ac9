#pragma once
// The location recorder as core sees it: something to stop. The tracking feature puts the recorder
// behind the hook; until it does, there is nothing to stop.
#include <functional>

namespace app {

// Set once by the tracking feature.
void setTrackingStopHook(std::function<void()> hook);
// Stops every running recorder.
void stopTracking();

}  // namespace app
