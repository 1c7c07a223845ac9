#pragma once
// Keeps every open scheduling screen current: a realtime channel of its own per organisation
// ("schedule-<org id>-<n>") on the rows of planned shifts, unavailability and swap requests,
// gathering a burst of changes into one invalidation of the scheduling caches. It never joins again
// by itself after a channel error; a change of organisation or a new session makes a new channel.
#include "platform/state/provider.h"

#include <variant>

namespace app {

inline constexpr qint64 kScheduleQuietMs = 250;
inline constexpr qint64 kScheduleMaxWaitMs = 1'000;

// Kept alive by the app's root for the session.
std::monostate runScheduleWatchdog(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> scheduleWatchdogProvider{QStringLiteral("scheduleWatchdogProvider"),
                                                                     runScheduleWatchdog};

}  // namespace app
