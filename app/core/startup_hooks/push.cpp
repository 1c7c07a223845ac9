/*
 * Does nothing for any push call; the tasks are complete when returned.
 */
#include "app/core/startup_hooks/push.h"

namespace app {

QCoro::Task<void> PushService::start(std::function<pobi::BackendClient*()>) { co_return; }
QCoro::Task<void> PushService::unregister() { co_return; }
void PendingPushTap::clear() {}

}  // namespace app
