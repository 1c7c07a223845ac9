/*
 * Sorts tasks into buckets and puts each list into one shared order. bucketOf places a task in
 * exactly one bucket by asking isArchived and isOverdue, and both list builders end in
 * sortedForList, which orders through compareForList. The caller hands in the instant, so one call
 * judges its whole list by the same moment.
 */
#include "app/core/domain/tasks/logic/task_filters.h"

#include "app/core/time/work_clock.h"

#include <algorithm>

namespace app {

bool isArchived(const Task& task, const pobi::Instant& now) {
  if (task.archivedAt) return true;
  // A done task without a completion time never ages into the archive; only archivedAt puts it
  // there. The comparison is strict, so exactly 30 days after completion it still counts as done.
  return task.status == TaskStatus::done && task.completedAt &&
         *task.completedAt < now.addSecs(-kFinishedTaskWindowSecs);
}

bool isOverdue(const Task& task, const pobi::Instant& now) {
  return task.status != TaskStatus::done && task.dueAt && *task.dueAt < now;
}

bool isNotStartedYet(const Task& task, const pobi::Instant& now) { return task.startAt && *task.startAt > now; }

bool isDueToday(const Task& task, const pobi::Instant& instant, const QString& zone) {
  return task.dueAt && orgLocal(*task.dueAt, zone).date() == orgLocal(instant, zone).date();
}

namespace {

TaskBucket bucketOf(const Task& t, const pobi::Instant& now) {
  // A task with archivedAt is archived whatever its status, so an archived unfinished task never
  // shows as open or overdue.
  if (t.status == TaskStatus::done || t.archivedAt) return isArchived(t, now) ? TaskBucket::archived : TaskBucket::done;
  return isOverdue(t, now) ? TaskBucket::overdue : TaskBucket::open;
}

}  // namespace

QList<Task> inBucket(const QList<Task>& tasks, TaskBucket bucket, const pobi::Instant& now) {
  QList<Task> out;
  for (const Task& t : tasks)
    if (bucketOf(t, now) == bucket) out << t;
  return sortedForList(out, now);
}

// This list cuts across the buckets: a task awaiting approval is also in open or overdue unless it
// is archived.
QList<Task> awaitingApproval(const QList<Task>& tasks, const pobi::Instant& now) {
  QList<Task> out;
  for (const Task& t : tasks)
    if (t.status == TaskStatus::awaitingApproval) out << t;
  return sortedForList(out, now);
}

int compareForList(const Task& a, const Task& b, const pobi::Instant& now) {
  const bool aDone = a.status == TaskStatus::done;
  const bool bDone = b.status == TaskStatus::done;
  if (aDone != bDone) return aDone ? 1 : -1;
  const bool aLate = isOverdue(a, now);
  const bool bLate = isOverdue(b, now);
  // Done tasks are never overdue, so this step only separates unfinished ones.
  if (aLate != bLate) return aLate ? -1 : 1;
  if (a.dueAt && b.dueAt) return *a.dueAt < *b.dueAt ? -1 : (*b.dueAt < *a.dueAt ? 1 : 0);
  if (a.dueAt) return -1;
  if (b.dueAt) return 1;
  const QString at = a.title.toLower();
  const QString bt = b.title.toLower();
  return at < bt ? -1 : (bt < at ? 1 : 0);
}

QList<Task> sortedForList(const QList<Task>& tasks, const pobi::Instant& now) {
  QList<Task> out = tasks;
  std::sort(out.begin(), out.end(), [&](const Task& a, const Task& b) { return compareForList(a, b, now) < 0; });
  return out;
}

pobi::AsyncValue<QList<Task>> withoutMovedAway(const pobi::AsyncValue<QList<Task>>& tasks, const QSet<QString>& gone) {
  const QList<Task>* list = tasks.valueOrNull();
  // Without a value there is nothing to filter, and with no ids to drop the input goes back as it
  // is, error and loading state included.
  if (!list || gone.isEmpty()) return tasks;
  QList<Task> kept;
  for (const Task& t : *list)
    if (!gone.contains(t.id)) kept << t;
  auto out = pobi::AsyncValue<QList<Task>>::data(std::move(kept));
  // The filtered list is a fresh data value, so an error and a running reload that came with the
  // old list are put back on it.
  if (tasks.hasError()) out = out.withError(tasks.error());
  return tasks.isLoading() ? out.asLoading() : out;
}

}  // namespace app
