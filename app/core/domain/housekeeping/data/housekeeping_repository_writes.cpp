// The housekeeper's own writes through the housekeeping repository: line statuses, progress, the late
// replay of queued changes and queued proofs.
#include "app/core/data/json_row.h"
#include "app/core/data/list_slices.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/media/media_upload.h"
#include "app/core/time/day_key.h"

#include <QJsonObject>

namespace app {

namespace {

const QString kWriteLines = QStringLiteral("assignment_checklist_items");
const QString kWritePlaces = QStringLiteral("assignment_flats");
const QString kWriteId = QStringLiteral("id");
const QString kWriteProgress = QStringLiteral("progress");

// The columns of a line write. The stored note stays unless an issue comes with a new one.
QJsonObject hkLineWrite(const QString& memberId, ChecklistStatus status, const std::optional<QString>& note,
                      const pobi::Instant& at) {
  // Only a done line carries a tick. For any other status `ticked_at` and `ticked_by` go as
  // explicit nulls, so an update wipes the tick of an earlier write. A line ticked by m1 and then
  // set to pending ends with ticked false and both columns null.
  const bool done = status == ChecklistStatus::done;
  QJsonObject body{{QStringLiteral("status"), checklistStatusName(status)},
                   {QStringLiteral("ticked"), done},
                   {QStringLiteral("ticked_at"), done ? QJsonValue(isoUtc(at)) : QJsonValue(QJsonValue::Null)},
                   {QStringLiteral("ticked_by"), done ? QJsonValue(memberId) : QJsonValue(QJsonValue::Null)}};
  // Leaving the key out, rather than sending null, is what keeps the stored note, since an update
  // touches only the columns it names.
  if (status == ChecklistStatus::issue && note && !note->isEmpty()) body.insert(QStringLiteral("issue_note"), *note);
  return body;
}

// The exception has to be rethrown to learn its type, so `failure` must not be null. 23505 is
// PostgreSQL's unique violation. The constraint name is checked too, so that a clash on some other
// unique column is not taken for a row that an earlier try inserted.
bool hkDuplicateOfEarlierTry(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.code == QLatin1String("23505") && e.message.contains(QLatin1String("assignment_flat_media_pkey"));
  } catch (...) {
    return false;
  }
}

// Swallows every failure of the removal, so the caller can still raise the error that led to it.
// The paths are taken by value and so live in the coroutine's frame across the await.
QCoro::Task<void> hkRemoveQuietly(pobi::BackendClient* client, QString path, std::optional<QString> posterPath) {
  try {
    co_await removeMediaObjects(QString::fromLatin1(bucket::kHousekeepingProofs), *client, path, posterPath);
  } catch (...) {
  }
}

}  // namespace

QCoro::Task<void> HousekeepingRepository::setItemStatus(QString memberId, QString lineId, ChecklistStatus status,
                                                        std::optional<QString> note) const {
  const QJsonObject body = hkLineWrite(memberId, status, note, pobi::Instant::now());
  // An update whose filter matches nothing is no error to the backend. Asking for the ids of the
  // changed rows is what tells a write that landed from one that found no row.
  const QJsonArray rows = co_await client_->from(kWriteLines).update(body).eq(kWriteId, lineId).select(kWriteId).rows();
  if (rows.isEmpty()) throw RoundRowGone();
}

QCoro::Task<void> HousekeepingRepository::tickItem(QString memberId, QString lineId, bool done) const {
  // No note is passed, so unticking a line leaves its stored issue note as it was.
  co_await setItemStatus(memberId, lineId, done ? ChecklistStatus::done : ChecklistStatus::pending);
}

QCoro::Task<bool> HousekeepingRepository::replayItemStatus(pobi::Instant at, QString memberId, QString lineId,
                                                           std::optional<QString> note, ChecklistStatus status) const {
  // Built with the moment of the change on the device, not the moment of sending. An issue has a
  // null `ticked_at`, so that moment would otherwise be lost for it.
  QJsonObject body = hkLineWrite(memberId, status, note, at);
  // An issue also carries when it was raised, so the server judges the work at that moment.
  if (status == ChecklistStatus::issue) body.insert(QStringLiteral("issue_at"), isoUtc(at));
  const QJsonArray rows = co_await client_->from(kWriteLines).update(body).eq(kWriteId, lineId).select(kWriteId).rows();
  // Unlike setItemStatus, a line that is gone is reported as false here and not thrown.
  co_return !rows.isEmpty();
}

QCoro::Task<bool> HousekeepingRepository::applyProgress(QString assignmentFlatId, ProgressChange change) const {
  // Read once, so a change that sets both start and finish stores the same time in both columns.
  const QString now = isoUtc(pobi::Instant::now());
  QJsonObject body{{kWriteProgress, progressName(change.to)}};
  if (change.setsStart) body.insert(QStringLiteral("started_at"), now);
  if (change.setsFinish) body.insert(QStringLiteral("finished_at"), now);
  if (change.finishedVia) body.insert(QStringLiteral("finished_via"), *change.finishedVia);
  pobi::PostgrestQuery query = client_->from(kWritePlaces).update(body).eq(kWriteId, assignmentFlatId);
  // The condition travels with the update, so no separate read can go stale in between. A second
  // start matches no row, keeps the first `started_at` and returns false. A change that sets
  // neither time is filtered by id alone.
  if (change.setsStart) query.eq(kWriteProgress, progressName(Progress::notStarted));
  if (change.setsFinish) query.neq(kWriteProgress, progressName(Progress::finished));
  query.select(kWriteId);
  const QJsonArray rows = co_await query.rows();
  co_return !rows.isEmpty();
}

QCoro::Task<LateProgress> HousekeepingRepository::flatProgressLate(QString assignmentFlatId, qint64 finishedAgo,
                                                                   std::optional<QString> finishedVia, QString progress,
                                                                   qint64 startedAgo) const {
  const QJsonObject args{{QStringLiteral("p_id"), assignmentFlatId},
                         {QStringLiteral("p_progress"), progress},
                         {QStringLiteral("p_started_ago"), startedAgo},
                         {QStringLiteral("p_finished_ago"), finishedAgo},
                         {QStringLiteral("p_finished_via"), jsonOrNull(finishedVia)}};
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("flat_progress_late_v1"), args).value();
  // Anything but these two words, a null included, ends up as gone.
  if (answer == QLatin1String("done")) co_return LateProgress::done;
  if (answer == QLatin1String("already")) co_return LateProgress::already;
  co_return LateProgress::gone;
}

QCoro::Task<QList<ReplayAnswer>> HousekeepingRepository::replayInOrder(QList<ReplayWrite> writes) const {
  // A long time offline makes a long list: it goes a slice of what the procedure takes in one call
  // at a time, in order, and stops where the server stopped.
  QList<ReplayAnswer> out;
  // With 250 writes the slices hold 100, 100 and 50. Each is awaited before the next is sent,
  // which keeps the order across calls.
  for (const QList<ReplayWrite>& slice : listSlices(writes, kMostReplayWrites)) {
    QJsonArray list;
    for (const ReplayWrite& w : slice) {
      // `lineId` alone decides the kind; for a line write `flatId`, `progress`, `ago` and `via`
      // are ignored.
      if (w.lineId) {
        list.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("item")},
                                {QStringLiteral("line"), *w.lineId},
                                {QStringLiteral("status"), checklistStatusName(w.status)},
                                {QStringLiteral("note"), jsonOrNull(w.note)},
                                {QStringLiteral("at"), isoUtc(w.at)}});
      } else {
        list.append(QJsonObject{{QStringLiteral("kind"), kWriteProgress},
                                {QStringLiteral("flat"), w.flatId},
                                {kWriteProgress, w.progress},
                                {QStringLiteral("ago"), w.ago},
                                {QStringLiteral("via"), jsonOrNull(w.via)}});
      }
    }
    const QJsonObject args{{QStringLiteral("p_writes"), list}};
    const QJsonValue answer = co_await client_->rpc(QStringLiteral("hk_replay_v1"), args).value();
    qsizetype answered = 0;
    for (const QJsonValue& one : answer.toArray()) {
      ++answered;
      // An object is a refusal. It is rebuilt as the exception type a direct call raises, with
      // status 400, so the caller can judge both alike. Nothing after it is sent.
      if (one.isObject()) {
        const QJsonObject refused = one.toObject();
        out.append(ReplayAnswer{.applied = false,
                                .refusal = std::make_exception_ptr(pobi::PostgrestException(
                                    refused.value(QStringLiteral("message")).toString(),
                                    refused.value(QStringLiteral("code")).toString(), refused.value(QStringLiteral("details")),
                                    refused.value(QStringLiteral("hint")), 400))});
        co_return out;
      }
      // A string means applied. Any other value that is not an object means no row changed:
      // `applied` is false, `refusal` is null, and the replay ends.
      const bool applied = one.isString();
      out.append(ReplayAnswer{.applied = applied, .refusal = nullptr});
      if (!applied) co_return out;
    }
    // Fewer answers than writes means the server stopped early. If 40 of 100 are answered, the
    // list ends at 40 and the next slice stays unsent, so no later write overtakes an unanswered
    // one. An answer that is no array counts as 0.
    if (answered < slice.size()) break;
  }
  co_return out;
}

QCoro::Task<std::optional<QString>> HousekeepingRepository::myServerOrgId() const {
  const QJsonValue answer = co_await client_->rpc(QStringLiteral("auth_org_id")).value();
  if (answer.isString() && !answer.toString().isEmpty()) co_return answer.toString();
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> HousekeepingRepository::myFlatInProgress(
    std::optional<QString> besidesAssignmentFlatId, QString memberId) const {
  // `!inner` makes the housekeeper filter drop the places themselves; a plain embed would only
  // empty the nested round.
  pobi::PostgrestQuery query = client_->from(kWritePlaces)
                                   .select(QStringLiteral("id,flats(name),daily_assignments!inner(housekeeper_id)"))
                                   .eq(kWriteProgress, progressName(Progress::inProgress))
                                   .is(QStringLiteral("paused_at"), QVariant())
                                   .eq(QStringLiteral("daily_assignments.housekeeper_id"), memberId);
  if (besidesAssignmentFlatId) query.neq(kWriteId, *besidesAssignmentFlatId);
  // Several places may match, and maybeSingle accepts at most one row.
  query.limit(1);
  const std::optional<QJsonObject> row = co_await query.maybeSingle();
  if (!row) co_return std::nullopt;
  // A missing flat or name falls through to "", which keeps "in progress but unnamed" apart from
  // "no such place".
  const QJsonValue name = row->value(QStringLiteral("flats")).toObject().value(QStringLiteral("name"));
  co_return name.isString() ? name.toString() : QString();
}

QCoro::Task<void> HousekeepingRepository::addFlatProofQueued(QueuedProof proof) const {
  const QString folder = proof.orgId + QLatin1Char('/') + proof.assignmentFlatId;
  MediaUpload upload{.bucket = QString::fromLatin1(bucket::kHousekeepingProofs),
                     .bytes = proof.bytes,
                     .fileName = proof.fileName,
                     .contentType = proof.mimeType,
                     .folder = folder,
                     .thumbBytes = proof.posterBytes,
                     .resendPath = folder + QLatin1Char('/') + proof.proofId + QLatin1Char('-') +
                                   mediaObjectName(proof.fileName)};
  // Upload comes first, so a failed one leaves no row pointing at a missing object.
  const UploadedMedia stored = co_await uploadPickedMedia(*client_, upload);

  QJsonObject row{{kWriteId, proof.proofId},
                  {QStringLiteral("org_id"), proof.orgId},
                  {QStringLiteral("assignment_flat_id"), proof.assignmentFlatId},
                  {QStringLiteral("storage_path"), stored.path},
                  {QStringLiteral("thumb_path"), jsonOrNull(stored.posterPath)},
                  {QStringLiteral("file_name"), proof.fileName},
                  {QStringLiteral("mime_type"), proof.mimeType},
                  {QStringLiteral("size_bytes"), qint64(proof.bytes.size())},
                  {QStringLiteral("source"), proof.source},
                  {QStringLiteral("kind"), QStringLiteral("proof")}};
  if (proof.lineId) row.insert(QStringLiteral("checklist_item_id"), *proof.lineId);
  // A handler cannot contain co_await, so the failure is carried out of it for the removal below.
  std::exception_ptr failure;
  try {
    co_await client_->from(QStringLiteral("assignment_flat_media")).insert(row).execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // The duplicate test must precede any removal, because the earlier try's row points at these
  // same paths.
  if (!failure || hkDuplicateOfEarlierTry(failure)) co_return;
  // A refusal that asking again will not change: the objects would be left without a row. Anything
  // else keeps them, so the next try finds them in place.
  if (isDefiniteRefusal(failure)) co_await hkRemoveQuietly(client_, stored.path, stored.posterPath);
  // Raised whether or not the objects were removed, so the caller knows the proof has no row yet.
  std::rethrow_exception(failure);
}

}  // namespace app
