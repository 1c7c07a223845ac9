#pragma once
// The one road from a notification to its screen, opened over whatever shows in the current shell and
// organisation. A place whose screen does not exist yet opens the inbox, never nothing.

#include "app/core/push/push_service.h"
#include "app/features/notifications/data/notification_target.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

// Completes when what it opened is closed again, or at once when it opened nothing. The inbox reaches
// it through `openNotificationTarget`, put in place when the library loads.
QCoro::Task<void> openNotificationPlace(QWidget* context, pobi::ProviderContainer& container,
                                        NotificationTarget target);

// How a chat is opened; by default the shell's "chat" place, or the inbox while there is none.
using ChatOpener = std::function<QCoro::Task<void>(QWidget* context, QString channelId)>;
void setNotificationChatOpener(ChatOpener opener);

}  // namespace app
