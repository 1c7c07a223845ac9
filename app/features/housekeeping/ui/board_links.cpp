/*
 * Holds three replaceable functions, one per accessor, made empty on the first call and shared by
 * all later callers.
 */
#include "app/features/housekeeping/ui/board_links.h"

namespace app {

DayReportOpener& dayReportOpener() {
  static DayReportOpener opener;
  return opener;
}

BoardJobScreenMaker& boardJobScreenMaker() {
  static BoardJobScreenMaker maker;
  return maker;
}

MaintenanceDayScreenMaker& maintenanceDayScreenMaker() {
  static MaintenanceDayScreenMaker maker;
  return maker;
}

}  // namespace app
