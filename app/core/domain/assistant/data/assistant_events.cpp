#include "app/core/domain/assistant/data/assistant_events.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/assistant/data/bare_suggestions.h"

#include <QJsonDocument>

namespace app {

AssistantDone assistantDoneFromJson(const QJsonObject& object) {
  const JsonRow r(object, "assistant done event");
  QStringList suggestions = textEntriesOf(object, QStringLiteral("suggestions"), "assistant done event");
  AssistantDone out;
  if (const auto text = r.optText(QStringLiteral("text"))) {
    BareSplit split = splitBareSuggestions(*text);
    out.text = split.text;
    if (suggestions.isEmpty()) suggestions = split.suggestions;
  }
  out.suggestions = suggestions;
  out.sources = textEntriesOf(object, QStringLiteral("sources"), "assistant done event");
  out.proposal = AssistantProposal::fromJson(object.value(QStringLiteral("proposal")));
  return out;
}

std::optional<AssistantEvent> assistantEventFromJson(const QJsonObject& object) {
  const QString type = object.value(QStringLiteral("type")).toString();
  const JsonRow r(object, "assistant event");
  if (type == QStringLiteral("meta")) {
    const QJsonValue conversation = object.value(QStringLiteral("conversation_id"));
    const QJsonValue message = object.value(QStringLiteral("message_id"));
    if (!conversation.isString() || !message.isString()) return std::nullopt;
    return AssistantMeta{conversation.toString(), message.toString()};
  }
  if (type == QStringLiteral("tool")) return AssistantToolStarted{r.optText(QStringLiteral("name")).value_or(QString())};
  if (type == QStringLiteral("delta")) return AssistantDelta{r.optText(QStringLiteral("text")).value_or(QString())};
  if (type == QStringLiteral("reset")) return AssistantReset{};
  if (type == QStringLiteral("done")) return assistantDoneFromJson(object);
  if (type == QStringLiteral("error")) {
    const QJsonValue code = object.value(QStringLiteral("code"));
    return AssistantFailed{code.isString() ? code.toString() : QStringLiteral("host")};
  }
  return std::nullopt;
}

std::optional<AssistantEvent> assistantEventFromLine(const QString& line) {
  if (!line.startsWith(QStringLiteral("data:"))) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(line.mid(5).trimmed().toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  try {
    return assistantEventFromJson(doc.object());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace app
