/*
 * Keeps one process-wide opener and forwards each request to it, handing the target over by move.
 */
#include "app/features/notifications/ui/notification_open.h"

namespace app {

namespace {

// A function-local static is built on first use, so an opener registered during static
// initialisation does not depend on the order of source files.
NotificationTargetOpener& targetOpener() {
  static NotificationTargetOpener opener;
  return opener;
}

}  // namespace

void setNotificationTargetOpener(NotificationTargetOpener opener) { targetOpener() = std::move(opener); }

QCoro::Task<void> openNotificationTarget(QWidget* context, pobi::ProviderContainer& container,
                                         NotificationTarget target) {
  if (!targetOpener()) co_return;
  QCoro::Task<void> opening = targetOpener()(context, container, std::move(target));
  co_await std::move(opening);
}

}  // namespace app
