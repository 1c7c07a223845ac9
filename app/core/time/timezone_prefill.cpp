/*
 * Picks the device's zone for a member who has none, provided the caller's test accepts it.
 */
#include "app/core/time/timezone_prefill.h"

namespace app {

std::optional<QString> timezoneToPrefill(const std::optional<QString>& memberZone,
                                         const std::optional<QString>& deviceZone,
                                         const std::function<bool(const QString&)>& isKnown) {
  if (memberZone && !memberZone->isEmpty()) return std::nullopt;
  // An empty std::function throws when called, so a missing test is caught first and refuses the
  // zone.
  if (!deviceZone || deviceZone->isEmpty() || !isKnown || !isKnown(*deviceZone)) return std::nullopt;
  return deviceZone;
}

}  // namespace app
