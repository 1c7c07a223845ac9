/*
 * Each accessor returns a reference to its own function-local static hook, which starts out empty,
 * so assigning through it sets what later callers get.
 */
#include "app/features/tasks/ui/task_links.h"

namespace app {

TaskToMaintenanceMover& taskToMaintenanceMover() {
  static TaskToMaintenanceMover hook;
  return hook;
}

AnnouncementsOpener& announcementsOpener() {
  static AnnouncementsOpener hook;
  return hook;
}

AnnouncementsOpener& announcementComposer() {
  static AnnouncementsOpener hook;
  return hook;
}

}  // namespace app
