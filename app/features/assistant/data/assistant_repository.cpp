/*
 * Streams a question's answer to a callback and sends the approval of a proposal as a database
 * call. ask() checks the session, builds the body with askBody(), then turns the server-sent
 * events into AssistantEvents while it waits for the stream to end. Backend errors caught on the
 * way become one last AssistantFailed, so they reach the caller through the same callback.
 * applyAction() has no such net: what its call throws goes on to the caller.
 */
#include "app/features/assistant/data/assistant_repository.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "platform/backend/functions_client.h"

#include <exception>

namespace app {

QJsonObject AssistantRepository::askBody(const QString& message, const std::optional<QString>& conversationId,
                                         const std::optional<ReportContext>& context) {
  QJsonObject body;
  // Without an id or a context the member is left out altogether, not sent as null.
  if (conversationId) body.insert(QStringLiteral("conversation_id"), *conversationId);
  body.insert(QStringLiteral("message"), message);
  if (context)
    body.insert(QStringLiteral("context"),
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("report")}, {QStringLiteral("day"), context->isoDay()}});
  return body;
}

QCoro::Task<void> AssistantRepository::ask(QString message, std::optional<QString> conversationId,
                                           std::optional<ReportContext> context,
                                           std::function<void(const AssistantEvent&)> onEvent) const {
  const auto session = client_->auth().currentSession();
  if (!session || session->accessToken.isEmpty()) {
    onEvent(AssistantFailed{QStringLiteral("role")});
    co_return;
  }
  const QJsonObject body = askBody(message, conversationId, context);
  std::optional<QString> failed;
  try {
    const pobi::FunctionsClient functions = client_->functions();
    const auto streaming = functions.invokeStreamed(
        QStringLiteral("ai-assistant"), body,
        [onEvent](const pobi::SseEvent& e) {
          // The parser expects a whole stream line, so the "data:" prefix is put back before the
          // payload; an event that parses to nothing is skipped.
          if (auto event = assistantEventFromLine(QStringLiteral("data:") + e.data)) onEvent(*event);
        },
        {{QByteArray("Accept"), QByteArray("text/event-stream")}});
    (void)co_await streaming;
  } catch (const pobi::FunctionException& e) {
    // Details that are not an object read as an empty one, so a missing or non-text "error" ends
    // up as "host".
    const QJsonValue code = e.details.toObject().value(QStringLiteral("error"));
    failed = code.isString() ? code.toString() : QStringLiteral("host");
  } catch (const pobi::BackendException&) {
    failed = QStringLiteral("host");
  }
  if (failed) onEvent(AssistantFailed{*failed});
}

QCoro::Task<QJsonObject> AssistantRepository::applyAction(QString messageId) const {
  const pobi::PostgrestQuery call =
      client_->rpc(QStringLiteral("apply_assistant_action"), QJsonObject{{QStringLiteral("p_message"), messageId}});
  const pobi::PostgrestResponse response = co_await call.execute();
  if (!response.data.isObject())
    co_return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("unknown")}};
  co_return response.data.toObject();
}

}  // namespace app
