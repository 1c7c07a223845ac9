#pragma once
// How a manager books a job: the place (a flat or a building's shared areas), the handyman (or
// nobody yet), then the day, what needs doing, the two switches and the office's photos. A prefill
// from another feature's work narrows or skips the first questions.
#include "app/core/auth/profile.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/widgets/maintenance/widgets/new_job_place_sheet.h"
#include "app/core/domain/work_moves/data/work_move.h"
#include "app/core/media/picked_photo.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace app {

class GlassSheetButton;
class GlassSwitchRow;
class GlassTextBox;
class FieldErrorLine;
class StyledText;

// What the details sheet hands over on Assign.
struct AssignJobDetails {
  QString note;  // trimmed
  bool photoRequired = false;
  bool permissionGranted = false;
  QList<PickedPhoto> photos;
};

struct NewJobSheetInput {
  QDate day;
  QDate today;
  QString placeName;
  std::optional<QString> address;
  std::optional<Profile> handyman;  // none: nobody yet
  QString note;
  bool photoRequired = false;
  bool permissionGranted = false;
};

// Whether the job read back is the one sent; false when the server kept a job saved earlier under
// the same id.
[[nodiscard]] bool jobIsAsSent(const MaintenanceJob& job, const QDate& day, const AssignJobDetails& details,
                               const std::optional<QString>& handymanId, const std::optional<QString>& flatId,
                               const std::optional<QString>& buildingId);

// Closes with "assign" (created), "cancel" or "change" (another handyman).
class NewJobDetailsSheet : public QWidget {
  Q_OBJECT
 public:
  using Assign = std::function<QCoro::Task<std::optional<QString>>(AssignJobDetails)>;
  NewJobDetailsSheet(NewJobSheetInput input, std::function<void(QDate)> onDayChanged, Assign onAssign,
                     QWidget* parent = nullptr);
  [[nodiscard]] QDate day() const { return day_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] AssignJobDetails details() const;
  [[nodiscard]] const QList<PickedPhoto>& photos() const { return photos_; }
  void setDay(QDate day);
  void addPhotos(const QList<PickedPhoto>& picked);
  void removePhoto(int index);
  void assign();

 private:
  QCoro::Task<void> assignFlow();
  QCoro::Task<void> pickDayFlow();
  QCoro::Task<void> pickPhotosFlow();
  void renderPhotos();
  void renderButtons();
  void renderSwitches();
  [[nodiscard]] QWidget* makeHeader() const;
  NewJobSheetInput in_;
  std::function<void(QDate)> onDayChanged_;
  Assign onAssign_;
  QDate day_;
  bool photoRequired_;
  bool permissionGranted_;
  bool busy_ = false;
  QList<PickedPhoto> photos_;
  GlassTextBox* note_;
  GlassSwitchRow* photoSwitch_;
  GlassSwitchRow* permissionSwitch_;
  StyledText* dayLabel_;
  QWidget* header_;
  QWidget* photoRow_;
  FieldErrorLine* error_;
  QHBoxLayout* buttons_;
};

// Runs the whole flow from `context`. With `onCreated`, the created job goes there after its
// photos were tried and no "Job booked" is said; the created job, or none.
QCoro::Task<std::optional<MaintenanceJob>> showNewJobFlow(
    QWidget* context, pobi::ProviderContainer& providers, QDate day, std::optional<JobPrefill> prefill = std::nullopt,
    std::function<QCoro::Task<void>(MaintenanceJob)> onCreated = {});

}  // namespace app
