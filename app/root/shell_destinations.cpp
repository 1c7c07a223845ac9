/*
 * Fills the ShellScreens table that maps a shell kind and a destination name to a function making
 * that screen. Nothing is built here: each entry waits for a container and then returns a new
 * screen over it. makeAppRouter calls this before it adds the routes that build the shells. The
 * key is the pair of kind and name, so one name can lead to different screens in the two shells,
 * and a screen meant for both needs two entries.
 */
#include "app/root/shell_destinations.h"

#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/assistant/ui/assistant_screen.h"
#include "app/features/chat/ui/chat_home_screen.h"
#include "app/features/day_list/ui/day_list_screen.h"
#include "app/features/help/ui/help_views.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/features/housekeeping/ui/screens/admin_calendar_screen.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/maintenance/ui/handyman_today_screen.h"
#include "app/features/maintenance/ui/maintenance_day_screen.h"
#include "app/features/maintenance/ui/unfinished_jobs_screen.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/people/ui/admin_people_screen.h"
#include "app/features/ratings/ui/performance_screen.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/scheduling/ui/my_schedule_screen.h"
#include "app/features/settings/ui/admin_org_settings_screen.h"
#include "app/features/stock/ui/stock_hub_screen.h"
#include "app/features/tasks/ui/admin_tasks_screen.h"
#include "app/features/tasks/ui/worker_tasks_screen.h"
#include "app/features/timeclock/ui/admin_clock_day_screen.h"
#include "app/features/timeclock/ui/worker_home_screen.h"
#include "app/features/timesheets/ui/admin_time_requests_screen.h"
#include "app/features/timesheets/ui/admin_workers_screen.h"
#include "app/features/timesheets/ui/worker_own_timesheet_screen.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/root/shells/admin_more_screen.h"

namespace app {

// Runs once for each router made, so the same pairs are added again with every new container. That
// is why the lambdas capture nothing: an entry holding a container would tie the table to one
// session. The stated return type gives all of them one signature, whatever class they create.
void registerShellScreens() {
  using K = ShellKind;
  using C = pobi::ProviderContainer;
  // Manager shell.
  ShellScreens::add(K::manager, "home", [](C& c) -> QWidget* { return new AdminHomeScreen(c); });
  // The destination name and the class name differ here, as they do for several entries below.
  // Shells look a screen up by the string, so renaming a class is harmless while changing a string
  // is not.
  ShellScreens::add(K::manager, "clock", [](C& c) -> QWidget* { return new AdminTodayScreen(c); });
  ShellScreens::add(K::manager, "cleaning", [](C& c) -> QWidget* { return new AdminCalendarScreen(c); });
  ShellScreens::add(K::manager, "board", [](C& c) -> QWidget* { return new AdminLiveBoardScreen(c); });
  ShellScreens::add(K::manager, "list", [](C& c) -> QWidget* { return new DayListScreen(c); });
  ShellScreens::add(K::manager, "flats-setup", [](C& c) -> QWidget* { return new AdminFlatsScreen(c); });
  ShellScreens::add(K::manager, "more", [](C& c) -> QWidget* { return new AdminMoreScreen(c); });
  ShellScreens::add(K::manager, "people", [](C& c) -> QWidget* { return new AdminPeopleScreen(c); });
  // The same screen class that the worker shell has under "flats"; "my-jobs" below likewise
  // matches the worker's "jobs". A change to either screen shows in both shells.
  ShellScreens::add(K::manager, "my-flats", [](C& c) -> QWidget* { return new HousekeeperTodayScreen(c); });
  ShellScreens::add(K::manager, "maintenance", [](C& c) -> QWidget* { return new MaintenanceDayScreen(c); });
  ShellScreens::add(K::manager, "my-jobs", [](C& c) -> QWidget* { return new HandymanTodayScreen(c); });
  ShellScreens::add(K::manager, "unfinished-jobs", [](C& c) -> QWidget* { return new UnfinishedJobsScreen(c); });
  // This constructor and the one of ProfileScreen take a pointer to the container, the others a
  // reference.
  ShellScreens::add(K::manager, "settings", [](C& c) -> QWidget* { return new AdminOrgSettingsScreen(&c); });
  ShellScreens::add(K::manager, "profile", [](C& c) -> QWidget* { return new ProfileScreen(&c); });
  ShellScreens::add(K::manager, "tasks", [](C& c) -> QWidget* { return new AdminTasksScreen(c); });
  ShellScreens::add(K::manager, "schedule", [](C& c) -> QWidget* { return new AdminScheduleScreen(c); });
  ShellScreens::add(K::manager, "time-off", [](C& c) -> QWidget* { return new AdminTimeOffScreen(c); });
  // Opens the personal schedule on its availability tab, while "time-off" above leads to the
  // separate admin screen.
  ShellScreens::add(K::manager, "my-time-off", [](C& c) -> QWidget* {
    return new MyScheduleScreen(c, MyScheduleTab::availability);
  });
  ShellScreens::add(K::manager, "time-requests", [](C& c) -> QWidget* { return new AdminTimeRequestsScreen(c); });
  // The manager's entry leads to AdminWorkersScreen; the worker's own timesheet is registered
  // under "hours".
  ShellScreens::add(K::manager, "timesheets", [](C& c) -> QWidget* { return new AdminWorkersScreen(c); });
  ShellScreens::add(K::manager, "stock", [](C& c) -> QWidget* { return new StockHubScreen(c); });
  ShellScreens::add(K::manager, "orders", [](C& c) -> QWidget* { return new DraftsScreen(c); });
  ShellScreens::add(K::manager, "map", [](C& c) -> QWidget* { return new AdminLiveMapScreen(c); });
  ShellScreens::add(K::manager, "performance", [](C& c) -> QWidget* { return new PerformanceScreen(c); });
  ShellScreens::add(K::manager, "chat", [](C& c) -> QWidget* { return new ChatHomeScreen(c); });
  // Worker shell.
  ShellScreens::add(K::worker, "home", [](C& c) -> QWidget* { return new WorkerHomeScreen(c); });
  ShellScreens::add(K::worker, "flats", [](C& c) -> QWidget* { return new HousekeeperTodayScreen(c); });
  ShellScreens::add(K::worker, "jobs", [](C& c) -> QWidget* { return new HandymanTodayScreen(c); });
  ShellScreens::add(K::worker, "profile", [](C& c) -> QWidget* { return new ProfileScreen(&c); });
  // Same name as in the manager shell but another class: "tasks" gives AdminTasksScreen there and
  // WorkerTasksScreen here.
  ShellScreens::add(K::worker, "tasks", [](C& c) -> QWidget* { return new WorkerTasksScreen(c); });
  // Same name, screen and starting tab as the manager's entry, so the two should be changed
  // together.
  ShellScreens::add(K::worker, "my-time-off", [](C& c) -> QWidget* {
    return new MyScheduleScreen(c, MyScheduleTab::availability);
  });
  ShellScreens::add(K::worker, "hours", [](C& c) -> QWidget* { return new WorkerOwnTimesheetScreen(c); });
  ShellScreens::add(K::worker, "chat", [](C& c) -> QWidget* { return new ChatHomeScreen(c); });
  // DraftsScreen gets only the container, here and in the manager shell, so the entry does not
  // tell it which shell it is in.
  ShellScreens::add(K::worker, "orders", [](C& c) -> QWidget* { return new DraftsScreen(c); });
  // Both shells.
  ShellScreens::add(K::manager, "inbox", [](C& c) -> QWidget* { return new NotificationInboxScreen(c); });
  // The second add is needed because an entry counts for one kind only.
  ShellScreens::add(K::worker, "inbox", [](C& c) -> QWidget* { return new NotificationInboxScreen(c); });
  ShellScreens::add(K::manager, "help", [](C& c) -> QWidget* { return new HelpCentreScreen(c); });
  ShellScreens::add(K::worker, "help", [](C& c) -> QWidget* { return new HelpCentreScreen(c); });
  // Added for the manager kind alone; the worker kind gets no "assistant" entry here.
  ShellScreens::add(K::manager, "assistant", [](C& c) -> QWidget* { return new AssistantScreen(c); });
}

}  // namespace app
