#pragma once
// One handyman's visit to a flat or a building's shared areas on one work day: a row of
// "maintenance_jobs" with its embedded flat and building label.

#include "app/core/data/checklist_status.h"
#include "app/core/media/picked_photo.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

enum class JobProgress { notStarted, inProgress, finished };
// Photos from the office, or proof of the work (of the job or of one step).
enum class PhotoSource { brief, proof };
// Why a job cannot be finished yet.
enum class FinishBlocker { steps, photo };

// "not_started", "in_progress" or "finished".
[[nodiscard]] QString jobProgressWire(JobProgress progress);
// "in_progress" and "finished" as such; anything else reads as not started.
[[nodiscard]] JobProgress jobProgressFrom(const QJsonValue& value);

// One step of a job's checklist.
struct JobChecklistItem {
  QString id;
  QString label;
  int sortOrder = 0;
  ChecklistStatus status = ChecklistStatus::pending;
  std::optional<QString> issueNote;
  std::optional<pobi::Instant> issueAt;
  std::optional<QString> issueBy;
  std::optional<pobi::Instant> tickedAt;
  std::optional<QString> tickedBy;

  [[nodiscard]] static JobChecklistItem fromJson(const QJsonObject& row);
  [[nodiscard]] bool isDone() const { return status == ChecklistStatus::done; }
  [[nodiscard]] bool isIssue() const { return status == ChecklistStatus::issue; }
  // Done or flagged: every count of a job's progress counts these.
  [[nodiscard]] bool isAnswered() const { return status != ChecklistStatus::pending; }
  [[nodiscard]] JobChecklistItem copyWith(ChecklistStatus next) const {
    JobChecklistItem copy = *this;
    copy.status = next;
    return copy;
  }
  bool operator==(const JobChecklistItem&) const = default;
};

// A photo or video of a job, stored in the "maintenance-photos" bucket.
struct JobPhoto {
  QString id;
  QString storagePath;
  PhotoSource source = PhotoSource::proof;
  pobi::Instant createdAt;
  std::optional<QString> fileName;
  std::optional<QString> uploadedBy;
  std::optional<QString> mimeType;
  std::optional<QString> thumbPath;
  TaskAttachmentSource origin = TaskAttachmentSource::upload;
  std::optional<QString> checklistItemId;

  [[nodiscard]] static JobPhoto fromJson(const QJsonObject& row);
  [[nodiscard]] bool isVideo() const;
  // The thumbnail, else the object itself for a photo; none for a video without a poster.
  [[nodiscard]] std::optional<QString> displayPath() const;
  bool operator==(const JobPhoto&) const = default;
};

// A comment on a job.
struct JobUpdate {
  QString id;
  QString authorId;
  QString body;
  pobi::Instant createdAt;

  [[nodiscard]] static JobUpdate fromJson(const QJsonObject& row);
  bool operator==(const JobUpdate&) const = default;
};

// One active step of the organisation's template.
struct MaintenanceTemplateItem {
  QString id;
  QString label;
  bool operator==(const MaintenanceTemplateItem&) const = default;
};

struct MaintenanceJob {
  QString id;
  QString orgId;
  QDate workDate;
  // None while the job is not assigned.
  std::optional<QString> handymanId;
  // None for a job on a building.
  std::optional<QString> flatId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> buildingLabel;
  JobProgress progress = JobProgress::notStarted;
  bool photoRequired = false;
  int sortOrder = 0;
  std::optional<QString> adminNote;
  std::optional<pobi::Instant> startedAt;
  std::optional<pobi::Instant> finishedAt;
  std::optional<pobi::Instant> pausedAt;
  int pausedSeconds = 0;
  std::optional<QString> workerNote;
  std::optional<QString> workerNoteBy;
  std::optional<pobi::Instant> workerNoteAt;
  bool permissionGranted = false;
  bool manualOrder = false;
  std::optional<QString> flatName;
  std::optional<QString> flatAddress;
  std::optional<double> flatLat;
  std::optional<double> flatLng;
  std::optional<QString> flatNotes;
  std::optional<QString> createdBy;
  std::optional<QString> assignedBy;
  std::optional<QString> startedBy;
  std::optional<QString> finishedBy;
  std::optional<pobi::Instant> createdAt;
  std::optional<pobi::Instant> assignedAt;
  // In sort order.
  QList<JobChecklistItem> steps;
  QList<JobPhoto> photos;

  [[nodiscard]] static MaintenanceJob fromJson(const QJsonObject& row);
  // The flat's name, else the building's label, else the catalogue's fallback (reported).
  [[nodiscard]] QString placeName(const AppLocalizations& texts) const;

  [[nodiscard]] int pendingCount() const;
  [[nodiscard]] int tickedCount() const;
  [[nodiscard]] int issueCount() const;
  // Steps done or flagged: the card and the job screen show this one count.
  [[nodiscard]] int answeredCount() const { return int(steps.size()) - pendingCount(); }
  // Photos of steps count as proof.
  [[nodiscard]] QList<JobPhoto> proofPhotos() const;
  [[nodiscard]] QList<JobPhoto> briefPhotos() const;
  [[nodiscard]] QList<JobPhoto> stepPhotos(const QString& stepId) const;
  // An issue step does not block finishing; a pending one does, then a missing proof photo.
  [[nodiscard]] std::optional<FinishBlocker> finishBlocker() const;
  [[nodiscard]] bool canFinish() const { return !finishBlocker(); }
  // Finished with an issue, an open step or a worker note.
  [[nodiscard]] bool needsAttention() const;
  // Worked time at `at` less the pauses; none before the start, never negative.
  [[nodiscard]] std::optional<qint64> activeElapsedSeconds(const pobi::Instant& at) const;
  [[nodiscard]] bool isBuilding() const { return !flatId && buildingOptionId.has_value(); }
  [[nodiscard]] bool isPaused() const { return progress == JobProgress::inProgress && pausedAt.has_value(); }
  bool operator==(const MaintenanceJob&) const = default;
};

}  // namespace app
