#pragma once
// How a chat notifies the member (all messages, mentions only, none), the sheet to choose it, the
// confirmed removal of a chat's history for the member alone, and the row menus' actions.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/features/chat/ui/chat_row.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;

[[nodiscard]] QString chatNotifyLevelLabel(const AppLocalizations& t, ChatNotifyLevel level);
// The levels offered: a direct chat has no mentions-only level.
[[nodiscard]] QList<ChatNotifyLevel> notifyLevelsFor(bool direct);
// The chosen level, or none when closed; writes nothing.
QCoro::Task<std::optional<ChatNotifyLevel>> showNotifyLevelSheet(QWidget* context, ChatNotifyLevel current, bool direct);

// Asks, then hides the chat's messages so far for the member; true when it did.
QCoro::Task<bool> deleteChatForMe(QWidget* context, pobi::ProviderContainer& container, QString chatId);

// One choice of a row menu; reports its own failures. `deleteChat` does nothing here.
QCoro::Task<void> runChatRowAction(QWidget* context, pobi::ProviderContainer& container, ChannelSummary summary,
                                   ChatRowAction action);

}  // namespace app
