#pragma once
// The rules every task list shares: archived, overdue, due today, not started, buckets and the one
// list order. The current instant is always given; calendar days are taken in a named zone.
#include "app/core/domain/tasks/data/task_models.h"
#include "platform/backend/instant.h"
#include "platform/state/async_value.h"

#include <QList>
#include <QSet>
#include <QString>

namespace app {

enum class TaskBucket { open, overdue, done, archived };

// A done task counts as archived this long after its completion.
inline constexpr qint64 kFinishedTaskWindowSecs = 30LL * 86'400;

[[nodiscard]] bool isArchived(const Task& task, const pobi::Instant& now);
[[nodiscard]] bool isOverdue(const Task& task, const pobi::Instant& now);
[[nodiscard]] bool isNotStartedYet(const Task& task, const pobi::Instant& now);
// The due day in the zone is the instant's day in the zone.
[[nodiscard]] bool isDueToday(const Task& task, const pobi::Instant& instant, const QString& zone);

[[nodiscard]] QList<Task> inBucket(const QList<Task>& tasks, TaskBucket bucket, const pobi::Instant& now);
[[nodiscard]] QList<Task> awaitingApproval(const QList<Task>& tasks, const pobi::Instant& now);
[[nodiscard]] QList<Task> sortedForList(const QList<Task>& tasks, const pobi::Instant& now);
// Negative when a comes first: not done first, overdue first, earlier due first, dated before
// undated, undated by lower-cased title.
[[nodiscard]] int compareForList(const Task& a, const Task& b, const pobi::Instant& now);
// The list without the tasks moved away during this sign-in, in the same state of loading.
[[nodiscard]] pobi::AsyncValue<QList<Task>> withoutMovedAway(const pobi::AsyncValue<QList<Task>>& tasks,
                                                             const QSet<QString>& gone);

}  // namespace app
