/*
 * Holds the task editor's decisions as functions of their arguments, with no state between calls.
 * The form check gathers its errors independently, so one pass can fill several fields. The
 * optional offset from repeatDueMinutes has the form that repeatTemplate takes as dueAfterMinutes.
 * The two assignee functions both return lists without repeats when their input has none.
 */
#include "app/core/domain/tasks/logic/task_editor_rules.h"

#include "app/l10n/app_localizations.h"

#include <QJsonArray>

namespace app {

TaskFormErrors checkTaskForm(const TaskFormValues& form, const AppLocalizations& t) {
  TaskFormErrors e;
  if (form.title.trimmed().isEmpty()) e.title = t.taskTitleRequired();
  if (form.assignees <= 0) e.assignee = t.taskAssigneeRequired();
  if (form.start && form.due) {
    const bool dueFirst = form.due->date() < form.start->date() ||
                          (form.due->date() == form.start->date() && form.due->time() < form.start->time());
    if (dueFirst) e.times = t.taskDueBeforeStart();
  }
  if (form.repeating && form.frequency == RecurrenceFreq::weekly && form.weekdays.isEmpty()) e.day = t.taskPickADay();
  return e;
}

std::optional<int> repeatDueMinutes(QTime repeatAt, const std::optional<WallTime>& due,
                                    const std::optional<WallTime>& start) {
  if (!due) return std::nullopt;
  if (start) {
    // Wall times of one form: read both as UTC fields so only their distance counts.
    const QDateTime a(start->date(), start->time(), Qt::UTC);
    const QDateTime b(due->date(), due->time(), Qt::UTC);
    // The dates count here, so the offset may span days: a start on Monday 10:00 and a due on
    // Tuesday 12:30 give 1590.
    return int(a.secsTo(b) / 60);
  }
  const int m = (due->time().hour() * 60 + due->time().minute()) - (repeatAt.hour() * 60 + repeatAt.minute());
  // Only times of day count here. With a repeat at 09:00, a due of 17:00 gives 480, one of 08:00
  // gives -60 + 1440 = 1380, and one of 09:00 gives 1440.
  return m > 0 ? m : m + 1440;
}

QJsonObject repeatTemplate(const RepeatTemplateValues& v) {
  QJsonObject o;
  o.insert(QStringLiteral("title"), v.title.trimmed());
  const QString description = v.description.trimmed();
  // An empty description and a missing assignee are written as JSON null, so their keys are
  // present in the object; due_after_minutes below is left out instead.
  o.insert(QStringLiteral("description"), description.isEmpty() ? QJsonValue() : QJsonValue(description));
  o.insert(QStringLiteral("assignee_id"), v.firstAssignee ? QJsonValue(*v.firstAssignee) : QJsonValue());
  o.insert(QStringLiteral("subtasks"), QJsonArray::fromStringList(v.steps));
  o.insert(QStringLiteral("priority"), toWire(v.priority));
  o.insert(QStringLiteral("photo_required"), v.photoRequired);
  o.insert(QStringLiteral("mandatory"), v.mandatory);
  QJsonArray categories;
  for (TaskCategory c : v.categories) categories.append(toWire(c));
  o.insert(QStringLiteral("categories"), categories);
  if (v.dueAfterMinutes) o.insert(QStringLiteral("due_after_minutes"), *v.dueAfterMinutes);
  return o;
}

QStringList initialAssigneeIds(const Task& task) {
  QStringList out;
  if (task.assigneeId) out << *task.assigneeId;
  for (const TaskAssignee& a : task.assignees)
    if (!out.contains(a.profileId)) out << a.profileId;
  return out;
}

QStringList mergePickedAssignees(const QStringList& current, const QStringList& picked) {
  QStringList out;
  // With current a, b, c and picked d, c, a the result is a, c, d: b was dropped, a and c keep
  // their places, d is new.
  for (const QString& id : current)
    if (picked.contains(id)) out << id;
  for (const QString& id : picked)
    if (!out.contains(id)) out << id;
  return out;
}

TaskCounts TaskCounts::of(const QList<Task>& tasks, const pobi::Instant& now) {
  TaskCounts c;
  for (const Task& task : tasks) {
    if (task.status == TaskStatus::done) continue;
    // The two counts are independent: a late task that awaits approval adds one to each.
    if (task.dueAt && *task.dueAt < now) ++c.overdueCount;
    if (task.status == TaskStatus::awaitingApproval) ++c.awaitingCount;
  }
  return c;
}

}  // namespace app
