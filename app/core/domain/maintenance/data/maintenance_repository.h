#pragma once
// The maintenance feature's one way to the backend: jobs of a day, of a handyman's day, of a range
// and of a month; one job; its comments; the step template and recent nudges; every write of jobs,
// steps, notes, comments, photos and template steps; and the lookup behind the rule that a worker
// has one thing in progress at a time. The handyman's day is also kept on the device for a first
// paint without a network. Failures of the backend reach the caller unchanged.
#include "app/core/data/checklist_status.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/media/picked_photo.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace app {

inline const QString kMaintenancePhotoBucket = QStringLiteral("maintenance-photos");
inline constexpr int kJobPhotoLinkSeconds = 3600;
inline constexpr int kJobUpdatesShown = 200;

// A job removal that removed nothing: the job is gone or the caller may not remove it.
struct JobNotRemoved : std::runtime_error {
  JobNotRemoved() : std::runtime_error("The job was not removed.") {}
};

// The one select of whole jobs.
extern const QString kJobSelect;

// How a new photo is filed: from the office, or proof of the work.
enum class PhotoFiling { brief, proof };
// "brief" or "proof_asked".
[[nodiscard]] QString photoFilingWire(PhotoFiling filing);

// "my_jobs_" + org id + "_" + the day key.
[[nodiscard]] QString myJobsCacheKey(const QString& orgId, const QDate& day);

// Values of a job that `updateJob` sets; only those given are sent.
struct JobChanges {
  std::optional<std::optional<QString>> handymanId;
  std::optional<QString> note;
  std::optional<bool> permissionGranted;
  std::optional<bool> photoRequired;
  std::optional<QDate> workDate;
};

struct NewJob {
  QString id;  // made on the device; sent again on a retry
  QDate day;
  std::optional<QString> handymanId;
  std::optional<QString> flatId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> note;
  bool photoRequired = false;
  bool permissionGranted = false;
  // None: the organisation's template.
  std::optional<QStringList> checklist;
};

class MaintenanceRepository {
 public:
  explicit MaintenanceRepository(pobi::BackendClient* client, std::optional<RowCache> cache = std::nullopt)
      : client_(client), cache_(std::move(cache)) {}

  // Reads.
  [[nodiscard]] QCoro::Task<QList<MaintenanceJob>> jobsOn(QDate day) const;
  // Also keeps the rows on the device.
  [[nodiscard]] QCoro::Task<QList<MaintenanceJob>> myJobsOn(QDate day, QString handymanId, QString orgId) const;
  [[nodiscard]] QCoro::Task<MaintenanceJob> job(QString jobId) const;
  [[nodiscard]] QCoro::Task<QList<MaintenanceJob>> jobsInRange(QDate first, QDate last) const;
  // Date -> number of jobs, for the month of `anyDay`.
  [[nodiscard]] QCoro::Task<QHash<QDate, int>> jobCountsForMonth(QDate anyDay) const;
  // The exact number of jobs of the day, counted by the server.
  [[nodiscard]] QCoro::Task<int> jobCountOn(QDate day) const;
  // Oldest first, the newest 200.
  [[nodiscard]] QCoro::Task<QList<JobUpdate>> jobUpdates(QString jobId) const;
  [[nodiscard]] QCoro::Task<QList<MaintenanceTemplateItem>> templateSteps() const;
  // The flat name of the member's running, not paused job other than `besidesJobId` ("" for a job
  // without a flat name); none when there is none.
  [[nodiscard]] QCoro::Task<std::optional<QString>> myJobInProgress(std::optional<QString> besidesJobId,
                                                                    QString memberId) const;
  [[nodiscard]] QCoro::Task<QString> signedUrlForPath(QString path) const;

  // Writes.
  // Creates the job (a second call with the same id makes nothing new) and reads it back.
  [[nodiscard]] QCoro::Task<MaintenanceJob> assign(NewJob job) const;
  [[nodiscard]] QCoro::Task<void> updateJob(QString jobId, JobChanges changes) const;
  [[nodiscard]] QCoro::Task<void> setProgress(QString jobId, JobProgress progress) const;
  [[nodiscard]] QCoro::Task<void> setJobPaused(QString jobId, bool paused) const;
  [[nodiscard]] QCoro::Task<void> reorderJobs(QStringList jobIds) const;
  // How many jobs moved.
  [[nodiscard]] QCoro::Task<int> reassignJobs(QDate day, std::optional<QString> from, std::optional<QString> to) const;
  // The handyman's jobs of the day that have not started.
  [[nodiscard]] QCoro::Task<void> removeHandymanDay(QDate day, QString handymanId) const;
  // The job's rows first, then its stored files (a failed file removal leaves only unread files);
  // throws JobNotRemoved when no row went.
  [[nodiscard]] QCoro::Task<void> removeJob(QString jobId) const;
  [[nodiscard]] QCoro::Task<void> addChecklistLine(QString jobId, QString label, QString orgId, int sortOrder) const;
  [[nodiscard]] QCoro::Task<void> removeChecklistLine(QString stepId) const;
  [[nodiscard]] QCoro::Task<void> setStepStatus(QString stepId, std::optional<QString> issueNote,
                                                ChecklistStatus status) const;
  // An empty note clears it.
  [[nodiscard]] QCoro::Task<void> setWorkerNote(QString jobId, QString note) const;
  [[nodiscard]] QCoro::Task<JobUpdate> postJobUpdate(QString body, QString jobId, QString orgId) const;
  [[nodiscard]] QCoro::Task<void> addPhoto(QByteArray bytes, QString fileName, PhotoFiling filing, QString jobId,
                                           QString mimeType, QString orgId, TaskAttachmentSource source,
                                           std::optional<QByteArray> thumbBytes,
                                           std::optional<QString> checklistItemId = std::nullopt) const;
  [[nodiscard]] QCoro::Task<void> removePhoto(JobPhoto photo) const;
  // (nudged, skipped).
  [[nodiscard]] QCoro::Task<std::pair<int, int>> nudgeJobs(QStringList jobIds) const;

  // The step template: a new step goes last; a removed one is kept inactive.
  [[nodiscard]] QCoro::Task<void> addTemplateStep(QString label, QString orgId) const;
  [[nodiscard]] QCoro::Task<void> renameTemplateStep(QString id, QString label) const;
  [[nodiscard]] QCoro::Task<void> removeTemplateStep(QString id) const;
  [[nodiscard]] QCoro::Task<void> reorderTemplateSteps(QStringList ids) const;

  // A task's files copied into the job as brief photos, one after the other; on a failure the
  // copies made so far are removed and the failure goes on (rows already written stay).
  [[nodiscard]] QCoro::Task<void> adoptTaskAttachments(QList<TaskAttachment> attachments, QString jobId,
                                                       QString orgId) const;

 private:
  [[nodiscard]] std::optional<QString> uid() const;
  pobi::BackendClient* client_;
  std::optional<RowCache> cache_;
};

// My jobs of the day as last kept on the device; none without a copy or when a row does not read.
[[nodiscard]] std::optional<QList<MaintenanceJob>> cachedMyJobsOn(const RowCache* cache, const QDate& day,
                                                                  const QString& orgId);

inline const pobi::Provider<MaintenanceRepository> maintenanceRepositoryProvider{
    QStringLiteral("maintenanceRepositoryProvider"), [](pobi::Ref& ref) {
      return MaintenanceRepository(ref.watch(supabaseClientProvider), ref.watch(rowCacheProvider));
    }};

}  // namespace app
