#pragma once
// The rules of the task editor that need no screen: the checks before a save, the due offset of a
// repeating rule, the rule's template, who is assigned when the editor opens and after a pick, and the
// counts the managers' list and home show.
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/time/work_clock.h"
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace app {

class AppLocalizations;

struct TaskFormValues {
  QString title;
  int assignees = 0;
  std::optional<WallTime> start;
  std::optional<WallTime> due;
  bool repeating = false;
  RecurrenceFreq frequency = RecurrenceFreq::weekly;
  QSet<int> weekdays;
};

// One text per field that blocks a save; none where the field is fine.
struct TaskFormErrors {
  std::optional<QString> title;
  std::optional<QString> assignee;
  std::optional<QString> times;
  std::optional<QString> day;
  [[nodiscard]] int gaps() const { return int(title.has_value()) + assignee.has_value() + times.has_value() + day.has_value(); }
  bool operator==(const TaskFormErrors&) const = default;
};

// All four checks at once; a due time equal to the start passes.
[[nodiscard]] TaskFormErrors checkTaskForm(const TaskFormValues& form, const AppLocalizations& l10n);

// Minutes from the rule's run to the due time: from the start when one is set, else from the repeat
// time to the due's time of day on the next turn of the clock (an equal time is a day later).
[[nodiscard]] std::optional<int> repeatDueMinutes(QTime repeatAt, const std::optional<WallTime>& due,
                                                  const std::optional<WallTime>& start);

struct RepeatTemplateValues {
  QString title;
  QString description;
  std::optional<QString> firstAssignee;
  QStringList steps;
  TaskPriority priority = TaskPriority::medium;
  bool photoRequired = false;
  bool mandatory = false;
  QList<TaskCategory> categories;
  std::optional<int> dueAfterMinutes;
};
// The task a repeating rule makes at each run.
[[nodiscard]] QJsonObject repeatTemplate(const RepeatTemplateValues& values);

// The older single assignee first, then the assignee rows without it.
[[nodiscard]] QStringList initialAssigneeIds(const Task& task);
// The assignees still chosen keep their order; the newly chosen follow in the picker's order.
[[nodiscard]] QStringList mergePickedAssignees(const QStringList& current, const QStringList& picked);

// What waits on the managers: late tasks and tasks to approve, done tasks counting in neither.
struct TaskCounts {
  int overdueCount = 0;
  int awaitingCount = 0;
  [[nodiscard]] static TaskCounts of(const QList<Task>& tasks, const pobi::Instant& now);
  bool operator==(const TaskCounts&) const = default;
};

}  // namespace app
