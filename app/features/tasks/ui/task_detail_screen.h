#pragma once
// One task in full: status and headline, the send-back note, description, assignees and their
// parts, who else sees it, places and entry, times and repeat rule, steps, files, history and the
// comments; and what the viewer may do on it: the action bar, editing, the more menu, ticking steps.
#include "app/core/auth/profile.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/features/tasks/logic/task_state_machine.h"
#include "platform/backend/instant.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class DetailComposer;
class TaskRepository;

// Which buttons the foot bar shows, by their keys ("task-approve", ...); none for an empty side.
struct TaskBarChoice {
  std::optional<QString> primary;
  std::optional<QString> secondary;
  bool operator==(const TaskBarChoice&) const = default;
};
[[nodiscard]] TaskBarChoice taskBarChoice(bool managerView, const TaskActions& actions, const Task& task,
                                          const QString& viewerId, const pobi::Instant& now);
// "Buildings", "Flats" or "Flats and buildings" by the kinds of the task's places.
[[nodiscard]] QString taskPlacesTitle(const AppLocalizations& l10n, const Task& task);

// The comments under a task, newest first, and the box to post one.
class TaskUpdatesSection : public QWidget {
  Q_OBJECT
 public:
  TaskUpdatesSection(pobi::ProviderContainer& providers, QString taskId, QString orgId, QWidget* parent = nullptr);
  [[nodiscard]] DetailComposer* composer() const { return composer_; }
  QCoro::Task<void> post();

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QString taskId_;
  QString orgId_;
  bool posting_ = false;
  QString shownKey_;
  pobi::WatchScope* watch_;
  QWidget* list_;
  DetailComposer* composer_;
};

class TaskDetailScreen : public QWidget {
  Q_OBJECT
 public:
  TaskDetailScreen(pobi::ProviderContainer& providers, QString taskId, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<Task>& task() const { return task_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] TaskBarChoice bar() const { return bar_; }

  // The actions, public so tests press them as a tap would.
  QCoro::Task<void> act(std::function<QCoro::Task<void>(const TaskRepository&)> write);
  QCoro::Task<void> markMyPart();
  QCoro::Task<void> approve();
  QCoro::Task<void> markDone();
  QCoro::Task<void> start();
  QCoro::Task<void> unmarkMyPart();
  QCoro::Task<void> sendBack();
  QCoro::Task<void> reopen();
  QCoro::Task<void> nudge();
  QCoro::Task<void> edit();
  QCoro::Task<void> more();
  QCoro::Task<void> remove();
  QCoro::Task<void> toggleSubtask(QString stepId, bool done);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void render();
  void build();
  void placeBar();
  void complain(std::exception_ptr failure);
  [[nodiscard]] bool managerView() const;
  [[nodiscard]] bool photoStillMissing();
  [[nodiscard]] std::optional<Profile> viewer() const;

  pobi::ProviderContainer& providers_;
  QString taskId_;
  std::optional<Task> task_;
  bool busy_ = false;
  QHash<QString, bool> pendingTicks_;
  TaskBarChoice bar_;
  QString shownKey_;
  pobi::WatchScope* watch_;
  QVBoxLayout* page_;
  QWidget* appBar_;
  QVBoxLayout* column_;
  QWidget* content_;
  QWidget* stateSlot_;
  QWidget* sections_;
  QWidget* updatesSlot_;
  TaskUpdatesSection* updates_ = nullptr;
  QWidget* foot_;
  QWidget* barBox_;
};

}  // namespace app
