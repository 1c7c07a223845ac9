#pragma once
// The sections a task list is shown in: by due day, by creation day, by priority, and by urgency.
#include "app/core/domain/tasks/data/task_models.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace app {

enum class TaskListSort { due, created, priority };
enum class TaskSectionKind { overdue, today, day, noDue, done, priority };

struct TaskListSection {
  std::optional<QDate> day;
  std::optional<TaskPriority> priority;
  bool done = false;  // the section of done tasks
  TaskSectionKind kind = TaskSectionKind::day;
  QList<Task> tasks;

  bool operator==(const TaskListSection&) const = default;
};

// Day or priority sections of the tasks that are not done, then one section of the done ones
// (newest completion first).
[[nodiscard]] QList<TaskListSection> groupTasksForList(const QList<Task>& tasks, TaskListSort sort,
                                                       const QString& zone);
// By due day with the overdue tasks of every day pulled into one leading section, and today's
// section marked: Overdue, Today, later days, undated, done.
[[nodiscard]] QList<TaskListSection> groupTasksByUrgency(const QList<Task>& tasks, const pobi::Instant& now,
                                                         const QString& zone);

}  // namespace app
