#pragma once
// Follows the member's own "profiles" row on a realtime channel of its own: a change a screen shows
// reloads the profile, a move to another organisation is adopted, a deleted row reloads the
// profile so the forced sign-out can act.

#include "platform/state/provider.h"

#include <variant>

namespace app {

// A dropped channel joins again this long after the error.
inline constexpr qint64 kOwnProfileRejoinMs = 3'000;

// Kept alive by the app's root for the session.
std::monostate runProfileWatchdog(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> profileWatchdogProvider{QStringLiteral("profileWatchdogProvider"),
                                                                    runProfileWatchdog};

}  // namespace app
