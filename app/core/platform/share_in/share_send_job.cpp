/*
 * Turns share jobs into JSON and back, and turns the share panel's inbox jobs into send jobs. The
 * small readers at the top throw ShareJobFormatError, which the nested fromJson methods let
 * through. ShareSendJob::fromJson catches it and answers nullopt, while InboxJob::listFrom passes
 * it to its caller. Writers and readers share their key names as plain literals, so a key has to
 * change on both sides. inboxAsSendJob joins the two forms by giving each open chat the items that
 * have a message id for it.
 */
#include "app/core/platform/share_in/share_send_job.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// None is written as null and the key stays; the optional readers below treat null and a missing
// key alike.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

QString requiredText(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1String(key));
  // A missing key reads as undefined and throws like a wrong type. An empty text is accepted.
  if (!v.isString()) throw ShareJobFormatError(std::string("no text ") + key);
  return v.toString();
}

std::optional<QString> optionalText(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) throw ShareJobFormatError(std::string("not a text ") + key);
  return v.toString();
}

std::optional<int> optionalWhole(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isDouble()) throw ShareJobFormatError(std::string("not a number ") + key);
  // Fractions are cut towards zero: 1080.9 gives 1080.
  return int(std::trunc(v.toDouble()));
}

// Only the list itself is checked. Callers decide about its entries: some pass them to entryMap,
// which throws, others skip what does not fit.
QJsonArray optionalList(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isArray()) throw ShareJobFormatError(std::string("not a list ") + key);
  return v.toArray();
}

QJsonObject entryMap(const QJsonValue& v) {
  if (!v.isObject()) throw ShareJobFormatError("an entry is not a map");
  return v.toObject();
}

}  // namespace

QJsonObject ShareSendMessage::toJson() const {
  return {{QStringLiteral("id"), id},          {QStringLiteral("kind"), kind},
          {QStringLiteral("path"), path},      {QStringLiteral("name"), name},
          {QStringLiteral("caption"), caption}, {QStringLiteral("mime"), orNull(mime)},
          {QStringLiteral("width"), orNull(width)}, {QStringLiteral("height"), orNull(height)},
          {QStringLiteral("poster"), orNull(poster)}};
}

ShareSendMessage ShareSendMessage::fromJson(const QJsonObject& map) {
  ShareSendMessage m;
  m.id = requiredText(map, "id");
  m.kind = requiredText(map, "kind");
  m.path = requiredText(map, "path");
  m.name = requiredText(map, "name");
  // A missing caption becomes empty text, whereas mime, width, height and poster stay none, so
  // "not given" survives a round trip.
  m.caption = optionalText(map, "caption").value_or(QString());
  m.mime = optionalText(map, "mime");
  m.width = optionalWhole(map, "width");
  m.height = optionalWhole(map, "height");
  m.poster = optionalText(map, "poster");
  return m;
}

QJsonObject ShareSendChat::toJson() const {
  QJsonArray list;
  for (const ShareSendMessage& m : messages) list.append(m.toJson());
  return {{QStringLiteral("chatId"), chatId}, {QStringLiteral("name"), orNull(name)},
          {QStringLiteral("messages"), list}};
}

ShareSendChat ShareSendChat::fromJson(const QJsonObject& map) {
  ShareSendChat c;
  c.chatId = requiredText(map, "chatId");
  c.name = optionalText(map, "name");
  // One malformed message fails the whole chat, and through it the job. A missing list gives a
  // chat without messages.
  for (const QJsonValue& v : optionalList(map, "messages")) c.messages.append(ShareSendMessage::fromJson(entryMap(v)));
  return c;
}

// Ids come in chat order and then message order, with landed ones included and duplicates kept.
QStringList ShareSendJob::ids() const {
  QStringList out;
  for (const ShareSendChat& c : chats)
    for (const ShareSendMessage& m : c.messages) out << m.id;
  return out;
}

ShareSendJob ShareSendJob::withLanded(const QStringList& more) const {
  // Works on a copy, so this job stays as it was. Ids that are already in the set change nothing.
  ShareSendJob next = *this;
  for (const QString& id : more) next.landed.insert(id);
  return next;
}

QJsonObject ShareSendJob::toJson() const {
  QJsonArray list;
  for (const ShareSendChat& c : chats) list.append(c.toJson());
  // Sorted so that equal jobs give equal text, whatever order the set hands its ids out in.
  QStringList sorted(landed.begin(), landed.end());
  std::sort(sorted.begin(), sorted.end());
  return {{QStringLiteral("userId"), userId}, {QStringLiteral("orgId"), orgId}, {QStringLiteral("chats"), list},
          {QStringLiteral("landed"), QJsonArray::fromStringList(sorted)}};
}

QString ShareSendJob::toJsonText() const {
  return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

// All or nothing: empty text, broken JSON, or a chat or message lacking a required field gives
// nullopt, never a partial job. Entries of "landed" that are not text are the exception and are
// skipped.
std::optional<ShareSendJob> ShareSendJob::fromJson(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject map = doc.object();
  try {
    ShareSendJob job;
    job.userId = requiredText(map, "userId");
    job.orgId = requiredText(map, "orgId");
    for (const QJsonValue& v : optionalList(map, "chats")) job.chats.append(ShareSendChat::fromJson(entryMap(v)));
    for (const QJsonValue& v : optionalList(map, "landed"))
      if (v.isString()) job.landed.insert(v.toString());
    return job;
  } catch (const ShareJobFormatError&) {
    return std::nullopt;
  }
}

namespace {

QJsonObject optionalMap(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isObject()) throw ShareJobFormatError(std::string("not a map ") + key);
  return v.toObject();
}

// Values that are not text are left out without an error, so one bad title or id does not spoil
// the rest.
QMap<QString, QString> textValues(const QJsonObject& map) {
  QMap<QString, QString> out;
  for (auto it = map.begin(); it != map.end(); ++it)
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  return out;
}

}  // namespace

InboxItem InboxItem::fromJson(const QJsonObject& map) {
  InboxItem item;
  item.kind = requiredText(map, "kind");
  item.name = requiredText(map, "name");
  item.file = requiredText(map, "file");
  item.mime = requiredText(map, "mime");
  // The size is checked but not kept in the item: 2048 passes, while 10.5 or a missing value
  // throws.
  const QJsonValue bytes = map.value(QLatin1String("bytes"));
  if (!bytes.isDouble() || bytes.toDouble() != std::trunc(bytes.toDouble()))
    throw ShareJobFormatError("no whole bytes");
  item.width = optionalWhole(map, "width");
  item.height = optionalWhole(map, "height");
  item.posterFile = optionalText(map, "posterFile");
  // Maps a chat id to the id of this item's message in that chat, which is how inboxAsSendJob
  // reads it.
  item.ids = textValues(optionalMap(map, "ids"));
  return item;
}

// Empty text means no jobs, but text that is not a JSON list throws. An entry that is no object is
// skipped, while an object without a required field throws and no job of the list is returned.
QList<InboxJob> InboxJob::listFrom(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isArray()) throw ShareJobFormatError("the inbox is not a list");
  QList<InboxJob> out;
  for (const QJsonValue& entry : doc.array()) {
    if (!entry.isObject()) continue;
    const QJsonObject map = entry.toObject();
    // Chats that need no more work, gathered first because the chat loop below filters by them.
    // With chats a, b, c, "done" holding a and "refused" having the key c, only b is left. The
    // values under "refused" are not read.
    QSet<QString> settled;
    for (const QJsonValue& v : optionalList(map, "done")) settled.insert(v.toString());
    for (const QString& key : optionalMap(map, "refused").keys()) settled.insert(key);
    InboxJob job;
    job.id = requiredText(map, "id");
    job.userId = requiredText(map, "userId");
    job.folder = requiredText(map, "folder");
    job.orgId = optionalText(map, "orgId");
    job.orgName = optionalText(map, "orgName");
    job.lastError = optionalText(map, "lastError");
    for (const QJsonValue& v : optionalList(map, "chats"))
      if (v.isString() && !settled.contains(v.toString())) job.chats << v.toString();
    job.chatTitles = textValues(optionalMap(map, "chatTitles"));
    job.caption = optionalText(map, "caption").value_or(QString());
    // Entries that are no object are skipped, but an object with a missing or wrong field throws.
    for (const QJsonValue& v : optionalList(map, "items"))
      if (v.isObject()) job.items.append(InboxItem::fromJson(v.toObject()));
    out.append(job);
  }
  return out;
}

ShareSendJob inboxAsSendJob(const InboxJob& job, const QString& orgId) {
  // `landed` stays empty, since listFrom has already taken the settled chats out.
  ShareSendJob out;
  out.userId = job.userId;
  // The job's own organisation wins; the argument only fills in when the job names none.
  out.orgId = job.orgId.value_or(orgId);
  for (const QString& chatId : job.chats) {
    ShareSendChat chat;
    chat.chatId = chatId;
    // Without a title the name stays none instead of becoming empty text.
    if (job.chatTitles.contains(chatId)) chat.name = job.chatTitles.value(chatId);
    for (qsizetype i = 0; i < job.items.size(); ++i) {
      const InboxItem& item = job.items.at(i);
      // No id for this chat means the item is not meant for it.
      if (!item.ids.contains(chatId)) continue;
      // The message keeps the id from the inbox instead of getting a new one. File names are
      // relative to the job's folder: "/in/7" and "a.jpg" give "/in/7/a.jpg". The caption goes
      // with the job's first item only, so of items x and y just x carries it, and a chat that
      // gets only y has none. The initialisers must follow the order in which the members are
      // declared.
      chat.messages.append(ShareSendMessage{
          .id = item.ids.value(chatId),
          .kind = item.kind,
          .path = job.folder + QLatin1Char('/') + item.file,
          .name = item.name,
          .caption = i == 0 ? job.caption : QString(),
          .mime = item.mime,
          .width = item.width,
          .height = item.height,
          .poster = item.posterFile ? std::optional<QString>(job.folder + QLatin1Char('/') + *item.posterFile)
                                    : std::nullopt});
    }
    // A chat with nothing for it is kept: the run skips it.
    out.chats.append(chat);
  }
  return out;
}

}  // namespace app
