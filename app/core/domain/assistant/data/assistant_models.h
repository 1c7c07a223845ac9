#pragma once
// The assistant's records as the backend sends them: conversations, their messages, the change an
// answer proposes for approval, and the day a question about a day report refers to. A required
// member missing or of another kind throws RowFormatError and fails the whole read.

#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace app {

enum class ConversationKind { chat, report, briefing };

struct AssistantConversation {
  QString id;
  ConversationKind kind = ConversationKind::chat;
  std::optional<QString> title;
  pobi::Instant updatedAt;

  [[nodiscard]] static AssistantConversation fromJson(const QJsonObject& row);
  bool operator==(const AssistantConversation&) const = default;
};

struct ProposalStep {
  QString label;
  std::optional<QString> detail;
  std::optional<QString> day;  // a day key, yyyy-MM-dd
  bool movedUp = false;
  bool operator==(const ProposalStep&) const = default;
};

struct AssistantProposal {
  QString kind;
  QString title;
  std::optional<QString> housekeeper;  // reorder_round only
  QString summary;
  QList<ProposalStep> steps;
  QStringList skipped;
  QStringList off;
  bool applied = false;

  // None unless the value is an object whose "ok" is exactly true.
  [[nodiscard]] static std::optional<AssistantProposal> fromJson(const QJsonValue& value);
  // Steps grouped by day (none under the empty text), groups in the order their day first occurs.
  [[nodiscard]] QList<std::pair<QString, QList<ProposalStep>>> byDay() const;
  bool operator==(const AssistantProposal&) const = default;
};

struct AssistantMessage {
  QString id;
  QString conversationId;
  QString role;
  QString content;
  pobi::Instant createdAt;
  QStringList suggestions;
  QStringList sources;
  std::optional<AssistantProposal> proposal;
  std::optional<QString> error;

  // An answer's content loses a trailing bare list of suggestions (its suggestions when it has none).
  [[nodiscard]] static AssistantMessage fromJson(const QJsonObject& row);
  [[nodiscard]] bool isAssistant() const { return role == QStringLiteral("assistant"); }
  // Each given value replaces the old one; a value cannot be cleared this way.
  [[nodiscard]] AssistantMessage copyWith(std::optional<QString> content = {}, std::optional<QStringList> suggestions = {},
                                          std::optional<QStringList> sources = {},
                                          std::optional<AssistantProposal> proposal = {}) const;
  bool operator==(const AssistantMessage&) const = default;
};

struct ReportContext {
  QDate day;
  // Year in full, month and day with two digits, joined by hyphens.
  [[nodiscard]] QString isoDay() const;
};

// A time of day stored as "HH:MM[:SS]": fewer than two parts give the default hour and 0; an
// unreadable hour gives the default, an unreadable minute 0. Not checked against 0-23 and 0-59.
[[nodiscard]] std::pair<int, int> parseTimeOfDay(const QJsonValue& value, int defaultHour);

struct AssistantReminder {
  QString id;
  QString text;
  int hour = 9;
  int minute = 0;
  std::optional<QList<int>> weekdays;  // 1 Monday to 7 Sunday
  bool active = true;

  [[nodiscard]] static AssistantReminder fromJson(const QJsonObject& row);
  // text, at_time, weekdays (null for every day) and active as stored.
  [[nodiscard]] QJsonObject toRow() const;
  bool operator==(const AssistantReminder&) const = default;
};

// The member's briefing and alert times; the defaults stand for a member without a row.
struct AssistantPrefs {
  bool briefingOn = false;
  int briefingHour = 18;
  int briefingMinute = 0;
  bool alertsOn = false;
  int alertHour = 14;
  int alertMinute = 0;

  [[nodiscard]] static AssistantPrefs fromJson(const QJsonObject& row);
  // briefing_on, briefing_time, alerts_on and alert_time as stored.
  [[nodiscard]] QJsonObject toRow() const;
  [[nodiscard]] AssistantPrefs copyWith(std::optional<bool> briefingOn = {}, std::optional<int> briefingHour = {},
                                        std::optional<int> briefingMinute = {}, std::optional<bool> alertsOn = {},
                                        std::optional<int> alertHour = {}, std::optional<int> alertMinute = {}) const;
  bool operator==(const AssistantPrefs&) const = default;
};

// The stored text of a time of day: two-digit hour and minute, then ":00".
[[nodiscard]] QString hhmm(int hour, int minute);

// The flats with a guide, as the organisation guide lists them.
struct GuideFlat {
  QString flatId;
  QString name;
  bool hasPage = false;
  int files = 0;
  int links = 0;

  [[nodiscard]] static GuideFlat fromJson(const QJsonObject& row);
  bool operator==(const GuideFlat&) const = default;
};

struct GuidePage {
  QString id;
  QString body;

  [[nodiscard]] static GuidePage fromJson(const QJsonObject& row);
  bool operator==(const GuidePage&) const = default;
};

struct GuideLink {
  QString id;
  QString url;
  std::optional<QString> title;  // trimmed; none when blank

  [[nodiscard]] static GuideLink fromJson(const QJsonObject& row);
  bool operator==(const GuideLink&) const = default;
};

// pending until the server has read the file's text.
enum class GuideFileStatus { pending, ready, unreadable };

struct GuideFile {
  QString id;
  QString orgId;
  std::optional<QString> flatId;  // none for the organisation guide
  QString storagePath;            // in the bucket "guide"
  QString name;
  std::optional<QString> note;    // the file's title; trimmed, none when blank
  QString mime;
  qint64 sizeBytes = 0;
  GuideFileStatus status = GuideFileStatus::pending;
  pobi::Instant createdAt;

  [[nodiscard]] static GuideFile fromJson(const QJsonObject& row);
  [[nodiscard]] GuideFile copyWith(GuideFileStatus newStatus) const;
  bool operator==(const GuideFile&) const = default;
};

// A fact the assistant keeps for the organisation, with its flat's and its author's names.
struct MemoryNote {
  QString id;
  QString text;
  QString source = QStringLiteral("person");
  pobi::Instant createdAt;
  std::optional<QString> createdBy;
  std::optional<QString> flatName;
  std::optional<QString> authorName;

  [[nodiscard]] static MemoryNote fromJson(const QJsonObject& row);
  [[nodiscard]] bool isAssistant() const { return source == QStringLiteral("assistant"); }
  bool operator==(const MemoryNote&) const = default;
};

// The text entries of a list member in order; the empty list when absent or null; any other kind throws.
[[nodiscard]] QStringList textEntriesOf(const QJsonObject& object, const QString& key, const char* what);

}  // namespace app
