/*
 * Folds the session, the profile's loading state and two flags into one comparable value, testing
 * the intro first and the session second, so the profile counts only for a signed-in member.
 */
#include "app/core/auth/auth_snapshot.h"

namespace app {

AuthSnapshot authSnapshotFrom(const std::optional<pobi::Session>& session,
                              const pobi::AsyncValue<std::optional<Profile>>& profile, bool introDone,
                              bool needsPassword) {
  if (!introDone) return {.waiting = true};
  if (!session) return {};
  return profile.when(
      [&](const std::optional<Profile>& p) {
        AuthSnapshot s{.signedIn = true, .noProfile = !p, .needsPassword = needsPassword};
        // A loaded profile without a row leaves the role empty and sets noProfile instead.
        if (p) s.role = p->role();
        return s;
      },
      [](std::exception_ptr) { return AuthSnapshot{.signedIn = true, .profileFailed = true}; },
      [] { return AuthSnapshot{.waiting = true, .signedIn = true}; });
}

}  // namespace app
