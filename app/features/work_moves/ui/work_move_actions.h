#pragma once
// The moves that screens start: a task becomes a job, a job that has not started becomes a task.
// Each asks what it needs, makes the new item through its feature's own editor, lets the work mover
// finish the move and says how it ended.
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/tasks/data/task_repository.h"
#include "app/core/domain/work_moves/data/work_move.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <optional>

class QWidget;

namespace app {

// The new task of a prefill: the day at 09:00 organisation time when it has no start; the member
// when nobody is named.
[[nodiscard]] NewTask newTaskOf(const TaskPrefill& prefill, const QString& memberId);

// What the member is told once a move's finishing step has run (or never ran); the first that
// holds decides.
enum class MoveSettlement {
  originalChanged,  // started or finished meanwhile: nothing moved
  photosFailed,     // the files did not go over: nothing moved
  originalKept,     // moved, but the original is still there
  moved,            // the caller announces it
  nothing,          // the editor or the flow closed without making anything
};
[[nodiscard]] MoveSettlement moveSettlement(bool originalChanged, bool photosFailed,
                                            std::optional<MoveOutcome> outcome);

// The organisation's today: the held value, else the first one within 2 seconds, else the device's
// reckoning of the organisation's date.
QCoro::Task<QDate> orgTodayForMove(pobi::ProviderContainer& providers);

// `busy` receives true when the finishing step starts and false when it ends, whatever the result.
// True when the task was moved.
QCoro::Task<bool> moveTaskToMaintenance(QWidget* context, pobi::ProviderContainer& providers, Task task,
                                        std::function<void(bool)> busy);
// True when the job was moved.
QCoro::Task<bool> moveJobToTasks(QWidget* context, pobi::ProviderContainer& providers, MaintenanceJob job,
                                 std::function<void(bool)> busy);

}  // namespace app
