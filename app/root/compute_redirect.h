#pragma once

#include "app/core/auth/auth_snapshot.h"

#include <QString>

#include <optional>

namespace app {

// Where the sign-in state allows the member to be: the location to go to, or none to stay.
[[nodiscard]] std::optional<QString> computeRedirect(const AuthSnapshot& snapshot, const QString& location);

}  // namespace app
