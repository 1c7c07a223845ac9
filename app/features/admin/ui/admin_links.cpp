/*
 * Keeps each opener in a function-local static, built empty on the first call, so it can be
 * assigned during static initialisation in any order. Callers share the one hook by reference and
 * must test it first, since calling an empty std::function throws.
 */
#include "app/features/admin/ui/admin_links.h"

namespace app {

DayBuilderOpener& dayBuilderOpener() {
  static DayBuilderOpener hook;
  return hook;
}

InviteSheetOpener& inviteSheetOpener() {
  static InviteSheetOpener hook;
  return hook;
}

HomeListOpener& homeDraftsOpener() {
  static HomeListOpener hook;
  return hook;
}

HomeItemOpener& homeDraftOpener() {
  static HomeItemOpener hook;
  return hook;
}

HomeItemOpener& homeProfileOpener() {
  static HomeItemOpener hook;
  return hook;
}

HomeGuideOpener& homeGuideOpener() {
  static HomeGuideOpener hook;
  return hook;
}

HomePageMaker& homeLinenStockMaker() {
  static HomePageMaker hook;
  return hook;
}

TimeOffPageMaker& homeTimeOffMaker() {
  static TimeOffPageMaker hook;
  return hook;
}

}  // namespace app
