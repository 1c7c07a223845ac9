#pragma once
// The assistant's way to the backend: a question streamed through "ai-assistant" and the approval
// of a proposal through "apply_assistant_action".

#include "app/features/assistant/data/assistant_events.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

class AssistantRepository {
 public:
  explicit AssistantRepository(pobi::BackendClient* client) : client_(client) {}

  // Hands each event of the answer to onEvent in order. Every expected failure arrives as one
  // AssistantFailed: "role" when signed out (nothing is sent), "host" when the service cannot be
  // reached or answers in a way not understood, else the server's code.
  [[nodiscard]] QCoro::Task<void> ask(QString message, std::optional<QString> conversationId,
                                      std::optional<ReportContext> context,
                                      std::function<void(const AssistantEvent&)> onEvent) const;

  // The server's answer as it is; anything but an object reads as {"ok": false, "error": "unknown"}.
  [[nodiscard]] QCoro::Task<QJsonObject> applyAction(QString messageId) const;

  // The request body of a question, members in their order.
  [[nodiscard]] static QJsonObject askBody(const QString& message, const std::optional<QString>& conversationId,
                                           const std::optional<ReportContext>& context);

 private:
  pobi::BackendClient* client_;
};

}  // namespace app
