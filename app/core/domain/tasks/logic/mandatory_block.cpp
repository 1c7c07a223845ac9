/*
 * Narrows a task list by plain fields first, then by the worker's own assignee row, then by the
 * calendar day in the zone, and sorts what is left by due time.
 */
#include "app/core/domain/tasks/logic/mandatory_block.h"

#include "app/core/time/work_clock.h"

#include <algorithm>

namespace app {

namespace {

bool workerPartOpen(const Task& task, const QString& workerId) {
  return std::any_of(task.assignees.begin(), task.assignees.end(), [&](const TaskAssignee& a) {
    return a.profileId == workerId && !a.markedDoneAt;
  });
}

}  // namespace

QList<Task> blockingMandatoryTasks(const QList<Task>& tasks, const QDate& today, const QString& zone,
                                   const QString& workerId) {
  QList<Task> kept;
  for (const Task& t : tasks) {
    // Undated tasks drop out here; the day test and the sort below read dueAt without checking it.
    if (!t.mandatory || t.parentTaskId || t.archivedAt || !t.dueAt) continue;
    if (t.status != TaskStatus::open && t.status != TaskStatus::inProgress && t.status != TaskStatus::followUp)
      continue;
    if (!workerPartOpen(t, workerId)) continue;
    // Days are compared, not instants: a task due today at 23:00 already blocks at 08:00.
    if (orgLocal(*t.dueAt, zone).date() <= today) kept << t;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Task& a, const Task& b) { return *a.dueAt < *b.dueAt; });
  return kept;
}

}  // namespace app
