#pragma once
// Finishes a move once the new item exists: carries the files over, removes the original, and takes
// the new item away again when the move cannot be completed, so that the work never exists twice
// nor is lost.
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/tasks/data/task_repository.h"
#include "app/core/domain/work_moves/data/work_move.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace app {

// The files could not be carried over; the new item was removed again.
struct MovePhotosFailed : std::exception {
  const char* what() const noexcept override { return "move photos failed"; }
};
// The original was started, finished or changed meanwhile; the new item was removed again.
struct MoveOriginalChanged : std::exception {
  const char* what() const noexcept override { return "move original changed"; }
};

class WorkMover {
 public:
  WorkMover(std::shared_ptr<const TaskRepository> tasks, MaintenanceRepository jobs)
      : tasks_(std::move(tasks)), jobs_(std::move(jobs)) {}

  // Both throw MovePhotosFailed or MoveOriginalChanged.
  [[nodiscard]] QCoro::Task<MoveOutcome> finishTaskToJob(MaintenanceJob job, QList<TaskAttachment> media,
                                                         Task task) const;
  [[nodiscard]] QCoro::Task<MoveOutcome> finishJobToTask(MaintenanceJob job, QString memberId, Task task) const;

 private:
  static QCoro::Task<void> undo(std::function<QCoro::Task<void>()> action, QString label);
  std::shared_ptr<const TaskRepository> tasks_;
  MaintenanceRepository jobs_;
};

inline const pobi::Provider<WorkMover> workMoverProvider{QStringLiteral("workMoverProvider"), [](pobi::Ref& ref) {
  return WorkMover(ref.watch(taskRepositoryProvider), ref.watch(maintenanceRepositoryProvider));
}};

}  // namespace app
