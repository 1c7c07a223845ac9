#pragma once
// A member's pay terms in one line, as the people list and the workers list show them to an admin.

#include "app/core/auth/profile.h"

#include <QString>

namespace app {

class AppLocalizations;

// The pay line an admin reads under a member's name, and whether it is the muted "not set" kind.
struct PayLine {
  QString text;
  bool muted = false;
  bool operator==(const PayLine&) const = default;
};
[[nodiscard]] PayLine payLineOf(const AppLocalizations& t, const Profile& member);

}  // namespace app
