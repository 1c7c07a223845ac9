/*
 * Keeps one shared opener per link, made on first call, empty until assigned.
 */
#include "app/features/timesheets/ui/timesheet_links.h"

namespace app {

MyRouteOpener& myRouteOpener() {
  static MyRouteOpener opener;
  return opener;
}

ClockDayOpener& clockDayOpener() {
  static ClockDayOpener opener;
  return opener;
}

}  // namespace app
