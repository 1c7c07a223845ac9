/*
 * Words how a task stands in time as a headline with a tone and a glyph, in whole units rounded
 * down. taskHeadline tries finished, not started, no due date, overdue and due later in that
 * order, and the first match wins.
 */
#include "app/features/tasks/logic/task_headline.h"

#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/core/time/viewer_clock.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace app {

namespace {

constexpr qint64 kDay = 86'400;
constexpr qint64 kHour = 3'600;

qint64 secondsBetween(const pobi::Instant& from, const pobi::Instant& to) {
  return (to.epochMicros() - from.epochMicros()) / 1'000'000;
}

}  // namespace

QString humanDuration(qint64 seconds, const AppLocalizations& l10n) {
  // Only the largest unit is told: 90,000 seconds is 1 day and 7,100 is 1 hour. The lower clamp
  // turns 20 seconds, or a negative span, into 1 minute.
  if (const qint64 days = seconds / kDay; days >= 1) return l10n.durationDays(days);
  if (const qint64 hours = seconds / kHour; hours >= 1) return l10n.durationHours(hours);
  return l10n.durationMinutes(std::clamp<qint64>(seconds / 60, 1, 59));
}

QString humanLate(qint64 seconds, const AppLocalizations& l10n) {
  const qint64 days = seconds / kDay;
  if (days < 1) return l10n.taskHeadlineLateBy(humanDuration(seconds, l10n));
  return l10n.taskDaysLate(days);
}

TaskHeadline taskHeadline(const Task& task, const pobi::Instant& now, const AppLocalizations& l10n,
                          const QString& zone) {
  if (task.status == TaskStatus::done || task.status == TaskStatus::awaitingApproval) {
    // The first instant that is set wins. With none of the three, the task goes on to the rules
    // for open tasks.
    const std::optional<pobi::Instant> finish =
        task.finishedAt ? task.finishedAt : (task.completedAt ? task.completedAt : task.approvedAt);
    if (finish) {
      if (!task.dueAt)
        return {l10n.taskHeadlineFinished(), formatViewerInstant(*finish, l10n.localeName(), zone),
                TaskHeadlineTone::good, LumoGlyph::checkCircle};
      if (*finish > *task.dueAt)
        return {l10n.taskHeadlineFinishedLate(), humanLate(secondsBetween(*task.dueAt, *finish), l10n),
                TaskHeadlineTone::danger, LumoGlyph::clock};
      return {l10n.taskHeadlineFinishedOnTime(),
              l10n.taskHeadlineEarlyBy(humanDuration(secondsBetween(*finish, *task.dueAt), l10n)),
              TaskHeadlineTone::good, LumoGlyph::checkCircle};
    }
  }
  // Relies on isNotStartedYet being true only for a task with a startAt, which is read here.
  if (isNotStartedYet(task, now))
    return {l10n.taskHeadlineStartsIn(humanDuration(secondsBetween(now, *task.startAt), l10n)), std::nullopt,
            TaskHeadlineTone::plain, LumoGlyph::calendar};
  if (!task.dueAt) {
    // A createdAt ahead of now counts as 0 days, as does a missing one. 6 days and 23 hours is 6
    // and stays plain; 7 full days turn to danger.
    const qint64 days = task.createdAt ? std::max<qint64>(0, secondsBetween(*task.createdAt, now)) / kDay : 0;
    return {l10n.taskHeadlineOpenFor(days), l10n.taskHeadlineNoDue(),
            days >= kOpenForWarnDays ? TaskHeadlineTone::danger : TaskHeadlineTone::plain, LumoGlyph::clock};
  }
  if (*task.dueAt < now)
    return {humanLate(secondsBetween(*task.dueAt, now), l10n), std::nullopt, TaskHeadlineTone::danger,
            LumoGlyph::clock};
  return {l10n.taskHeadlineDueIn(humanDuration(secondsBetween(now, *task.dueAt), l10n)), std::nullopt,
          TaskHeadlineTone::plain, LumoGlyph::clock};
}

}  // namespace app
