#pragma once
// The six facts about the sign-in state that choose the top-level route.

#include "app/core/auth/profile.h"
#include "platform/backend/session.h"
#include "platform/state/async_value.h"

#include <optional>

namespace app {

struct AuthSnapshot {
  bool waiting = false;        // the intro has not finished, or the profile is still loading
  bool signedIn = false;
  std::optional<AppRole> role = std::nullopt;  // known once the profile is
  bool noProfile = false;      // signed in, and no "profiles" row was found
  bool needsPassword = false;
  bool profileFailed = false;

  bool operator==(const AuthSnapshot&) const = default;
};

// The password flag is carried only once the profile is loaded.
[[nodiscard]] AuthSnapshot authSnapshotFrom(const std::optional<pobi::Session>& session,
                                            const pobi::AsyncValue<std::optional<Profile>>& profile,
                                            bool introDone, bool needsPassword);

}  // namespace app
