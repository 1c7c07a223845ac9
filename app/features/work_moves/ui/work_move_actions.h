#pragma once
// The moves that screens start: a job that has not started becomes a task. Each asks what it needs,
// makes the new item, lets the work mover finish the move and says how it ended.
#include "app/features/maintenance/data/maintenance_job.h"
#include "app/features/tasks/data/task_repository.h"
#include "app/features/work_moves/data/work_move.h"
#include "platform/state/provider.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace app {

// The new task of a prefill: the day at 09:00 organisation time when it has no start; the member
// when nobody is named.
[[nodiscard]] NewTask newTaskOf(const TaskPrefill& prefill, const QString& memberId);

// True when the job was moved. `busy` brackets the finishing step.
QCoro::Task<bool> moveJobToTasks(QWidget* context, pobi::ProviderContainer& providers, MaintenanceJob job,
                                 std::function<void(bool)> busy);

}  // namespace app
