#include "app/features/housekeeping/ui/board_links.h"

namespace app {

DayReportOpener& dayReportOpener() {
  static DayReportOpener opener;
  return opener;
}

}  // namespace app
