/*
 * Turns a member list into the group rows of the people pickers, each with the ids it selects and
 * a subtitle built from their count. Housekeepers and handymen are gathered here from the
 * profiles' own flags, so one member can be in both groups; the other rows get their ids from
 * expandAudience.
 */
#include "app/core/ui/pickers/team_shortcuts.h"

#include "app/core/auth/audience.h"
#include "app/l10n/app_localizations.h"

namespace app {

std::vector<PickerShortcut> teamShortcuts(const AppLocalizations& t, const std::vector<Profile>& members) {
  auto make = [&t](const QString& label, const QString& base, const QStringList& ids) {
    // The set drops repeated ids, so the subtitle counts distinct members: ids a, b, a give 2.
    const QSet<QString> set(ids.begin(), ids.end());
    return PickerShortcut{label, t.taskAudienceExpansion(base, set.size()), set};
  };
  QStringList housekeepers, handymen;
  for (const Profile& p : members) {
    if (p.isHousekeeper()) housekeepers << p.id();
    if (p.isHandyman()) handymen << p.id();
  }
  std::vector<PickerShortcut> out;
  out.push_back(make(t.taskAudienceAdmins(), t.taskAudienceAdmins(), expandAudience(TaskAudience::admins, members)));
  out.push_back(
      make(t.taskAudienceManagers(), t.taskAudienceManagersWho(), expandAudience(TaskAudience::managers, members)));
  if (!housekeepers.isEmpty())
    out.push_back(make(t.taskAudienceHousekeepers(), t.taskAudienceHousekeepers(), housekeepers));
  if (!handymen.isEmpty()) out.push_back(make(t.taskAudienceHandymen(), t.taskAudienceHandymen(), handymen));
  out.push_back(make(t.taskAudienceAll(), t.taskAudienceAll(), expandAudience(TaskAudience::all, members)));
  return out;
}

}  // namespace app
