#pragma once
// The events of a streamed answer, one per "data:" line of the "ai-assistant" response.

#include "app/core/domain/assistant/data/assistant_models.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace app {

struct AssistantMeta {
  QString conversationId;
  QString messageId;
  bool operator==(const AssistantMeta&) const = default;
};
struct AssistantToolStarted {
  QString name;
  bool operator==(const AssistantToolStarted&) const = default;
};
struct AssistantDelta {
  QString text;
  bool operator==(const AssistantDelta&) const = default;
};
struct AssistantReset {
  bool operator==(const AssistantReset&) const = default;
};
struct AssistantDone {
  std::optional<QString> text;
  QStringList suggestions;
  QStringList sources;
  std::optional<AssistantProposal> proposal;
  bool operator==(const AssistantDone&) const = default;
};
// Every expected failure, the server's and the client's own: "role", "host" or the server's code.
struct AssistantFailed {
  QString code;
  bool operator==(const AssistantFailed&) const = default;
};

using AssistantEvent =
    std::variant<AssistantMeta, AssistantToolStarted, AssistantDelta, AssistantReset, AssistantDone, AssistantFailed>;

// None for an unknown or missing "type"; throws RowFormatError for a member of the wrong kind.
[[nodiscard]] std::optional<AssistantEvent> assistantEventFromJson(const QJsonObject& object);
[[nodiscard]] AssistantDone assistantDoneFromJson(const QJsonObject& object);
// None for every line that carries no readable event; never throws.
[[nodiscard]] std::optional<AssistantEvent> assistantEventFromLine(const QString& line);

}  // namespace app
