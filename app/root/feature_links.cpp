// Screens a feature opens of another feature: the opening one holds the hook, the composition fills
// it here when the library loads, so every window and every test finds the same roads.

#include "app/features/admin/ui/admin_links.h"
#include "app/features/announcements/ui/announcements_screen.h"
#include "app/features/assistant/ui/assistant_links.h"
#include "app/features/assistant/ui/assistant_screen.h"
#include "app/features/assistant/ui/guide/guide_screen.h"
#include "app/features/auth/ui/auth_links.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/features/day_list/ui/day_list_links.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/features/housekeeping/ui/board_links.h"
#include "app/features/housekeeping/ui/housekeeping_links.h"
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"
#include "app/features/maintenance/ui/maintenance_day_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/maintenance/ui/maintenance_links.h"
#include "app/features/notifications/ui/notification_open.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/people/ui/invite_sheet.h"
#include "app/features/people/ui/people_links.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/place_history/ui/flat_records_screen.h"
#include "app/features/place_history/ui/place_history_links.h"
#include "app/features/place_history/ui/place_history_screen.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/pride/ui/pride_links.h"
#include "app/features/ratings/ui/performance_screen.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/features/ratings/ui/ratings_links.h"
#include "app/features/reports/ui/day_report_screen.h"
#include "app/features/reports/ui/report_links.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/settings/ui/settings_links.h"
#include "app/features/stock/ui/stock_hub_screen.h"
#include "app/features/stock/ui/stock_links.h"
#include "app/features/tasks/ui/task_detail_screen.h"
#include "app/features/tasks/ui/task_links.h"
#include "app/features/timeclock/ui/location_permission_screen.h"
#include "app/features/timeclock/ui/open_clock_day.h"
#include "app/features/timeclock/ui/timeclock_links.h"
#include "app/features/timesheets/ui/request_time_change_sheet.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/timesheets/ui/worker_own_timesheet_screen.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/features/tracking/ui/tracking_links.h"
#include "app/features/work_moves/ui/work_move_actions.h"
#include "app/root/notification_opener.h"

namespace app {

namespace {

using C = pobi::ProviderContainer;

// These three makers are named functions because several hooks below share them. The widget is
// returned without a parent, so the caller has to take it over.
QWidget* flatScreen(C& c, const QString& assignmentFlatId) { return new AssignmentFlatScreen(c, assignmentFlatId); }
QWidget* jobScreen(C& c, const QString& jobId) { return new MaintenanceJobScreen(c, jobId); }
QWidget* taskScreen(C& c, const QString& taskId) { return new TaskDetailScreen(c, taskId); }

// Not a coroutine itself: it hands back the task of openWorkerRoute, so the caller awaits that one
// directly. The two names are both QString, so the id has to stay first and the name second.
QCoro::Task<void> workerRoute(QWidget* place, QString workerId, QString workerName, QDate day) {
  return openWorkerRoute(place, std::move(workerId), std::move(workerName), day);
}

// Stores functions and does nothing else: no screen is built and no container is touched, which is
// what lets it run while the library is still loading. It returns a value only so that a constant
// can be initialised with it.
bool linkFeatures() {
  // The notification inbox opens its rows through this, so a tapped row and a tapped push message
  // end in the same function.
  setNotificationTargetOpener(openNotificationPlace);
  flatVisitScreenMaker() = [](pobi::ProviderContainer& c, const QString& id) -> QWidget* {
    return new AssignmentFlatScreen(c, id);
  };
  // The body has no return, so the caller gets no task and cannot wait for the report to close.
  dayReportOpener() = [](QWidget* context, pobi::ProviderContainer& c, QDate day) { openDayReport(context, c, day); };
  // A missing day is passed on as nullopt; no default such as today is filled in here.
  myRouteOpener() = [](QWidget* place, std::optional<QDate> day) { return openMyRoute(place, day); };
  // A coroutine rather than a plain forward, because openClockDay yields a route result while this
  // hook promises none: the result is awaited and dropped. The lambda captures nothing, and its
  // parameters are copied into the coroutine frame, so nothing dangles once the lambda call has
  // returned.
  clockDayOpener() = [](QWidget* place, QDate day, Profile worker) -> QCoro::Task<void> {
    QCoro::Task<pobi::RouteResult> opening = openClockDay(place, day, std::move(worker));
    co_await std::move(opening);
  };
  performanceMonthsMaker() = [](pobi::ProviderContainer& c) -> QWidget* { return new PerformanceScreen(c, true); };
  jobVisitScreenMaker() = jobScreen;
  // The day list, the ratings and the reports all lead to the same flat screen, so a change to its
  // constructor is made in flatScreen and in the flat visit lambda above.
  dayListFlatScreenMaker() = flatScreen;
  ratedFlatScreenMaker() = flatScreen;
  ratedJobScreenMaker() = jobScreen;
  ratedTaskScreenMaker() = taskScreen;
  reportFlatScreenMaker() = flatScreen;
  reportJobScreenMaker() = jobScreen;
  reportTaskScreenMaker() = taskScreen;
  boardJobScreenMaker() = jobScreen;
  reportFlatLinenScreenMaker() = [](C& c, const Flat& flat) -> QWidget* { return new FlatLinenScreen(c, flat); };
  // Only the report context is set; the other arguments of the assistant keep their defaults. The
  // day given by the report is the one the context carries.
  reportAssistantScreenMaker() = [](C& c, QDate day) -> QWidget* {
    return new AssistantScreen(c, {.reportContext = ReportContext{day}});
  };
  maintenanceDayScreenMaker() = [](C& c, QDate day) -> QWidget* { return new MaintenanceDayScreen(c, day); };
  // The worker id narrows the board here, whereas the notification opener builds the same screen
  // with an assignment id as well.
  dayBoardScreenMaker() = [](C& c, QDate day, const QString& workerId) -> QWidget* {
    return new AdminLiveBoardScreen(c, day, workerId);
  };
  ownTimesheetScreenMaker() = [](C& c, QDate day) -> QWidget* { return new WorkerOwnTimesheetScreen(c, day); };
  liveMapScreenMaker() = [](C& c) -> QWidget* { return new AdminLiveMapScreen(c); };
  flatsSetupScreenMaker() = [](C& c) -> QWidget* { return new AdminFlatsScreen(c); };
  buildingLinenScreenMaker() = [](C& c, const FlatOption& building) -> QWidget* { return new BuildingLinenScreen(c, building); };
  locationPermissionScreenMaker() = [](C& c, LocationDisclosureMode mode) -> QWidget* {
    return new LocationPermissionScreen(c, mode);
  };
  // The clock day and the profile share one route function, so both hooks have to keep the same
  // parameter list.
  clockDayRouteOpener() = workerRoute;
  profileRouteOpener() = workerRoute;
  // No container is handed over, so the widget is all that pushDayBuilder gets to work from.
  dayBuilderOpener() = [](QWidget* from, QDate day) { return pushDayBuilder(from, day); };
  inviteSheetOpener() = [](QWidget* context, C& c) { return showInviteSheet(context, c); };
  homeDraftsOpener() = [](QWidget* context, C& c) { return openDrafts(context, c); };
  // The id is taken by value and moved on, so the caller's string is not needed after the call.
  homeDraftOpener() = [](QWidget* context, C& c, QString id) { return openDraftDetail(context, c, std::move(id)); };
  homeProfileOpener() = [](QWidget* context, C& c, QString id) {
    return openPersonProfileScreen(context, c, std::move(id));
  };
  // Three hooks open the guide and differ only in GuideArgs. This one is read-only, shows records
  // and carries a note; flatGuideOpener names a flat and uses its name as title; orgGuideOpener
  // leaves everything at the defaults.
  homeGuideOpener() = [](QWidget* context, C& c, std::function<QString(const AppLocalizations&)> note) {
    return openGuide(context, c, GuideArgs{.readOnly = true, .showRecords = true, .note = std::move(note)});
  };
  // Opens on the linen tab, the same place a supplies notification leads to.
  homeLinenStockMaker() = [](C& c) -> QWidget* { return new StockHubScreen(c, StockTab::linen); };
  // The focus is optional: nullopt opens the screen without singling out a request, while a
  // time-off notification passes its request id in the same position.
  homeTimeOffMaker() = [](C& c, std::optional<QString> focus) -> QWidget* {
    return new AdminTimeOffScreen(c, std::move(focus));
  };
  // Both ids have the same type, so swapping them would still compile; the flat has to come before
  // the building.
  placeHistoryOpener() = [](QWidget* context, C& c, std::optional<QString> flatId, std::optional<QString> buildingId) {
    return openPlaceHistory(context, c, std::move(flatId), std::move(buildingId));
  };
  flatGuideOpener() = [](QWidget* context, C& c, QString flatId, QString flatName) {
    return openGuide(context, c, GuideArgs{.flatId = std::move(flatId), .title = std::move(flatName)});
  };
  orgGuideOpener() = [](QWidget* context, C& c) { return openGuide(context, c, GuideArgs{}); };
  flatRecordsOpener() = [](QWidget* context, C& c) { return openFlatRecords(context, c); };
  flatEditorOpener() = [](QWidget* context, C& c, std::optional<Flat> existing) {
    return editFlat(context, c, std::move(existing));
  };
  announcementsOpener() = [](QWidget* context) { return openAnnouncements(context); };
  announcementComposer() = [](QWidget* context) { return composeAnnouncement(context); };
  // This hook and jobToTasksMover are a pair for the two directions. The busy callback is moved
  // through untouched, so whatever it captures has to live as long as the move may call it.
  taskToMaintenanceMover() = [](QWidget* context, C& c, Task task, std::function<void(bool)> busy) {
    return moveTaskToMaintenance(context, c, std::move(task), std::move(busy));
  };
  jobToTasksMover() = [](QWidget* context, C& c, MaintenanceJob job, std::function<void(bool)> busy) {
    return moveJobToTasks(context, c, std::move(job), std::move(busy));
  };
  // Opens the same sheet as the hook of WorkerTimesheetScreen, but with the container the caller
  // supplies instead of one looked up from the widget.
  timeChangeRequestOpener() = [](QWidget* context, C& c, Shift shift) {
    return openRequestTimeChangeSheet(context, c, std::move(shift));
  };
  // Like the ratings and timesheet openers below, this returns nothing, so the caller cannot await
  // the closing of the screen.
  myMonthsOpener() = [](QWidget* context, C& c) { openMyMonths(context, c); };
  personRatingsOpener() = [](QWidget* context, C& c, std::optional<QString> personId) {
    openPersonRatings(context, c, std::move(personId));
  };
  workerTimesheetOpener() = [](QWidget* place, const Profile& worker) { openWorkerTimesheet(place, worker); };
  personChatOpener() = [](QWidget* context, QString chatId) { return openChat(context, std::move(chatId)); };
  return true;
}

// Initialising this constant is what runs linkFeatures. The order of such initialisers across
// source files is not fixed, so linkFeatures must not rely on other globals being ready. Nothing
// refers to the constant by name, so this object has to be linked in explicitly when it comes from
// a static library, or the hooks stay empty.
[[maybe_unused]] const bool linked = linkFeatures();

}  // namespace

}  // namespace app
