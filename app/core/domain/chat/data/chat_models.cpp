/*
 * Converts chat rows between JSON and typed values and derives from them what a chat view shows,
 * such as titles, reaction order and media size. The fromJson functions read through JsonRow, and
 * unknown words for a kind or level fall back to a default instead of failing. A message keeps its
 * payload as raw JSON that the accessors decode on demand, so a payload value of the wrong type
 * throws when it is asked for, not when the row is read. Messages are changed by copying: the
 * with... and as... methods all go through copy and leave the original alone.
 */
#include "app/core/domain/chat/data/chat_models.h"

#include "app/core/data/json_row.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const QString kId = QStringLiteral("id");

QString key(const char* k) { return QString::fromLatin1(k); }

// A payload is a map or nothing; JSON objects always carry text keys.
QJsonObject payloadOf(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject{}; }

// An absent time is written as an explicit null, so the key is there either way.
QJsonValue instantOrNull(const std::optional<pobi::Instant>& at) {
  return at ? QJsonValue(at->toString()) : QJsonValue(QJsonValue::Null);
}

// An optional payload value of one JSON type; another type fails.
QJsonValue typed(const QJsonObject& payload, const char* name, QJsonValue::Type type, const char* expected) {
  const QJsonValue v = payload.value(key(name));
  // Null and missing both become Undefined, so the helpers below need a single test for "not
  // there".
  if (v.isNull() || v.isUndefined()) return QJsonValue(QJsonValue::Undefined);
  if (v.type() != type) throw RowFormatError(std::string("chat payload: \"") + name + "\" is not " + expected);
  return v;
}

std::optional<QString> payloadText(const QJsonObject& payload, const char* name) {
  const QJsonValue v = typed(payload, name, QJsonValue::String, "text");
  return v.isUndefined() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<double> payloadNumber(const QJsonObject& payload, const char* name) {
  const QJsonValue v = typed(payload, name, QJsonValue::Double, "a number");
  return v.isUndefined() ? std::nullopt : std::optional<double>(v.toDouble());
}

std::optional<int> payloadWhole(const QJsonObject& payload, const char* name) {
  const auto d = payloadNumber(payload, name);
  // Cuts the fraction towards zero: 1999.9 gives 1999 and -1.5 gives -1.
  return d ? std::optional<int>(int(std::trunc(*d))) : std::nullopt;
}

QStringList textList(const JsonRow& row, const char* name) {
  const QJsonValue v = row.value(key(name));
  QStringList out;
  // A missing or null list reads as empty; a value of another type, or one entry that is not text,
  // fails the row.
  if (v.isNull() || v.isUndefined()) return out;
  if (!v.isArray()) row.fail(key(name), "a list");
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isString()) row.fail(key(name), "a list of text");
    out << e.toString();
  }
  return out;
}

}  // namespace

QString wireOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::text: return QStringLiteral("text");
    case MessageKind::media: return QStringLiteral("media");
    case MessageKind::voice: return QStringLiteral("voice");
    case MessageKind::file: return QStringLiteral("file");
    case MessageKind::location: return QStringLiteral("location");
    case MessageKind::contact: return QStringLiteral("contact");
    case MessageKind::poll: return QStringLiteral("poll");
  }
  // The switch has no default, so compilers can warn when a new kind lacks a case. This line only
  // serves a value outside the enum.
  return QStringLiteral("text");
}

// Compares against wireOf, so both directions share one set of words. text is left out of the loop
// because it is the fallback: "sticker" or an empty word reads as text. A new kind has to join
// this list, or it will be read as text.
MessageKind parseMessageKind(const QString& word) {
  for (MessageKind k : {MessageKind::media, MessageKind::voice, MessageKind::file, MessageKind::location,
                        MessageKind::contact, MessageKind::poll})
    if (wireOf(k) == word) return k;
  return MessageKind::text;
}

ChannelKind parseChannelKind(const QString& word) {
  if (word == QLatin1String("general")) return ChannelKind::general;
  if (word == QLatin1String("dm")) return ChannelKind::dm;
  // Any word but "general" and "dm", an empty one included, makes a custom channel.
  return ChannelKind::custom;
}

QString wireOf(ChatNotifyLevel level) {
  switch (level) {
    case ChatNotifyLevel::all: return QStringLiteral("all");
    case ChatNotifyLevel::mentions: return QStringLiteral("mentions");
    case ChatNotifyLevel::none: return QStringLiteral("none");
  }
  return QStringLiteral("all");
}

ChatNotifyLevel parseNotifyLevel(const QJsonValue& value) {
  // A value that is not text gives an empty string here and so ends as all.
  const QString word = value.toString();
  if (word == QLatin1String("mentions")) return ChatNotifyLevel::mentions;
  if (word == QLatin1String("none")) return ChatNotifyLevel::none;
  return ChatNotifyLevel::all;
}

ChatReaction ChatReaction::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "chat reaction");
  ChatReaction r;
  r.messageId = row.text(key("message_id"));
  r.userId = row.text(key("user_id"));
  r.emoji = row.text(key("emoji"));
  // A row without an id gets one built from its message and user: "m1" and "u1" give "m1:u1". That
  // is unique as long as a user has one reaction per message, the rule withReaction keeps.
  r.id = row.optText(kId).value_or(r.messageId + QLatin1Char(':') + r.userId);
  return r;
}

QJsonObject ChatReaction::toJson() const {
  return {{kId, id}, {key("message_id"), messageId}, {key("user_id"), userId}, {key("emoji"), emoji}};
}

QJsonObject PollOption::toJson() const { return {{kId, id}, {key("text"), text}}; }

ChatMessage ChatMessage::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "chat message");
  ChatMessage m;
  m.id = row.text(kId);
  m.orgId = row.text(key("org_id"));
  m.channelId = row.text(key("channel_id"));
  m.senderId = row.text(key("sender_id"));
  m.body = row.optText(key("body")).value_or(QString());
  m.attachmentPath = row.optText(key("attachment_path"));
  m.attachmentThumbPath = row.optText(key("attachment_thumb_path"));
  m.attachmentIsVideo = row.flag(key("attachment_is_video"), false);
  m.mentions = textList(row, "mentions");
  m.createdAt = row.instant(key("created_at"));
  m.deletedAt = row.optInstant(key("deleted_at"));
  m.kind = parseMessageKind(row.optText(key("kind")).value_or(QString()));
  // Anything but an object becomes an empty payload, so the accessors then find their values
  // absent instead of failing.
  m.payload = payloadOf(row.value(key("payload")));
  m.closedAt = row.optInstant(key("closed_at"));
  m.closedBy = row.optText(key("closed_by"));
  m.replyTo = row.optText(key("reply_to"));
  // The reactions come nested in the message row. A value that is not a list is ignored and
  // entries that are not objects are skipped, but an object that ChatReaction::fromJson rejects
  // fails the whole message.
  const QJsonValue reactions = row.value(key("chat_reactions"));
  if (reactions.isArray())
    for (const QJsonValue& r : reactions.toArray())
      if (r.isObject()) m.reactions << ChatReaction::fromJson(r.toObject());
  return m;
}

// Writes the same keys fromJson reads, reactions included, so the result can be read back as a
// message. A new field has to be added in both places.
QJsonObject ChatMessage::toJson() const {
  QJsonArray mentionList;
  for (const QString& id : mentions) mentionList.append(id);
  QJsonArray reactionList;
  for (const ChatReaction& r : reactions) reactionList.append(r.toJson());
  return {{kId, id},
          {key("org_id"), orgId},
          {key("channel_id"), channelId},
          {key("sender_id"), senderId},
          {key("body"), body},
          {key("attachment_path"), jsonOrNull(attachmentPath)},
          {key("attachment_thumb_path"), jsonOrNull(attachmentThumbPath)},
          {key("attachment_is_video"), attachmentIsVideo},
          {key("mentions"), mentionList},
          {key("created_at"), createdAt.toString()},
          {key("deleted_at"), instantOrNull(deletedAt)},
          {key("kind"), wireOf(kind)},
          {key("payload"), payload},
          {key("closed_at"), instantOrNull(closedAt)},
          {key("closed_by"), jsonOrNull(closedBy)},
          {key("reply_to"), jsonOrNull(replyTo)},
          {key("chat_reactions"), reactionList}};
}

std::optional<int> ChatMessage::voiceDurationMs() const { return payloadWhole(payload, "duration_ms"); }
std::optional<int> ChatMessage::mediaWidth() const { return payloadWhole(payload, "w"); }
std::optional<int> ChatMessage::mediaHeight() const { return payloadWhole(payload, "h"); }
// More lenient than the accessors around it: a value of another type counts as absent and does not
// throw.
std::optional<QString> ChatMessage::mediaPreview() const {
  const QJsonValue v = payload.value(key("mt"));
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
std::optional<QString> ChatMessage::fileName() const { return payloadText(payload, "file_name"); }
std::optional<QString> ChatMessage::fileMime() const { return payloadText(payload, "mime"); }
// Does not use payloadWhole, because an int ends at 2,147,483,647 and a file can have more bytes
// than that.
std::optional<qint64> ChatMessage::fileSizeBytes() const {
  const auto d = payloadNumber(payload, "size_bytes");
  return d ? std::optional<qint64>(qint64(std::trunc(*d))) : std::nullopt;
}
std::optional<double> ChatMessage::lat() const { return payloadNumber(payload, "lat"); }
std::optional<double> ChatMessage::lng() const { return payloadNumber(payload, "lng"); }
std::optional<QString> ChatMessage::address() const { return payloadText(payload, "address"); }
std::optional<QString> ChatMessage::contactName() const { return payloadText(payload, "name"); }
std::optional<QString> ChatMessage::contactPhone() const { return payloadText(payload, "phone"); }
std::optional<QString> ChatMessage::contactProfileId() const { return payloadText(payload, "profile_id"); }
QString ChatMessage::pollQuestion() const { return payloadText(payload, "question").value_or(QString()); }

// A missing list gives no options and a value that is not a list throws. Entries that are not
// objects are skipped, while an option without text is kept with an empty label.
QList<PollOption> ChatMessage::pollOptions() const {
  QList<PollOption> out;
  const QJsonValue v = payload.value(key("options"));
  if (v.isNull() || v.isUndefined()) return out;
  if (!v.isArray()) throw RowFormatError("chat payload: \"options\" is not a list");
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isObject()) continue;
    const JsonRow option(e.toObject(), "poll option");
    out << PollOption{option.text(kId), option.optText(key("text")).value_or(QString())};
  }
  return out;
}

bool ChatMessage::isForwarded() const {
  const QJsonValue v = payload.value(key("forwarded"));
  // Only a JSON true counts; 1 or "true" does not.
  return v.isBool() && v.toBool();
}

std::optional<QString> ChatMessage::systemKind() const {
  const QString word = payload.value(key("system")).toString();
  // Other words give no value, so a caller never gets a system kind besides these two.
  if (word == QLatin1String("pinned") || word == QLatin1String("unpinned")) return word;
  return std::nullopt;
}

// An empty argument means "keep", so copy can set a time or a closer but cannot clear one.
// Attachments are the exception and need their own flag, since an empty path could not be told
// from "keep".
ChatMessage ChatMessage::copy(std::optional<pobi::Instant> deleted, std::optional<pobi::Instant> closed,
                              std::optional<QString> by, std::optional<QList<ChatReaction>> list,
                              bool clearAttachment) const {
  ChatMessage m = *this;
  if (deleted) m.deletedAt = deleted;
  if (closed) m.closedAt = closed;
  if (by) m.closedBy = by;
  if (list) m.reactions = std::move(*list);
  if (clearAttachment) {
    m.attachmentPath.reset();
    m.attachmentThumbPath.reset();
  }
  return m;
}

ChatMessage ChatMessage::withReactions(QList<ChatReaction> list) const {
  return copy(std::nullopt, std::nullopt, std::nullopt, std::move(list));
}

// Keeps one reaction per user: the user's earlier one is dropped and the new one goes to the end.
// With reactions from A and B, a new one from A gives the order B, A.
ChatMessage ChatMessage::withReaction(const ChatReaction& reaction) const {
  QList<ChatReaction> list;
  for (const ChatReaction& r : reactions)
    if (r.userId != reaction.userId) list << r;
  list << reaction;
  return withReactions(std::move(list));
}

// A user without a reaction leaves the list as it was.
ChatMessage ChatMessage::withoutReaction(const QString& userId) const {
  QList<ChatReaction> list;
  for (const ChatReaction& r : reactions)
    if (r.userId != userId) list << r;
  return withReactions(std::move(list));
}

// Sets the time and drops both attachment paths. The body, payload and reactions stay in the copy,
// so a view has to look at deletedAt before showing them.
ChatMessage ChatMessage::asDeleted(pobi::Instant at) const {
  return copy(at, std::nullopt, std::nullopt, std::nullopt, true);
}

ChatMessage ChatMessage::asClosed(pobi::Instant at, const QString& by) const {
  return copy(std::nullopt, at, by, std::nullopt);
}

std::optional<QString> ChatMessage::myReaction(const QString& userId) const {
  for (const ChatReaction& r : reactions)
    if (r.userId == userId) return r.emoji;
  return std::nullopt;
}

ChatPin ChatPin::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "chat pin");
  // The members are filled by position, so this order must follow their declaration in ChatPin;
  // the three texts and two times could otherwise swap unnoticed by the compiler.
  return ChatPin{row.text(key("channel_id")), row.text(key("message_id")), row.text(key("pinned_by")),
                 row.instant(key("pinned_at")), row.instant(key("expires_at"))};
}

QJsonObject ChatPin::toJson() const {
  return {{key("channel_id"), channelId},
          {key("message_id"), messageId},
          {key("pinned_by"), pinnedBy},
          {key("pinned_at"), pinnedAt.toString()},
          {key("expires_at"), expiresAt.toString()}};
}

ChatPollVote ChatPollVote::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "chat vote");
  (void)row.instant(key("voted_at"));  // must be there and sound, though not kept
  return ChatPollVote{row.text(key("message_id")), row.text(key("option_id")), row.text(key("user_id"))};
}

ChatChannel ChatChannel::fromJson(const QJsonObject& json) {
  // The organisation and archive time are read only so that a malformed value fails the row; the
  // channel does not keep them.
  const JsonRow row(json, "chat channel");
  (void)row.text(key("org_id"));
  (void)row.optInstant(key("archived_at"));
  ChatChannel c;
  c.id = row.text(kId);
  c.kind = parseChannelKind(row.optText(key("kind")).value_or(QString()));
  c.name = row.optText(key("name"));
  c.dmKey = row.optText(key("dm_key"));
  c.createdBy = row.optText(key("created_by"));
  c.createdAt = row.instant(key("created_at"));
  c.photoPath = row.optText(key("photo_path"));
  // A row without this flag leaves the channel open to posts from its members.
  c.membersCanPost = row.flag(key("members_can_post"), true);
  return c;
}

// The key holds the two user ids joined by a colon: "u1:u2" gives "u2" for "u1" and "u1" for "u2".
// A key with another number of parts, or one that does not name myId, gives no value.
std::optional<QString> ChatChannel::otherUserId(const QString& myId) const {
  if (!dmKey) return std::nullopt;
  const QStringList parts = dmKey->split(QLatin1Char(':'));
  if (parts.size() != 2 || !parts.contains(myId)) return std::nullopt;
  return parts[0] == myId ? parts[1] : parts[0];
}

ChannelSummary ChannelSummary::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "chat summary");
  ChannelSummary s;
  s.channelId = row.text(key("channel_id"));
  s.orgId = row.text(key("org_id"));
  s.kind = parseChannelKind(row.text(key("kind")));
  s.name = row.optText(key("name"));
  s.otherUserId = row.optText(key("other_user_id"));
  s.lastMessageAt = row.optInstant(key("last_message_at"));
  s.lastPreview = row.optText(key("last_preview"));
  s.lastSenderId = row.optText(key("last_sender_id"));
  // Assigned only when the row has a word. Parsing an absent one would turn it into text and make
  // it look like a real last message.
  if (const auto word = row.optText(key("last_kind"))) s.lastKind = parseMessageKind(*word);
  const QJsonValue video = row.value(key("last_is_video"));
  // The same care for the video flag: null or missing leaves the member untouched instead of
  // storing false.
  if (!video.isNull() && !video.isUndefined()) s.lastIsVideo = row.flag(key("last_is_video"), false);
  s.unread = row.wholeNumber(key("unread"), 0);
  s.notifyLevel = parseNotifyLevel(row.value(key("notify_level")));
  s.pinnedAt = row.optInstant(key("pinned_at"));
  s.archived = row.flag(key("archived"), false);
  (void)row.optInstant(key("hidden_before"));
  s.photoPath = row.optText(key("photo_path"));
  s.membersCanPost = row.flag(key("members_can_post"), true);
  // Any other word, or a value that is not text, leaves lastAttachmentKind as it was constructed.
  const QString attachment = row.value(key("last_attachment_kind")).toString();
  if (attachment == QLatin1String("photo")) s.lastAttachmentKind = LastAttachmentKind::photo;
  if (attachment == QLatin1String("video")) s.lastAttachmentKind = LastAttachmentKind::video;
  s.unreadMentionIds = textList(row, "unread_mention_ids");
  const QString system = row.value(key("last_system")).toString();
  if (system == QLatin1String("pinned") || system == QLatin1String("unpinned")) s.lastSystem = system;
  return s;
}

// True for a direct chat when the other user's id is missing, has no profile in the given set, or
// has an inactive profile. Profiles that are not loaded yet therefore look like former members.
bool ChannelSummary::isFormerMember(const ProfilesById& profiles) const {
  if (kind != ChannelKind::dm) return false;
  const Profile* other = otherUserId ? profiles.find(*otherUserId) : nullptr;
  return other == nullptr || !other->active();
}

QString ChannelSummary::title(const AppLocalizations& texts, const ProfilesById& profiles) const {
  switch (kind) {
    case ChannelKind::general:
      return texts.chatGeneralChannel();
    case ChannelKind::custom:
      // A channel named "ops" is shown as "#ops"; without a name only "#" is left.
      return QLatin1Char('#') + name.value_or(QString());
    case ChannelKind::dm:
      break;
  }
  // This check has to come first: once it is false for a direct chat, otherUserId is set and find
  // returns a profile, which the next line dereferences without testing.
  if (isFormerMember(profiles)) return texts.chatFormerMember();
  return profiles.find(*otherUserId)->displayName(texts.commonSomeone());
}

const QStringList& quickReactions() {
  // The order matters beyond the picker values themselves: reactionOrder sorts by it. The list is
  // static, so the returned reference stays valid.
  static const QStringList kQuick = {QStringLiteral("\U0001F60A"), QStringLiteral("\u2764\uFE0F"),
                                     QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44F"),
                                     QStringLiteral("\U0001F602"), QStringLiteral("\U0001F64F")};
  return kQuick;
}

// Gives each emoji once: first the quick ones in their fixed order, then the rest by first
// appearance. If q1 and q2 are the first two quick ones and x is another, then x, q2, q1, x
// becomes q1, q2, x.
QStringList reactionOrder(const QList<ChatReaction>& reactions) {
  const QStringList& kQuick = quickReactions();
  QStringList seen;
  for (const ChatReaction& r : reactions)
    if (!seen.contains(r.emoji)) seen << r.emoji;
  QStringList out;
  for (const QString& q : kQuick)
    if (seen.contains(q)) out << q;
  for (const QString& e : seen)
    if (!kQuick.contains(e)) out << e;
  return out;
}

QSize mediaBox(std::optional<int> width, std::optional<int> height) {
  // An unknown or non-positive size gives a square, which also keeps a zero width out of the
  // division below.
  if (!width || !height || *width <= 0 || *height <= 0) return {232, 232};
  // The width is fixed and the height follows the ratio, kept between 150 and 300. 800 by 600
  // gives 174; 1000 by 500 gives 116, raised to 150; 400 by 600 gives 348, cut to 300.
  const double h = 232.0 * double(*height) / double(*width);
  return {232, int(std::clamp(h, 150.0, 300.0))};
}

// Zero hours stands for 36,525 days, about a hundred years, so such a pin has a far-off end
// instead of none. That is 3,155,760,000 seconds, beyond a 32-bit int, hence the 64-bit
// arithmetic. 24 hours give 86,400.
qint64 pinSpanSeconds(int hours) { return hours == 0 ? 36'525LL * 86'400 : qint64(hours) * 3'600; }

}  // namespace app
