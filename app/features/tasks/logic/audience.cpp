/*
 * Turns an audience choice into member ids in one pass over the profiles, skipping inactive ones.
 */
#include "app/features/tasks/logic/audience.h"

namespace app {

QStringList expandAudience(TaskAudience audience, const QList<Profile>& profiles) {
  QStringList ids;
  for (const Profile& p : profiles) {
    if (!p.active()) continue;
    const bool admin = p.role() == AppRole::admin;
    // An admin matches all three audiences, but the single test below adds the id once.
    const bool manager = admin || p.role() == AppRole::manager;
    if (audience == TaskAudience::all || (audience == TaskAudience::admins && admin) ||
        (audience == TaskAudience::managers && manager))
      ids << p.id();
  }
  return ids;
}

}  // namespace app
