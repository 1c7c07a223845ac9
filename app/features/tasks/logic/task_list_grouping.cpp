/*
 * Splits tasks into the sections of a list. groupTasksForList separates done from open, groups the
 * open ones by priority or by local day and puts done last; groupTasksByUrgency starts from its
 * due-date result and pulls the overdue tasks into a section at the front. Places in the incoming
 * list break ties, so otherwise equal tasks keep their order.
 */
#include "app/features/tasks/logic/task_list_grouping.h"

#include "app/core/time/work_clock.h"

#include <algorithm>
#include <map>

namespace app {

namespace {

struct Placed {
  Task task;
  int pos = 0;
};

std::optional<QDate> dayIn(const std::optional<pobi::Instant>& instant, const QString& zone) {
  if (!instant) return std::nullopt;
  return orgLocal(*instant, zone).date();
}

int rank(TaskPriority p) {
  switch (p) {
    case TaskPriority::high: return 0;
    case TaskPriority::medium: return 1;
    case TaskPriority::low: return 2;
  }
  // Reached only by a value outside the enum, which ranks as medium.
  return 1;
}

// The order inside one section.
bool within(const Placed& a, const Placed& b, TaskListSort sort) {
  const bool aDone = a.task.status == TaskStatus::done;
  const bool bDone = b.task.status == TaskStatus::done;
  if (aDone != bDone) return !aDone;
  // Inside a day, priority comes before the due time. Under priority sorting a section holds a
  // single priority, so the test is left out.
  if (sort != TaskListSort::priority && a.task.priority != b.task.priority)
    return rank(a.task.priority) < rank(b.task.priority);
  const auto& ad = a.task.dueAt;
  const auto& bd = b.task.dueAt;
  if (ad && bd && *ad != *bd) return *ad < *bd;
  // Two equal due instants, or two missing ones, leave the order to the incoming positions.
  // Otherwise the dated task goes first.
  if (bool(ad) == bool(bd)) return a.pos < b.pos;
  return bool(ad);
}

QList<Task> ordered(QList<Placed> items, TaskListSort sort) {
  std::stable_sort(items.begin(), items.end(), [&](const Placed& a, const Placed& b) { return within(a, b, sort); });
  QList<Task> out;
  for (const Placed& p : items) out << p.task;
  return out;
}

}  // namespace

QList<TaskListSection> groupTasksForList(const QList<Task>& tasks, TaskListSort sort, const QString& zone) {
  QList<Placed> done;
  QList<Placed> open;
  for (int i = 0; i < tasks.size(); ++i) {
    if (tasks[i].status == TaskStatus::done)
      done << Placed{tasks[i], i};
    else
      open << Placed{tasks[i], int(open.size())};
  }
  // Newest completion first; tasks without a completedAt follow in list order.
  std::stable_sort(done.begin(), done.end(), [](const Placed& a, const Placed& b) {
    const auto& ac = a.task.completedAt;
    const auto& bc = b.task.completedAt;
    if (ac && bc && *ac != *bc) return *ac > *bc;
    if (bool(ac) != bool(bc)) return bool(ac);
    return a.pos < b.pos;
  });

  QList<TaskListSection> sections;
  if (sort == TaskListSort::priority) {
    for (TaskPriority p : {TaskPriority::high, TaskPriority::medium, TaskPriority::low}) {
      QList<Placed> group;
      for (const Placed& item : open)
        if (item.task.priority == p) group << item;
      if (group.isEmpty()) continue;
      sections << TaskListSection{.priority = p, .kind = TaskSectionKind::priority, .tasks = ordered(group, sort)};
    }
  } else {
    const bool byCreated = sort == TaskListSort::created;
    // std::map walks its days in ascending order, which suits due dates. The created sort reverses
    // the finished sections to put the newest day first, and the undated tasks are added after
    // that so they stay below the days.
    std::map<QDate, QList<Placed>> byDay;
    QList<Placed> undated;
    for (const Placed& item : open) {
      const auto day = dayIn(byCreated ? item.task.createdAt : item.task.dueAt, zone);
      if (day)
        byDay[*day] << item;
      else
        undated << item;
    }
    QList<TaskListSection> days;
    for (const auto& [day, items] : byDay)
      days << TaskListSection{.day = day, .kind = TaskSectionKind::day, .tasks = ordered(items, sort)};
    if (byCreated) std::reverse(days.begin(), days.end());
    sections << days;
    if (!undated.isEmpty()) sections << TaskListSection{.kind = TaskSectionKind::noDue, .tasks = ordered(undated, sort)};
  }
  if (!done.isEmpty()) {
    QList<Task> doneTasks;
    for (const Placed& p : done) doneTasks << p.task;
    sections << TaskListSection{.done = true, .kind = TaskSectionKind::done, .tasks = doneTasks};
  }
  return sections;
}

QList<TaskListSection> groupTasksByUrgency(const QList<Task>& tasks, const pobi::Instant& now, const QString& zone) {
  const QList<TaskListSection> byDue = groupTasksForList(tasks, TaskListSort::due, zone);
  const QDate today = orgLocal(now, zone).date();
  QList<Task> overdue;
  QList<TaskListSection> rest;
  for (const TaskListSection& s : byDue) {
    // Undated and done sections pass through unchanged and keep their place after the days.
    if (s.kind != TaskSectionKind::day) {
      rest << s;
      continue;
    }
    QList<Task> later;
    for (const Task& t : s.tasks) {
      // At 15:00 a task due today at 10:00 goes to overdue, and one due at 18:00 stays in its day.
      if (t.status != TaskStatus::done && t.dueAt && *t.dueAt < now)
        overdue << t;
      else
        later << t;
    }
    // A day whose tasks have all gone to overdue leaves no empty section behind.
    if (later.isEmpty()) continue;
    rest << TaskListSection{.day = s.day,
                            .kind = s.day == today ? TaskSectionKind::today : TaskSectionKind::day,
                            .tasks = later};
  }
  // The tasks were gathered by day and then by priority, so they are sorted again by due instant.
  // Each one has a dueAt, as tested above, and equal instants keep their priority order.
  std::stable_sort(overdue.begin(), overdue.end(), [](const Task& a, const Task& b) { return *a.dueAt < *b.dueAt; });
  QList<TaskListSection> out;
  if (!overdue.isEmpty()) out << TaskListSection{.kind = TaskSectionKind::overdue, .tasks = overdue};
  out << rest;
  return out;
}

}  // namespace app
