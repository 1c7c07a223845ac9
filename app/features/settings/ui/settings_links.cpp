/*
 * Keeps one shared opener, built on first call, so load-time assignment works.
 */
#include "app/features/settings/ui/settings_links.h"

namespace app {

OrgGuideOpener& orgGuideOpener() {
  static OrgGuideOpener hook;
  return hook;
}

}  // namespace app
