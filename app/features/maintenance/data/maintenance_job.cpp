/*
 * Turns one backend row, with the flat and building objects embedded in it, into a MaintenanceJob
 * and picks the name shown for the job's place. fromJson() reads plain columns through JsonRow and
 * times through instantOf(). The embedded rows are read only when they are JSON objects; otherwise
 * their fields stay none, and placeName() decides by that between flat, building and fallback.
 */
#include "app/features/maintenance/data/maintenance_job.h"

#include "app/core/data/json_row.h"
#include "app/core/data/missing_names.h"

namespace app {

namespace {

// Times are read only from texts; anything else is none.
std::optional<pobi::Instant> instantOf(const QJsonObject& row, const QString& key) {
  const QJsonValue v = row.value(key);
  if (!v.isString()) return std::nullopt;
  return pobi::Instant::parse(v.toString());
}

}  // namespace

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
  if (building.isObject()) j.buildingLabel = JsonRow(building.toObject(), "building row").optText(QStringLiteral("label"));
  // Only the two texts below move progress off its default: null, a missing key or an unknown text
  // leaves the job as notStarted.
  const QJsonValue progress = json.value(QStringLiteral("progress"));
  if (progress == QLatin1String("in_progress")) j.progress = JobProgress::inProgress;
  else if (progress == QLatin1String("finished")) j.progress = JobProgress::finished;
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
  const QJsonValue flat = json.value(QStringLiteral("flats"));
  // Without a flat object the whole block is skipped, so name, address, coordinates and notes stay
  // none together.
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
  return j;
}

// Goes by which name is present, not by which id is set: a row with a flat_id but no embedded flat
// and no building label ends at the fallback, which is also given the job's id and kind.
QString MaintenanceJob::placeName(const AppLocalizations& texts) const {
  if (flatName) return *flatName;
  if (buildingLabel) return *buildingLabel;
  return placeNameOr(std::nullopt, texts, id, QStringLiteral("maintenance job"));
}

}  // namespace app
