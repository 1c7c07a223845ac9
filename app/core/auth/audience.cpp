/*
 * Filters a member list down to the ids an audience reaches, in the list's order; inactive members
 * are dropped before their role is looked at, even for `all`.
 */
#include "app/core/auth/audience.h"

namespace app {

QStringList expandAudience(TaskAudience audience, const std::vector<Profile>& members) {
  QStringList ids;
  for (const Profile& p : members) {
    if (!p.active()) continue;
    const bool reached = audience == TaskAudience::all ||
                         (audience == TaskAudience::admins && p.role() == AppRole::admin) ||
                         (audience == TaskAudience::managers && p.role() != AppRole::worker);
    if (reached) ids << p.id();
  }
  return ids;
}

}  // namespace app
