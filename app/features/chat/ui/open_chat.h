#pragma once
// The one way into a conversation: at most one page per chat. A chat already open on the caller's
// stack comes back to the top; one open elsewhere moves here. From the list side of a split view
// the chat opens in the detail pane, otherwise as a full page.
#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace pobi {
class ProviderContainer;
class Route;
}

namespace app {

using ChatScreenBuilder = std::function<QWidget*(pobi::ProviderContainer&, const QString& chatId, bool live)>;

// Every conversation page is built through this; the default shows the chat's title.
void setChatScreenBuilder(ChatScreenBuilder builder);
[[nodiscard]] const ChatScreenBuilder& chatScreenBuilder();

// Completes when the page this call opened closes; at once when it only brought one back.
QCoro::Task<void> openChat(QWidget* context, QString chatId, bool live = true);

// Opens a chat from outside the chat place (a share, a notification) as the shell opens any chat: in
// its chat place, beside the list on a desktop. The app's root fills it; without it, openChat.
using ChatPlaceOpener = std::function<QCoro::Task<void>(QWidget* context, QString chatId)>;
void setChatPlaceOpener(ChatPlaceOpener opener);
QCoro::Task<void> openChatInPlace(QWidget* context, QString chatId);

// Whether a page of the chat is open now (for tests and the notification road).
[[nodiscard]] bool chatIsOpen(const QString& chatId);
// The chat that a page opened here shows; empty for any other route.
[[nodiscard]] QString chatOfRoute(const pobi::Route* route);

}  // namespace app
