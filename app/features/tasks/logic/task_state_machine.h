#pragma once
// Which actions a member is offered on a task in its current status.
#include "app/core/auth/profile.h"
#include "app/core/domain/tasks/data/task_models.h"

namespace app {

struct TaskActions {
  bool start = false;         // open -> in progress
  bool unfinish = false;      // take back a finished part while it waits for approval
  bool approve = false;       // -> done
  bool sendBack = false;      // -> follow-up, with a note
  bool reopen = false;        // done -> open
  bool markMyPart = false;
  bool unmarkMyPart = false;

  bool operator==(const TaskActions&) const = default;
};

inline constexpr TaskActions kNoTaskActions{};

// Managers decide on finished work; workers act only on tasks they have an assignee row on.
[[nodiscard]] TaskActions taskActionsFor(const Profile& viewer, const Task& task);

}  // namespace app
