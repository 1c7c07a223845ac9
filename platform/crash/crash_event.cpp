/*
 * Builds the JSON of events and breadcrumbs and wraps an event into the bytes that are sent.
 * CrashScope::applyTo fills an event from the scope first; buildEnvelope then serialises it
 * through toJson, which calls Breadcrumb::toJson for each crumb. Nothing here keeps state or
 * locks, so a shared scope has to be guarded by its owner.
 */
#include "platform/crash/crash_event.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "platform/crash/dsn.h"

namespace pobi {

QString crashTimestamp(const QDateTime& t) {
  // Converted to UTC first, so the text ends in Z whatever zone t was in.
  return t.toUTC().toString(Qt::ISODateWithMs);
}

QString newEventId() {
  // Id128 writes the UUID without braces or dashes, which gives the 32 hex digits.
  return QUuid::createUuid().toString(QUuid::Id128);
}

QJsonObject Breadcrumb::toJson() const {
  QJsonObject o{{"timestamp", crashTimestamp(timestamp)}, {"type", type}, {"level", level}};
  if (!category.isEmpty()) o.insert("category", category);
  if (!message.isEmpty()) o.insert("message", message);
  if (!data.isEmpty()) o.insert("data", data);
  return o;
}

QJsonObject CrashEvent::toJson() const {
  QJsonObject o{{"event_id", eventId},       {"timestamp", crashTimestamp(timestamp)},
                {"platform", "native"},      {"level", level},
                {"environment", environment}};
  // Inserted even when there is no user id, as an empty object; exception and message are left out
  // when absent.
  QJsonObject user;
  if (userId) user.insert("id", *userId);
  o.insert("user", user);
  QJsonObject tagsJson;
  for (auto it = tags.cbegin(); it != tags.cend(); ++it) tagsJson.insert(it.key(), it.value());
  o.insert("tags", tagsJson);
  QJsonArray crumbs;
  for (const auto& b : breadcrumbs) crumbs.append(b.toJson());
  o.insert("breadcrumbs", QJsonObject{{"values", crumbs}});
  if (!exceptions.empty()) {
    QJsonArray values;
    for (const auto& e : exceptions) {
      QJsonObject v{{"type", e.type}, {"value", e.value}};
      if (!e.stackFrames.isEmpty()) {
        // The wire form lists the outermost frame first.
        QJsonArray frames;
        // Walked backwards because stackFrames starts with the innermost call: read, load, main is
        // written as main, load, read.
        for (auto it = e.stackFrames.crbegin(); it != e.stackFrames.crend(); ++it)
          frames.append(QJsonObject{{"function", *it}});
        v.insert("stacktrace", QJsonObject{{"frames", frames}});
      }
      values.append(v);
    }
    o.insert("exception", QJsonObject{{"values", values}});
  }
  if (message) o.insert("message", QJsonObject{{"formatted", *message}});
  return o;
}

QString CrashEvent::searchText() const {
  QStringList parts;
  for (const auto& e : exceptions) parts << e.type + QLatin1Char(' ') + e.value;
  parts << message.value_or(QString());
  return parts.join(QLatin1Char(' '));
}

void CrashScope::applyTo(CrashEvent& event) const {
  // A user id set on the event itself wins over the scope's.
  if (!event.userId) event.userId = userId;
  for (auto it = tags.cbegin(); it != tags.cend(); ++it)
    if (!event.tags.contains(it.key())) event.tags.insert(it.key(), it.value());
  // The scope's trail goes in front, so crumbs the event already carried come last.
  event.breadcrumbs.insert(event.breadcrumbs.begin(), breadcrumbs.begin(), breadcrumbs.end());
}

QByteArray buildEnvelope(const CrashEvent& event, const Dsn& dsn, const QDateTime& sentAt) {
  // Serialised first because the item header states its length. That length counts UTF-8 bytes
  // without the closing newline: {"a":"é"} is 9 characters but 10 bytes. Compact output has no
  // line breaks, so each header stays on one line.
  const QByteArray payload = QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact);
  const QJsonObject header{{"event_id", event.eventId}, {"sent_at", crashTimestamp(sentAt)}, {"dsn", dsn.text}};
  const QJsonObject item{{"type", "event"}, {"length", payload.size()}};
  return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' +
         QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

QString breadcrumbUrl(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

}  // namespace pobi
