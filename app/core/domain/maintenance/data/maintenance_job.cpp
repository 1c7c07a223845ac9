/*
 * Reads maintenance jobs with their steps and photos from backend rows and answers questions about
 * them. A job row carries its place, steps and photos as nested values, which are read in the same
 * pass. Counts, photo lists, the finish blocker and the attention flag are worked out from those
 * lists on each call, so they follow changes to them. A nested row that throws while being read
 * stops the whole job from being read.
 */
#include "app/core/domain/maintenance/data/maintenance_job.h"

#include "app/core/data/json_row.h"
#include "app/core/data/missing_names.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

// Times are read only from texts; anything else is none.
std::optional<pobi::Instant> instantOf(const QJsonObject& row, const QString& key) {
  // A missing key, null or number gives none here and never reaches the parser.
  const QJsonValue v = row.value(key);
  if (!v.isString()) return std::nullopt;
  return pobi::Instant::parse(v.toString());
}

// A text that must be there, even where its value is not kept.
void requireText(const QJsonObject& row, const char* key, const char* what) {
  // A missing key fails as well, because an undefined value is not a string. The exception names
  // the row kind and the key.
  if (!row.value(QLatin1String(key)).isString())
    throw std::invalid_argument(std::string(what) + ": " + key + " is not a text");
}

}  // namespace

QString jobProgressWire(JobProgress progress) {
  switch (progress) {
    case JobProgress::inProgress: return QStringLiteral("in_progress");
    case JobProgress::finished: return QStringLiteral("finished");
    // Leaves the switch for the shared return below, which also serves a value outside the enum.
    case JobProgress::notStarted: break;
  }
  return QStringLiteral("not_started");
}

// An unknown, missing or non-text value reads as not started instead of failing the row.
JobProgress jobProgressFrom(const QJsonValue& value) {
  if (value == QLatin1String("in_progress")) return JobProgress::inProgress;
  if (value == QLatin1String("finished")) return JobProgress::finished;
  return JobProgress::notStarted;
}

JobChecklistItem JobChecklistItem::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "maintenance_job_checklist_items row");
  JobChecklistItem s;
  s.id = row.text(QStringLiteral("id"));
  s.label = row.text(QStringLiteral("label"));
  s.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  const QJsonValue status = json.value(QStringLiteral("status"));
  // Rows without a status fall back to the ticked flag: true means done, false or absent means
  // pending. When a status is present it wins, and ticked is not looked at.
  if (status.isUndefined() || status.isNull())
    s.status = row.flag(QStringLiteral("ticked"), false) ? ChecklistStatus::done : ChecklistStatus::pending;
  else s.status = checklistStatusFrom(status.toString());
  s.issueNote = row.optText(QStringLiteral("issue_note"));
  s.issueAt = instantOf(json, QStringLiteral("issue_at"));
  s.issueBy = row.optText(QStringLiteral("issue_by"));
  s.tickedAt = instantOf(json, QStringLiteral("ticked_at"));
  s.tickedBy = row.optText(QStringLiteral("ticked_by"));
  return s;
}

JobPhoto JobPhoto::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "maintenance_job_photos row");
  // The job id is checked but not stored, as JobPhoto objects are held in their job's own list.
  requireText(json, "job_id", "maintenance_job_photos row");
  JobPhoto p;
  p.id = row.text(QStringLiteral("id"));
  p.storagePath = row.text(QStringLiteral("storage_path"));
  // Only the exact text "brief" makes a brief photo; other values, a missing one included, make it
  // proof and so place it in proofPhotos.
  p.source = json.value(QStringLiteral("source")) == QLatin1String("brief") ? PhotoSource::brief : PhotoSource::proof;
  p.createdAt = row.instant(QStringLiteral("created_at"));
  p.fileName = row.optText(QStringLiteral("file_name"));
  p.uploadedBy = row.optText(QStringLiteral("uploaded_by"));
  p.mimeType = row.optText(QStringLiteral("mime_type"));
  p.thumbPath = row.optText(QStringLiteral("thumb_path"));
  p.origin = taskAttachmentSourceFrom(json.value(QStringLiteral("origin")));
  p.checklistItemId = row.optText(QStringLiteral("checklist_item_id"));
  return p;
}

bool JobPhoto::isVideo() const {
  // A type that is absent or not a video does not settle the matter; the file ending is still
  // checked.
  if (mimeType && mimeType->startsWith(QLatin1String("video/"))) return true;
  const QString name = fileName.value_or(storagePath);
  // "clip.MOV" gives "mov". Without a dot lastIndexOf returns -1, so the whole name is compared.
  // When a file name is set, the storage path's ending is not consulted.
  const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
  return ext == QLatin1String("mp4") || ext == QLatin1String("mov") || ext == QLatin1String("m4v") ||
         ext == QLatin1String("webm");
}

// None means a video without a thumbnail, which has no still picture to show; callers must handle
// that case.
std::optional<QString> JobPhoto::displayPath() const {
  if (thumbPath) return thumbPath;
  if (!isVideo()) return storagePath;
  return std::nullopt;
}

JobUpdate JobUpdate::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "maintenance_job_updates row");
  requireText(json, "job_id", "maintenance_job_updates row");
  return {row.text(QStringLiteral("id")), row.text(QStringLiteral("author_id")), row.text(QStringLiteral("body")),
          row.instant(QStringLiteral("created_at"))};
}

MaintenanceJob MaintenanceJob::fromJson(const QJsonObject& json) {
  const JsonRow row(json, "maintenance_jobs row");
  MaintenanceJob j;
  j.id = row.text(QStringLiteral("id"));
  j.orgId = row.text(QStringLiteral("org_id"));
  j.workDate = row.workDate(QStringLiteral("work_date"));
  j.handymanId = row.optText(QStringLiteral("handyman_id"));
  j.flatId = row.optText(QStringLiteral("flat_id"));
  j.buildingOptionId = row.optText(QStringLiteral("building_option_id"));
  const QJsonValue building = json.value(QStringLiteral("building"));
  // The label is read only from a nested object; with null or no building, it stays none and
  // placeName moves on to its fallback.
  if (building.isObject()) j.buildingLabel = JsonRow(building.toObject(), "building row").optText(QStringLiteral("label"));
  j.progress = jobProgressFrom(json.value(QStringLiteral("progress")));
  j.photoRequired = row.flag(QStringLiteral("photo_required"), false);
  j.sortOrder = row.wholeNumber(QStringLiteral("sort_order"), 0);
  j.adminNote = row.optText(QStringLiteral("admin_note"));
  j.startedAt = instantOf(json, QStringLiteral("started_at"));
  j.finishedAt = instantOf(json, QStringLiteral("finished_at"));
  j.pausedAt = instantOf(json, QStringLiteral("paused_at"));
  j.pausedSeconds = row.wholeNumber(QStringLiteral("paused_seconds"), 0);
  j.workerNote = row.optText(QStringLiteral("worker_note"));
  j.workerNoteBy = row.optText(QStringLiteral("worker_note_by"));
  j.workerNoteAt = instantOf(json, QStringLiteral("worker_note_at"));
  j.permissionGranted = row.flag(QStringLiteral("permission_granted"), false);
  j.manualOrder = row.flag(QStringLiteral("manual_order"), false);
  // Despite the plural key this is a single object, the job's one flat. Without it the flat's
  // name, address, position and notes stay none, though flatId may still be set.
  const QJsonValue flat = json.value(QStringLiteral("flats"));
  if (flat.isObject()) {
    const JsonRow f(flat.toObject(), "flats row");
    j.flatName = f.optText(QStringLiteral("name"));
    j.flatAddress = f.optText(QStringLiteral("address"));
    j.flatLat = f.optReal(QStringLiteral("address_lat"));
    j.flatLng = f.optReal(QStringLiteral("address_lng"));
    j.flatNotes = f.optText(QStringLiteral("notes"));
  }
  j.createdBy = row.optText(QStringLiteral("created_by"));
  j.assignedBy = row.optText(QStringLiteral("assigned_by"));
  j.startedBy = row.optText(QStringLiteral("started_by"));
  j.finishedBy = row.optText(QStringLiteral("finished_by"));
  j.createdAt = instantOf(json, QStringLiteral("created_at"));
  j.assignedAt = instantOf(json, QStringLiteral("assigned_at"));
  for (const QJsonValue& v : json.value(QStringLiteral("maintenance_job_checklist_items")).toArray())
    j.steps.append(JobChecklistItem::fromJson(v.toObject()));
  // Steps with equal sort orders keep the order in which the row listed them.
  std::stable_sort(j.steps.begin(), j.steps.end(),
                   [](const JobChecklistItem& a, const JobChecklistItem& b) { return a.sortOrder < b.sortOrder; });
  for (const QJsonValue& v : json.value(QStringLiteral("maintenance_job_photos")).toArray())
    j.photos.append(JobPhoto::fromJson(v.toObject()));
  return j;
}

namespace {
// Pending, done and issue are counted apart, so a step marked as an issue is neither ticked nor
// pending.
int countOf(const QList<JobChecklistItem>& steps, ChecklistStatus status) {
  return int(std::count_if(steps.begin(), steps.end(), [status](const JobChecklistItem& s) { return s.status == status; }));
}
}  // namespace

int MaintenanceJob::pendingCount() const { return countOf(steps, ChecklistStatus::pending); }
int MaintenanceJob::tickedCount() const { return countOf(steps, ChecklistStatus::done); }
int MaintenanceJob::issueCount() const { return countOf(steps, ChecklistStatus::issue); }

QList<JobPhoto> MaintenanceJob::proofPhotos() const {
  QList<JobPhoto> out;
  for (const JobPhoto& p : photos)
    if (p.source == PhotoSource::proof) out.append(p);
  return out;
}

QList<JobPhoto> MaintenanceJob::briefPhotos() const {
  QList<JobPhoto> out;
  for (const JobPhoto& p : photos)
    if (p.source == PhotoSource::brief) out.append(p);
  return out;
}

// Matches by step id alone, whatever the photo's source; a photo tied to no step never matches.
QList<JobPhoto> MaintenanceJob::stepPhotos(const QString& stepId) const {
  QList<JobPhoto> out;
  for (const JobPhoto& p : photos)
    if (p.checklistItemId == stepId) out.append(p);
  return out;
}

std::optional<FinishBlocker> MaintenanceJob::finishBlocker() const {
  // Steps come before the photo, so a job lacking both reports the steps first. Steps marked as
  // issues do not block, since they are no longer pending.
  if (pendingCount() > 0) return FinishBlocker::steps;
  // Brief photos do not satisfy the requirement; at least one proof photo is needed.
  if (photoRequired && proofPhotos().isEmpty()) return FinishBlocker::photo;
  return std::nullopt;
}

// Applies only once the job is finished: one issue, one step still pending or a worker's note is
// enough.
bool MaintenanceJob::needsAttention() const {
  if (progress != JobProgress::finished) return false;
  return issueCount() >= 1 || pendingCount() >= 1 || workerNote.has_value();
}

// Time worked up to the given moment, pauses taken out; none for a job without a start. Started at
// 10:00, with 600 s of earlier pauses and paused again at 10:50, it gives 3600 - 600 - 600 = 2400
// s at 11:00.
std::optional<qint64> MaintenanceJob::activeElapsedSeconds(const pobi::Instant& at) const {
  if (!startedAt) return std::nullopt;
  const bool finished = progress == JobProgress::finished;
  // A finished job stops at its finish time, so later calls give the same figure. If that time is
  // absent, the clock runs on to the given moment.
  const pobi::Instant end = finished && finishedAt ? *finishedAt : at;
  // The cast comes before the multiplication because 3600 s is already 3,600,000,000 microseconds,
  // more than a 32-bit int holds.
  qint64 micros = end.epochMicros() - startedAt->epochMicros() - qint64(pausedSeconds) * 1'000'000;
  // The open pause is not yet part of pausedSeconds. Taking it off cancels the given moment out,
  // so the figure stands still while paused.
  if (!finished && pausedAt) micros -= at.epochMicros() - pausedAt->epochMicros();
  // Part seconds are cut off, and a negative result, such as from a moment before the start,
  // becomes 0.
  return std::max<qint64>(0, micros / 1'000'000);
}

// The flat's name wins over the building's label, so a job that has both is named after the flat;
// the id goes along only when neither is set.
QString MaintenanceJob::placeName(const AppLocalizations& texts) const {
  if (flatName) return *flatName;
  if (buildingLabel) return *buildingLabel;
  return placeNameOr(std::nullopt, texts, id, QStringLiteral("maintenance job"));
}

}  // namespace app
