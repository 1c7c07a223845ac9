#pragma once
// What the route recorder's settings tell the rest of the app: how long the organisation keeps a
// member's route.
#include "app/core/session/app_providers.h"
#include "platform/state/provider.h"

#include <QCoroTask>

#include <optional>

namespace app {

// "ping_retention_days" of the organisation's settings as it was set; none when it is missing or
// below one day.
QCoro::Task<std::optional<int>> loadKnownPingRetentionDays(pobi::Ref& ref);
inline const pobi::FutureProvider<std::optional<int>> knownPingRetentionDaysProvider{
    QStringLiteral("knownPingRetentionDaysProvider"), loadKnownPingRetentionDays};

}  // namespace app
