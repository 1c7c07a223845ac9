/*
 * Converts task rows between the backend's JSON and the app's structs, and answers small questions
 * about a task's progress. The readers at the top decide how strict each column is: a required one
 * must be there, an optional one may be absent or null, and a wrong type ends in taskBadRow().
 * Status, priority and frequency words are the exception and fall back to a default.
 * Task::fromJson builds on these readers and calls itself for the steps, so a broken entry deep
 * inside fails the whole task. taskColumns() must stay in step with what the fromJson functions
 * read.
 */
#include "app/core/domain/tasks/data/task_models.h"

#include "app/l10n/app_localizations.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Being noreturn lets callers use a value right after their check without an else branch. The
// message names the column, as in: bad task row: "title".
[[noreturn]] void taskBadRow(const QString& key) {
  throw TaskFormatError(("bad task row: \"" + key + "\"").toStdString());
}

// A missing column reads as undefined, which is not a string, so absent, null and wrongly typed
// values all throw here. An empty string passes.
QString taskRequiredText(const QJsonObject& row, const QString& key) {
  const QJsonValue v = row.value(key);
  if (!v.isString()) taskBadRow(key);
  return v.toString();
}

// Keeps "no value" apart from "bad value": absent or null gives nullopt, while a number or a list
// throws.
std::optional<QString> taskText(const QJsonObject& row, const QString& key) {
  const QJsonValue v = row.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) taskBadRow(key);
  return v.toString();
}

// The fallback covers only absent and null; a string such as "true" or the number 1 throws instead
// of being converted.
bool taskFlag(const QJsonObject& row, const QString& key, bool fallback) {
  const QJsonValue v = row.value(key);
  if (v.isUndefined() || v.isNull()) return fallback;
  if (!v.isBool()) taskBadRow(key);
  return v.toBool();
}

// Text that is present but cannot be parsed as a time throws, so a nullopt result means the column
// was empty and not that it was malformed.
std::optional<pobi::Instant> taskInstant(const QJsonObject& row, const QString& key) {
  const std::optional<QString> text = taskText(row, key);
  if (!text) return std::nullopt;
  const std::optional<pobi::Instant> at = pobi::Instant::parse(*text);
  if (!at) taskBadRow(key);
  return at;
}

pobi::Instant taskRequiredInstant(const QJsonObject& row, const QString& key) {
  const std::optional<pobi::Instant> at = taskInstant(row, key);
  if (!at) taskBadRow(key);
  return *at;
}

// Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<qint64> taskWhole(const QJsonObject& row, const QString& key) {
  const QJsonValue v = row.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isDouble()) taskBadRow(key);
  return qint64(std::trunc(v.toDouble()));
}

// The objects of an embedded list; anything but a list gives none.
QList<QJsonObject> taskObjects(const QJsonObject& row, const QString& key) {
  QList<QJsonObject> out;
  const QJsonValue v = row.value(key);
  if (!v.isArray()) return out;
  for (const QJsonValue& entry : v.toArray()) {
    // One entry that is not an object rejects the whole row, although a missing list is accepted
    // as empty.
    if (!entry.isObject()) taskBadRow(key);
    out.append(entry.toObject());
  }
  return out;
}

// Writes an explicit null instead of dropping the key, which taskText() and taskInstant() read
// back as no value.
QJsonValue taskOrNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue taskOrNull(const std::optional<pobi::Instant>& v) {
  return v ? QJsonValue(v->toString()) : QJsonValue(QJsonValue::Null);
}

}  // namespace

// The words must match those compared in taskStatusFrom(): a word changed on one side only would
// read back as open without an error.
QString toWire(TaskStatus status) {
  switch (status) {
    case TaskStatus::open: return QStringLiteral("open");
    case TaskStatus::inProgress: return QStringLiteral("in_progress");
    case TaskStatus::awaitingApproval: return QStringLiteral("awaiting_approval");
    case TaskStatus::followUp: return QStringLiteral("follow_up");
    case TaskStatus::done: return QStringLiteral("done");
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new status is left out.
  return QStringLiteral("open");
}

QString toWire(TaskPriority priority) {
  switch (priority) {
    case TaskPriority::low: return QStringLiteral("low");
    case TaskPriority::medium: return QStringLiteral("medium");
    case TaskPriority::high: return QStringLiteral("high");
  }
  return QStringLiteral("medium");
}

QString toWire(TaskCategory category) {
  switch (category) {
    case TaskCategory::operations: return QStringLiteral("operations");
    case TaskCategory::maintenance: return QStringLiteral("maintenance");
    case TaskCategory::cleaning: return QStringLiteral("cleaning");
  }
  return QStringLiteral("operations");
}

QString toWire(RecurrenceFreq freq) {
  switch (freq) {
    case RecurrenceFreq::daily: return QStringLiteral("daily");
    case RecurrenceFreq::weekly: return QStringLiteral("weekly");
    case RecurrenceFreq::monthly: return QStringLiteral("monthly");
  }
  return QStringLiteral("daily");
}

// toString() gives an empty string for anything that is not a string, so null, numbers and unknown
// words all end at open and nothing throws. The word "open" needs no test of its own for the same
// reason.
TaskStatus taskStatusFrom(const QJsonValue& value) {
  const QString w = value.toString();
  if (w == QLatin1String("in_progress")) return TaskStatus::inProgress;
  if (w == QLatin1String("awaiting_approval")) return TaskStatus::awaitingApproval;
  if (w == QLatin1String("follow_up")) return TaskStatus::followUp;
  if (w == QLatin1String("done")) return TaskStatus::done;
  return TaskStatus::open;
}

// Medium covers the word itself as well as absent and unknown values. Steps rely on this, as their
// column list does not include priority.
TaskPriority taskPriorityFrom(const QJsonValue& value) {
  const QString w = value.toString();
  if (w == QLatin1String("low")) return TaskPriority::low;
  if (w == QLatin1String("high")) return TaskPriority::high;
  return TaskPriority::medium;
}

RecurrenceFreq recurrenceFreqFrom(const QJsonValue& value) {
  const QString w = value.toString();
  if (w == QLatin1String("weekly")) return RecurrenceFreq::weekly;
  if (w == QLatin1String("monthly")) return RecurrenceFreq::monthly;
  return RecurrenceFreq::daily;
}

// Has no default, unlike the readers above, so the caller can leave out a category it does not
// know instead of filing the task under a wrong one.
std::optional<TaskCategory> taskCategoryFromString(const QJsonValue& value) {
  const QString w = value.toString();
  if (w == QLatin1String("operations")) return TaskCategory::operations;
  if (w == QLatin1String("maintenance")) return TaskCategory::maintenance;
  if (w == QLatin1String("cleaning")) return TaskCategory::cleaning;
  return std::nullopt;
}

QString label(TaskCategory category, const AppLocalizations& l10n) {
  switch (category) {
    case TaskCategory::operations: return l10n.taskCategoryOperations();
    case TaskCategory::maintenance: return l10n.taskCategoryMaintenance();
    case TaskCategory::cleaning: return l10n.taskCategoryCleaning();
  }
  // A value outside the enum shows as an empty label here, whereas toWire() answers with a default
  // word.
  return {};
}

QString label(TaskPriority priority, const AppLocalizations& l10n) {
  switch (priority) {
    case TaskPriority::low: return l10n.taskPriorityLow();
    case TaskPriority::medium: return l10n.taskPriorityMedium();
    case TaskPriority::high: return l10n.taskPriorityHigh();
  }
  return {};
}

QString label(RecurrenceFreq freq, const AppLocalizations& l10n) {
  switch (freq) {
    case RecurrenceFreq::daily: return l10n.taskFreqDaily();
    case RecurrenceFreq::weekly: return l10n.taskFreqWeekly();
    case RecurrenceFreq::monthly: return l10n.taskFreqMonthly();
  }
  return {};
}

TaskAssignee TaskAssignee::fromJson(const QJsonObject& row) {
  return {taskRequiredText(row, QStringLiteral("profile_id")), taskInstant(row, QStringLiteral("marked_done_at"))};
}

QJsonObject TaskAssignee::toJson() const {
  return {{QStringLiteral("profile_id"), profileId}, {QStringLiteral("marked_done_at"), taskOrNull(markedDoneAt)}};
}

// Only the id is required. Nothing here demands that a flat or a building option is set, or that
// just one of them is.
TaskPlace TaskPlace::fromJson(const QJsonObject& row) {
  return {taskRequiredText(row, QStringLiteral("id")), taskText(row, QStringLiteral("flat_id")),
          taskText(row, QStringLiteral("building_option_id")), taskText(row, QStringLiteral("label"))};
}

QJsonObject TaskPlace::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id},
                {QStringLiteral("flat_id"), taskOrNull(flatId)},
                {QStringLiteral("building_option_id"), taskOrNull(buildingOptionId)}};
  // Left out when unset, unlike the two ids, which are written as null. taskColumns() does not
  // select a label, so rows read through it come without one.
  if (label) o.insert(QStringLiteral("label"), *label);
  return o;
}

// Columns are read one after another and the first bad one throws, so a caller gets either a
// complete task or none. Steps carry fewer columns than their parent in taskColumns(); the missing
// ones take the defaults, such as medium priority, no photo required and empty lists.
Task Task::fromJson(const QJsonObject& row) {
  Task t;
  t.id = taskRequiredText(row, QStringLiteral("id"));
  t.orgId = taskRequiredText(row, QStringLiteral("org_id"));
  t.title = taskRequiredText(row, QStringLiteral("title"));
  t.description = taskText(row, QStringLiteral("description"));
  t.createdBy = taskRequiredText(row, QStringLiteral("created_by"));
  t.priority = taskPriorityFrom(row.value(QStringLiteral("priority")));
  t.photoRequired = taskFlag(row, QStringLiteral("photo_required"), false);
  t.mandatory = taskFlag(row, QStringLiteral("mandatory"), false);
  const QJsonValue categories = row.value(QStringLiteral("categories"));
  // The list wins whenever it is present, even when empty: [] together with a category of
  // "cleaning" gives no categories. The single older column counts only when there is no list.
  // Unknown words are skipped, so ["cleaning", "other"] gives cleaning alone.
  if (categories.isArray()) {
    for (const QJsonValue& c : categories.toArray())
      if (auto known = taskCategoryFromString(c)) t.categories.append(*known);
  } else if (auto legacy = taskCategoryFromString(row.value(QStringLiteral("category")))) {
    t.categories.append(*legacy);
  }
  t.archivedAt = taskInstant(row, QStringLiteral("archived_at"));
  t.createdAt = taskInstant(row, QStringLiteral("created_at"));
  t.assigneeId = taskText(row, QStringLiteral("assignee_id"));
  for (const QJsonObject& a : taskObjects(row, QStringLiteral("task_assignees"))) t.assignees.append(TaskAssignee::fromJson(a));
  t.parentTaskId = taskText(row, QStringLiteral("parent_task_id"));
  t.startAt = taskInstant(row, QStringLiteral("start_at"));
  t.dueAt = taskInstant(row, QStringLiteral("due_at"));
  t.status = taskStatusFrom(row.value(QStringLiteral("status")));
  t.completedAt = taskInstant(row, QStringLiteral("completed_at"));
  t.completedBy = taskText(row, QStringLiteral("completed_by"));
  t.recurrenceId = taskText(row, QStringLiteral("recurrence_id"));
  t.sortOrder = int(taskWhole(row, QStringLiteral("sort_order")).value_or(0));
  // Recursion ends at rows without a "subtasks" list, for which taskObjects() gives nothing. A bad
  // step throws through to here and rejects the parent too.
  for (const QJsonObject& s : taskObjects(row, QStringLiteral("subtasks"))) t.subtasks.append(Task::fromJson(s));
  // Stable, so steps with equal numbers keep the order they arrived in. A step without a
  // sort_order counts as 0 and comes before those with positive numbers.
  std::stable_sort(t.subtasks.begin(), t.subtasks.end(),
                   [](const Task& a, const Task& b) { return a.sortOrder < b.sortOrder; });
  for (const QJsonObject& p : taskObjects(row, QStringLiteral("task_places"))) t.places.append(TaskPlace::fromJson(p));
  t.permissionGranted = taskFlag(row, QStringLiteral("permission_granted"), false);
  t.finishedBy = taskText(row, QStringLiteral("finished_by"));
  t.finishedAt = taskInstant(row, QStringLiteral("finished_at"));
  t.approvedBy = taskText(row, QStringLiteral("approved_by"));
  t.approvedAt = taskInstant(row, QStringLiteral("approved_at"));
  t.followUpNote = taskText(row, QStringLiteral("follow_up_note"));
  // Watchers arrive as objects with one column and are flattened to plain ids; toJson() wraps them
  // again.
  for (const QJsonObject& w : taskObjects(row, QStringLiteral("task_watchers")))
    t.watcherIds.append(taskRequiredText(w, QStringLiteral("user_id")));
  return t;
}

// Uses the same keys as fromJson(), so its output can be read back by it. Categories are written
// as the list only; the older single "category" column is not produced, even for a task that was
// read from it.
QJsonObject Task::toJson() const {
  QJsonArray cats, assigneeRows, subtaskRows, placeRows, watcherRows;
  for (TaskCategory c : categories) cats.append(toWire(c));
  for (const TaskAssignee& a : assignees) assigneeRows.append(a.toJson());
  for (const Task& s : subtasks) subtaskRows.append(s.toJson());
  for (const TaskPlace& p : places) placeRows.append(p.toJson());
  for (const QString& w : watcherIds) watcherRows.append(QJsonObject{{QStringLiteral("user_id"), w}});
  return {{QStringLiteral("id"), id},
          {QStringLiteral("org_id"), orgId},
          {QStringLiteral("title"), title},
          {QStringLiteral("description"), taskOrNull(description)},
          {QStringLiteral("created_by"), createdBy},
          {QStringLiteral("priority"), toWire(priority)},
          {QStringLiteral("photo_required"), photoRequired},
          {QStringLiteral("mandatory"), mandatory},
          {QStringLiteral("categories"), cats},
          {QStringLiteral("archived_at"), taskOrNull(archivedAt)},
          {QStringLiteral("created_at"), taskOrNull(createdAt)},
          {QStringLiteral("assignee_id"), taskOrNull(assigneeId)},
          {QStringLiteral("task_assignees"), assigneeRows},
          {QStringLiteral("parent_task_id"), taskOrNull(parentTaskId)},
          {QStringLiteral("start_at"), taskOrNull(startAt)},
          {QStringLiteral("due_at"), taskOrNull(dueAt)},
          {QStringLiteral("status"), toWire(status)},
          {QStringLiteral("completed_at"), taskOrNull(completedAt)},
          {QStringLiteral("completed_by"), taskOrNull(completedBy)},
          {QStringLiteral("recurrence_id"), taskOrNull(recurrenceId)},
          {QStringLiteral("sort_order"), sortOrder},
          {QStringLiteral("subtasks"), subtaskRows},
          {QStringLiteral("task_places"), placeRows},
          {QStringLiteral("permission_granted"), permissionGranted},
          {QStringLiteral("finished_by"), taskOrNull(finishedBy)},
          {QStringLiteral("finished_at"), taskOrNull(finishedAt)},
          {QStringLiteral("approved_by"), taskOrNull(approvedBy)},
          {QStringLiteral("approved_at"), taskOrNull(approvedAt)},
          {QStringLiteral("follow_up_note"), taskOrNull(followUpNote)},
          {QStringLiteral("task_watchers"), watcherRows}};
}

// Lists the assignee rows only. A task that has just the older single assigneeId gives an empty
// list.
QStringList Task::assigneeIds() const {
  QStringList ids;
  for (const TaskAssignee& a : assignees) ids.append(a.profileId);
  return ids;
}

// Both conditions must hold for the same entry, so a person who is not among the assignees gets
// false, as does one who has not marked their part.
bool Task::myMarkDone(const QString& profileId) const {
  return std::any_of(assignees.begin(), assignees.end(),
                     [&](const TaskAssignee& a) { return a.profileId == profileId && a.markedDoneAt; });
}

int Task::marksDone() const {
  return int(std::count_if(assignees.begin(), assignees.end(), [](const TaskAssignee& a) { return bool(a.markedDoneAt); }));
}

// Only done counts; steps in progress, awaiting approval or in follow-up do not.
int Task::subtasksDone() const {
  return int(std::count_if(subtasks.begin(), subtasks.end(), [](const Task& s) { return s.status == TaskStatus::done; }));
}

// Without the first test a task with no steps would compare 0 with 0 and count as finished. With
// three steps, two done gives false and three done gives true.
bool Task::allSubtasksDone() const { return hasSubtasks() && subtasksDone() == subtasks.size(); }

TaskRecurrence TaskRecurrence::fromJson(const QJsonObject& row) {
  TaskRecurrence r;
  r.id = taskRequiredText(row, QStringLiteral("id"));
  // The organisation and author must be present for the row to be accepted, but their values are
  // not kept.
  taskRequiredText(row, QStringLiteral("org_id"));
  taskRequiredText(row, QStringLiteral("created_by"));
  r.freq = recurrenceFreqFrom(row.value(QStringLiteral("freq")));
  // A missing or null interval means 1, so a weekly rule without one reads as every single week.
  r.interval = int(taskWhole(row, QStringLiteral("interval_n")).value_or(1));
  const QJsonValue days = row.value(QStringLiteral("byweekday"));
  if (days.isArray()) {
    for (const QJsonValue& d : days.toArray()) {
      // Stricter than the categories of a task: an entry that is not a number throws instead of
      // being skipped. The stored order is kept.
      if (!d.isDouble()) taskBadRow(QStringLiteral("byweekday"));
      r.weekdays.append(int(std::trunc(d.toDouble())));
    }
  }
  const std::optional<QString> at = taskText(row, QStringLiteral("at_time"));
  // Drops the seconds, so "07:30:00" becomes "07:30". A missing time, or one shorter than five
  // characters such as "7:30", becomes "09:00".
  r.timeOfDay = at && at->size() >= 5 ? at->left(5) : QStringLiteral("09:00");
  // Required, unlike a task's own times: a rule without a next run is rejected.
  r.nextRunAt = taskRequiredInstant(row, QStringLiteral("next_run_at"));
  r.active = taskFlag(row, QStringLiteral("active"), true);
  const QJsonValue templ = row.value(QStringLiteral("template"));
  // An absent or null template leaves templ as an empty object; a string or a list throws.
  if (templ.isObject()) r.templ = templ.toObject();
  else if (!templ.isUndefined() && !templ.isNull()) taskBadRow(QStringLiteral("template"));
  return r;
}

// task_id is checked first and not kept. The braces evaluate from left to right, so with several
// bad columns the error names the first in this order.
TaskUpdate TaskUpdate::fromJson(const QJsonObject& row) {
  taskRequiredText(row, QStringLiteral("task_id"));
  return {taskRequiredText(row, QStringLiteral("id")), taskRequiredText(row, QStringLiteral("author_id")),
          taskRequiredText(row, QStringLiteral("body")), taskRequiredInstant(row, QStringLiteral("created_at"))};
}

// A column that fromJson() requires must be listed here or every read through this list throws; an
// optional one left out goes unnoticed and reads as absent. The names before the brackets are the
// keys fromJson() looks up, and the last entry gives child rows of "tasks" the key "subtasks".
// That inner list is separate, so a column added for tasks does not reach their steps by itself.
QString taskColumns() {
  return QStringLiteral(
      "id,org_id,title,description,created_by,created_at,assignee_id,parent_task_id,start_at,due_at,status,"
      "completed_at,completed_by,recurrence_id,sort_order,permission_granted,finished_by,finished_at,approved_by,"
      "approved_at,follow_up_note,priority,photo_required,mandatory,category,categories,archived_at,"
      "task_assignees(profile_id,marked_done_at),task_places(id,flat_id,building_option_id),task_watchers(user_id),"
      "subtasks:tasks!parent_task_id(id,org_id,title,description,created_by,created_at,assignee_id,parent_task_id,"
      "start_at,due_at,status,completed_at,completed_by,recurrence_id,sort_order)");
}

}  // namespace app
