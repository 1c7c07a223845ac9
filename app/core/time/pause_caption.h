#pragma once

#include "platform/backend/instant.h"

#include <QString>

namespace app {

class AppLocalizations;

// "Paused until you turn it back on", or "Paused until 14:30" in the viewer's zone (a weekday before
// the time on another day). The chat's pause and the notification settings show the same words.
[[nodiscard]] QString pausedCaption(const AppLocalizations& t, const pobi::Instant& end, const pobi::Instant& now,
                                    const QString& zone);

}  // namespace app
