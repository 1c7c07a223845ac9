#pragma once
// Who may start a direct message with whom: never oneself or a former member, and not worker to
// worker.
#include "app/core/auth/profile.h"

#include <optional>

namespace app {

[[nodiscard]] inline bool canDm(const std::optional<Profile>& me, const Profile& other) {
  if (!other.active()) return false;
  if (!me) return true;
  if (other.id() == me->id()) return false;
  return !(me->role() == AppRole::worker && other.role() == AppRole::worker);
}

}  // namespace app
