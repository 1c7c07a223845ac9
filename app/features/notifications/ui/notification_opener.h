#pragma once
// The one road from a notification to its screen, opened over whatever shows in the current shell and
// organisation. A place whose screen does not exist yet opens the inbox, never nothing.

#include "app/features/notifications/data/notification_target.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

// Completes when what it opened is closed again, or at once when it opened nothing.
QCoro::Task<void> openNotificationTarget(QWidget* context, pobi::ProviderContainer& container,
                                         NotificationTarget target);

// How a chat is opened; by default the shell's "chat" place, or the inbox while there is none.
using ChatOpener = std::function<QCoro::Task<void>(QWidget* context, QString channelId)>;
void setNotificationChatOpener(ChatOpener opener);

// Asks `condition` every 100 ms until it holds or the time is up; its last answer.
QCoro::Task<bool> waitUntil(std::function<bool()> condition,
                            std::chrono::milliseconds timeout = std::chrono::seconds(15));
// The router's path lies inside one of the two shells.
[[nodiscard]] bool isInsideShell(const QString& path);

}  // namespace app
