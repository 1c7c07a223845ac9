// Screens a feature opens of a feature above it: the lower one holds the hook, the composition fills
// it here when the library loads, so every window and every test finds the same roads.

#include "app/features/housekeeping/ui/board_links.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/notifications/ui/notification_open.h"
#include "app/features/place_history/ui/place_history_links.h"
#include "app/features/pride/ui/pride_links.h"
#include "app/features/ratings/ui/performance_screen.h"
#include "app/features/reports/ui/day_report_screen.h"
#include "app/features/timeclock/ui/open_clock_day.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/root/notification_opener.h"

namespace app {

namespace {

bool linkFeatures() {
  setNotificationTargetOpener(openNotificationPlace);
  flatVisitScreenMaker() = [](pobi::ProviderContainer& c, const QString& id) -> QWidget* {
    return new AssignmentFlatScreen(c, id);
  };
  dayReportOpener() = [](QWidget* context, pobi::ProviderContainer& c, QDate day) { openDayReport(context, c, day); };
  myRouteOpener() = [](QWidget* place, std::optional<QDate> day) { return openMyRoute(place, day); };
  clockDayOpener() = [](QWidget* place, QDate day, Profile worker) -> QCoro::Task<void> {
    QCoro::Task<pobi::RouteResult> opening = openClockDay(place, day, std::move(worker));
    co_await std::move(opening);
  };
  performanceMonthsMaker() = [](pobi::ProviderContainer& c) -> QWidget* { return new PerformanceScreen(c, true); };
  return true;
}

[[maybe_unused]] const bool linked = linkFeatures();

}  // namespace

}  // namespace app
