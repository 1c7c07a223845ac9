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

}  // namespace app
