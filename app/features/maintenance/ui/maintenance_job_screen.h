#pragma once
// The one screen on which a maintenance job is worked and supervised: who and where, the office's
// brief and flags, the handyman's note to the office, the steps, the comments, the office's photos
// and the proof photos, and the tray that starts, pauses, resumes, finishes, reopens or resets the
// job. A handyman opens it from his day; managers from the day plan and the unfinished jobs.
#include "app/core/auth/profile.h"
#include "app/core/data/checklist_status.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/pauses/work_pause.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class ChecklistComposer;
class ChecklistLine;
class ChecklistTrayStack;
class StyledText;

// The upload target of new media: the job id, "/", then "step-" + step id or the filing's wire text.
[[nodiscard]] QString jobUploadTarget(const QString& jobId, PhotoFiling filing,
                                      const std::optional<QString>& itemId = std::nullopt);

// The comments of a job, with a box to post one; a posted comment shows at once.
class JobUpdatesSection : public QWidget {
  Q_OBJECT
 public:
  JobUpdatesSection(pobi::ProviderContainer& providers, QString jobId, QString orgId, QWidget* parent = nullptr);
  void post(const QString& body);

 private:
  void render();
  QCoro::Task<void> postFlow(QString body);
  pobi::ProviderContainer& providers_;
  QString jobId_;
  QString orgId_;
  QList<JobUpdate> posted_;
  QString shownKey_;
  pobi::WatchScope* watch_;
  QVBoxLayout* list_;
  ChecklistComposer* composer_;
};

class MaintenanceJobScreen : public QWidget {
  Q_OBJECT
 public:
  MaintenanceJobScreen(pobi::ProviderContainer& providers, QString jobId, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<MaintenanceJob>& job() const { return job_; }
  [[nodiscard]] bool busy() const { return progressBusy_; }

  // The tray's and the lines' actions (public so tests drive them as a tap would).
  void start();
  void finish();
  void reopen();
  void markNotStarted();
  void setPaused(bool paused);
  void setStepStatus(const QString& stepId, ChecklistStatus status, std::optional<QString> note = std::nullopt);
  void sendNote();
  void placeComposer(bool building);
  // Picks photos on the device and uploads them as the filing, for the job or one step.
  void addPhotos(PhotoFiling filing, std::optional<QString> itemId = std::nullopt);
  // The office's job menu and its entries: another handyman, another day, a task instead, delete.
  void openMenu();
  void menuChoice(const QString& choice);
  [[nodiscard]] bool moving() const { return moving_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void render();
  void build();
  void buildTray();
  void placeTray();
  [[nodiscard]] bool isAdmin() const;
  [[nodiscard]] bool canWork() const;
  [[nodiscard]] QList<JobChecklistItem> stepsShown() const;
  [[nodiscard]] QWidget* photoStrip(const QList<JobPhoto>& items, bool canAdd, const QString& addKey,
                                    PhotoFiling filing, const QString& emptyText, const QString& target);
  QCoro::Task<void> progressFlow(JobProgress target);
  QCoro::Task<void> pauseFlow(bool paused);
  QCoro::Task<void> stepFlow(QString stepId, ChecklistStatus status, std::optional<QString> note);
  QCoro::Task<void> noteFlow();
  QCoro::Task<void> clearNoteFlow();
  QCoro::Task<void> editBriefFlow();
  QCoro::Task<void> flagFlow(bool photo, bool value);
  QCoro::Task<void> addStepFlow();
  QCoro::Task<void> photosFlow(PhotoFiling filing, std::optional<QString> itemId);
  QCoro::Task<void> removePhotoFlow(JobPhoto photo);
  QCoro::Task<void> menuFlow();
  QCoro::Task<void> reassignFlow();
  QCoro::Task<void> moveDayFlow();
  QCoro::Task<void> deleteFlow();
  QCoro::Task<void> toTasksFlow();
  QCoro::Task<void> makeTaskFlow();
  [[nodiscard]] QWidget* makeBar(PageTitle title);

  pobi::ProviderContainer& providers_;
  QString jobId_;
  std::optional<MaintenanceJob> job_;
  QString shownKey_;
  bool progressBusy_ = false;
  bool sendingNote_ = false;
  bool noteCleared_ = false;
  bool addingPhotos_ = false;
  bool moving_ = false;
  bool reassigning_ = false;
  QWidget* content_ = nullptr;
  std::optional<bool> localPhotoRequired_;
  std::optional<bool> localPermission_;
  QHash<QString, Profile> names_;
  QList<WorkPause> pauses_;
  pobi::WatchScope* watch_;
  QWidget* bar_;
  QString barTitle_;
  QVBoxLayout* page_;
  QVBoxLayout* column_;
  QWidget* stateSlot_;
  QWidget* topSlot_;
  ChecklistComposer* composer_ = nullptr;
  bool composerForBuilding_ = false;
  QWidget* stepsSlot_;
  JobUpdatesSection* updates_ = nullptr;
  QWidget* updatesSlot_;
  QWidget* photosSlot_;
  QWidget* bottomPad_;
  QWidget* tray_;
  ChecklistTrayStack* trayStack_ = nullptr;
};

}  // namespace app
