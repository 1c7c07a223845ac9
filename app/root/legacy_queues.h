#pragma once
// Earlier versions kept the punch and location-ping queues under keys without an owner; start-up
// moves them to the keys of the member who is signed in.

#include "platform/prefs/prefs.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// Only the pings of the signed-in worker move; the legacy key goes whenever it was there.
void adoptLegacyPings(pobi::Prefs& prefs, const std::optional<QString>& memberId);

// Both, punches first. A failure is reported and never stops start-up.
QCoro::Task<void> adoptLegacyDeviceQueues(pobi::Prefs& prefs, std::optional<QString> memberId);

}  // namespace app
