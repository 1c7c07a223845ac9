#pragma once
// The member the board shows a face of: their photo when they have one, else their initials.
#include "app/core/auth/profile.h"

#include <optional>

namespace app {

// Two faces are the same when they show the same member by the same name and photo, so a card
// whose worker changed their photo is built again.
struct CardFace {
  std::optional<Profile> profile;
  bool operator==(const CardFace& other) const;
};

}  // namespace app
