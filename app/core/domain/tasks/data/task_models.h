#pragma once
// The task records as the backend's rows give them: "tasks" with its assignees, places, watchers and
// steps (child rows of "tasks"), repeating rules and comments. Reading a row that breaks its shape
// throws TaskFormatError.
#include "app/core/util/failure_kinds.h"
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace app {

class AppLocalizations;

enum class TaskStatus { open, inProgress, awaitingApproval, followUp, done };
enum class TaskPriority { low, medium, high };
enum class TaskCategory { operations, maintenance, cleaning };
enum class RecurrenceFreq { daily, weekly, monthly };

// A required column missing or of the wrong type, an optional one of the wrong type, or an embedded
// entry that is not an object.
class TaskFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[nodiscard]] QString toWire(TaskStatus status);
[[nodiscard]] QString toWire(TaskPriority priority);
[[nodiscard]] QString toWire(TaskCategory category);
[[nodiscard]] QString toWire(RecurrenceFreq freq);
// Unknown words and null read as open, medium and daily.
[[nodiscard]] TaskStatus taskStatusFrom(const QJsonValue& value);
[[nodiscard]] TaskPriority taskPriorityFrom(const QJsonValue& value);
[[nodiscard]] RecurrenceFreq recurrenceFreqFrom(const QJsonValue& value);
[[nodiscard]] std::optional<TaskCategory> taskCategoryFromString(const QJsonValue& value);

[[nodiscard]] QString label(TaskCategory category, const AppLocalizations& l10n);
[[nodiscard]] QString label(TaskPriority priority, const AppLocalizations& l10n);
[[nodiscard]] QString label(RecurrenceFreq freq, const AppLocalizations& l10n);

struct TaskAssignee {
  QString profileId;
  std::optional<pobi::Instant> markedDoneAt;  // the person marked their own part done

  [[nodiscard]] static TaskAssignee fromJson(const QJsonObject& row);
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const TaskAssignee&) const = default;
};

// A flat or a building option the task is about.
struct TaskPlace {
  QString id;
  std::optional<QString> flatId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> label;

  [[nodiscard]] static TaskPlace fromJson(const QJsonObject& row);
  [[nodiscard]] QJsonObject toJson() const;
  bool operator==(const TaskPlace&) const = default;
};

struct Task {
  QString id;
  QString orgId;
  QString title;
  std::optional<QString> description;
  QString createdBy;
  TaskPriority priority = TaskPriority::medium;
  bool photoRequired = false;
  bool mandatory = false;  // keeps the worker from clocking out while due
  QList<TaskCategory> categories;
  std::optional<pobi::Instant> archivedAt;
  std::optional<pobi::Instant> createdAt;
  std::optional<QString> assigneeId;  // the single assignee of older rows
  QList<TaskAssignee> assignees;
  std::optional<QString> parentTaskId;  // set on steps only
  std::optional<pobi::Instant> startAt;
  std::optional<pobi::Instant> dueAt;
  TaskStatus status = TaskStatus::open;
  std::optional<pobi::Instant> completedAt;
  std::optional<QString> completedBy;
  std::optional<QString> recurrenceId;
  int sortOrder = 0;
  QList<Task> subtasks;  // by sort order
  QList<TaskPlace> places;
  bool permissionGranted = false;
  std::optional<QString> finishedBy;
  std::optional<pobi::Instant> finishedAt;
  std::optional<QString> approvedBy;
  std::optional<pobi::Instant> approvedAt;
  std::optional<QString> followUpNote;
  QStringList watcherIds;

  [[nodiscard]] static Task fromJson(const QJsonObject& row);
  // The row in the shape it is read in, embedded relations included.
  [[nodiscard]] QJsonObject toJson() const;

  [[nodiscard]] QStringList assigneeIds() const;
  [[nodiscard]] bool myMarkDone(const QString& profileId) const;
  [[nodiscard]] int marksDone() const;
  [[nodiscard]] bool hasSubtasks() const { return !subtasks.isEmpty(); }
  [[nodiscard]] int subtasksDone() const;
  [[nodiscard]] bool allSubtasksDone() const;

  bool operator==(const Task&) const = default;
};

// A repeating-task rule; the backend makes a task from its template at each run.
struct TaskRecurrence {
  QString id;
  RecurrenceFreq freq = RecurrenceFreq::daily;
  int interval = 1;
  QList<int> weekdays;  // Monday 1 to Sunday 7, as stored
  QString timeOfDay;    // "HH:mm"
  pobi::Instant nextRunAt;
  bool active = true;
  QJsonObject templ;  // the task to make: "title", "description", "assignee_id", "subtasks", ...

  [[nodiscard]] static TaskRecurrence fromJson(const QJsonObject& row);
  bool operator==(const TaskRecurrence&) const = default;
};

// A comment on a task.
struct TaskUpdate {
  QString id;
  QString authorId;
  QString body;
  pobi::Instant createdAt;

  [[nodiscard]] static TaskUpdate fromJson(const QJsonObject& row);
  bool operator==(const TaskUpdate&) const = default;
};

// The column list every task read selects.
[[nodiscard]] QString taskColumns();

}  // namespace app
