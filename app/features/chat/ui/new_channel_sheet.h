#pragma once
// The sheet in which a manager makes a group chat: a name and at least one other member; the
// creator is always a member. The group's id is made once per sheet, so a retried create sends the
// same one.
#include "app/core/domain/chat/data/chat_models.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace pobi {
class ProviderContainer;
}

namespace app {

// The created group, or none when the sheet closed without one.
QCoro::Task<std::optional<ChatChannel>> showNewChannelSheet(QWidget* context, pobi::ProviderContainer& container);

// The name sent: trimmed, one leading "#" taken off.
[[nodiscard]] QString channelNameToSend(const QString& typed);

}  // namespace app
