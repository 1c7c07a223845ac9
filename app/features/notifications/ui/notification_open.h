#pragma once
// The inbox opens a notification's place through the app's composition, which knows every screen and
// puts its opener here when the library loads. Without one, nothing opens.

#include "app/features/notifications/data/notification_target.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using NotificationTargetOpener =
    std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& container, NotificationTarget target)>;
void setNotificationTargetOpener(NotificationTargetOpener opener);

// Completes when what it opened is closed again, or at once when it opened nothing.
QCoro::Task<void> openNotificationTarget(QWidget* context, pobi::ProviderContainer& container,
                                         NotificationTarget target);

}  // namespace app
