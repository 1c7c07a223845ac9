/*
 * Builds assistant and guide operations as backend requests through client_ and turns the answers
 * into model values. List reads share one path: pick table and columns, filter, order, await the
 * rows and parse them with readRows, so one malformed row fails the whole list. Inserts that give
 * back a value select the same columns the reads use, so a stored row parses like a fetched one.
 * ask differs: it reports through callbacks and turns the backend's own exceptions into an event,
 * while elsewhere they mostly reach the awaiting caller. The client pointer is not owned here and
 * must outlive every running task.
 */
#include "app/core/domain/assistant/data/assistant_repository.h"

#include "app/core/data/json_row.h"
#include "app/core/media/media_upload.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "platform/backend/functions_client.h"

#include <QJsonArray>

#include <exception>
#include <stdexcept>

namespace app {

// An absent optional leaves its key out altogether instead of sending null. "Hi" without
// conversation or context gives {"message": "Hi"}; a report context adds {"kind": "report", "day":
// ...} under "context".
QJsonObject AssistantRepository::askBody(const QString& message, const std::optional<QString>& conversationId,
                                         const std::optional<ReportContext>& context) {
  QJsonObject body;
  if (conversationId) body.insert(QStringLiteral("conversation_id"), *conversationId);
  body.insert(QStringLiteral("message"), message);
  if (context)
    body.insert(QStringLiteral("context"),
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("report")}, {QStringLiteral("day"), context->isoDay()}});
  return body;
}

// The parameters are taken by value because the coroutine suspends while the stream runs: copies
// live in its frame, whereas references could dangle. QCoro tasks start eagerly, so onEvent can
// already be called before the caller awaits.
QCoro::Task<void> AssistantRepository::ask(QString message, std::optional<QString> conversationId,
                                           std::optional<ReportContext> context,
                                           std::function<void(const AssistantEvent&)> onEvent,
                                           std::function<void()> onAlive) const {
  const auto session = client_->auth().currentSession();
  if (!session || session->accessToken.isEmpty()) {
    onEvent(AssistantFailed{QStringLiteral("role")});
    co_return;
  }
  const QJsonObject body = askBody(message, conversationId, context);
  // Holds the failure code until both handlers are done, so the failure event is sent from one
  // place. Events handed on before the stream broke stay delivered; the failure simply follows
  // them.
  std::optional<QString> failed;
  try {
    const pobi::FunctionsClient functions = client_->functions();
    // onAlive may be empty, and calling an empty std::function throws, so the check is wrapped
    // once and the wrapper is used for the start of the response as well as for its lines.
    const auto alive = [onAlive] {
      if (onAlive) onAlive();
    };
    const auto streaming = functions.invokeLines(
        QStringLiteral("ai-assistant"), body,
        [onEvent, alive](const QString& line) {
          // Reported before parsing, so a line that yields no event still counts as a sign of
          // life.
          alive();
          if (auto event = assistantEventFromLine(line.trimmed())) onEvent(*event);
        },
        {{QByteArray("Accept"), QByteArray("text/event-stream")}}, alive);
    (void)co_await streaming;
  } catch (const pobi::FunctionException& e) {
    // Details that are not an object read as an empty one, so the lookups below give undefined
    // values and the code falls back to "host".
    const QJsonObject details = e.details.toObject();
    const QJsonValue code = details.value(QStringLiteral("error"));
    // {"error": "busy"} gives "busy"; a missing or non-text error gives "host". Only that "host"
    // can be refined to "not_configured" below, when the detail says so.
    failed = code.isString() ? code.toString() : QStringLiteral("host");
    // A backend without a model: nothing to retry.
    if (*failed == QLatin1String("host") && details.value(QStringLiteral("detail")).toString() == QLatin1String("not_configured"))
      failed = QStringLiteral("not_configured");
  } catch (const pobi::BackendException&) {
    // Only the backend's own exception types become events; anything else, such as an exception
    // thrown by onEvent, passes on to whoever awaits the task.
    failed = QStringLiteral("host");
  }
  if (failed) onEvent(AssistantFailed{*failed});
}

// Nothing is caught here: a call that throws reaches the caller, and the fallback object stands
// only for an answer that arrived in another shape.
QCoro::Task<QJsonObject> AssistantRepository::applyAction(QString messageId) const {
  const pobi::PostgrestQuery call =
      client_->rpc(QStringLiteral("apply_assistant_action"), QJsonObject{{QStringLiteral("p_message"), messageId}});
  const pobi::PostgrestResponse response = co_await call.execute();
  if (!response.data.isObject())
    co_return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("unknown")}};
  co_return response.data.toObject();
}

namespace {

// Uploads, signed links and deletions all use this bucket, and storage_path is relative to it, so
// changing the name cuts existing rows off from their objects.
constexpr auto kGuideBucket = "guide";
constexpr int kGuideUrlSeconds = 3600;

// Used by the list read and by the select after the insert, so GuideFile::fromJson gets the same
// shape from both. A column it needs has to be added here.
const QString kFileColumns =
    QStringLiteral("id, org_id, flat_id, storage_path, name, mime, size_bytes, status, created_at, note");
const QString kLinkColumns = QStringLiteral("id, org_id, flat_id, url, title, created_at");
// flats(name) and profiles(full_name) are PostgREST embeds: the related rows' names arrive nested
// in each note, without a second query.
const QString kMemoryColumns =
    QStringLiteral("id, kind, text, source, created_by, created_at, flats(name), profiles(full_name)");
const QString kReminderColumns = QStringLiteral("id, text, at_time, weekdays, active");

// Postgres puts nulls first in a descending sort unless told otherwise, so nullsFirst is set to
// keep rows without a value at the end.
pobi::OrderOptions newestFirst() { return pobi::OrderOptions{.ascending = false, .nullsFirst = false}; }
pobi::OrderOptions oldestFirst() { return pobi::OrderOptions{.ascending = true, .nullsFirst = false}; }

// The organisation guide's rows are those without a flat, never every row.
void byFlat(pobi::PostgrestQuery& query, const std::optional<QString>& flatId) {
  // The filter is added to the caller's query in place. The null case needs "is", since in SQL a
  // comparison with null by equality matches no row.
  if (flatId)
    query.eq(QStringLiteral("flat_id"), *flatId);
  else
    query.is(QStringLiteral("flat_id"), QVariant());
}

// T needs a static fromJson taking a QJsonObject. The result is all or nothing: a row that is not
// an object throws, and so does any exception from T::fromJson, instead of giving a shortened
// list.
template <typename T>
QList<T> readRows(const QJsonArray& rows) {
  QList<T> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) {
    if (!row.isObject()) throw RowFormatError("assistant: a row is not a map");
    out << T::fromJson(row.toObject());
  }
  return out;
}

// A default QJsonValue is JSON null, so the key is still sent. It writes the null that byFlat
// later looks for when reading the organisation guide.
QJsonValue flatOrNull(const std::optional<QString>& flatId) { return flatId ? QJsonValue(*flatId) : QJsonValue(); }

}  // namespace

QCoro::Task<QList<AssistantConversation>> AssistantRepository::conversations() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_conversations"));
  // No member is named in the query, so the backend decides whose rows come back. resumableIn
  // depends on this newest-first order.
  query.select(QStringLiteral("id, kind, title, updated_at")).order(QStringLiteral("updated_at"), newestFirst()).limit(50);
  const QJsonArray rows = co_await query.rows();
  co_return readRows<AssistantConversation>(rows);
}

QCoro::Task<QList<AssistantMessage>> AssistantRepository::messages(QString conversationId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_messages"));
  query.select(QStringLiteral("id, conversation_id, role, content, suggestions, sources, proposal, error, created_at"))
      .eq(QStringLiteral("conversation_id"), conversationId)
      .order(QStringLiteral("created_at"), oldestFirst())
      .limit(200);
  const QJsonArray rows = co_await query.rows();
  co_return readRows<AssistantMessage>(rows);
}

QCoro::Task<QList<MemoryNote>> AssistantRepository::memory() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_memory"));
  query.select(kMemoryColumns).order(QStringLiteral("created_at"), newestFirst()).limit(100);
  const QJsonArray rows = co_await query.rows();
  co_return readRows<MemoryNote>(rows);
}

QCoro::Task<QList<AssistantReminder>> AssistantRepository::reminders() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_reminders"));
  query.select(kReminderColumns).order(QStringLiteral("at_time"), oldestFirst()).limit(50);
  const QJsonArray rows = co_await query.rows();
  co_return readRows<AssistantReminder>(rows);
}

QCoro::Task<AssistantPrefs> AssistantRepository::prefs() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_prefs"));
  // The query has no filter either: maybeSingle counts on the backend showing at most one row.
  query.select(QStringLiteral("briefing_on, briefing_time, alerts_on, alert_time"));
  const std::optional<QJsonObject> row = co_await query.maybeSingle();
  co_return row ? AssistantPrefs::fromJson(*row) : AssistantPrefs{};
}

QCoro::Task<QList<GuideFlat>> AssistantRepository::guideFlats() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("guide_flats"));
  const QJsonValue answer = co_await query.value();
  // Tested before the list check; otherwise the server's own message would be lost behind "not a
  // list".
  if (answer.isObject() && answer.toObject().contains(QStringLiteral("error"))) {
    const QJsonValue error = answer.toObject().value(QStringLiteral("error"));
    // An error that is not text is converted through QVariant: 42 becomes "42", while a nested
    // object or list has no text form and gives an empty message.
    const QString text = error.isString() ? error.toString() : error.toVariant().toString();
    throw std::logic_error(text.toStdString());
  }
  if (!answer.isArray()) throw RowFormatError("guide_flats: not a list");
  co_return readRows<GuideFlat>(answer.toArray());
}

QCoro::Task<QList<GuideLink>> AssistantRepository::guideLinks(std::optional<QString> flatId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_links"));
  query.select(kLinkColumns);
  byFlat(query, flatId);
  query.order(QStringLiteral("created_at"), newestFirst()).limit(50);
  const QJsonArray rows = co_await query.rows();
  co_return readRows<GuideLink>(rows);
}

QCoro::Task<QList<GuideFile>> AssistantRepository::guideFiles(std::optional<QString> flatId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_files"));
  query.select(kFileColumns);
  byFlat(query, flatId);
  query.order(QStringLiteral("created_at"), newestFirst()).limit(50);
  const QJsonArray rows = co_await query.rows();
  co_return readRows<GuideFile>(rows);
}

QCoro::Task<std::optional<GuidePage>> AssistantRepository::guidePage(std::optional<QString> flatId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_pages"));
  query.select(QStringLiteral("id, flat_id, body, updated_at"));
  byFlat(query, flatId);
  const std::optional<QJsonObject> row = co_await query.maybeSingle();
  // No value means the guide has no page yet, which saveGuidePage takes as the sign to insert.
  if (!row) co_return std::nullopt;
  co_return GuidePage::fromJson(*row);
}

// Expects the list newest first, as conversations() returns it. Entries of other kinds are passed
// over, and the first chat decides alone: later ones are older, so none of them could pass if it
// does not.
std::optional<QString> AssistantRepository::resumableIn(const QList<AssistantConversation>& conversations,
                                                        const pobi::Instant& now) {
  for (const AssistantConversation& c : conversations) {
    if (c.kind != ConversationKind::chat) continue;
    // 43,200,000,000 microseconds, more than a 32-bit int holds, hence the LL.
    constexpr qint64 kTwelveHours = 12LL * 3600 * 1'000'000;
    // The limit itself is already too old: a chat updated at 08:00 is resumed at 19:59 but not at
    // 20:00. An updatedAt ahead of now gives a negative age and counts as recent.
    if (now.epochMicros() - c.updatedAt.epochMicros() >= kTwelveHours) return std::nullopt;
    return c.id;
  }
  return std::nullopt;
}

QCoro::Task<void> AssistantRepository::deleteConversation(QString conversationId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_conversations"));
  // The id filter confines the delete to one conversation. The removed rows are not asked for, so
  // a delete that matches nothing ends like one that worked.
  query.remove().eq(QStringLiteral("id"), conversationId);
  co_await query.execute();
}

QCoro::Task<MemoryNote> AssistantRepository::addMemory(QString text, QString orgId, QString memberId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_memory"));
  // A note added here is marked as written by a person. The select returns the stored row, so the
  // caller gets the id and created_at that were not part of the insert.
  query
      .insert(QJsonObject{{QStringLiteral("org_id"), orgId},
                          {QStringLiteral("text"), text},
                          {QStringLiteral("source"), QStringLiteral("person")},
                          {QStringLiteral("kind"), QStringLiteral("note")},
                          {QStringLiteral("created_by"), memberId}})
      .select(kMemoryColumns);
  const QJsonObject row = co_await query.single();
  co_return MemoryNote::fromJson(row);
}

QCoro::Task<void> AssistantRepository::updateMemory(QString noteId, QString text) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_memory"));
  // Sends only the text, leaving the note's other columns alone. An unknown id is not reported.
  query.update(QJsonObject{{QStringLiteral("text"), text}}).eq(QStringLiteral("id"), noteId);
  co_await query.execute();
}

QCoro::Task<void> AssistantRepository::deleteMemory(QString noteId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_memory"));
  query.remove().eq(QStringLiteral("id"), noteId);
  co_await query.execute();
}

QCoro::Task<AssistantReminder> AssistantRepository::addReminder(AssistantReminder reminder, QString orgId,
                                                                QString memberId) const {
  // The owner columns go in after the reminder's own, and QJsonObject::insert replaces an existing
  // key, so the arguments win over anything toRow wrote under those names.
  QJsonObject row = reminder.toRow();
  row.insert(QStringLiteral("org_id"), orgId);
  row.insert(QStringLiteral("user_id"), memberId);
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_reminders"));
  query.insert(row).select(kReminderColumns);
  const QJsonObject stored = co_await query.single();
  co_return AssistantReminder::fromJson(stored);
}

QCoro::Task<void> AssistantRepository::deleteReminder(QString reminderId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_reminders"));
  query.remove().eq(QStringLiteral("id"), reminderId);
  co_await query.execute();
}

QCoro::Task<void> AssistantRepository::savePrefs(AssistantPrefs prefs, QString orgId, QString memberId) const {
  QJsonObject row{{QStringLiteral("user_id"), memberId}, {QStringLiteral("org_id"), orgId}};
  const QJsonObject entries = prefs.toRow();
  // Here the preferences are laid over the owner columns, so toRow must not use "user_id" or
  // "org_id" as keys. updated_at comes last and is taken from this device's clock.
  for (auto it = entries.begin(); it != entries.end(); ++it) row.insert(it.key(), it.value());
  row.insert(QStringLiteral("updated_at"), pobi::Instant::now().toString());
  pobi::PostgrestQuery query = client_->from(QStringLiteral("assistant_prefs"));
  // An upsert lets the first save and later ones take the same path, with no need to read first.
  query.upsert(row);
  co_await query.execute();
}

QString AssistantRepository::guideFolder(const QString& orgId, const std::optional<QString>& flatId) {
  // Organisation "o1" with flat "f2" gives "o1/f2"; without a flat it gives "o1/org".
  return orgId + QLatin1Char('/') + flatId.value_or(QStringLiteral("org"));
}

QCoro::Task<GuideLink> AssistantRepository::addGuideLink(std::optional<QString> flatId, QString orgId, QString title,
                                                         QString url) const {
  QJsonObject row{{QStringLiteral("org_id"), orgId}, {QStringLiteral("flat_id"), flatOrNull(flatId)},
                  {QStringLiteral("url"), url}};
  const QString trimmed = title.trimmed();
  // A blank title leaves the key out, whereas flat_id is sent even when null. The url is stored
  // exactly as given.
  if (!trimmed.isEmpty()) row.insert(QStringLiteral("title"), trimmed);
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_links"));
  query.insert(row).select(kLinkColumns);
  const QJsonObject stored = co_await query.single();
  co_return GuideLink::fromJson(stored);
}

QCoro::Task<void> AssistantRepository::deleteGuideLink(QString linkId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_links"));
  // A delete that matches no row is not an error to PostgREST, so the ids of the removed rows are
  // requested: an empty list is the only sign that nothing happened.
  query.remove().eq(QStringLiteral("id"), linkId).select(QStringLiteral("id"));
  const QJsonArray removed = co_await query.rows();
  if (removed.isEmpty()) throw std::logic_error("guide link not removed");
}

QCoro::Task<void> AssistantRepository::deleteGuideFile(GuideFile file) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_files"));
  query.remove().eq(QStringLiteral("id"), file.id);
  co_await query.execute();
  // The row is already gone at this point, so an exception from here does not mean the file is
  // still listed.
  co_await removeMediaObjects(QString::fromLatin1(kGuideBucket), *client_, file.storagePath);
}

QCoro::Task<void> AssistantRepository::setGuideFileNote(QString fileId, std::optional<QString> title) const {
  const QString trimmed = title.value_or(QString()).trimmed();
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_files"));
  // No title and a blank one both write null, which clears an earlier note; leaving the key out
  // would keep it.
  query.update(QJsonObject{{QStringLiteral("note"), trimmed.isEmpty() ? QJsonValue() : QJsonValue(trimmed)}})
      .eq(QStringLiteral("id"), fileId)
      .select(QStringLiteral("id"));
  const QJsonArray updated = co_await query.rows();
  if (updated.isEmpty()) throw std::logic_error("guide file title not saved");
}

QCoro::Task<void> AssistantRepository::saveGuidePage(QString body, std::optional<QString> flatId, QString orgId,
                                                     QString memberId) const {
  // The page is looked up first because its presence chooses between update and insert, and its id
  // is what the update filters on.
  const std::optional<GuidePage> current = co_await guidePage(flatId);
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("flat_id"), flatOrNull(flatId)},
                        {QStringLiteral("body"), body},
                        {QStringLiteral("updated_by"), memberId},
                        {QStringLiteral("updated_at"), pobi::Instant::now().toString()}};
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_pages"));
  if (current)
    query.update(row).eq(QStringLiteral("id"), current->id);
  else
    query.insert(row);
  co_await query.execute();
}

QCoro::Task<GuideFile> AssistantRepository::uploadGuideMedia(QByteArray bytes, std::optional<QString> flatId,
                                                             QString mime, QString name, std::optional<QString> title,
                                                             QString orgId) const {
  const QString trimmed = title.value_or(QString()).trimmed();
  // Computed once and used for both the upload and storage_path: signing and deletion later find
  // the object only through the path kept in the row.
  const QString path = mediaObjectPath(name, guideFolder(orgId, flatId));
  const pobi::StorageFileApi bucket = client_->storage().from(QString::fromLatin1(kGuideBucket));
  pobi::FileOptions options;
  options.cacheControl = QStringLiteral("3600");
  options.contentType = mime;
  // With upsert off, an object already at this path makes the upload fail instead of being
  // overwritten.
  options.upsert = false;
  // The object goes up before the row is inserted, so an upload that throws leaves no row pointing
  // at nothing.
  const QCoro::Task<QString> upload = bucket.upload(path, bytes, options);
  (void)co_await upload;
  // size_bytes goes in as a double, JSON's number type in Qt, which is exact for whole numbers up
  // to 2^53.
  QJsonObject row{{QStringLiteral("org_id"), orgId},
                  {QStringLiteral("flat_id"), flatOrNull(flatId)},
                  {QStringLiteral("storage_path"), path},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("mime"), mime},
                  {QStringLiteral("size_bytes"), double(bytes.size())}};
  if (!trimmed.isEmpty()) row.insert(QStringLiteral("note"), trimmed);
  pobi::PostgrestQuery query = client_->from(QStringLiteral("guide_files"));
  query.insert(row).select(kFileColumns);
  const QJsonObject stored = co_await query.single();
  co_return GuideFile::fromJson(stored);
}

QCoro::Task<GuideFile> AssistantRepository::uploadGuideFile(QByteArray bytes, std::optional<QString> flatId,
                                                            QString mime, QString name, std::optional<QString> title,
                                                            QString orgId) const {
  // Runs outside the try block, so a failed upload or insert reaches the caller. The extraction
  // needs the id of the stored row and cannot start earlier.
  const GuideFile file = co_await uploadGuideMedia(bytes, flatId, mime, name, title, orgId);
  const pobi::FunctionsClient functions = client_->functions();
  try {
    const QCoro::Task<pobi::FunctionResponse> call =
        functions.invoke(QStringLiteral("guide-extract"), QJsonObject{{QStringLiteral("file_id"), file.id}});
    const pobi::FunctionResponse answer = co_await call;
    // Only an object whose status is exactly "ready" counts; {"status": "pending"} or a bare text
    // gives unreadable. The status is set on the returned copy, and nothing is written back from
    // here.
    const bool ready = answer.data.isObject() &&
                       answer.data.toObject().value(QStringLiteral("status")) == QJsonValue(QStringLiteral("ready"));
    co_return file.copyWith(ready ? GuideFileStatus::ready : GuideFileStatus::unreadable);
  } catch (const pobi::FunctionException&) {
    // The server answered but could not read it; other failures fail the upload.
  }
  co_return file.copyWith(GuideFileStatus::unreadable);
}

QCoro::Task<QString> AssistantRepository::guideFileUrl(QString storagePath) const {
  const pobi::StorageFileApi bucket = client_->storage().from(QString::fromLatin1(kGuideBucket));
  // Each call signs a new link that runs out after kGuideUrlSeconds, so storagePath is the value
  // to keep, not the link.
  const QCoro::Task<QString> signing = bucket.createSignedUrl(storagePath, kGuideUrlSeconds);
  co_return co_await signing;
}

}  // namespace app
