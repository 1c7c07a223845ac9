/*
 * Carries task work to the backend and turns the returned rows into task types. Creating and
 * editing go through server functions, with arguments built and checked before the request; simple
 * state changes update the row directly. An attachment is both an object in storage and a table
 * row, so the methods that add or delete one depend on the order of those two steps. Reads split
 * tasks at a 30-day cutoff between the current list and the archive. Failures reach the caller as
 * exceptions, apart from those in the cached copy and in photo previews.
 */
#include "app/core/domain/tasks/data/task_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/list_slices.h"
#include "app/core/domain/tasks/logic/recurrence_math.h"
#include "app/core/media/media_upload.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/util/failure_kinds.h"

#include <QJsonArray>
#include <QSet>

#include <functional>
#include <stdexcept>

namespace app {

namespace {

const QString kTasks = QStringLiteral("tasks");
const QString kMaintenancePhotos = QStringLiteral("maintenance-photos");

QString iso(const pobi::Instant& at) { return at.toString(); }
// A missing time becomes JSON null, so the key is still sent rather than left out.
QJsonValue isoOrNull(const std::optional<pobi::Instant>& at) { return at ? QJsonValue(iso(*at)) : QJsonValue(); }

// "  " becomes null and " Mop " becomes "Mop", so blank text is never sent as an empty string.
QJsonValue trimmedOrNull(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? QJsonValue() : QJsonValue(t);
}

// Each entry has both keys with the one that does not apply set to null: a flat with id f1 gives
// flat_id f1 and building_option_id null.
QJsonArray placesJson(const QList<PlaceRef>& places) {
  QJsonArray out;
  for (const PlaceRef& p : places) {
    out.append(QJsonObject{{QStringLiteral("flat_id"), p.isFlat() ? QJsonValue(p.id()) : QJsonValue()},
                           {QStringLiteral("building_option_id"), p.isBuilding() ? QJsonValue(p.id()) : QJsonValue()}});
  }
  return out;
}

QJsonArray categoriesJson(const QList<TaskCategory>& categories) {
  QJsonArray out;
  for (TaskCategory c : categories) out.append(toWire(c));
  return out;
}

// 30 × 86,400 is 2,592,000 seconds back from now. The current list and the archive both use it, so
// a task done 29 days ago is in the first and one done 31 days ago in the second.
pobi::Instant cutoffNow() { return pobi::Instant::now().addSecs(-30LL * 86'400); }

// Every row of a table that hangs off the task, oldest first.
QCoro::Task<QJsonArray> rowsOfTask(pobi::BackendClient* client, QString table, QString taskId) {
  co_return co_await client->from(table)
      .select()
      .eq(QStringLiteral("task_id"), taskId)
      .order(QStringLiteral("created_at"))
      .rows();
}

// "org/task/a.jpg" gives "a.jpg"; a path without a slash comes back whole, and one ending in a
// slash gives an empty name.
QString lastSegment(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

// Marking and unmarking call the same server function; only p_done tells them apart.
QJsonObject partArgs(const QString& taskId, bool done) {
  QJsonObject args;
  args.insert(QStringLiteral("p_task_id"), taskId);
  args.insert(QStringLiteral("p_done"), done);
  return args;
}

// The size is passed in because the bytes have been moved into the upload by the time the row is
// built. storage_path is the path the upload reported, not one put together from the file name.
QJsonObject attachmentRow(const QString& orgId, const QString& taskId, const UploadedMedia& stored,
                          const QString& fileName, const QString& mimeType, qint64 size, const QString& uploadedBy,
                          TaskAttachmentSource source) {
  return QJsonObject{{QStringLiteral("org_id"), orgId},
                     {QStringLiteral("task_id"), taskId},
                     {QStringLiteral("storage_path"), stored.path},
                     {QStringLiteral("file_name"), fileName},
                     {QStringLiteral("mime_type"), mimeType},
                     {QStringLiteral("size_bytes"), size},
                     {QStringLiteral("uploaded_by"), uploadedBy},
                     {QStringLiteral("source"), toWire(source)},
                     {QStringLiteral("thumb_path"), stored.posterPath ? QJsonValue(*stored.posterPath) : QJsonValue()}};
}

// Differs from attachmentRow in having no size_bytes, as the file is copied by path and not
// measured here, and in taking its source from the photo's own origin.
QJsonObject adoptedRow(const QString& orgId, const QString& taskId, const QString& path, const QString& fileName,
                       const MovedPhoto& photo, const QString& uploadedBy, const std::optional<QString>& thumb) {
  return QJsonObject{{QStringLiteral("org_id"), orgId},
                     {QStringLiteral("task_id"), taskId},
                     {QStringLiteral("storage_path"), path},
                     {QStringLiteral("file_name"), fileName},
                     {QStringLiteral("mime_type"), photo.mimeType},
                     {QStringLiteral("uploaded_by"), uploadedBy},
                     {QStringLiteral("source"), toWire(photo.origin)},
                     {QStringLiteral("thumb_path"), thumb ? QJsonValue(*thumb) : QJsonValue()}};
}

}  // namespace

// Called while the arguments are built, so a task without assignees is refused before any request
// goes out.
void requireAssignees(const QStringList& assigneeIds) {
  if (assigneeIds.isEmpty()) throw std::invalid_argument("assigneeIds: A task needs at least one assignee.");
}

namespace {

// The arguments both server functions take alike.
template <typename T>
QJsonObject sharedTaskArgs(const T& t, const QStringList& watchers) {
  // Comes first so that both creating and editing stop here on an empty assignee list. The
  // watchers are a separate parameter because an edit filters them and a creation passes them as
  // given.
  requireAssignees(t.assigneeIds);
  return QJsonObject{
      {QStringLiteral("p_id"), t.id},
      {QStringLiteral("p_title"), t.title.trimmed()},
      {QStringLiteral("p_description"), trimmedOrNull(t.description)},
      {QStringLiteral("p_assignees"), QJsonArray::fromStringList(t.assigneeIds)},
      {QStringLiteral("p_start"), isoOrNull(t.start)},
      {QStringLiteral("p_due"), isoOrNull(t.due)},
      {QStringLiteral("p_places"), placesJson(t.places)},
      {QStringLiteral("p_permission"), t.permissionGranted},
      {QStringLiteral("p_priority"), toWire(t.priority)},
      {QStringLiteral("p_photo"), t.photoRequired},
      {QStringLiteral("p_mandatory"), t.mandatory},
      {QStringLiteral("p_categories"), categoriesJson(t.categories)},
      {QStringLiteral("p_watchers"), QJsonArray::fromStringList(watchers)},
  };
}

}  // namespace

QJsonObject createTaskArgs(const NewTask& t) {
  QJsonObject args = sharedTaskArgs(t, t.watcherIds);
  args.insert(QStringLiteral("p_subtasks"), QJsonArray::fromStringList(t.stepTitles));
  // Sent as null in every creation; repeating rules are stored separately by createRecurrence.
  args.insert(QStringLiteral("p_recurrence"), QJsonValue());
  args.insert(QStringLiteral("p_attention"), t.attentionKey ? QJsonValue(*t.attentionKey) : QJsonValue());
  return args;
}

QJsonObject updateTaskArgs(const TaskEdit& t) {
  // An assignee is told anyway; a watcher row for them would say it twice.
  QStringList watchers;
  // Drops repeats and assignees while keeping the order: with assignees a, b and watchers b, c, c,
  // d the result is c, d.
  for (const QString& w : t.watcherIds)
    if (!watchers.contains(w) && !t.assigneeIds.contains(w)) watchers << w;
  QJsonObject args = sharedTaskArgs(t, watchers);
  QJsonArray steps;
  for (const TaskStep& s : t.steps) {
    // A step with a blank title is left out of the list sent; the others keep their id beside the
    // trimmed title, so the server can tell which step is meant.
    if (s.title.trimmed().isEmpty()) continue;
    steps.append(QJsonObject{{QStringLiteral("id"), s.id}, {QStringLiteral("title"), s.title.trimmed()}});
  }
  args.insert(QStringLiteral("p_steps"), steps);
  return args;
}

// An answer that is not an object gives the default result, and a missing or non-numeric count
// reads as 0, so an unexpected answer does not throw.
NudgeResult nudgeResultOf(const QJsonValue& answer) {
  if (!answer.isObject()) return {};
  const QJsonObject o = answer.toObject();
  return {int(o.value(QStringLiteral("nudged")).toDouble(0)), int(o.value(QStringLiteral("skipped")).toDouble(0))};
}

// No value means there is no usable copy: no cache, nothing saved, or a failure while reading. One
// row that fails to parse discards the whole copy instead of giving a shortened list. An empty
// list means that an empty list was saved.
std::optional<QList<Task>> cachedTasks(const std::optional<RowCache>& cache, bool mine) {
  if (!cache) return std::nullopt;
  try {
    const auto rows = cache->read(mine ? kMyTasksCacheName : kOrgTasksCacheName);
    if (!rows) return std::nullopt;
    QList<Task> out;
    for (const QJsonObject& row : *rows) out << Task::fromJson(row);
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QString> TaskRepository::uid() const {
  const auto user = client_->auth().currentUser();
  // A user with an empty id counts as signed out, so callers need to test only for a missing
  // value.
  if (!user || user->id().isEmpty()) return std::nullopt;
  return user->id();
}

// The flag only selects the cache name the rows are saved under; the query is the same for both
// values.
QCoro::Task<QList<Task>> TaskRepository::tasks(bool mine) const {
  // Keeps tasks that are not done, done tasks without a completion time, and those completed
  // within the last 30 days. It is built once, before paging, so every page uses the same cutoff.
  const QString filter = QStringLiteral("status.neq.done,completed_at.is.null,completed_at.gte.") + iso(cutoffNow());
  pobi::BackendClient* client = client_;
  // The copy is kept for the member who asked: signing out may free the client before the answer.
  const std::optional<QString> asker = uid();
  // Named, not a temporary of the awaited call: the compiler's coroutine lowering would end such a
  // temporary twice.
  const PageFetch page = [client, filter](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    // Tasks without a due date go to the end. The second order, by id, settles equal due dates;
    // without it a row could appear on two pages or on none, since each page is a separate query.
    const pobi::OrderOptions undatedLast{.ascending = true, .nullsFirst = false};
    co_return co_await client->from(kTasks)
        .select(taskColumns())
        .is(QStringLiteral("parent_task_id"), QVariant())
        .is(QStringLiteral("archived_at"), QVariant())
        .or_(filter)
        .order(QStringLiteral("due_at"), undatedLast)
        .order(QStringLiteral("id"))
        .range(first, last)
        .rows();
  };
  const QJsonArray rows = co_await readAllPages(page, kTaskPageSize);
  if (cache_) {
    // The raw rows are saved, not the parsed tasks, so cachedTasks can put them through the same
    // Task::fromJson later.
    RowCache::Rows copy;
    for (const QJsonValue& r : rows) copy << r.toObject();
    // Not waited for; the cache swallows its own failures.
    cache_->write(asker, mine ? kMyTasksCacheName : kOrgTasksCacheName, copy);
  }
  QList<Task> out;
  for (const QJsonValue& r : rows) out << Task::fromJson(r.toObject());
  co_return out;
}

// Filters by id alone, so unlike the lists it also finds archived tasks, old finished ones and
// steps. An unknown id gives no value, not an exception.
QCoro::Task<std::optional<Task>> TaskRepository::byId(QString id) const {
  const auto row = co_await client_->from(kTasks).select(taskColumns()).eq(QStringLiteral("id"), id).maybeSingle();
  if (!row) co_return std::nullopt;
  co_return Task::fromJson(*row);
}

// One id is enough to answer, so at most one row is fetched. Archived and finished tasks count as
// well.
QCoro::Task<bool> TaskRepository::anyTask() const {
  const QJsonArray rows = co_await client_->from(kTasks)
                              .select(QStringLiteral("id"))
                              .is(QStringLiteral("parent_task_id"), QVariant())
                              .limit(1)
                              .rows();
  co_return !rows.isEmpty();
}

QCoro::Task<QList<Task>> TaskRepository::archivedTasks(qint64 offset, int limit) const {
  // A limit of 0 becomes 1 and 5000 becomes 1000, so a caller paging through the archive must not
  // assume it got as many rows as it asked for.
  const int n = std::clamp(limit, 1, 1000);
  // Takes the tasks that were archived by hand together with those done longer ago than the
  // cutoff, which the current list leaves out.
  const QString filter =
      QStringLiteral("archived_at.not.is.null,and(status.eq.done,completed_at.lt.") + iso(cutoffNow()) + QLatin1Char(')');
  // Newest completion first, with tasks archived before they were completed ahead of them all.
  // Equal times are ordered by id so that pages stay stable.
  const pobi::OrderOptions newestFirst{.ascending = false, .nullsFirst = true};
  // Both ends of the range are included, hence the minus one below: offset 50 with a limit of 25
  // asks for rows 50 to 74.
  const QJsonArray rows = co_await client_->from(kTasks)
                              .select(taskColumns())
                              .is(QStringLiteral("parent_task_id"), QVariant())
                              .or_(filter)
                              .order(QStringLiteral("completed_at"), newestFirst)
                              .order(QStringLiteral("id"))
                              .range(offset, offset + n - 1)
                              .rows();
  QList<Task> out;
  for (const QJsonValue& r : rows) out << Task::fromJson(r.toObject());
  co_return out;
}

QCoro::Task<Task> TaskRepository::create(NewTask task) const {
  const QJsonObject args = createTaskArgs(task);
  co_await client_->rpc(QStringLiteral("create_task_v1"), args).execute();
  // The caller chose the id, so the new task can be read back without using the function's answer.
  // If no row comes back, TaskNotMoved is thrown.
  const std::optional<Task> made = co_await byId(task.id);
  if (!made) throw TaskNotMoved();
  co_return *made;
}

QCoro::Task<void> TaskRepository::update(TaskEdit task) const {
  // Built before the request, so an empty assignee list throws without changing anything on the
  // server.
  const QJsonObject args = updateTaskArgs(task);
  co_await client_->rpc(QStringLiteral("update_task_v1"), args).execute();
}

QCoro::Task<void> TaskRepository::setStatusChecked(QString id, TaskStatus status) const {
  QJsonObject change;
  change.insert(QStringLiteral("status"), toWire(status));
  // An update that matches no row is not an error to the backend. Asking for the changed ids makes
  // that visible: an empty answer means the status did not move.
  const QJsonArray changed = co_await client_->from(kTasks)
                                 .update(change)
                                 .eq(QStringLiteral("id"), id)
                                 .select(QStringLiteral("id"))
                                 .rows();
  if (changed.isEmpty()) throw TaskNotMoved();
}

QCoro::Task<void> TaskRepository::start(QString id) const { co_await setStatusChecked(id, TaskStatus::inProgress); }
// Approving and marking done write the same status through the same check.
QCoro::Task<void> TaskRepository::approve(QString id) const { co_await setStatusChecked(id, TaskStatus::done); }
QCoro::Task<void> TaskRepository::markDone(QString id) const { co_await setStatusChecked(id, TaskStatus::done); }

// Unlike setStatusChecked it does not notice when no row matched. Undoing writes "open", whatever
// the status was before it was done.
QCoro::Task<void> TaskRepository::setStatus(QString id, bool done) const {
  QJsonObject change;
  change.insert(QStringLiteral("status"), done ? QStringLiteral("done") : QStringLiteral("open"));
  co_await client_->from(kTasks)
      .update(change)
      .eq(QStringLiteral("id"), id)
      .execute();
}

// Status and note travel in one update, so a follow-up cannot be stored with its note missing
// because a second request failed.
QCoro::Task<void> TaskRepository::bounce(QString id, QString note) const {
  QJsonObject change;
  change.insert(QStringLiteral("status"), toWire(TaskStatus::followUp));
  change.insert(QStringLiteral("follow_up_note"), note);
  co_await client_->from(kTasks)
      .update(change)
      .eq(QStringLiteral("id"), id)
      .execute();
}

// No member id is sent; the arguments hold only the task and the flag.
QCoro::Task<void> TaskRepository::markMyPartDone(QString taskId) const {
  co_await client_->rpc(QStringLiteral("mark_task_part"), partArgs(taskId, true)).execute();
}

QCoro::Task<void> TaskRepository::unmarkMyPart(QString taskId) const {
  co_await client_->rpc(QStringLiteral("mark_task_part"), partArgs(taskId, false)).execute();
}

QCoro::Task<void> TaskRepository::archive(QString id) const {
  QJsonObject change;
  // Setting this time takes the task out of tasks() and puts it in archivedTasks(); its status is
  // untouched.
  change.insert(QStringLiteral("archived_at"), iso(pobi::Instant::now()));
  co_await client_->from(kTasks)
      .update(change)
      .eq(QStringLiteral("id"), id)
      .execute();
}

QCoro::Task<void> TaskRepository::restore(QString id) const {
  QJsonObject change;
  // Null clears the time. A task done more than 30 days ago still stays in the archive afterwards,
  // because it also matches there by its completion time.
  change.insert(QStringLiteral("archived_at"), QJsonValue());
  co_await client_->from(kTasks)
      .update(change)
      .eq(QStringLiteral("id"), id)
      .execute();
}

QCoro::Task<void> TaskRepository::remove(QString id) const {
  // The paths have to be collected before the task is deleted, as the attachment rows are where
  // they are found.
  const QJsonArray rows = co_await client_->from(QStringLiteral("task_attachments"))
                              .select(QStringLiteral("storage_path, thumb_path"))
                              .eq(QStringLiteral("task_id"), id)
                              .rows();
  QStringList paths;
  for (const QJsonValue& r : rows) {
    const QJsonObject row = r.toObject();
    const QJsonValue path = row.value(QStringLiteral("storage_path"));
    // Stops before anything has been deleted, rather than dropping the task while one of its files
    // cannot be named.
    if (!path.isString()) throw TaskFormatError("task_attachments.storage_path is not text");
    paths << path.toString();
    if (const QJsonValue thumb = row.value(QStringLiteral("thumb_path")); thumb.isString()) paths << thumb.toString();
  }
  // Files go before the task: if storage refuses, the exception leaves the task and its paths in
  // place and the removal can be tried again. A task without files skips the storage call.
  if (!paths.isEmpty()) co_await client_->storage().from(kTaskAttachmentsBucket).remove(paths);
  co_await client_->from(kTasks).remove().eq(QStringLiteral("id"), id).execute();
}

// The slices' counts are added up: answers of 3 nudged, 1 skipped and 2 nudged, 0 skipped give 5
// and 1.
QCoro::Task<NudgeResult> TaskRepository::nudge(QStringList taskIds) const {
  pobi::BackendClient* client = client_;
  // Every task of a long list may be selected: it goes in slices the gateway takes.
  auto sliced = inSlices(
      std::move(taskIds), kMostListItems, NudgeResult{},
      [client](QStringList slice) -> QCoro::Task<NudgeResult> {
        QJsonObject args;
        args.insert(QStringLiteral("p_task_ids"), QJsonArray::fromStringList(slice));
        const QJsonValue answer = co_await client->rpc(QStringLiteral("nudge_tasks"), args).value();
        co_return nudgeResultOf(answer);
      },
      [](NudgeResult a, NudgeResult b) { return NudgeResult{a.nudged + b.nudged, a.skipped + b.skipped}; });
  co_return co_await std::move(sliced);
}

// Files --------------------------------------------------------------------------------------------

QCoro::Task<QList<TaskAttachment>> TaskRepository::attachments(QString taskId) const {
  const QJsonArray rows = co_await rowsOfTask(client_, QStringLiteral("task_attachments"), taskId);
  QList<TaskAttachment> out;
  for (const QJsonValue& r : rows) out << TaskAttachment::fromJson(r.toObject());
  co_return out;
}

QCoro::Task<TaskAttachment> TaskRepository::addAttachment(QByteArray bytes, QString fileName, QString mimeType,
                                                          QString orgId, TaskAttachmentSource source, QString taskId,
                                                          std::optional<QByteArray> thumbBytes,
                                                          QString uploadedBy) const {
  // Taken before the bytes are moved into the upload below, after which their size can no longer
  // be relied on.
  const qint64 size = bytes.size();
  MediaUpload upload{.bucket = kTaskAttachmentsBucket,
                     .bytes = std::move(bytes),
                     .fileName = fileName,
                     .contentType = mimeType,
                     .folder = orgId + QLatin1Char('/') + taskId,
                     .thumbBytes = std::move(thumbBytes)};
  // The object is stored before its row is written, so a failed upload leaves no row pointing at a
  // missing file.
  const UploadedMedia stored = co_await uploadPickedMedia(*client_, std::move(upload));
  const QJsonObject row = attachmentRow(orgId, taskId, stored, fileName, mimeType, size, uploadedBy, source);
  std::exception_ptr failure;
  try {
    const QJsonObject inserted = co_await client_->from(QStringLiteral("task_attachments")).insert(row).select().single();
    co_return TaskAttachment::fromJson(inserted);
  } catch (...) {
    // C++ does not allow co_await inside a catch block, so the exception is kept and the recovery
    // runs after it.
    failure = std::current_exception();
  }
  pobi::BackendClient* client = client_;
  // Shared between this coroutine and the check below, so the row found there can be returned
  // here.
  auto found = std::make_shared<std::optional<QJsonObject>>();
  // A failed insert may still have reached the table, for example when the connection dropped
  // before the answer came. Looking up the storage path tells whether the row exists.
  const std::function<QCoro::Task<bool>()> rowCheck = [client, stored, found]() -> QCoro::Task<bool> {
    *found = co_await client->from(QStringLiteral("task_attachments"))
                 .select()
                 .eq(QStringLiteral("storage_path"), stored.path)
                 .limit(1)
                 .maybeSingle();
    co_return found->has_value();
  };
  // Takes away both the uploaded object and its poster, for an upload that ended without a row.
  const std::function<QCoro::Task<void>()> removal = [client, stored]() -> QCoro::Task<void> {
    co_await removeMediaObjects(kTaskAttachmentsBucket, *client, stored.path, stored.posterPath);
  };
  const UploadFate fate = co_await settleFailedUpload(failure, rowCheck, removal);
  // If the row turned out to be recorded, the call succeeds with it. In every other case the
  // caller gets the insert's own exception, not one about the recovery.
  if (fate == UploadFate::recorded && *found) co_return TaskAttachment::fromJson(**found);
  std::rethrow_exception(failure);
}

QCoro::Task<void> TaskRepository::removeAttachment(TaskAttachment attachment) const {
  // The row goes first, the reverse of remove(): if deleting the objects then fails, no listed
  // attachment points at a missing file.
  co_await client_->from(QStringLiteral("task_attachments")).remove().eq(QStringLiteral("id"), attachment.id).execute();
  co_await removeMediaObjects(kTaskAttachmentsBucket, *client_, attachment.storagePath, attachment.thumbPath);
}

// Works from the path alone, so a link can be made without loading the attachment's row.
QCoro::Task<QString> TaskRepository::signedUrlForPath(QString storagePath) const {
  co_return co_await client_->storage().from(kTaskAttachmentsBucket).createSignedUrl(storagePath, kTaskSignedUrlSecs);
}

QCoro::Task<QString> TaskRepository::signedUrl(TaskAttachment attachment) const {
  co_return co_await signedUrlForPath(attachment.storagePath);
}

// Comments ---------------------------------------------------------------------------------------

QCoro::Task<QList<TaskUpdate>> TaskRepository::updatesFor(QString taskId) const {
  const QJsonArray rows = co_await rowsOfTask(client_, QStringLiteral("task_updates"), taskId);
  QList<TaskUpdate> out;
  for (const QJsonValue& r : rows) out << TaskUpdate::fromJson(r.toObject());
  co_return out;
}

QCoro::Task<TaskUpdate> TaskRepository::postUpdate(QString body, QString orgId, QString taskId) const {
  const std::optional<QString> me = uid();
  // The author is taken from the session and not from the caller, so without a user nothing is
  // sent.
  if (!me) throw std::logic_error("postUpdate requires a signed-in user.");
  QJsonObject insert;
  insert.insert(QStringLiteral("org_id"), orgId);
  insert.insert(QStringLiteral("task_id"), taskId);
  insert.insert(QStringLiteral("author_id"), *me);
  insert.insert(QStringLiteral("body"), body.trimmed());
  // The inserted row is asked for in return, so the result holds what the table stored, not only
  // the fields sent here.
  const QJsonObject row = co_await client_->from(QStringLiteral("task_updates"))
                              .insert(insert)
                              .select()
                              .single();
  co_return TaskUpdate::fromJson(row);
}

// Repeating rules --------------------------------------------------------------------------------

QCoro::Task<QList<TaskRecurrence>> TaskRepository::recurrences() const {
  // The rule that runs soonest comes first.
  const QJsonArray rows =
      co_await client_->from(QStringLiteral("task_recurrences")).select().order(QStringLiteral("next_run_at")).rows();
  QList<TaskRecurrence> out;
  for (const QJsonValue& r : rows) out << TaskRecurrence::fromJson(r.toObject());
  co_return out;
}

QCoro::Task<TaskRecurrence> TaskRepository::createRecurrence(QString timeOfDay, QList<int> weekdays, QString createdBy,
                                                             RecurrenceFreq frequency, QString orgId, QJsonObject templ,
                                                             QString zone) const {
  // The first run is worked out here, in the given zone, from the current time; the row needs it
  // before the rule can come due.
  const pobi::Instant next = nextRunAfter(pobi::Instant::now(), timeOfDay, weekdays, frequency, zone);
  QJsonArray days;
  for (int d : weekdays) days.append(d);
  QJsonObject insert;
  insert.insert(QStringLiteral("org_id"), orgId);
  insert.insert(QStringLiteral("created_by"), createdBy);
  insert.insert(QStringLiteral("freq"), toWire(frequency));
  insert.insert(QStringLiteral("interval_n"), 1);
  // No chosen weekdays is stored as null, not as an empty array.
  insert.insert(QStringLiteral("byweekday"), days.isEmpty() ? QJsonValue() : QJsonValue(days));
  insert.insert(QStringLiteral("at_time"), timeOfDay);
  insert.insert(QStringLiteral("next_run_at"), iso(next));
  insert.insert(QStringLiteral("template"), templ);
  const QJsonObject row = co_await client_->from(QStringLiteral("task_recurrences"))
                              .insert(insert)
                              .select()
                              .single();
  co_return TaskRecurrence::fromJson(row);
}

// Changes only the flag; the rule's schedule and template stay as they are.
QCoro::Task<void> TaskRepository::setRecurrenceActive(bool active, QString ruleId) const {
  QJsonObject change;
  change.insert(QStringLiteral("active"), active);
  co_await client_->from(QStringLiteral("task_recurrences"))
      .update(change)
      .eq(QStringLiteral("id"), ruleId)
      .execute();
}

QCoro::Task<void> TaskRepository::deleteRecurrence(QString ruleId) const {
  co_await client_->from(QStringLiteral("task_recurrences")).remove().eq(QStringLiteral("id"), ruleId).execute();
}

QCoro::Task<int> TaskRepository::runDueRecurrences() const {
  const QJsonValue made = co_await client_->rpc(QStringLiteral("run_task_recurrences")).value();
  // An answer that is not a whole number counts as 0.
  co_return made.toInt();
}

// Work moves -------------------------------------------------------------------------------------

QCoro::Task<void> TaskRepository::adoptJobPhotos(QString orgId, QList<MovedPhoto> photos, QString taskId,
                                                 QString uploadedBy) const {
  // The same organisation/task layout as addAttachment uses, so moved photos sit beside uploaded
  // ones.
  const QString folder = orgId + QLatin1Char('/') + taskId;
  QStringList copied;
  std::exception_ptr failure;
  try {
    for (const MovedPhoto& photo : photos) {
      // A photo without a name of its own takes the last part of its path: "org/job/7.jpg" becomes
      // "7.jpg".
      const QString fileName = photo.fileName ? *photo.fileName : lastSegment(photo.storagePath);
      const QString path = co_await copyMediaObject(*client_, fileName, kMaintenancePhotos, photo.storagePath,
                                                    photo.mimeType, kTaskAttachmentsBucket, folder);
      // Noted straight after the copy, before the next step that can throw, so the list does not
      // miss an object already made.
      copied << path;
      std::optional<QString> thumb;
      if (photo.thumbPath) {
        pobi::BackendClient* client = client_;
        const QString thumbSource = *photo.thumbPath;
        // Captures copies of the strings and the client pointer, so the function does not depend
        // on this loop's variables.
        const std::function<QCoro::Task<QString>()> copy = [client, fileName, thumbSource,
                                                             folder]() -> QCoro::Task<QString> {
          co_return co_await copyMediaObject(*client, fileName + QStringLiteral(".thumb.jpg"), kMaintenancePhotos,
                                             thumbSource, QStringLiteral("image/jpeg"), kTaskAttachmentsBucket, folder);
        };
        // A preview that cannot be copied is reported and the photo moves without one; the row
        // then has a null thumb_path.
        const std::function<void(std::exception_ptr)> report = [](std::exception_ptr e) {
          CrashReporting::report(QStringLiteral("move job to task: preview"), e);
        };
        thumb = co_await copyPreviewOrNone(copy, report);
        if (thumb) copied << *thumb;
      }
      // Built after both copies, since it needs the new paths and not the ones in the source
      // bucket.
      const QJsonObject insert = adoptedRow(orgId, taskId, path, fileName, photo, uploadedBy, thumb);
      co_await client_->from(QStringLiteral("task_attachments")).insert(insert).execute();
    }
  } catch (...) {
    // Kept for later because the removal below has to be awaited, which a catch block does not
    // allow.
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (!copied.isEmpty()) co_await client_->storage().from(kTaskAttachmentsBucket).remove(copied);
  std::rethrow_exception(failure);
}

}  // namespace app
