/*
 * Picks the offered actions by role first and by status second, setting flags on an answer that
 * begins all false, so a viewer or status that matches nothing gets no action.
 */
#include "app/features/tasks/logic/task_state_machine.h"

namespace app {

TaskActions taskActionsFor(const Profile& viewer, const Task& task) {
  TaskActions a;
  if (viewer.role() == AppRole::admin || viewer.role() == AppRole::manager) {
    if (task.status == TaskStatus::done) {
      a.reopen = true;
    } else if (task.status == TaskStatus::awaitingApproval) {
      a.approve = true;
      a.sendBack = true;
    }
    return a;
  }
  // The legacy single-assignee column gives no part of the work.
  if (!task.assigneeIds().contains(viewer.id())) return a;
  switch (task.status) {
    case TaskStatus::done:
      return a;
    case TaskStatus::awaitingApproval:
      a.unfinish = true;
      return a;
    case TaskStatus::open:
    case TaskStatus::inProgress:
    case TaskStatus::followUp: {
      // Start stays on offer while the task is open, even if this worker's own part is already
      // marked.
      a.start = task.status == TaskStatus::open;
      const bool mine = task.myMarkDone(viewer.id());
      a.markMyPart = !mine;
      a.unmarkMyPart = mine;
      return a;
    }
  }
  return a;
}

}  // namespace app
