#pragma once
// The one form through which a task is made or changed, and a repeating rule made: what, priority,
// category, the two rules before it is done, who and where, when, one-off or repeating, and steps.
// A new task's id is made once per opening, so a second tap or a retry never makes a second task.
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/tasks/logic/task_editor_rules.h"
#include "app/core/domain/work_moves/data/work_move.h"
#include "app/core/media/picked_photo.h"
#include "app/core/time/work_clock.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace pobi {
class WatchScope;
}

namespace app {

class GlassPlainField;
class GlassSheetButton;

struct TaskEditorAsk {
  std::optional<Task> existing{};
  std::optional<TaskPrefill> prefill{};
};
// True after a save, false when closed with the close disc, none when dismissed otherwise.
QCoro::Task<std::optional<bool>> showTaskEditorSheet(QWidget* context, TaskEditorAsk ask);

// The choice of how often a repeating task comes round: one card per frequency, the current one
// ticked. A tap closes the sheet with that frequency.
class HowOftenSheet : public QWidget {
  Q_OBJECT
 public:
  HowOftenSheet(RecurrenceFreq current, std::optional<QString> eyebrow, QWidget* parent = nullptr);
};

// The chosen frequency, or none when the sheet was closed without a choice.
QCoro::Task<std::optional<RecurrenceFreq>> showHowOftenSheet(QWidget* context, RecurrenceFreq current,
                                                             std::optional<QString> eyebrow);

struct TaskEditorStep {
  QString id;
  QString title;
  bool operator==(const TaskEditorStep&) const = default;
};

class TaskEditorSheet : public QWidget {
  Q_OBJECT
 public:
  TaskEditorSheet(pobi::ProviderContainer& providers, TaskEditorAsk ask, QWidget* parent = nullptr);

  // The form's values, as a test or the save reads them.
  [[nodiscard]] const QString& newId() const { return newId_; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] const QStringList& assignees() const { return assignees_; }
  [[nodiscard]] const TaskFormErrors& errors() const { return errors_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool repeating() const { return repeating_; }
  [[nodiscard]] RecurrenceFreq frequency() const { return freq_; }
  [[nodiscard]] const QList<TaskEditorStep>& steps() const { return steps_; }
  [[nodiscard]] const std::optional<QString>& errorLine() const { return error_; }
  [[nodiscard]] const QList<PickedPhoto>& pendingPhotos() const { return pending_; }
  [[nodiscard]] bool photoRequired() const { return photoRequired_; }
  [[nodiscard]] bool mandatory() const { return mandatory_; }
  [[nodiscard]] bool permission() const { return permission_; }

  // What the controls do, public so tests fill the form as a member would.
  void setTitle(const QString& text);
  void setDescription(const QString& text);
  void setAssignees(const QStringList& ids);
  void setWatchers(const QStringList& ids) { watchers_ = ids, render(); }
  void setPlaces(const QList<PlaceRef>& places) { places_ = places, render(); }
  void setStart(std::optional<WallTime> start);
  void setDue(std::optional<WallTime> due);
  void setRepeating(bool on);
  void setFrequency(RecurrenceFreq f) { freq_ = f, render(); }
  void toggleWeekday(int day);
  void setRepeatAt(QTime at) { repeatAt_ = at, render(); }
  void setPriority(TaskPriority p) { priority_ = p, render(); }
  void toggleCategory(std::optional<TaskCategory> c);
  void setPhotoRequired(bool on) { photoRequired_ = on, render(); }
  void setMandatory(bool on) { mandatory_ = on, render(); }
  void setPermission(bool on) { permission_ = on, render(); }
  void addStep(const QString& title);
  void removeStep(int index);
  // Moves a step to another place in the list; its id goes with it.
  void moveStep(int from, int to);
  void addPendingPhotos(const QList<PickedPhoto>& photos);
  QCoro::Task<void> save();

 private:
  void render();
  void renderFoot();
  void showFirstGap();
  [[nodiscard]] bool isNew() const { return !ask_.existing.has_value(); }
  // A task handed over to a move is a one-off.
  [[nodiscard]] bool offersRepeat() const { return isNew() && !(ask_.prefill && ask_.prefill->onCreated); }
  [[nodiscard]] QString zone() const;
  QCoro::Task<void> pickPeople(bool watchers);
  QCoro::Task<void> pickPlaces();
  QCoro::Task<void> pickDateTime(bool start);
  QCoro::Task<void> pickFrequency();
  QCoro::Task<void> pickRepeatTime();
  QCoro::Task<void> attach();

  pobi::ProviderContainer& providers_;
  TaskEditorAsk ask_;
  QString newId_;
  QString description_;
  QStringList assignees_;
  QStringList watchers_;
  QList<PlaceRef> places_;
  bool permission_ = false;
  TaskPriority priority_ = TaskPriority::medium;
  bool photoRequired_ = false;
  bool mandatory_ = false;
  QList<TaskCategory> categories_;
  std::optional<WallTime> start_;
  std::optional<WallTime> due_;
  QList<TaskEditorStep> steps_;
  bool repeating_ = false;
  RecurrenceFreq freq_ = RecurrenceFreq::weekly;
  QSet<int> weekdays_{1};
  QTime repeatAt_{9, 0};
  QList<PickedPhoto> pending_;
  bool attaching_ = false;
  bool busy_ = false;
  bool saved_ = false;
  std::optional<QString> error_;
  TaskFormErrors errors_;
  QString shownKey_;
  pobi::WatchScope* watch_;
  GlassPlainField* titleField_;
  GlassPlainField* descriptionField_;
  GlassPlainField* stepField_;
  QWidget* bannerSlot_;
  QWidget* titleError_;
  QWidget* attachSlot_;
  QWidget* formSlot_;
  QWidget* stepsSlot_;
  QWidget* footSlot_;
  QWidget* assignRow_ = nullptr;
  QWidget* dueRow_ = nullptr;
  QWidget* weekdayRow_ = nullptr;
  QList<QPointer<QWidget>> stepHandles_;
  QScrollArea* list_ = nullptr;
};

}  // namespace app
