/*
 * Keeps one changeable maker per function, created empty on the first call and shared afterwards.
 */
#include "app/features/tracking/ui/tracking_links.h"

namespace app {

DayBoardScreenMaker& dayBoardScreenMaker() {
  static DayBoardScreenMaker hook;
  return hook;
}

OwnTimesheetScreenMaker& ownTimesheetScreenMaker() {
  static OwnTimesheetScreenMaker hook;
  return hook;
}

}  // namespace app
