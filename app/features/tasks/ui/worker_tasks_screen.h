#pragma once
// The tasks tab of a worker: the tasks the member may see in three buckets (open, late, done), in
// sections, sorted by choice; a card opens the task, and several can have the member's part marked
// done at once. The device copy of the last list shows while the fresh one loads.
#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/features/tasks/ui/task_list_frame.h"

#include <QCoroTask>

namespace app {

class WorkerTasksScreen : public TaskListFrame {
  Q_OBJECT
 public:
  explicit WorkerTasksScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] TaskBucket bucket() const { return bucket_; }
  void setBucket(TaskBucket bucket);
  // Marks the member's part done on the selected tasks shown, one after another.
  QCoro::Task<void> bulkMarkMine();

 protected:
  void render() override;
  QCoro::Task<void> refreshList() override;

 private:
  TaskBucket bucket_ = TaskBucket::open;
  QList<Task> shown_;
};

}  // namespace app
