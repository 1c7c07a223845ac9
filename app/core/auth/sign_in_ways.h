#pragma once
// Which ways of signing in an account has.

#include "app/core/auth/auth_providers.h"
#include "platform/backend/session.h"

#include <optional>

namespace app {

struct SignInWays {
  bool usernameOnly = false;    // the e-mail is the username's synthetic address
  bool confirmedPhone = false;  // a phone number with a confirmation time
  bool google = false;
  bool apple = false;
  bool operator==(const SignInWays&) const = default;
};

[[nodiscard]] SignInWays signInWaysOf(const pobi::AuthUser& user);

// Which identity-provider buttons the screens offer. Both are off in this system: the repository
// operations and the screen paths exist, the buttons do not.
struct SocialDoors {
  bool apple = false;
  bool google = false;
  [[nodiscard]] bool any() const { return apple || google; }
};
[[nodiscard]] SocialDoors socialDoors();

// None when signed out or when the session cannot be read.
inline const pobi::Provider<std::optional<SignInWays>> signInWaysProvider{
    QStringLiteral("signInWaysProvider"), [](pobi::Ref& ref) -> std::optional<SignInWays> {
      try {
        const auto session = ref.watch(sessionProvider);
        if (!session) return std::nullopt;
        return signInWaysOf(session->user);
      } catch (...) {
        return std::nullopt;
      }
    }};

}  // namespace app
