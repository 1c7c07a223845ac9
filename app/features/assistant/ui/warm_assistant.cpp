/*
 * Once the host has settled, follows the conversation list and, on each report, keeps a second
 * subscription on the messages of whichever conversation is resumable at that moment.
 */
#include "app/features/assistant/ui/warm_assistant.h"

#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/domain/assistant/data/assistant_repository.h"
#include "app/core/ui/behaviour/first_frame.h"

#include <QPointer>
#include <QWidget>

namespace app {

WarmAssistant::WarmAssistant(QWidget* host, pobi::ProviderContainer& providers) : QObject(host), providers_(providers) {
  setObjectName(QStringLiteral("warm-assistant"));
  QPointer<WarmAssistant> self = this;
  afterOpenSettles(
      host, [self] { return !self.isNull(); },
      [self] {
        if (self) self->start();
      });
}

void WarmAssistant::start() {
  started_ = true;
  QPointer<WarmAssistant> self = this;
  conversations_ = providers_.listen(
      assistantConversationsProvider,
      [self] {
        if (self) self->hold();
      },
      true);
}

void WarmAssistant::hold() {
  // Loading and failures change nothing; the assistant loads again when it opens.
  const auto conversations = providers_.read(assistantConversationsProvider);
  if (!conversations.hasValue()) return;
  const std::optional<QString> id = AssistantRepository::resumableIn(conversations.value(), pobi::Instant::now());
  // The list can report changes that leave the resumable id alone; returning here keeps the
  // running message subscription instead of dropping and reopening it.
  if (id == held_) return;
  // The old subscription is closed before anything else, because with an empty id no new one
  // replaces it.
  messages_.close();
  held_ = id;
  // Listening keeps the messages loaded; nothing here reacts to them.
  if (id) messages_ = providers_.listen(assistantMessagesProvider(*id), [] {});
}

}  // namespace app
