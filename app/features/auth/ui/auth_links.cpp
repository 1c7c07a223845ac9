/*
 * Keeps one shared maker for the whole process, created empty on first use.
 */
#include "app/features/auth/ui/auth_links.h"

namespace app {

LocationPermissionScreenMaker& locationPermissionScreenMaker() {
  static LocationPermissionScreenMaker hook;
  return hook;
}

}  // namespace app
