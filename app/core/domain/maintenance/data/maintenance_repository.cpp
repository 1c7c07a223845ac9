/*
 * Reads and writes maintenance jobs, their steps, comments and photos, and the checklist template,
 * through the backend client. Plain rows go through table queries, while work such as creating,
 * reordering or reassigning jobs goes through named server functions. Rows and stored files cannot
 * change in one transaction, so the order matters: a file is stored before its row is inserted,
 * and a row is deleted before its file. Whole jobs are read with one shared select, so that
 * MaintenanceJob::fromJson meets the same shape from the server and from the cached copy. Failed
 * requests reach the caller as exceptions, except in clean-up steps whose main work is already
 * settled.
 */
#include "app/core/domain/maintenance/data/maintenance_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/list_slices.h"
#include "app/core/domain/tasks/data/task_repository.h"
#include "app/core/media/media_upload.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/day_key.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace app {

// One request brings a job together with its flat, building label, steps and photos. The prefix
// "building:" names the embedded flat_options row in the answer, so renaming it here changes the
// key that a parser has to look up. No order is asked for the embedded steps and photos.
const QString kJobSelect = QStringLiteral(
    "*, flats(id, name, address, address_lat, address_lng, notes), building:flat_options(label), "
    "maintenance_job_checklist_items(*), maintenance_job_photos(*)");

namespace {

const QString kJobs = QStringLiteral("maintenance_jobs");
const QString kSteps = QStringLiteral("maintenance_job_checklist_items");
const QString kTemplate = QStringLiteral("maintenance_checklist_items");
const QString kPhotos = QStringLiteral("maintenance_job_photos");
const QString kWorkDate = QStringLiteral("work_date");
const QString kSortOrder = QStringLiteral("sort_order");
const QString kId = QStringLiteral("id");
// Rows asked for per request by the reads that go through readAllPages.
constexpr qint64 kPageSize = 1000;

// Keeps the order of the rows. An entry that is not an object is parsed as an empty object and is
// not skipped.
QList<MaintenanceJob> jobsOf(const QJsonArray& rows) {
  QList<MaintenanceJob> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(MaintenanceJob::fromJson(row.toObject()));
  return out;
}

// An unset value becomes an explicit JSON null, so the key is still sent: in an update this clears
// the column, where leaving the key out would keep it. An empty string stays an empty string.
QJsonValue orNull(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

// Cuts towards zero, so 2.9 gives 2. Null, text and other values that are not numbers give 0.
int truncated(const QJsonValue& v) { return v.isDouble() ? int(v.toDouble()) : 0; }

}  // namespace

// Everything but brief is written as "proof_asked".
QString photoFilingWire(PhotoFiling filing) {
  return filing == PhotoFiling::brief ? QStringLiteral("brief") : QStringLiteral("proof_asked");
}

// Used by both the writer and the reader of the copy, so they always agree. With the organisation
// in the key, the same day in two organisations gives two copies. The member is not part of the
// key; myJobsOn hands that to the cache separately.
QString myJobsCacheKey(const QString& orgId, const QDate& day) {
  return QStringLiteral("my_jobs_") + orgId + QLatin1Char('_') + dayKey(day);
}

// A session with an empty user id counts as signed out, so callers have a single case to test.
std::optional<QString> MaintenanceRepository::uid() const {
  const auto session = client_->auth().currentSession();
  if (!session || session->user.id().isEmpty()) return std::nullopt;
  return session->user.id();
}

// Reads -------------------------------------------------------------------------------------------

QCoro::Task<QList<MaintenanceJob>> MaintenanceRepository::jobsOn(QDate day) const {
  // Jobs with equal sort_order have no second sort key here, so their order among themselves is
  // left to the server.
  const QJsonArray rows =
      co_await client_->from(kJobs).select(kJobSelect).eq(kWorkDate, dayKey(day)).order(kSortOrder).rows();
  co_return jobsOf(rows);
}

QCoro::Task<int> MaintenanceRepository::jobCountOn(QDate day) const {
  // count() with head() asks for the number alone, without the rows. An answer without a count
  // reads as 0.
  const pobi::PostgrestResponse answer =
      co_await client_->from(kJobs).select(kId).eq(kWorkDate, dayKey(day)).count().head().execute();
  co_return int(answer.count.value_or(0));
}

QCoro::Task<QList<MaintenanceJob>> MaintenanceRepository::myJobsOn(QDate day, QString handymanId, QString orgId) const {
  // The copy is kept for the member who asked, read before the answer: the session, and its client,
  // may be gone by the time it lands.
  const std::optional<QString> asker = uid();
  const QJsonArray rows = co_await client_->from(kJobs)
                              .select(kJobSelect)
                              .eq(kWorkDate, dayKey(day))
                              .eq(QStringLiteral("handyman_id"), handymanId)
                              .eq(QStringLiteral("org_id"), orgId)
                              .order(kSortOrder)
                              .rows();
  // The same rows in two forms: kept is parsed for the caller, copy goes to the cache. Both pass
  // the organisation check, so a row of another organisation is neither shown nor stored. An empty
  // answer is handed to the cache as well.
  QJsonArray kept;
  RowCache::Rows copy;
  for (const QJsonValue& row : rows)
    if (row.toObject().value(QStringLiteral("org_id")) == orgId) kept.append(row), copy.append(row.toObject());
  // The copy is written on the side; a failed write never fails the read.
  if (cache_) cache_->write(asker, myJobsCacheKey(orgId, day), copy);
  co_return jobsOf(kept);
}

// No value means there is no usable copy; an empty list means there is a copy without jobs of this
// organisation. Callers should keep the two apart, since only the second says something about the
// day.
std::optional<QList<MaintenanceJob>> cachedMyJobsOn(const RowCache* cache, const QDate& day, const QString& orgId) {
  if (!cache) return std::nullopt;
  try {
    const auto rows = cache->read(myJobsCacheKey(orgId, day));
    if (!rows) return std::nullopt;
    QList<MaintenanceJob> out;
    for (const QJsonObject& row : *rows)
      if (row.value(QStringLiteral("org_id")) == orgId) out.append(MaintenanceJob::fromJson(row));
    return out;
  } catch (const std::exception&) {
    // One row that cannot be parsed discards the whole copy, so a shortened day is never passed
    // off as complete.
    return std::nullopt;
  }
}

QCoro::Task<MaintenanceJob> MaintenanceRepository::job(QString jobId) const {
  // single() expects exactly one row, unlike the maybeSingle() in myJobInProgress, where finding
  // none is a normal answer.
  const QJsonObject row = co_await client_->from(kJobs).select(kJobSelect).eq(kId, jobId).single();
  co_return MaintenanceJob::fromJson(row);
}

QCoro::Task<QList<MaintenanceJob>> MaintenanceRepository::jobsInRange(QDate first, QDate last) const {
  // The page function captures the client pointer and the two keys by value and not this object.
  // It is a named local because a coroutine lambda reads its captures from the closure, which has
  // to outlive each page's request.
  pobi::BackendClient* client = client_;
  const QString from = dayKey(first);
  const QString to = dayKey(last);
  const PageFetch page = [client, from, to](qint64 start, qint64 end) -> QCoro::Task<QJsonArray> {
    // Both ends of the range are included. The final sort by id makes the order total: without it,
    // two jobs with the same day and sort_order could swap places between two requests, and one
    // would come twice while the other was missed.
    co_return co_await client->from(kJobs)
        .select(kJobSelect)
        .gte(kWorkDate, from)
        .lte(kWorkDate, to)
        .order(kWorkDate)
        .order(kSortOrder)
        .order(kId)
        .range(start, end)
        .rows();
  };
  const QJsonArray rows = co_await readAllPages(page, kPageSize);
  co_return jobsOf(rows);
}

QCoro::Task<QHash<QDate, int>> MaintenanceRepository::jobCountsForMonth(QDate anyDay) const {
  pobi::BackendClient* client = client_;
  // Any day of the month gives the same range: 17 December asks from 1 December up to, but not
  // including, 1 January of the next year. The open upper end spares working out the month's
  // length.
  const QDate first(anyDay.year(), anyDay.month(), 1);
  const QString from = dayKey(first);
  const QString until = dayKey(first.addMonths(1));
  const PageFetch page = [client, from, until](qint64 start, qint64 end) -> QCoro::Task<QJsonArray> {
    // Only the date is fetched, since the rows are just counted. The sort by id keeps the pages
    // from overlapping, as in jobsInRange.
    co_return co_await client->from(kJobs)
        .select(kWorkDate)
        .gte(kWorkDate, from)
        .lt(kWorkDate, until)
        .order(kWorkDate)
        .order(kId)
        .range(start, end)
        .rows();
  };
  const QJsonArray rows = co_await readAllPages(page, kPageSize);
  // Rows on 3, 3 and 5 May give 2 for the 3rd and 1 for the 5th. Days without jobs have no entry,
  // so a lookup must treat a missing key as 0.
  QHash<QDate, int> out;
  for (const QJsonValue& row : rows) {
    const QDate day = QDate::fromString(row.toObject().value(kWorkDate).toString(), Qt::ISODate);
    // A row whose date cannot be read is left out of the counts.
    if (day.isValid()) out[day] += 1;
  }
  co_return out;
}

QCoro::Task<QList<JobUpdate>> MaintenanceRepository::jobUpdates(QString jobId) const {
  // Newest first, so that the limit cuts off the oldest comments and not the latest.
  const pobi::OrderOptions newestFirst{.ascending = false};
  const QJsonArray rows = co_await client_->from(QStringLiteral("maintenance_job_updates"))
                              .select()
                              .eq(QStringLiteral("job_id"), jobId)
                              .order(QStringLiteral("created_at"), newestFirst)
                              .limit(kJobUpdatesShown)
                              .rows();
  QList<JobUpdate> out;
  // Walks backwards to return the oldest first. With a limit of 3 and comments 1 to 5, the server
  // answers 5, 4, 3 and the caller gets 3, 4, 5.
  for (qsizetype i = rows.size() - 1; i >= 0; --i) out.append(JobUpdate::fromJson(rows.at(i).toObject()));
  co_return out;
}

QCoro::Task<QList<MaintenanceTemplateItem>> MaintenanceRepository::templateSteps() const {
  // Steps retired by removeTemplateStep have active set to false and drop out here. The sort
  // number only orders the list; MaintenanceTemplateItem does not carry it.
  const QJsonArray rows = co_await client_->from(kTemplate)
                              .select(QStringLiteral("id, label, sort_order"))
                              .eq(QStringLiteral("active"), true)
                              .order(kSortOrder)
                              .rows();
  QList<MaintenanceTemplateItem> out;
  for (const QJsonValue& row : rows)
    out.append({row.toObject().value(kId).toString(), row.toObject().value(QStringLiteral("label")).toString()});
  co_return out;
}

QCoro::Task<std::optional<QString>> MaintenanceRepository::myJobInProgress(std::optional<QString> besidesJobId,
                                                                           QString memberId) const {
  // A paused job keeps its progress "in_progress", so the test for an empty paused_at is what
  // limits this to work that is running now.
  auto query = client_->from(kJobs)
                   .select(QStringLiteral("id,flats(name)"))
                   .eq(QStringLiteral("progress"), QStringLiteral("in_progress"))
                   .is(QStringLiteral("paused_at"), QVariant())
                   .eq(QStringLiteral("handyman_id"), memberId);
  // The results of neq and limit are not kept: the code relies on both calls changing query
  // itself.
  if (besidesJobId) query.neq(kId, *besidesJobId);
  // Several jobs may match, while maybeSingle accepts at most one row, so the answer is cut to one
  // first.
  query.limit(1);
  const auto row = co_await query.maybeSingle();
  if (!row) co_return std::nullopt;
  // A job on a building has no flat, and the name then comes back as an empty string. The caller
  // must test whether the optional holds a value, not whether the text is empty, to know that a
  // job is running.
  co_return row->value(QStringLiteral("flats")).toObject().value(QStringLiteral("name")).toString();
}

QCoro::Task<QString> MaintenanceRepository::signedUrlForPath(QString path) const {
  // The link's life is set here; maintenancePhotoUrlProvider must renew it sooner, so the two
  // times have to be changed together.
  co_return co_await client_->storage().from(kMaintenancePhotoBucket).createSignedUrl(path, kJobPhotoLinkSeconds);
}

// Writes ------------------------------------------------------------------------------------------

QCoro::Task<MaintenanceJob> MaintenanceRepository::assign(NewJob job) const {
  // The caller chooses the id, which lets the job be read back without parsing the function's
  // answer. A flat wins over a building: when both are set, p_building goes as null. A missing
  // checklist goes as null and an empty one as an empty array, so the server can tell them apart.
  QJsonObject args{{QStringLiteral("p_id"), job.id},
                   {QStringLiteral("p_work_date"), dayKey(job.day)},
                   {QStringLiteral("p_handyman"), orNull(job.handymanId)},
                   {QStringLiteral("p_flat"), orNull(job.flatId)},
                   {QStringLiteral("p_building"), orNull(job.flatId ? std::nullopt : job.buildingOptionId)},
                   {QStringLiteral("p_note"), orNull(job.note)},
                   {QStringLiteral("p_photo_required"), job.photoRequired},
                   {QStringLiteral("p_permission"), job.permissionGranted},
                   {QStringLiteral("p_checklist"),
                    job.checklist ? QJsonValue(QJsonArray::fromStringList(*job.checklist)) : QJsonValue()}};
  co_await client_->rpc(QStringLiteral("create_job_v1"), args).execute();
  // The parameter hides the method of the same name, hence this->. If this read fails, the
  // exception arrives although the creating call has already succeeded.
  co_return co_await this->job(job.id);
}

QCoro::Task<void> MaintenanceRepository::updateJob(QString jobId, JobChanges changes) const {
  // Only the fields that were set enter the body, so the other columns keep their values.
  QJsonObject body;
  if (changes.note) body.insert(QStringLiteral("admin_note"), *changes.note);
  if (changes.photoRequired) body.insert(QStringLiteral("photo_required"), *changes.photoRequired);
  if (changes.permissionGranted) body.insert(QStringLiteral("permission_granted"), *changes.permissionGranted);
  // An optional inside an optional: an unset outer one leaves the handyman alone, while a set
  // outer one with an empty inner one sends null and unassigns the job.
  if (changes.handymanId) body.insert(QStringLiteral("handyman_id"), orNull(*changes.handymanId));
  if (changes.workDate) body.insert(kWorkDate, dayKey(*changes.workDate));
  co_await client_->from(kJobs).update(body).eq(kId, jobId).execute();
}

QCoro::Task<void> MaintenanceRepository::setProgress(QString jobId, JobProgress progress) const {
  QJsonObject body{{QStringLiteral("progress"), jobProgressWire(progress)}};
  // Going back to not started clears both times. Going to in progress clears only the finish, so a
  // reopened job keeps its first start. For finished, just the progress is sent and no time is set
  // here.
  if (progress == JobProgress::notStarted) {
    body.insert(QStringLiteral("started_at"), QJsonValue());
    body.insert(QStringLiteral("finished_at"), QJsonValue());
  } else if (progress == JobProgress::inProgress) {
    body.insert(QStringLiteral("finished_at"), QJsonValue());
  }
  co_await client_->from(kJobs).update(body).eq(kId, jobId).execute();
}

QCoro::Task<void> MaintenanceRepository::setJobPaused(QString jobId, bool paused) const {
  // Pausing stamps the device's current time, and resuming sends null. The length of the pause is
  // not added to the paused seconds here.
  const QJsonObject body{
      {QStringLiteral("paused_at"), paused ? QJsonValue(pobi::Instant::now().toString()) : QJsonValue()}};
  co_await client_->from(kJobs).update(body).eq(kId, jobId).execute();
}

QCoro::Task<void> MaintenanceRepository::reorderJobs(QStringList jobIds) const {
  // An empty list changes nothing, so no call is made. Otherwise the position in the array carries
  // the new order.
  if (jobIds.isEmpty()) co_return;
  const QJsonObject args{{QStringLiteral("job_ids"), QJsonArray::fromStringList(jobIds)}};
  co_await client_->rpc(QStringLiteral("reorder_maintenance_jobs"), args).execute();
}

QCoro::Task<int> MaintenanceRepository::reassignJobs(QDate day, std::optional<QString> from,
                                                     std::optional<QString> to) const {
  // An unset handyman on either side goes as null and not as empty text, keeping "nobody" distinct
  // from an id.
  const QJsonObject args{
      {QStringLiteral("p_day"), dayKey(day)}, {QStringLiteral("p_from"), orNull(from)}, {QStringLiteral("p_to"), orNull(to)}};
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("reassign_jobs"), args).value();
  // An answer that is not a number reads as 0 jobs moved.
  co_return truncated(answer);
}

QCoro::Task<void> MaintenanceRepository::removeHandymanDay(QDate day, QString handymanId) const {
  // One server call picks and removes the jobs, so a job started meanwhile is never taken.
  const QJsonObject args{{QStringLiteral("p_day"), dayKey(day)}, {QStringLiteral("p_handyman"), handymanId}};
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("remove_handyman_day"), args).value();
  // The answer lists the stored files of the removed jobs. Entries that are not text, such as
  // null, are skipped, and an answer that is not an array gives no paths.
  QStringList paths;
  for (const QJsonValue& v : answer.toArray())
    if (v.isString()) paths << v.toString();
  if (paths.isEmpty()) co_return;
  // The rows are gone; files left behind are only unread leftovers.
  try {
    // files and paths live in this coroutine's frame, so both last until the removal has finished.
    const pobi::StorageFileApi files = client_->storage().from(kMaintenancePhotoBucket);
    QCoro::Task<QList<pobi::FileObject>> removing = files.remove(paths);
    co_await std::move(removing);
  } catch (...) {
  }
}

QCoro::Task<void> MaintenanceRepository::removeJob(QString jobId) const {
  // The paths are read before the job is deleted, because the photo rows that hold them go with it
  // and could not be asked afterwards.
  const QJsonArray rows = co_await client_->from(kPhotos)
                              .select(QStringLiteral("storage_path, thumb_path"))
                              .eq(QStringLiteral("job_id"), jobId)
                              .rows();
  QStringList paths;
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    // A photo without a thumbnail adds one path and a photo with one adds two, so two photos of
    // which one has a thumbnail give three paths.
    paths << row.value(QStringLiteral("storage_path")).toString();
    if (row.value(QStringLiteral("thumb_path")).isString()) paths << row.value(QStringLiteral("thumb_path")).toString();
  }
  // The rows go first: files without rows are only unread leftovers, rows without files would show
  // broken photos.
  const QJsonArray removed = co_await client_->from(kJobs).remove().eq(kId, jobId).select(kId).rows();
  // Nothing removed (gone, or not the caller's to remove): the files stay with their rows.
  if (removed.isEmpty()) throw JobNotRemoved();
  if (paths.isEmpty()) co_return;
  // The job is already gone at this point, so a failure to remove files must not make the whole
  // call look failed.
  try {
    const pobi::StorageFileApi files = client_->storage().from(kMaintenancePhotoBucket);
    QCoro::Task<QList<pobi::FileObject>> removing = files.remove(paths);
    co_await std::move(removing);
  } catch (...) {
  }
}

QCoro::Task<void> MaintenanceRepository::addChecklistLine(QString jobId, QString label, QString orgId,
                                                          int sortOrder) const {
  // The caller supplies the position; nothing here checks whether another step already uses it.
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("job_id"), jobId},
                        {QStringLiteral("label"), label.trimmed()},
                        {kSortOrder, sortOrder}};
  co_await client_->from(kSteps).insert(row).execute();
}

QCoro::Task<void> MaintenanceRepository::removeChecklistLine(QString stepId) const {
  co_await client_->from(kSteps).remove().eq(kId, stepId).execute();
}

QCoro::Task<void> MaintenanceRepository::setStepStatus(QString stepId, std::optional<QString> issueNote,
                                                       ChecklistStatus status) const {
  // The tick columns follow the status: done stamps the time and the member, and any other status
  // clears both. Moving a step from done to issue with the note "leak" sends ticked false, null
  // for ticked_at and ticked_by, and the note.
  const bool done = status == ChecklistStatus::done;
  QJsonObject body{{QStringLiteral("status"), checklistStatusName(status)},
                   {QStringLiteral("ticked"), done},
                   {QStringLiteral("ticked_at"), done ? QJsonValue(pobi::Instant::now().toString()) : QJsonValue()},
                   {QStringLiteral("ticked_by"), done ? orNull(uid()) : QJsonValue()}};
  // The note is sent only with an issue and only if it has text. Otherwise its key is left out and
  // the column is not touched by this update.
  if (status == ChecklistStatus::issue && issueNote && !issueNote->isEmpty())
    body.insert(QStringLiteral("issue_note"), *issueNote);
  co_await client_->from(kSteps).update(body).eq(kId, stepId).execute();
}

QCoro::Task<void> MaintenanceRepository::setWorkerNote(QString jobId, QString note) const {
  // The note goes as typed, unlike step labels and comments, which are trimmed. An empty note is
  // sent too.
  const QJsonObject args{{QStringLiteral("job_id"), jobId}, {QStringLiteral("note"), note}};
  co_await client_->rpc(QStringLiteral("set_job_worker_note"), args).execute();
}

QCoro::Task<JobUpdate> MaintenanceRepository::postJobUpdate(QString body, QString jobId, QString orgId) const {
  // The author is taken from the session and not from the caller. Without a session this throws
  // before any request is sent.
  const std::optional<QString> me = uid();
  if (!me) throw std::logic_error("postJobUpdate requires a signed-in user.");
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("job_id"), jobId},
                        {QStringLiteral("author_id"), *me},
                        {QStringLiteral("body"), body.trimmed()}};
  // The inserted row is read back in the same request, because its id and creation time are not
  // part of what is sent.
  const QJsonObject stored =
      co_await client_->from(QStringLiteral("maintenance_job_updates")).insert(row).select().single();
  co_return JobUpdate::fromJson(stored);
}

QCoro::Task<void> MaintenanceRepository::addPhoto(QByteArray bytes, QString fileName, PhotoFiling filing,
                                                  QString jobId, QString mimeType, QString orgId,
                                                  TaskAttachmentSource source, std::optional<QByteArray> thumbBytes,
                                                  std::optional<QString> checklistItemId) const {
  // Files are grouped by organisation and job, the same folder layout that adoptTaskAttachments
  // uses.
  MediaUpload upload{.bucket = kMaintenancePhotoBucket,
                     .bytes = bytes,
                     .fileName = fileName,
                     .contentType = mimeType,
                     .folder = orgId + QLatin1Char('/') + jobId,
                     .thumbBytes = thumbBytes};
  // The upload comes first, so a row never points to a file that was not stored. If it throws, no
  // row has been written and the exception goes straight to the caller.
  const UploadedMedia stored = co_await uploadPickedMedia(*client_, upload);
  // Mind the names: the column "source" takes the filing (brief or proof), while the parameter
  // called source goes into "origin". The size is that of the main file, without the thumbnail.
  QJsonObject row{{QStringLiteral("org_id"), orgId},
                  {QStringLiteral("job_id"), jobId},
                  {QStringLiteral("storage_path"), stored.path},
                  {QStringLiteral("thumb_path"), orNull(stored.posterPath)},
                  {QStringLiteral("file_name"), fileName},
                  {QStringLiteral("mime_type"), mimeType},
                  {QStringLiteral("size_bytes"), qint64(bytes.size())},
                  {QStringLiteral("source"), photoFilingWire(filing)},
                  {QStringLiteral("origin"), toWire(source)}};
  if (checklistItemId) row.insert(QStringLiteral("checklist_item_id"), *checklistItemId);
  // C++ does not allow co_await inside a catch handler, so the failure is stored and dealt with
  // after the try block.
  std::exception_ptr failure;
  try {
    co_await client_->from(kPhotos).insert(row).execute();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  pobi::BackendClient* client = client_;
  const QString path = stored.path;
  const std::optional<QString> poster = stored.posterPath;
  // An insert can succeed on the server while its answer is lost on the way. This looks for a row
  // with the uploaded path to tell that case from a real failure.
  const auto recorded = [client, path]() -> QCoro::Task<bool> {
    const QJsonArray rows =
        co_await client->from(kPhotos).select(kId).eq(QStringLiteral("storage_path"), path).limit(1).rows();
    co_return !rows.isEmpty();
  };
  // Removes the uploaded file and its poster, for the case where no row refers to them.
  const auto drop = [client, path, poster]() -> QCoro::Task<void> {
    co_await removeMediaObjects(kMaintenancePhotoBucket, *client, path, poster);
  };
  const UploadFate fate = co_await settleFailedUpload(failure, recorded, drop);
  // The row did arrive, so the photo counts as added and the caller sees no error. With any other
  // fate the insert's own exception is thrown again.
  if (fate == UploadFate::recorded) co_return;
  std::rethrow_exception(failure);
}

QCoro::Task<void> MaintenanceRepository::removePhoto(JobPhoto photo) const {
  // The row goes first and is awaited: if that fails, the exception leaves here and the files are
  // still in place for it.
  co_await client_->from(kPhotos).remove().eq(kId, photo.id).execute();
  co_await removeMediaObjects(kMaintenancePhotoBucket, *client_, photo.storagePath, photo.thumbPath);
}

QCoro::Task<std::pair<int, int>> MaintenanceRepository::nudgeJobs(QStringList jobIds) const {
  pobi::BackendClient* client = client_;
  // Sends the ids in slices of at most kMostListItems and adds up the answers, nudged first and
  // skipped second. Slices answering (3, 1) and (2, 0) give (5, 1).
  auto sliced = inSlices(
      std::move(jobIds), kMostListItems, std::pair{0, 0},
      [client](QStringList slice) -> QCoro::Task<std::pair<int, int>> {
        const QJsonObject args{{QStringLiteral("p_job_ids"), QJsonArray::fromStringList(slice)}};
        const QJsonValue answer = co_await client->rpc(QStringLiteral("nudge_jobs"), args).value();
        // A slice whose answer is not an object adds nothing to either count.
        if (!answer.isObject()) co_return std::pair{0, 0};
        const QJsonObject o = answer.toObject();
        co_return std::pair{truncated(o.value(QStringLiteral("nudged"))), truncated(o.value(QStringLiteral("skipped")))};
      },
      [](std::pair<int, int> a, std::pair<int, int> b) { return std::pair{a.first + b.first, a.second + b.second}; });
  co_return co_await std::move(sliced);
}

QCoro::Task<void> MaintenanceRepository::addTemplateStep(QString label, QString orgId) const {
  // No sort number is sent, unlike in addChecklistLine, so the new step's place is left to the
  // database.
  const QJsonObject row{{QStringLiteral("org_id"), orgId}, {QStringLiteral("label"), label.trimmed()}};
  co_await client_->from(kTemplate).insert(row).execute();
}

QCoro::Task<void> MaintenanceRepository::renameTemplateStep(QString id, QString label) const {
  // Writes only the template's row; the steps of jobs are rows of another table with labels of
  // their own.
  const QJsonObject body{{QStringLiteral("label"), label.trimmed()}};
  co_await client_->from(kTemplate).update(body).eq(kId, id).execute();
}

QCoro::Task<void> MaintenanceRepository::removeTemplateStep(QString id) const {
  // The step is switched off and its row kept, which is enough for templateSteps to leave it out.
  const QJsonObject body{{QStringLiteral("active"), false}};
  co_await client_->from(kTemplate).update(body).eq(kId, id).execute();
}

QCoro::Task<void> MaintenanceRepository::reorderTemplateSteps(QStringList ids) const {
  // As with reorderJobs, the place in the array is the new position.
  const QJsonObject args{{QStringLiteral("p_ids"), QJsonArray::fromStringList(ids)}};
  co_await client_->rpc(QStringLiteral("reorder_maintenance_template_v1"), args).execute();
}

QCoro::Task<void> MaintenanceRepository::adoptTaskAttachments(QList<TaskAttachment> attachments, QString jobId,
                                                              QString orgId) const {
  const QString folder = orgId + QLatin1Char('/') + jobId;
  // Collects each path as soon as its copy has landed, before the row is inserted, so the clean-up
  // also knows the file whose insert failed.
  QStringList copied;
  std::exception_ptr failure;
  try {
    for (const TaskAttachment& a : attachments) {
      // Copying needs some content type, so an unknown one becomes the general binary type. The
      // row below still stores null, which keeps "unknown" visible in the data.
      const QString mime = a.mimeType.value_or(QStringLiteral("application/octet-stream"));
      auto copying = copyMediaObject(*client_, a.fileName, kTaskAttachmentsBucket, a.storagePath, mime,
                                     kMaintenancePhotoBucket, folder);
      const QString path = co_await std::move(copying);
      copied << path;
      std::optional<QString> thumb;
      if (a.thumbPath) {
        pobi::BackendClient* client = client_;
        // The preview's name is built from the full file name: "tap.png" gives
        // "tap.png.thumb.jpg".
        const QString source = *a.thumbPath, name = a.fileName + QStringLiteral(".thumb.jpg");
        const std::function<QCoro::Task<QString>()> copy = [client, name, source, folder]() -> QCoro::Task<QString> {
          const QString jpeg = QStringLiteral("image/jpeg");
          auto copying = copyMediaObject(*client, name, kTaskAttachmentsBucket, source, jpeg, kMaintenancePhotoBucket,
                                         folder);
          co_return co_await std::move(copying);
        };
        // A preview that cannot be copied is reported and the photo goes on without one; only the
        // main file and its row can stop the loop.
        const std::function<void(std::exception_ptr)> report = [](std::exception_ptr e) {
          CrashReporting::report(QStringLiteral("move task to job: preview"), e);
        };
        auto previewing = copyPreviewOrNone(copy, report);
        thumb = co_await std::move(previewing);
        if (thumb) copied << *thumb;
      }
      // Attachments taken over from a task are filed as brief, so they never count as proof of the
      // work. Their own source is kept in "origin".
      const QJsonObject row{{QStringLiteral("org_id"), orgId},
                            {QStringLiteral("job_id"), jobId},
                            {QStringLiteral("storage_path"), path},
                            {QStringLiteral("thumb_path"), orNull(thumb)},
                            {QStringLiteral("file_name"), a.fileName},
                            {QStringLiteral("mime_type"), orNull(a.mimeType)},
                            {QStringLiteral("size_bytes"), a.sizeBytes ? QJsonValue(*a.sizeBytes) : QJsonValue()},
                            {QStringLiteral("source"), photoFilingWire(PhotoFiling::brief)},
                            {QStringLiteral("origin"), toWire(a.source)}};
      auto inserting = client_->from(kPhotos).insert(row).execute();
      co_await std::move(inserting);
    }
  } catch (...) {
    // Stored for the same reason as in addPhoto: the clean-up below has to await.
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The copying's failure is the one that counts; a failed clean-up only leaves unread files.
  if (!copied.isEmpty()) {
    try {
      const pobi::StorageFileApi files = client_->storage().from(kMaintenancePhotoBucket);
      QCoro::Task<QList<pobi::FileObject>> removing = files.remove(copied);
      co_await std::move(removing);
    } catch (...) {
    }
  }
  std::rethrow_exception(failure);
}

}  // namespace app
