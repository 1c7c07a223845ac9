/*
 * Keeps each hook in a function-local static that starts empty and is handed out by reference for
 * assignment; calling one that is still empty throws std::bad_function_call.
 */
#include "app/features/timeclock/ui/timeclock_links.h"

namespace app {

ClockDayRouteOpener& clockDayRouteOpener() {
  static ClockDayRouteOpener hook;
  return hook;
}

LiveMapScreenMaker& liveMapScreenMaker() {
  static LiveMapScreenMaker hook;
  return hook;
}

TimeChangeRequestOpener& timeChangeRequestOpener() {
  static TimeChangeRequestOpener hook;
  return hook;
}

}  // namespace app
