/*
 * Keeps the hook in a function-local static, so an assignment made while libraries load finds it
 * constructed.
 */
#include "app/features/maintenance/ui/maintenance_links.h"

namespace app {

JobToTasksMover& jobToTasksMover() {
  static JobToTasksMover hook;
  return hook;
}

}  // namespace app
