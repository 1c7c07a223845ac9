/*
 * Keeps the one shared maker in a function-local static, built on first call and handed out by
 * reference so callers can replace it.
 */
#include "app/features/day_list/ui/day_list_links.h"

namespace app {

DayListFlatScreenMaker& dayListFlatScreenMaker() {
  static DayListFlatScreenMaker hook;
  return hook;
}

}  // namespace app
