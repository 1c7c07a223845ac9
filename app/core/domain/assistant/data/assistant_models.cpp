#include "app/core/domain/assistant/data/assistant_models.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/assistant/data/bare_suggestions.h"

#include <QJsonArray>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace app {

QStringList textEntriesOf(const QJsonObject& object, const QString& key, const char* what) {
  const QJsonValue v = object.value(key);
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isArray()) JsonRow(object, what).fail(key, "a list");
  QStringList out;
  for (const QJsonValue& e : v.toArray())
    if (e.isString()) out << e.toString();
  return out;
}

AssistantConversation AssistantConversation::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "assistant_conversations row");
  AssistantConversation out;
  out.id = r.text(QStringLiteral("id"));
  const QJsonValue kind = row.value(QStringLiteral("kind"));
  if (kind == QJsonValue(QStringLiteral("report"))) out.kind = ConversationKind::report;
  if (kind == QJsonValue(QStringLiteral("briefing"))) out.kind = ConversationKind::briefing;
  out.title = r.optText(QStringLiteral("title"));
  out.updatedAt = r.instant(QStringLiteral("updated_at"));
  return out;
}

std::optional<AssistantProposal> AssistantProposal::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  if (o.value(QStringLiteral("ok")) != QJsonValue(true)) return std::nullopt;
  const JsonRow r(o, "assistant proposal");
  AssistantProposal out;
  out.kind = r.optText(QStringLiteral("kind")).value_or(QString());
  const auto title = r.optText(QStringLiteral("title"));
  const auto housekeeper = r.optText(QStringLiteral("housekeeper"));
  out.title = title ? *title : housekeeper.value_or(QString());
  out.summary = r.optText(QStringLiteral("summary")).value_or(QString());
  out.skipped = textEntriesOf(o, QStringLiteral("skipped"), "assistant proposal");
  out.off = textEntriesOf(o, QStringLiteral("off"), "assistant proposal");
  out.applied = o.value(QStringLiteral("applied")) == QJsonValue(true);
  const QJsonValue after = o.value(QStringLiteral("after"));
  if (out.kind == QStringLiteral("reorder_round")) out.housekeeper = housekeeper;
  if (out.kind == QStringLiteral("reorder_round") && after.isArray()) {
    QHash<QString, int> oldAt;
    const QJsonValue before = o.value(QStringLiteral("before"));
    if (before.isArray()) {
      const QJsonArray list = before.toArray();
      for (int i = 0; i < list.size(); ++i) {
        const QJsonValue id = list.at(i).toObject().value(QStringLiteral("assignment_flat_id"));
        if (list.at(i).isObject() && id.isString()) oldAt.insert(id.toString(), i);
      }
    }
    const QJsonArray list = after.toArray();
    for (int i = 0; i < list.size(); ++i) {
      if (!list.at(i).isObject()) r.fail(QStringLiteral("after"), "a list of objects");
      const QJsonObject e = list.at(i).toObject();
      const QJsonValue flat = e.value(QStringLiteral("flat"));
      const int was = oldAt.value(e.value(QStringLiteral("assignment_flat_id")).toString(), i);
      out.steps << ProposalStep{flat.isString() ? flat.toString() : QString(), std::nullopt, std::nullopt, i < was};
    }
    return out;
  }
  const QJsonValue steps = o.value(QStringLiteral("steps"));
  for (const QJsonValue& s : steps.toArray()) {
    if (!s.isObject()) continue;
    const JsonRow step(s.toObject(), "assistant proposal step");
    out.steps << ProposalStep{step.optText(QStringLiteral("label")).value_or(QString()),
                              step.optText(QStringLiteral("detail")), step.optText(QStringLiteral("day")), false};
  }
  return out;
}

QList<std::pair<QString, QList<ProposalStep>>> AssistantProposal::byDay() const {
  QList<std::pair<QString, QList<ProposalStep>>> groups;
  for (const ProposalStep& s : steps) {
    const QString day = s.day.value_or(QString());
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == day; });
    if (it == groups.end()) {
      groups.append({day, {s}});
    } else {
      it->second << s;
    }
  }
  return groups;
}

AssistantMessage AssistantMessage::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "assistant_messages row");
  AssistantMessage out;
  out.id = r.text(QStringLiteral("id"));
  out.conversationId = r.text(QStringLiteral("conversation_id"));
  out.role = r.text(QStringLiteral("role"));
  out.content = r.optText(QStringLiteral("content")).value_or(QString());
  out.createdAt = r.instant(QStringLiteral("created_at"));
  out.suggestions = textEntriesOf(row, QStringLiteral("suggestions"), "assistant_messages row");
  out.sources = textEntriesOf(row, QStringLiteral("sources"), "assistant_messages row");
  out.proposal = AssistantProposal::fromJson(row.value(QStringLiteral("proposal")));
  out.error = r.optText(QStringLiteral("error"));
  if (out.isAssistant()) {
    BareSplit split = splitBareSuggestions(out.content);
    out.content = split.text;
    if (out.suggestions.isEmpty()) out.suggestions = split.suggestions;
  }
  return out;
}

AssistantMessage AssistantMessage::copyWith(std::optional<QString> content, std::optional<QStringList> suggestions,
                                            std::optional<QStringList> sources,
                                            std::optional<AssistantProposal> proposal) const {
  AssistantMessage out = *this;
  if (content) out.content = *content;
  if (suggestions) out.suggestions = *suggestions;
  if (sources) out.sources = *sources;
  if (proposal) out.proposal = proposal;
  return out;
}

std::pair<int, int> parseTimeOfDay(const QJsonValue& value, int defaultHour) {
  const QStringList parts = value.toString().split(QLatin1Char(':'));
  if (parts.size() < 2) return {defaultHour, 0};
  bool hourOk = false;
  bool minuteOk = false;
  const int hour = parts[0].toInt(&hourOk, 10);
  const int minute = parts[1].toInt(&minuteOk, 10);
  return {hourOk ? hour : defaultHour, minuteOk ? minute : 0};
}

AssistantReminder AssistantReminder::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "assistant_reminders row");
  AssistantReminder out;
  out.id = r.text(QStringLiteral("id"));
  out.text = r.optText(QStringLiteral("text")).value_or(QString());
  std::tie(out.hour, out.minute) = parseTimeOfDay(row.value(QStringLiteral("at_time")), 9);
  const QJsonValue days = row.value(QStringLiteral("weekdays"));
  if (!days.isUndefined() && !days.isNull()) {
    if (!days.isArray()) r.fail(QStringLiteral("weekdays"), "a list of numbers");
    QList<int> list;
    for (const QJsonValue& d : days.toArray()) {
      if (!d.isDouble()) r.fail(QStringLiteral("weekdays"), "a list of numbers");
      list << int(std::trunc(d.toDouble()));
    }
    out.weekdays = list;
  }
  out.active = r.flag(QStringLiteral("active"), true);
  return out;
}

AssistantPrefs AssistantPrefs::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "assistant_prefs row");
  AssistantPrefs out;
  out.briefingOn = r.flag(QStringLiteral("briefing_on"), false);
  std::tie(out.briefingHour, out.briefingMinute) = parseTimeOfDay(row.value(QStringLiteral("briefing_time")), 18);
  out.alertsOn = r.flag(QStringLiteral("alerts_on"), false);
  std::tie(out.alertHour, out.alertMinute) = parseTimeOfDay(row.value(QStringLiteral("alert_time")), 14);
  return out;
}

QString hhmm(int hour, int minute) {
  return QStringLiteral("%1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QJsonObject AssistantReminder::toRow() const {
  QJsonValue days = QJsonValue::Null;
  if (weekdays) {
    QJsonArray list;
    for (int d : *weekdays) list.append(d);
    days = list;
  }
  return {{QStringLiteral("text"), text},
          {QStringLiteral("at_time"), hhmm(hour, minute)},
          {QStringLiteral("weekdays"), days},
          {QStringLiteral("active"), active}};
}

QJsonObject AssistantPrefs::toRow() const {
  return {{QStringLiteral("briefing_on"), briefingOn},
          {QStringLiteral("briefing_time"), hhmm(briefingHour, briefingMinute)},
          {QStringLiteral("alerts_on"), alertsOn},
          {QStringLiteral("alert_time"), hhmm(alertHour, alertMinute)}};
}

AssistantPrefs AssistantPrefs::copyWith(std::optional<bool> newBriefingOn, std::optional<int> newBriefingHour,
                                        std::optional<int> newBriefingMinute, std::optional<bool> newAlertsOn,
                                        std::optional<int> newAlertHour, std::optional<int> newAlertMinute) const {
  AssistantPrefs out = *this;
  if (newBriefingOn) out.briefingOn = *newBriefingOn;
  if (newBriefingHour) out.briefingHour = *newBriefingHour;
  if (newBriefingMinute) out.briefingMinute = *newBriefingMinute;
  if (newAlertsOn) out.alertsOn = *newAlertsOn;
  if (newAlertHour) out.alertHour = *newAlertHour;
  if (newAlertMinute) out.alertMinute = *newAlertMinute;
  return out;
}

namespace {

// Trimmed text, none when absent, not a text or blank.
std::optional<QString> trimmedOrNone(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// The "name"/"full_name" of an embedded row, none when the embed is absent or null.
std::optional<QString> embeddedText(const QJsonObject& row, const QString& relation, const QString& key) {
  const QJsonValue v = row.value(relation);
  if (!v.isObject()) return std::nullopt;
  const QJsonValue text = v.toObject().value(key);
  return text.isString() ? std::optional<QString>(text.toString()) : std::nullopt;
}

}  // namespace

GuideFlat GuideFlat::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "guide_flats row");
  GuideFlat out;
  out.flatId = r.text(QStringLiteral("flat_id"));
  out.name = r.text(QStringLiteral("name"));
  out.hasPage = r.flag(QStringLiteral("has_page"), false);
  out.files = r.wholeNumber(QStringLiteral("files"), 0);
  out.links = r.wholeNumber(QStringLiteral("links"), 0);
  return out;
}

GuidePage GuidePage::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "guide_pages row");
  (void)r.optText(QStringLiteral("flat_id"));
  (void)r.instant(QStringLiteral("updated_at"));
  return GuidePage{r.text(QStringLiteral("id")), r.optText(QStringLiteral("body")).value_or(QString())};
}

GuideLink GuideLink::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "guide_links row");
  (void)r.text(QStringLiteral("org_id"));
  (void)r.optText(QStringLiteral("flat_id"));
  (void)r.instant(QStringLiteral("created_at"));
  (void)r.optText(QStringLiteral("title"));
  return GuideLink{r.text(QStringLiteral("id")), r.text(QStringLiteral("url")),
                   trimmedOrNone(row.value(QStringLiteral("title")))};
}

GuideFile GuideFile::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "guide_files row");
  GuideFile out;
  out.id = r.text(QStringLiteral("id"));
  out.orgId = r.text(QStringLiteral("org_id"));
  out.flatId = r.optText(QStringLiteral("flat_id"));
  out.storagePath = r.text(QStringLiteral("storage_path"));
  out.name = r.text(QStringLiteral("name"));
  out.note = trimmedOrNone(row.value(QStringLiteral("note")));
  out.mime = r.text(QStringLiteral("mime"));
  out.sizeBytes = r.wholeNumber(QStringLiteral("size_bytes"), 0);
  const QJsonValue status = row.value(QStringLiteral("status"));
  if (status == QJsonValue(QStringLiteral("ready"))) out.status = GuideFileStatus::ready;
  if (status == QJsonValue(QStringLiteral("unreadable"))) out.status = GuideFileStatus::unreadable;
  out.createdAt = r.instant(QStringLiteral("created_at"));
  return out;
}

GuideFile GuideFile::copyWith(GuideFileStatus newStatus) const {
  GuideFile out = *this;
  out.status = newStatus;
  return out;
}

MemoryNote MemoryNote::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "assistant_memory row");
  (void)r.optText(QStringLiteral("kind"));
  MemoryNote out;
  out.id = r.text(QStringLiteral("id"));
  out.text = r.optText(QStringLiteral("text")).value_or(QString());
  out.source = r.optText(QStringLiteral("source")).value_or(QStringLiteral("person"));
  out.createdAt = r.instant(QStringLiteral("created_at"));
  out.createdBy = r.optText(QStringLiteral("created_by"));
  out.flatName = embeddedText(row, QStringLiteral("flats"), QStringLiteral("name"));
  out.authorName = embeddedText(row, QStringLiteral("profiles"), QStringLiteral("full_name"));
  return out;
}

QString ReportContext::isoDay() const {
  return QStringLiteral("%1-%2-%3")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace app
