#include "app/features/timesheets/ui/timesheet_links.h"

namespace app {

MyRouteOpener& myRouteOpener() {
  static MyRouteOpener opener;
  return opener;
}

}  // namespace app
