/*
 * Keeps one slot per opener, returned by reference so that assigning registers it; an unfilled
 * slot is an empty std::function, which callers test before use.
 */
#include "app/features/people/ui/people_links.h"

namespace app {

MyMonthsOpener& myMonthsOpener() {
  static MyMonthsOpener hook;
  return hook;
}

PersonRatingsOpener& personRatingsOpener() {
  static PersonRatingsOpener hook;
  return hook;
}

WorkerTimesheetOpener& workerTimesheetOpener() {
  static WorkerTimesheetOpener hook;
  return hook;
}

ProfileRouteOpener& profileRouteOpener() {
  static ProfileRouteOpener hook;
  return hook;
}

PersonChatOpener& personChatOpener() {
  static PersonChatOpener hook;
  return hook;
}

}  // namespace app
