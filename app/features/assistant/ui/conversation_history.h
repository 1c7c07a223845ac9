#pragma once
// The assistant's history: the recent conversations, one reopened by a tap, one deleted by a swipe
// after a confirmation.

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

// The chosen conversation's id, or none when closed without one.
[[nodiscard]] QCoro::Task<std::optional<QString>> showConversationListSheet(QWidget* context,
                                                                            pobi::ProviderContainer& container);

}  // namespace app
