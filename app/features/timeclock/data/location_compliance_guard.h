#pragma once
// The hook through which a running shift would be ended when location is no longer allowed. A
// desktop has no background location to lose, so it never ends anything here.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The automatic clock-out reason the running shift was ended with, or none.
[[nodiscard]] QCoro::Task<std::optional<QString>> enforceLocationCompliance(pobi::ProviderContainer& container);

}  // namespace app
