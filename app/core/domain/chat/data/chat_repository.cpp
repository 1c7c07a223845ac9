/*
 * Turns chat operations into backend queries, remote procedure calls and storage calls, and
 * decodes the answers into chat types. Where a row cache is present, the newest message page and
 * the pins of a channel are also copied there; the static readers return those copies without a
 * request. Live arrivals are added to a message copy that already exists, and pin notices refresh
 * the pin copy. Operations that write the member's own rows take the id from uid(), which throws
 * when nobody is signed in. Sending, forwarding and changing a group photo also settle what a lost
 * answer or a half-finished upload leaves behind.
 */
#include "app/core/domain/chat/data/chat_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/json_row.h"
#include "app/core/media/media_cache.h"
#include "app/core/media/media_upload.h"
#include "platform/backend/errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QVariant>

namespace app {

namespace {

// Table and column names used more than once. The column names serve both in query filters and as
// JSON keys when rows are read, so a changed value must fit both uses.
const QString kMessages = QStringLiteral("chat_messages");
const QString kMembers = QStringLiteral("chat_members");
const QString kChannels = QStringLiteral("chat_channels");
const QString kPrefs = QStringLiteral("chat_member_prefs");
const QString kChannelId = QStringLiteral("channel_id");
const QString kUserId = QStringLiteral("user_id");
const QString kMessageId = QStringLiteral("message_id");
const QString kRowId = QStringLiteral("id");
const QString kCreatedAt = QStringLiteral("created_at");

// Every direct read of full messages uses this list, and cached first pages hold rows of this
// shape. A field that ChatMessage::fromJson starts to need must be added here. The last entry
// embeds each message's reactions, which saves a second request.
const QString kMessageColumns = QStringLiteral(
    "id,org_id,channel_id,sender_id,body,attachment_path,attachment_thumb_path,attachment_is_video,mentions,"
    "created_at,deleted_at,kind,payload,closed_at,closed_by,reply_to,chat_reactions(id,message_id,user_id,emoji)");
// Read from chat_channel_summary, which carries the unread count and the member's own settings
// beside the channel's details, so the chat list needs one request.
const QString kSummaryColumns = QStringLiteral(
    "channel_id,org_id,kind,name,dm_key,other_user_id,last_message_at,last_preview,last_sender_id,unread,"
    "notify_level,pinned_at,archived,hidden_before,photo_path,members_can_post,last_attachment_kind,last_kind,"
    "last_is_video,unread_mention_ids,last_system");
const QString kChannelColumns =
    QStringLiteral("id,org_id,kind,name,dm_key,created_by,created_at,archived_at,photo_path,members_can_post");

// Keeps the order of the rows. An exception from one row ends the whole decode, so callers get the
// full list or an error.
QList<ChatMessage> decodeMessages(const QJsonArray& rows) {
  QList<ChatMessage> out;
  out.reserve(rows.size());
  for (const QJsonValue& r : rows) out << ChatMessage::fromJson(r.toObject());
  return out;
}

// Device time, not server time. It stamps deletions, closed polls and settings, and is the limit
// against which pin expiry is filtered.
QString nowText() { return pobi::Instant::now().toString(); }

// Member instants: ISO-8601, a value without a zone counts as UTC.
pobi::Instant memberInstant(const QJsonObject& row, const QString& key) {
  // A missing or non-text value becomes an empty string before parsing. What does not parse is
  // thrown as a format error naming the key, so no default time slips into the result. Search hits
  // use this for created_at as well.
  const auto at = pobi::Instant::parse(row.value(key).toString());
  if (!at) throw RowFormatError("chat member: \"" + key.toStdString() + "\" is not a time");
  return *at;
}

// Replaces each character outside ASCII letters, digits, dot, underscore and hyphen, so a slash in
// a file name cannot add a folder to the object path. "my photo (1).jpg" becomes
// "my_photo__1_.jpg". The length stays the same.
QString uploadName(const QString& fileName) {
  QString name = fileName;
  static const QRegularExpression kUnsafe(QStringLiteral("[^A-Za-z0-9._-]"));
  return name.replace(kUnsafe, QStringLiteral("_"));
}

}  // namespace

// Writers and the static readers share this key. The user is not part of it but is given to the
// cache separately on each write.
QString messagesCacheKey(const QString& channelId) { return QStringLiteral("chat_messages:") + channelId; }

// Has its own prefix because pin copies hold pairs of pin and message, which the message reader
// could not decode.
QString pinsCacheKey(const QString& channelId) { return QStringLiteral("chat_pins:") + channelId; }

// Rethrowing is the way to learn the type behind an exception_ptr. Both tests are needed: P0001 is
// PostgreSQL's general code for an error raised in a function, so only the text tells this refusal
// from others. The text must match the server's wording, case included. A null pointer or another
// exception type gives false.
bool isAdminsOnlyRefusal(std::exception_ptr failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.code == QStringLiteral("P0001") && e.message.contains(QStringLiteral("Only admins can post here"));
  } catch (...) {
    return false;
  }
}

// Compares the code alone, for refusals whose code is specific enough. Exceptions of other types,
// such as a lost connection, are not refusals and give false.
bool isRefusalCode(std::exception_ptr failure, const char* code) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.code == QLatin1String(code);
  } catch (...) {
    return false;
  }
}

// Throws rather than returning an empty id, so no row is written and no filter is built for a
// nameless user.
QString ChatRepository::uid() const {
  const auto user = client_->auth().currentUser();
  if (!user || user->id().isEmpty()) throw std::runtime_error("chat: no session");
  return user->id();
}

// Most recent conversation first. Chats without any message have a null last_message_at and are
// sent to the end instead of leading the list.
QCoro::Task<QList<ChannelSummary>> ChatRepository::summaries() const {
  const pobi::OrderOptions newestFirst{.ascending = false, .nullsFirst = false};
  const QJsonArray rows = co_await client_->from(QStringLiteral("chat_channel_summary"))
                              .select(kSummaryColumns)
                              .order(QStringLiteral("last_message_at"), newestFirst)
                              .rows();
  QList<ChannelSummary> out;
  for (const QJsonValue& r : rows) out << ChannelSummary::fromJson(r.toObject());
  co_return out;
}

// Returns one page, newest first. With before set, it holds messages strictly older than that
// instant, so the message at the boundary is not delivered twice.
QCoro::Task<QList<ChatMessage>> ChatRepository::messages(QString channelId, std::optional<pobi::Instant> before,
                                                         int limit) const {
  auto query = client_->from(kMessages).select(kMessageColumns).eq(kChannelId, channelId);
  if (before) query.lt(kCreatedAt, before->toString());
  query.order(kCreatedAt, {.ascending = false}).limit(limit);
  const QJsonArray rows = co_await query.rows();
  // Only the newest page is copied; an older page would replace the recent messages shown at the
  // next opening. The raw rows are stored, and they are decoded again when the copy is read.
  if (!before && cache_) {
    RowCache::Rows copy;
    for (const QJsonValue& r : rows) copy << r.toObject();
    cache_->write(uid(), messagesCacheKey(channelId), copy);
  }
  co_return decodeMessages(rows);
}

// Reads the whole span from "from" (included) up to "before" (excluded), page by page and newest
// first. With from 10:00 and before 11:00, a message at 10:00 is returned and one at 11:00 is not.
QCoro::Task<QList<ChatMessage>> ChatRepository::messagesFrom(QString channelId, pobi::Instant before,
                                                             pobi::Instant from) const {
  // The lambda captures the client pointer and finished strings, so it does not depend on this
  // object.
  pobi::BackendClient* client = client_;
  const QString upTo = before.toString();
  const QString since = from.toString();
  // Named, not a temporary of the awaited call.
  const PageFetch page = [client, channelId, upTo, since](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    // The second sort key, the id, makes the order total. With created_at alone, messages of the
    // same instant could change places between requests, and a page border would then repeat one
    // and lose another.
    const pobi::OrderOptions newestFirst{.ascending = false};
    co_return co_await client->from(kMessages)
        .select(kMessageColumns)
        .eq(kChannelId, channelId)
        .gte(kCreatedAt, since)
        .lt(kCreatedAt, upTo)
        .order(kCreatedAt, newestFirst)
        .order(kRowId, newestFirst)
        .range(first, last)
        .rows();
  };
  // page has to outlive this await: a coroutine lambda reads its captures from the closure object,
  // not from its own frame.
  const QJsonArray rows = co_await readAllPages(page, 500);
  co_return decodeMessages(rows);
}

// Finds where a jump to a date should land: the first message at or after the instant. With
// messages at 9:00 and 12:00, asking for 10:00 gives the one at 12:00. Empty when nothing that
// late exists.
QCoro::Task<std::optional<MessageAt>> ChatRepository::firstMessageFrom(QString channelId, pobi::Instant at) const {
  const QJsonArray rows = co_await client_->from(kMessages)
                              .select(QStringLiteral("id,created_at"))
                              .eq(kChannelId, channelId)
                              .gte(kCreatedAt, at.toString())
                              .order(kCreatedAt)
                              .limit(1)
                              .rows();
  if (rows.isEmpty()) co_return std::nullopt;
  const JsonRow row(rows.first().toObject(), "chat message");
  co_return MessageAt{row.instant(kCreatedAt), row.text(kRowId)};
}

// Selects only the time column, as the caller needs no more than how far back the conversation
// goes. A channel without messages gives nullopt, not an error.
QCoro::Task<std::optional<pobi::Instant>> ChatRepository::oldestMessageAt(QString channelId) const {
  const QJsonArray rows =
      co_await client_->from(kMessages).select(kCreatedAt).eq(kChannelId, channelId).order(kCreatedAt).limit(1).rows();
  if (rows.isEmpty()) co_return std::nullopt;
  co_return JsonRow(rows.first().toObject(), "chat message").instant(kCreatedAt);
}

// An empty list of ids answers at once without a request. The result has no promised order and
// simply lacks ids that were not found in this channel, so callers must match by id and not by
// position.
QCoro::Task<QList<ChatMessage>> ChatRepository::messagesByIds(QString channelId, QStringList ids) const {
  if (ids.isEmpty()) co_return QList<ChatMessage>{};
  const QJsonArray rows =
      co_await client_->from(kMessages).select(kMessageColumns).eq(kChannelId, channelId).in(kRowId, ids).rows();
  co_return decodeMessages(rows);
}

// Asks for exactly one row, so a channel that is gone or not visible is an error and not an empty
// object.
QCoro::Task<ChatChannel> ChatRepository::channel(QString channelId) const {
  const QJsonObject row = co_await client_->from(kChannels).select(kChannelColumns).eq(kRowId, channelId).single();
  co_return ChatChannel::fromJson(row);
}

QCoro::Task<QStringList> ChatRepository::memberIds(QString channelId) const {
  const QJsonArray rows = co_await client_->from(kMembers).select(kUserId).eq(kChannelId, channelId).rows();
  QStringList out;
  for (const QJsonValue& r : rows) out << JsonRow(r.toObject(), "chat member").text(kUserId);
  co_return out;
}

// Maps each member's id to whether they are an admin; false is the fallback given for a missing
// flag, so doubt does not grant the role.
QCoro::Task<QHash<QString, bool>> ChatRepository::memberRoles(QString channelId) const {
  const QJsonArray rows =
      co_await client_->from(kMembers).select(QStringLiteral("user_id,is_admin")).eq(kChannelId, channelId).rows();
  QHash<QString, bool> out;
  for (const QJsonValue& r : rows) {
    const JsonRow row(r.toObject(), "chat member");
    out.insert(row.text(kUserId), row.flag(QStringLiteral("is_admin"), false));
  }
  co_return out;
}

// Maps member ids to the time up to which each has read. One row with an unreadable time fails the
// whole read.
QCoro::Task<QHash<QString, pobi::Instant>> ChatRepository::memberReads(QString channelId) const {
  const QJsonArray rows =
      co_await client_->from(kMembers).select(QStringLiteral("user_id,last_read_at")).eq(kChannelId, channelId).rows();
  QHash<QString, pobi::Instant> out;
  for (const QJsonValue& r : rows) {
    const QJsonObject row = r.toObject();
    out.insert(JsonRow(row, "chat member").text(kUserId), memberInstant(row, QStringLiteral("last_read_at")));
  }
  co_return out;
}

// Members who have never received anything have a null time. They are filtered out in the query
// because memberInstant would throw on them, so an id absent from the result means not delivered
// yet.
QCoro::Task<QHash<QString, pobi::Instant>> ChatRepository::memberDelivered(QString channelId) const {
  const QJsonArray rows = co_await client_->from(kMembers)
                              .select(QStringLiteral("user_id,last_delivered_at"))
                              .eq(kChannelId, channelId)
                              .not_(QStringLiteral("last_delivered_at"), QStringLiteral("is"), QVariant())
                              .rows();
  QHash<QString, pobi::Instant> out;
  for (const QJsonValue& r : rows) {
    const QJsonObject row = r.toObject();
    out.insert(JsonRow(row, "chat member").text(kUserId), memberInstant(row, QStringLiteral("last_delivered_at")));
  }
  co_return out;
}

// Fetches the votes of all polls in the channel together; callers group them by message id.
QCoro::Task<QList<ChatPollVote>> ChatRepository::votes(QString channelId) const {
  const QJsonArray rows = co_await client_->from(QStringLiteral("chat_poll_votes"))
                              .select(QStringLiteral("message_id,option_id,user_id,voted_at"))
                              .eq(kChannelId, channelId)
                              .rows();
  QList<ChatPollVote> out;
  for (const QJsonValue& r : rows) out << ChatPollVote::fromJson(r.toObject());
  co_return out;
}

QCoro::Task<QSet<QString>> ChatRepository::hiddenMessageIds(QString channelId) const {
  const QJsonArray rows =
      co_await client_->from(QStringLiteral("chat_message_hides")).select(kMessageId).eq(kChannelId, channelId).rows();
  QSet<QString> out;
  for (const QJsonValue& r : rows) out.insert(JsonRow(r.toObject(), "chat hide").text(kMessageId));
  co_return out;
}

// At most three pins, the latest first, and only those that expire after the device's present
// time. The same rules are repeated in warmPins and must be changed in both places.
QCoro::Task<QList<ChatPin>> ChatRepository::pins(QString channelId) const {
  const pobi::OrderOptions newestFirst{.ascending = false};
  const QJsonArray rows = co_await client_->from(QStringLiteral("chat_pins"))
                              .select(QStringLiteral("channel_id,message_id,pinned_by,pinned_at,expires_at"))
                              .eq(kChannelId, channelId)
                              .gt(QStringLiteral("expires_at"), nowText())
                              .order(QStringLiteral("pinned_at"), newestFirst)
                              .limit(3)
                              .rows();
  QList<ChatPin> out;
  for (const QJsonValue& r : rows) out << ChatPin::fromJson(r.toObject());
  co_return out;
}

// The server function picks the messages that carry media. Without a before instant the argument
// is sent as an explicit null, so the function always receives all three names.
QCoro::Task<QList<ChatMessage>> ChatRepository::channelMedia(QString channelId, std::optional<pobi::Instant> before,
                                                             int limit) const {
  const QJsonObject args{{QStringLiteral("p_channel"), channelId},
                         {QStringLiteral("p_before"), before ? QJsonValue(before->toString()) : QJsonValue()},
                         {QStringLiteral("p_limit"), limit}};
  const QJsonArray rows = co_await client_->rpc(QStringLiteral("chat_channel_media"), args).rows();
  co_return decodeMessages(rows);
}

// JSON numbers are doubles in Qt, hence the conversion. An answer that is not a number counts as
// 0.
QCoro::Task<int> ChatRepository::channelMediaCount(QString channelId) const {
  const QJsonObject args{{QStringLiteral("p_channel"), channelId}};
  const QJsonValue n = co_await client_->rpc(QStringLiteral("chat_channel_media_count"), args).value();
  co_return int(n.toDouble());
}

// A member who never changed a setting has no row here; that case means all notifications and is
// not an error.
QCoro::Task<ChatNotifyLevel> ChatRepository::notifyLevel(QString channelId) const {
  const QString me = uid();
  const auto row = co_await client_->from(kPrefs)
                       .select(QStringLiteral("notify_level"))
                       .eq(kChannelId, channelId)
                       .eq(kUserId, me)
                       .maybeSingle();
  co_return row ? parseNotifyLevel(row->value(QStringLiteral("notify_level"))) : ChatNotifyLevel::all;
}

// Makes a link that stops working after kChatSignedUrlSecs, so it must not be stored for long. The
// provider that hands it to screens limits its age.
QCoro::Task<QString> ChatRepository::attachmentUrl(QString path) const {
  co_return co_await client_->storage().from(kChatAttachmentsBucket).createSignedUrl(path, kChatSignedUrlSecs);
}

QCoro::Task<QList<SearchHit>> ChatRepository::searchMessages(QString channelId, QString query) const {
  // A blank text would match every message, so it is answered without a request.
  if (query.trimmed().isEmpty()) co_return QList<SearchHit>{};
  const pobi::OrderOptions newestFirst{.ascending = false};
  const QJsonArray rows = co_await client_->from(kMessages)
                              .select(QStringLiteral("id,created_at,payload"))
                              .eq(kChannelId, channelId)
                              .is(QStringLiteral("deleted_at"), QVariant())
                              .ilike(QStringLiteral("body"), ilikePattern(query))
                              .order(kCreatedAt, newestFirst)
                              .limit(200)
                              .rows();
  QList<SearchHit> out;
  for (const QJsonValue& r : rows) {
    const QJsonObject row = r.toObject();
    // The gateway filters no JSON paths: pin lines are dropped here.
    if (row.value(QStringLiteral("payload")).toObject().contains(QStringLiteral("system"))) continue;
    out << SearchHit{memberInstant(row, kCreatedAt), JsonRow(row, "chat message").text(kRowId)};
  }
  co_return out;
}

// Needs the newest message at the front, because the cut keeps the head of the list: with a page
// size of 50, a list of 120 keeps its first 50 and forgets the 70 older ones. Replaces the earlier
// copy whole.
void ChatRepository::rememberPage(const QString& channelId, const QList<ChatMessage>& newestFirst) const {
  if (!cache_) return;
  RowCache::Rows copy;
  for (const ChatMessage& m : newestFirst.mid(0, kChatPageSize)) copy << m.toJson();
  cache_->write(uid(), messagesCacheKey(channelId), copy);
}

// The entry keys "pin" and "message" are what cachedPins looks for. The message is stored along
// with the pin so the strip can be drawn before any request. An empty list is written too and
// replaces older pins.
void ChatRepository::rememberPins(const QString& channelId, const QList<PinnedMessage>& pins) const {
  if (!cache_) return;
  RowCache::Rows copy;
  for (const PinnedMessage& p : pins)
    copy << QJsonObject{{QStringLiteral("pin"), p.pin.toJson()}, {QStringLiteral("message"), p.message.toJson()}};
  cache_->write(uid(), pinsCacheKey(channelId), copy);
}

// Copies the pins of many conversations with at most two requests, one for pins and one for their
// messages, instead of two for each chat. The rows are then sorted back to their channels in
// memory.
QCoro::Task<void> ChatRepository::warmPins(QStringList channelIds) const {
  if (channelIds.isEmpty()) co_return;
  const pobi::OrderOptions newestFirst{.ascending = false};
  const QJsonArray pinRows = co_await client_->from(QStringLiteral("chat_pins"))
                                 .select(QStringLiteral("channel_id,message_id,pinned_by,pinned_at,expires_at"))
                                 .in(kChannelId, channelIds)
                                 .gt(QStringLiteral("expires_at"), nowText())
                                 .order(QStringLiteral("pinned_at"), newestFirst)
                                 .limit(3 * channelIds.size())
                                 .rows();
  QList<ChatPin> pins;
  QStringList messageIds;
  for (const QJsonValue& r : pinRows) {
    pins << ChatPin::fromJson(r.toObject());
    // Removes repeated ids while keeping the order, so the message query asks for each id once.
    if (!messageIds.contains(pins.last().messageId)) messageIds << pins.last().messageId;
  }
  QHash<QString, ChatMessage> messages;
  // Without pins there is nothing to look up and the request is saved. The loop below still runs
  // and stores an empty list for each channel.
  if (!messageIds.isEmpty()) {
    const QJsonArray rows = co_await client_->from(kMessages).select(kMessageColumns).in(kRowId, messageIds).rows();
    for (const ChatMessage& m : decodeMessages(rows)) messages.insert(m.id, m);
  }
  for (const QString& channelId : channelIds) {
    QList<PinnedMessage> held;
    for (const ChatPin& pin : pins) {
      // The pins arrive newest first over all channels, so taking the first three that match gives
      // each channel its latest three.
      if (pin.channelId != channelId || held.size() == 3) continue;
      // A pin whose message did not come back is left out, since the copy cannot be shown without
      // the message.
      if (const auto it = messages.constFind(pin.messageId); it != messages.constEnd()) held << PinnedMessage{*it, pin};
    }
    // Written for every requested channel, even with no pins held, so that a pin removed since the
    // last copy also disappears from the device.
    rememberPins(channelId, held);
  }
}

// nullopt means there is no usable copy; an empty list means a copy exists and nothing in it is
// live. Callers can wait for the server in the first case and show no strip in the second. One
// malformed entry discards the whole copy.
std::optional<QList<PinnedMessage>> ChatRepository::cachedPins(const std::optional<RowCache>& cache,
                                                               const QString& channelId) {
  if (!cache) return std::nullopt;
  const auto kept = cache->read(pinsCacheKey(channelId));
  if (!kept) return std::nullopt;
  // Taken once, so all entries are judged against the same moment.
  const pobi::Instant now = pobi::Instant::now();
  QList<PinnedMessage> out;
  try {
    for (const QJsonObject& entry : *kept) {
      const QJsonValue pin = entry.value(QStringLiteral("pin"));
      if (!pin.isObject()) return std::nullopt;
      const ChatPin p = ChatPin::fromJson(pin.toObject());
      if (!p.liveAt(now)) continue;  // an expired pin is never shown
      const QJsonValue message = entry.value(QStringLiteral("message"));
      if (!message.isObject()) return std::nullopt;
      out << PinnedMessage{ChatMessage::fromJson(message.toObject()), p};
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

namespace {

// Runs detached from rememberArrival, so errors must end here. Owning the repository and the
// channel id by value keeps both valid after the caller has returned.
QCoro::Task<void> chatWarmPinsQuietly(std::shared_ptr<const ChatRepository> repo, QString channelId) {
  const QStringList one{channelId};
  try {
    co_await repo->warmPins(one);
  } catch (const std::exception&) {
    // The pinned strip reads the pins again when it opens.
  }
}

}  // namespace

// Called for each row reported by the live feed. It keeps the stored copy current without a
// request, so a conversation opened later starts with the message already there. Rows without a
// text channel and a text id are ignored.
void ChatRepository::rememberArrival(const QJsonObject& row) const {
  const QJsonValue channel = row.value(kChannelId);
  const QJsonValue id = row.value(kRowId);
  if (!channel.isString() || !id.isString()) return;
  // Missing or wrongly typed parts turn into an empty string here, so ordinary messages pass
  // through without matching either word.
  const QString system = row.value(QStringLiteral("payload")).toObject().value(QStringLiteral("system")).toString();
  // A pin notice says only that pins changed, so they are read again. The task gets a new
  // repository because this object may be gone before it finishes.
  if (system == QLatin1String("pinned") || system == QLatin1String("unpinned"))
    chatWarmPinsQuietly(std::make_shared<const ChatRepository>(client_, cache_), channel.toString());
  if (!cache_) return;
  const auto kept = cache_->read(messagesCacheKey(channel.toString()));
  if (!kept) return;  // arrivals never start a copy
  // The feed may report a row that the copy already holds, such as one loaded with the first page.
  // It is left as stored and not added twice.
  for (const QJsonObject& entry : *kept)
    if (entry.value(kRowId) == id) return;
  QJsonObject decoded;
  try {
    // Decoding first proves that the row can be read back. An undecodable row must not be stored,
    // as cachedMessages would then reject the entire copy.
    decoded = ChatMessage::fromJson(row).toJson();
  } catch (const std::exception&) {
    return;
  }
  // The newcomer goes to the front because copies are newest first, and the rest is cut to leave
  // room for it. With a page size of 50, a full copy keeps its 49 newest entries behind the new
  // one.
  RowCache::Rows copy{decoded};
  copy << kept->mid(0, kChatPageSize - 1);
  // The cache's last user is used instead of uid(), which would throw if the session ended while
  // the row was on its way.
  cache_->write(cache_->lastUserId(), messagesCacheKey(channel.toString()), copy);
}

// As with cachedPins, nullopt tells a missing or unreadable copy from a conversation that was
// stored with no messages.
std::optional<QList<ChatMessage>> ChatRepository::cachedMessages(const std::optional<RowCache>& cache,
                                                                  const QString& channelId) {
  if (!cache) return std::nullopt;
  const auto kept = cache->read(messagesCacheKey(channelId));
  if (!kept) return std::nullopt;
  try {
    QList<ChatMessage> out;
    for (const QJsonObject& entry : *kept) out << ChatMessage::fromJson(entry);
    return out;
  } catch (const std::exception&) {
    return std::nullopt;  // one bad entry spoils the copy
  }
}

// Safe to repeat with the same clientId, because that id becomes the row's primary key: a second
// attempt collides with the first instead of posting twice. The caller must therefore keep the id
// across retries and take a new one for each new message.
QCoro::Task<ChatMessage> ChatRepository::send(std::optional<ChatUpload> media, QString body, QString channelId,
                                              QString clientId, bool isVideo, MessageKind kind, QJsonObject payload,
                                              QStringList mentions, std::optional<QString> replyTo) const {
  QJsonArray mentionList;
  for (const QString& m : mentions) mentionList.append(m);
  // Absent attachments are written as explicit nulls, while reply_to is added only when there is
  // one. The poster path counts only together with media.
  QJsonObject row{{kRowId, clientId},
                  {QStringLiteral("org_id"), kNilOrgId},
                  {kChannelId, channelId},
                  {QStringLiteral("sender_id"), uid()},
                  {QStringLiteral("body"), body.trimmed()},
                  {QStringLiteral("mentions"), mentionList},
                  {QStringLiteral("attachment_path"), media ? QJsonValue(media->path) : QJsonValue()},
                  {QStringLiteral("attachment_thumb_path"), jsonOrNull(media ? media->posterPath : std::nullopt)},
                  {QStringLiteral("attachment_is_video"), isVideo},
                  {QStringLiteral("kind"), wireOf(kind)},
                  {QStringLiteral("payload"), payload}};
  if (replyTo) row.insert(QStringLiteral("reply_to"), *replyTo);
  try {
    const QJsonObject stored = co_await client_->from(kMessages).insert(row).select(kMessageColumns).single();
    co_return ChatMessage::fromJson(stored);
  } catch (const pobi::PostgrestException& e) {
    // 23505 is PostgreSQL's code for a unique violation, here the sign that the id is already
    // stored. Other errors go to the caller. The lookup stands after the handler because C++ does
    // not allow co_await inside a catch block.
    if (e.code != QStringLiteral("23505")) throw;
  }
  // An earlier attempt landed and its answer was lost: the stored row is the result.
  const QJsonObject stored = co_await client_->from(kMessages).select(kMessageColumns).eq(kRowId, clientId).single();
  co_return ChatMessage::fromJson(stored);
}

// Copies only the listed keys for the message's kind, so anything else in the payload stays in the
// original conversation. A voice payload with duration_ms 4200 and another key x becomes
// duration_ms 4200 plus forwarded true. Kinds not listed carry the forwarded mark alone.
static QJsonObject forwardedPayload(const ChatMessage& message) {
  QStringList keys;
  switch (message.kind) {
    case MessageKind::voice: keys = {"duration_ms"}; break;
    case MessageKind::media: keys = {"w", "h", "mt"}; break;
    case MessageKind::file: keys = {"file_name", "size_bytes", "mime"}; break;
    case MessageKind::location: keys = {"lat", "lng", "address"}; break;
    case MessageKind::contact: keys = {"profile_id", "name", "phone"}; break;
    default: break;
  }
  QJsonObject out;
  for (const QString& k : keys)
    if (message.payload.contains(k)) out.insert(k, message.payload.value(k));
  out.insert(QStringLiteral("forwarded"), true);
  return out;
}

// Posts a copy of a message in another channel. Attachments are duplicated in storage under the
// target's folder, so the copy does not depend on the original's files. Mentions and the reply
// reference are not passed on. Polls are refused before anything is copied.
QCoro::Task<ChatMessage> ChatRepository::forward(QString clientId, ChatMessage message, QString orgId,
                                                 QString targetChannelId) const {
  if (message.kind == MessageKind::poll) throw std::logic_error("A poll message cannot be forwarded.");
  auto bucket = client_->storage().from(kChatAttachmentsBucket);
  QStringList copies;
  std::optional<ChatUpload> media;
  const qint64 ms = QDateTime::currentMSecsSinceEpoch();
  // Keeps the last part of the source path behind a new prefix. For organisation o1, target c2 and
  // time 500, "o1/c1/17-a.jpg" becomes "o1/c2/fwd-500-17-a.jpg".
  const auto copyPath = [&](const QString& from) {
    return orgId + QLatin1Char('/') + targetChannelId + QStringLiteral("/fwd-") + QString::number(ms) + QLatin1Char('-') +
           from.section(QLatin1Char('/'), -1);
  };
  // Starts the removal without waiting, which also lets the catch block below use it, where
  // co_await is not allowed. The inner lambda captures nothing and receives bucket and paths as
  // parameters, so they live in its frame. Failures are swallowed so that they cannot hide the
  // error being reported.
  const auto dropCopies = [bucket](const QStringList& paths) {
    if (paths.isEmpty()) return;
    [[maybe_unused]] auto removing = [](pobi::StorageFileApi b, QStringList p) -> QCoro::Task<void> {
      try {
        auto gone = b.remove(p);
        co_await std::move(gone);
      } catch (...) {
      }
    }(bucket, paths);
  };
  try {
    if (message.attachmentPath && !message.attachmentPath->isEmpty()) {
      const QString to = copyPath(*message.attachmentPath);
      auto copying = bucket.copy(*message.attachmentPath, to);
      co_await std::move(copying);
      // Recorded only after the copy succeeded. If copying the poster then fails, the clean-up
      // removes exactly the objects that exist.
      copies << to;
      media = ChatUpload{to, std::nullopt};
      if (message.attachmentThumbPath && !message.attachmentThumbPath->isEmpty()) {
        const QString poster = copyPath(*message.attachmentThumbPath);
        auto copyingPoster = bucket.copy(*message.attachmentThumbPath, poster);
        co_await std::move(copyingPoster);
        copies << poster;
        media->posterPath = poster;
      }
    }
    auto sending = send(media, message.body, targetChannelId, clientId, message.attachmentIsVideo, message.kind,
                        forwardedPayload(message));
    ChatMessage stored = co_await std::move(sending);
    // A repeat that landed earlier keeps its own copies.
    if (media && stored.attachmentPath != std::optional<QString>(media->path)) dropCopies(copies);
    co_return stored;
  } catch (...) {
    dropCopies(copies);
    throw;
  }
}

// Fits a picked photo or video to the shared upload routine, filing it under organisation and
// channel. When the picker gives no type, it is assumed to be JPEG for photos and MP4 for videos.
// resendPath is passed through for a repeated attempt.
QCoro::Task<ChatUpload> ChatRepository::upload(QString channelId, QString orgId, PickedPhoto picked,
                                               std::optional<QString> resendPath) const {
  const QString fallbackType = picked.isVideo ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
  const MediaUpload job{.bucket = kChatAttachmentsBucket,
                        .bytes = picked.bytes,
                        .fileName = picked.name,
                        .contentType = picked.mimeType.value_or(fallbackType),
                        .folder = orgId + QLatin1Char('/') + channelId,
                        .thumbBytes = picked.posterBytes,
                        .resendPath = resendPath};
  const UploadedMedia made = co_await uploadPickedMedia(*client_, job);
  co_return ChatUpload{made.path, made.posterPath};
}

// For data already in memory. The time in front of the cleaned name keeps two uploads of the same
// file apart: "my notes.pdf" at time 1000 is stored as "o1/c1/1000-my_notes.pdf". There is no
// poster.
QCoro::Task<ChatUpload> ChatRepository::uploadBytes(QByteArray bytes, QString channelId, QString fileName,
                                                    QString contentType, QString orgId) const {
  const QString path = orgId + QLatin1Char('/') + channelId + QLatin1Char('/') +
                       QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-') + uploadName(fileName);
  const pobi::FileOptions options{.contentType = contentType};
  co_await client_->storage().from(kChatAttachmentsBucket).upload(path, bytes, options);
  co_return ChatUpload{path, std::nullopt};
}

// Removes the object and its poster in one call. A failure is not reported, so callers may use
// this after their real work without risking its result.
QCoro::Task<void> ChatRepository::removeUploaded(ChatUpload media) const {
  QStringList paths{media.path};
  if (media.posterPath) paths << *media.posterPath;
  try {
    co_await client_->storage().from(kChatAttachmentsBucket).remove(paths);
  } catch (const std::exception&) {
    // A leftover object costs space, not correctness.
  }
}

// The pair of message and user is the conflict target, so a member has one reaction per message
// and a second emoji replaces the first.
QCoro::Task<void> ChatRepository::react(ChatMessage message, QString emoji) const {
  const QJsonObject row{{QStringLiteral("org_id"), message.orgId},
                        {kChannelId, message.channelId},
                        {kMessageId, message.id},
                        {kUserId, uid()},
                        {QStringLiteral("emoji"), emoji}};
  const pobi::UpsertOptions merge{.onConflict = QStringLiteral("message_id,user_id")};
  co_await client_->from(QStringLiteral("chat_reactions")).upsert(row, merge).execute();
}

// Filtering by user as well as message leaves the reactions of others in place.
QCoro::Task<void> ChatRepository::unreact(QString messageId) const {
  co_await client_->from(QStringLiteral("chat_reactions")).remove().eq(kMessageId, messageId).eq(kUserId, uid()).execute();
}

// Conflicts are resolved on message and user, not on the option, so choosing another option moves
// the member's vote instead of adding one.
QCoro::Task<void> ChatRepository::vote(QString optionId, ChatMessage poll) const {
  const QJsonObject row{{QStringLiteral("org_id"), poll.orgId},
                        {kChannelId, poll.channelId},
                        {kMessageId, poll.id},
                        {QStringLiteral("option_id"), optionId},
                        {kUserId, uid()}};
  const pobi::UpsertOptions merge{.onConflict = QStringLiteral("message_id,user_id")};
  co_await client_->from(QStringLiteral("chat_poll_votes")).upsert(row, merge).execute();
}

QCoro::Task<void> ChatRepository::unvote(ChatMessage poll) const {
  co_await client_->from(QStringLiteral("chat_poll_votes")).remove().eq(kMessageId, poll.id).eq(kUserId, uid()).execute();
}

QCoro::Task<void> ChatRepository::closePoll(QString messageId) const {
  const QJsonObject change{{QStringLiteral("closed_at"), nowText()}};
  const QJsonArray rows = co_await client_->from(kMessages).update(change).eq(kRowId, messageId).select(kRowId).rows();
  // An update whose filter matches nothing is no error for the backend; it just returns no rows.
  // Selecting the id makes that visible, and it is raised as a refusal.
  if (rows.isEmpty()) throw ChatRefused(QStringLiteral("close poll"));
}

// Sets a time and keeps the row, so replies and pins can still refer to the message. Search leaves
// such rows out. An update that changed nothing is raised as a refusal, as in closePoll.
QCoro::Task<void> ChatRepository::softDelete(QString messageId) const {
  const QJsonObject change{{QStringLiteral("deleted_at"), nowText()}};
  const QJsonArray rows = co_await client_->from(kMessages).update(change).eq(kRowId, messageId).select(kRowId).rows();
  if (rows.isEmpty()) throw ChatRefused(QStringLiteral("delete message"));
}

// Affects only the signed-in member: the message itself is untouched, and hiddenMessageIds reads
// these rows back so the screen can leave it out.
QCoro::Task<void> ChatRepository::hideForMe(ChatMessage message) const {
  const QJsonObject row{{QStringLiteral("org_id"), message.orgId},
                        {kChannelId, message.channelId},
                        {kMessageId, message.id},
                        {kUserId, uid()}};
  co_await client_->from(QStringLiteral("chat_message_hides")).insert(row).execute();
}

// Pins a message inside its conversation for a number of hours. This is unrelated to setPinned,
// which concerns the place of a chat in the member's own list.
QCoro::Task<void> ChatRepository::pin(QString messageId, int hours) const {
  const QJsonObject args{{QStringLiteral("p_message"), messageId}, {QStringLiteral("p_hours"), hours}};
  co_await client_->rpc(QStringLiteral("pin_chat_message"), args).execute();
}

QCoro::Task<void> ChatRepository::unpin(QString messageId) const {
  const QJsonObject args{{QStringLiteral("p_message"), messageId}};
  co_await client_->rpc(QStringLiteral("unpin_chat_message"), args).execute();
}

QCoro::Task<void> ChatRepository::report(QString messageId, QString reason) const {
  const QJsonObject args{{QStringLiteral("p_message"), messageId}, {QStringLiteral("p_reason"), reason}};
  co_await client_->rpc(QStringLiteral("chat_report_v1"), args).execute();
}

QCoro::Task<void> ChatRepository::markRead(QString channelId) const {
  const QJsonObject args{{QStringLiteral("p_channel"), channelId}};
  co_await client_->rpc(QStringLiteral("mark_chat_read"), args).execute();
}

// Returns the server's yes or no; an answer that is not a boolean counts as false.
QCoro::Task<bool> ChatRepository::markUnread(QString channelId) const {
  const QJsonObject args{{QStringLiteral("p_channel"), channelId}};
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("mark_chat_unread"), args).value();
  co_return answer.toBool();
}

// Takes no channel: one call covers whatever has reached this member.
QCoro::Task<void> ChatRepository::markDelivered() const {
  co_await client_->rpc(QStringLiteral("mark_chat_delivered")).execute();
}

// Writes some of the member's settings for a channel, creating the row the first time. Only the
// given columns are sent, so changing the notify level does not clear a pin or an archive time. A
// key in columns that equals one of the three fixed ones would override it.
QCoro::Task<void> ChatRepository::upsertPref(QString channelId, QJsonObject columns) const {
  QJsonObject row{{kChannelId, channelId}, {kUserId, uid()}, {QStringLiteral("org_id"), kNilOrgId}};
  for (auto it = columns.begin(); it != columns.end(); ++it) row.insert(it.key(), it.value());
  const pobi::UpsertOptions merge{.onConflict = QStringLiteral("channel_id,user_id"), .defaultToNull = false};
  co_await client_->from(kPrefs).upsert(row, merge).execute();
}

// The time doubles as the flag: present means pinned, and an explicit null clears it. Leaving the
// column out would keep the old value.
QCoro::Task<void> ChatRepository::setPinned(QString channelId, bool pinned) const {
  const QJsonObject columns{{QStringLiteral("pinned_at"), pinned ? QJsonValue(nowText()) : QJsonValue()}};
  co_await upsertPref(channelId, columns);
}

// Stored in the member's own settings, so the chat stays where it is for everyone else. Compare
// deleteGroup, which sets the column of the same name on the channel.
QCoro::Task<void> ChatRepository::setArchived(QString channelId, bool archived) const {
  const QJsonObject columns{{QStringLiteral("archived_at"), archived ? QJsonValue(nowText()) : QJsonValue()}};
  co_await upsertPref(channelId, columns);
}

QCoro::Task<void> ChatRepository::setNotifyLevel(QString channelId, ChatNotifyLevel level) const {
  const QJsonObject columns{{QStringLiteral("notify_level"), wireOf(level)}};
  co_await upsertPref(channelId, columns);
}

// Hides the history for this member by storing the present time as a limit; no message is removed.
// It writes its own row instead of using upsertPref because it sends the given organisation id.
QCoro::Task<void> ChatRepository::deleteChatForMe(QString channelId, QString orgId) const {
  const QJsonObject row{{kChannelId, channelId},
                        {kUserId, uid()},
                        {QStringLiteral("org_id"), orgId},
                        {QStringLiteral("hidden_before"), nowText()}};
  const pobi::UpsertOptions merge{.onConflict = QStringLiteral("channel_id,user_id"), .defaultToNull = false};
  co_await client_->from(kPrefs).upsert(row, merge).execute();
}

// Returns the id of the direct conversation with the other member. An answer that is not text
// becomes an empty string.
QCoro::Task<QString> ChatRepository::openDm(QString otherId) const {
  const QJsonObject args{{QStringLiteral("p_other"), otherId}};
  const QJsonValue id = co_await client_->rpc(QStringLiteral("open_dm"), args).value();
  co_return id.toString();
}

// The caller chooses the id, so the new channel can be read back by it without relying on the
// answer of the create call. The name is trimmed, as in renameChannel.
QCoro::Task<ChatChannel> ChatRepository::createChannel(QString channelId, QStringList memberIds, QString name) const {
  QJsonArray members;
  for (const QString& m : memberIds) members.append(m);
  const QJsonObject args{{QStringLiteral("p_id"), channelId},
                         {QStringLiteral("p_name"), name.trimmed()},
                         {QStringLiteral("p_members"), members}};
  co_await client_->rpc(QStringLiteral("create_channel_v1"), args).execute();
  co_return co_await channel(channelId);
}

// Common path for changes to a channel's row. Asking for the single changed row back makes an
// update that touched nothing fail instead of passing as success.
QCoro::Task<void> ChatRepository::updateChannel(QString channelId, QJsonObject columns) const {
  co_await client_->from(kChannels).update(columns).eq(kRowId, channelId).select(kRowId).single();
}

// Works in an order that never leaves the row pointing at a missing object: upload the new photo,
// record its path, and only then remove the previous one. Returns the path now in use.
QCoro::Task<QString> ChatRepository::setGroupPhoto(QString channelId, QString orgId, PickedPhoto photo,
                                                   std::optional<QString> previousPath) const {
  const QString path = orgId + QLatin1Char('/') + channelId + QLatin1Char('/') +
                       QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral("-photo.jpg");
  const pobi::FileOptions options{.contentType = photo.mimeType.value_or(QStringLiteral("image/jpeg"))};
  auto uploading = client_->storage().from(kChatAttachmentsBucket).upload(path, photo.bytes, options);
  (void)co_await std::move(uploading);
  // Puts the bytes already at hand into the media cache under the new path, so showing the photo
  // needs no download.
  auto caching = MediaCache::put(path, photo.bytes, true);
  co_await std::move(caching);
  std::exception_ptr failure;
  try {
    const QJsonObject columns{{QStringLiteral("photo_path"), path}};
    co_await updateChannel(channelId, columns);
  } catch (...) {
    // Kept for later because the steps that settle a failure have to await, which a catch block
    // does not permit.
    failure = std::current_exception();
  }
  if (failure) {
    // A lost answer may still have recorded the path; only a row without it drops the upload.
    pobi::BackendClient* client = client_;
    // The first callback asks whether the row already holds the new path, the second removes the
    // uploaded object. Both capture by value what they need after a suspension, apart from this
    // object, which the caller keeps alive.
    auto settling = settleFailedUpload(
        failure,
        [client, channelId, path]() -> QCoro::Task<bool> {
          const auto query = client->from(kChannels).select(kRowId).eq(kRowId, channelId).eq(QStringLiteral("photo_path"), path);
          const QJsonArray rows = co_await query.rows();
          co_return !rows.isEmpty();
        },
        [this, path]() -> QCoro::Task<void> {
          const ChatUpload upload{path, std::nullopt};
          auto removing = removeUploaded(upload);
          co_await std::move(removing);
        });
    const UploadFate fate = co_await std::move(settling);
    // If the path turns out to be recorded, the change did succeed and the method goes on as
    // usual. Otherwise the original error is thrown, and the previous photo stays because the step
    // below is not reached.
    if (fate != UploadFate::recorded) std::rethrow_exception(failure);
  }
  // Skips an empty path and one equal to the new path, which would delete the photo just recorded.
  if (previousPath && !previousPath->isEmpty() && *previousPath != path) {
    const ChatUpload old{*previousPath, std::nullopt};
    auto removing = removeUploaded(old);
    co_await std::move(removing);
  }
  co_return path;
}

QCoro::Task<void> ChatRepository::renameChannel(QString channelId, QString name) const {
  const QJsonObject columns{{QStringLiteral("name"), name.trimmed()}};
  co_await updateChannel(channelId, columns);
}

QCoro::Task<void> ChatRepository::setMembersCanPost(QString channelId, bool canPost) const {
  const QJsonObject columns{{QStringLiteral("members_can_post"), canPost}};
  co_await updateChannel(channelId, columns);
}

// Marks the channel itself as archived, for all members at once. Rows and messages stay in place.
QCoro::Task<void> ChatRepository::deleteGroup(QString channelId) const {
  const QJsonObject columns{{QStringLiteral("archived_at"), nowText()}};
  co_await updateChannel(channelId, columns);
}

// Sends all new members in one insert. With an empty list there is nothing to insert, so no
// request is made.
QCoro::Task<void> ChatRepository::addMembers(QString channelId, QString orgId, QStringList memberIds) const {
  if (memberIds.isEmpty()) co_return;
  QJsonArray rows;
  for (const QString& m : memberIds)
    rows.append(QJsonObject{{kChannelId, channelId}, {kUserId, m}, {QStringLiteral("org_id"), orgId}});
  co_await client_->from(kMembers).insert(rows).execute();
}

// Asks for the removed row back, so removing someone who is not a member is an error. leaveChannel
// relies on the same check for the signed-in user.
QCoro::Task<void> ChatRepository::removeMember(QString channelId, QString memberId) const {
  co_await client_->from(kMembers).remove().eq(kChannelId, channelId).eq(kUserId, memberId).select(kUserId).single();
}

QCoro::Task<void> ChatRepository::leaveChannel(QString channelId) const { co_await removeMember(channelId, uid()); }

// Needs both channel and user in the filter: the role belongs to one membership, and the same
// person may be an admin elsewhere. A member who is not found raises an error.
QCoro::Task<void> ChatRepository::setMemberAdmin(bool admin, QString channelId, QString memberId) const {
  const QJsonObject change{{QStringLiteral("is_admin"), admin}};
  co_await client_->from(kMembers).update(change).eq(kChannelId, channelId).eq(kUserId, memberId).select(kUserId).single();
}

}  // namespace app
