/*
 * Keeps one process-wide hook that stopTracking() calls; while it is empty, stopping does nothing.
 */
#include "app/core/places/tracking.h"

namespace app {

namespace {

std::function<void()>& stopHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void setTrackingStopHook(std::function<void()> hook) { stopHook() = std::move(hook); }

void stopTracking() {
  if (stopHook()) stopHook()();
}

}  // namespace app
