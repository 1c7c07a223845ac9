#pragma once
// The question before a sign-out that would throw away writes still waiting on this device.
#include "platform/state/provider.h"

#include <QCoroTask>

class QWidget;

namespace app {

// True when the sign-out may go on: nothing waits in any organisation, or the member chose to log
// out anyway. Refused writes do not count: only work that could still be sent is guarded.
[[nodiscard]] QCoro::Task<bool> mayLogOut(QWidget* context, pobi::ProviderContainer& providers);

}  // namespace app
