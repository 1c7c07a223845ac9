#include "app/features/work_moves/ui/work_move_actions.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/maintenance/data/maintenance_providers.h"
#include "app/features/tasks/data/task_providers.h"
#include "app/features/work_moves/data/moved_away.h"
#include "app/features/work_moves/data/work_mover.h"
#include "app/features/work_moves/logic/work_move_prefills.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QTime>

namespace app {

namespace {

void couldNotStart(QWidget* context, std::exception_ptr failure) {
  AppHaptics::failure();
  const AppLocalizations& t = uiTexts(context);
  bool offline = false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    offline = looksOffline(e);
  } catch (...) {
  }
  AppFeedback::error(context, offline ? t.loginOffline() : t.commonCouldNotSave(failureReason(t, failure)));
}

void refresh(pobi::ProviderContainer& providers) {
  invalidateTasksIn(providers);
  invalidateMaintenanceIn(providers);
  invalidateRatingsIn(providers);
}

// Says how a move ended; true only for a complete move (the caller announces it).
bool settle(QWidget* context, bool originalChanged, bool photosFailed, std::optional<MoveOutcome> outcome) {
  const AppLocalizations& t = uiTexts(context);
  if (originalChanged) {
    AppHaptics::failure();
    AppFeedback::info(context, t.moveOriginalChanged());
    return false;
  }
  if (photosFailed) {
    AppHaptics::failure();
    AppFeedback::error(context, t.movePhotosFailed());
    return false;
  }
  if (outcome == MoveOutcome::movedOriginalKept) {
    AppFeedback::error(context, t.moveOriginalKept());
    return false;
  }
  return outcome == MoveOutcome::moved;
}

}  // namespace

NewTask newTaskOf(const TaskPrefill& prefill, const QString& memberId) {
  NewTask task{.assigneeIds = prefill.assigneeIds.isEmpty() ? QStringList{memberId} : prefill.assigneeIds,
               .attentionKey = prefill.attention,
               .categories = prefill.categories,
               .description = prefill.description,
               .id = newUuid(),
               .permissionGranted = prefill.permissionGranted,
               .photoRequired = prefill.photoRequired,
               .places = prefill.places,
               .start = prefill.start,
               .stepTitles = prefill.steps,
               .title = prefill.title};
  if (!task.start && prefill.day)
    task.start = pobi::Instant::fromDateTime(OrgClock::toUtc(WallTime(*prefill.day, QTime(9, 0))));
  return task;
}

QCoro::Task<bool> moveJobToTasks(QWidget* context, pobi::ProviderContainer& providers, MaintenanceJob job,
                                 std::function<void(bool)> busy) {
  QPointer<QWidget> self = context;
  const WorkMover mover = providers.read(workMoverProvider);
  const ProfileValue me = providers.read(profileProvider).valueOr(ProfileValue());
  if (!me) co_return false;
  const AppLocalizations& t = uiTexts(context);
  const TaskPrefill prefill = taskPrefillFromJob(t, job);
  const bool go = co_await showSheetConfirm(
      self, {.title = t.moveToTasks(), .message = prefill.title + QStringLiteral("\n") + t.moveToTasksLine(),
             .confirmLabel = t.moveToTasks()});
  if (!go || !self) co_return false;
  std::optional<Task> made;
  std::exception_ptr failure;
  try {
    const std::shared_ptr<const TaskRepository> tasks = providers.read(taskRepositoryProvider);
    made = co_await tasks->create(newTaskOf(prefill, me->id()));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    CrashReporting::report(QStringLiteral("move job to task: create"), failure);
    if (self) couldNotStart(self, failure);
    co_return false;
  }
  std::optional<MoveOutcome> outcome;
  bool photosFailed = false, originalChanged = false;
  if (busy) busy(true);
  try {
    outcome = co_await mover.finishJobToTask(job, me->id(), *made);
    if (outcome == MoveOutcome::moved) providers.notifier(movedAwayProvider).add(job.id);
  } catch (const MovePhotosFailed&) {
    photosFailed = true;
  } catch (const MoveOriginalChanged&) {
    originalChanged = true;
  }
  if (busy) busy(false);
  refresh(providers);
  if (!self) co_return outcome == MoveOutcome::moved;
  co_return settle(self, originalChanged, photosFailed, outcome);
}

}  // namespace app
