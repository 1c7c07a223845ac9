/*
 * Keeps each hook in a function-local static, made empty on the first call and returned by
 * reference for setting or calling.
 */
#include "app/features/stock/ui/stock_links.h"

namespace app {

FlatsSetupScreenMaker& flatsSetupScreenMaker() {
  static FlatsSetupScreenMaker hook;
  return hook;
}

FlatEditorOpener& flatEditorOpener() {
  static FlatEditorOpener hook;
  return hook;
}

BuildingLinenScreenMaker& buildingLinenScreenMaker() {
  static BuildingLinenScreenMaker hook;
  return hook;
}

}  // namespace app
