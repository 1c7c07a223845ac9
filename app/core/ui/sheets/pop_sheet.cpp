/*
 * Finds the route around a widget and pops it while it is the current one.
 */
#include "app/core/ui/sheets/pop_sheet.h"

namespace app {

bool popSheet(const QWidget* context, pobi::RouteResult result) {
  pobi::Route* route = pobi::Route::of(context);
  if (!route || !route->isCurrent()) return false;
  return route->navigator()->pop(std::move(result));
}

}  // namespace app
