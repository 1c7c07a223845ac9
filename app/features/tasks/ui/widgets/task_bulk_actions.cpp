/*
 * Runs one action over the selected tasks of a manager's list and reports the result in a toast.
 * managerSelectPanel() turns the selection into targets and binds them to the buttons; marking
 * done, archiving and restoring go through runWrites(), while deleting asks first and nudging
 * sends all ids in one call. Writes run one after another, and a failed one is counted, not
 * raised. The screen may disappear during an await, so it is held by a QPointer and checked before
 * each toast, but the provider container is held by reference and must outlive the run.
 */
#include "app/features/tasks/ui/widgets/task_bulk_actions.h"

#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/live/table_writes.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace app {

bool isNudgeable(const Task& task) {
  return task.status != TaskStatus::done && !task.archivedAt && !task.assigneeIds().isEmpty();
}

// Keeps the list's order and drops selected ids that are no longer listed, so the result can be
// smaller than the selection.
QList<Task> bulkTargets(const QList<Task>& listed, const QSet<QString>& selection) {
  QList<Task> out;
  for (const Task& t : listed)
    if (selection.contains(t.id)) out << t;
  return out;
}

// Each write is awaited before the next starts, and an exception only adds to skipped: if the
// second of three ids throws, the result is done 2 and skipped 1. The parameters are taken by
// value so that they live in the coroutine's frame across the awaits.
QCoro::Task<BulkOutcome> writeEach(QStringList ids, std::function<QCoro::Task<void>(QString)> write) {
  BulkOutcome outcome;
  for (const QString& id : ids) {
    try {
      co_await write(id);
      ++outcome.done;
    } catch (...) {
      ++outcome.skipped;
    }
  }
  co_return outcome;
}

// The flag is true only when nothing was skipped, and toast() uses it to choose between success
// and error. A partly successful run is therefore shown as an error, with both counts in the text.
std::pair<QString, bool> bulkReport(const AppLocalizations& t, BulkKind kind, BulkOutcome o) {
  QString head;
  switch (kind) {
    case BulkKind::markDone: head = t.taskBulkDone(o.done); break;
    case BulkKind::archive: head = t.taskBulkArchived(o.done); break;
    case BulkKind::restore: head = t.taskBulkRestored(o.done); break;
    case BulkKind::remove: head = t.taskBulkDeleted(o.done); break;
  }
  if (o.skipped == 0) return {head, true};
  return {head + QStringLiteral(" · ") + t.taskBulkSkipped(o.skipped), false};
}

namespace {

QStringList idsOf(const QList<Task>& tasks) {
  QStringList ids;
  for (const Task& t : tasks) ids << t.id;
  return ids;
}

void toast(const QPointer<QWidget>& screen, const std::pair<QString, bool>& report,
           std::optional<LumoGlyph> glyph = std::nullopt) {
  if (!screen) return;
  if (report.second)
    AppFeedback::success(screen, report.first, std::nullopt, glyph);
  else
    AppFeedback::error(screen, report.first);
}

QCoro::Task<void> runWrites(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets, BulkKind kind,
                            BulkHandlers handlers) {
  QPointer<QWidget> shown = screen;
  const auto repo = providers.read(taskRepositoryProvider);
  // Selection mode ends before the first write, so the list is usable while the writes run. The
  // targets are this coroutine's own copy and do not change with the selection.
  if (handlers.leaveSelection) handlers.leaveSelection();
  // Named, not temporaries of the awaited call: the compiler's coroutine lowering would end them twice.
  const QStringList ids = idsOf(targets);
  // The captures live in the function object, not in the coroutine it starts, so that object must
  // exist until the coroutine finishes. writeEach() ensures this by holding its own copy.
  const std::function<QCoro::Task<void>(QString)> write = [repo, kind](QString id) -> QCoro::Task<void> {
    switch (kind) {
      case BulkKind::markDone: co_await repo->markDone(id); break;
      case BulkKind::archive: co_await repo->archive(id); break;
      case BulkKind::restore: co_await repo->restore(id); break;
      case BulkKind::remove: co_await repo->remove(id); break;
    }
  };
  const BulkOutcome outcome = co_await writeEach(ids, write);
  written(QStringLiteral("tasks"), providers);
  if (shown) toast(shown, bulkReport(AppLocalizations::of(shown), kind, outcome));
}

}  // namespace

QCoro::Task<void> bulkMarkDone(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                               BulkHandlers handlers) {
  QCoro::Task<void> run = runWrites(screen, providers, std::move(targets), BulkKind::markDone, std::move(handlers));
  co_await std::move(run);
}

// On the archived tab the same button restores the tasks instead.
QCoro::Task<void> bulkArchive(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                              bool archivedTab, BulkHandlers handlers) {
  QCoro::Task<void> run = runWrites(screen, providers, std::move(targets),
                                    archivedTab ? BulkKind::restore : BulkKind::archive, std::move(handlers));
  co_await std::move(run);
}

// Does not use runWrites(), because the selection may be left only after the confirmation and the
// ratings table has to be reported too.
QCoro::Task<void> bulkDelete(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                             BulkHandlers handlers) {
  QPointer<QWidget> shown = screen;
  if (targets.isEmpty() || !shown) co_return;
  const AppLocalizations& t = AppLocalizations::of(shown);
  SheetConfirmAsk ask{.title = t.taskBulkDeleteTitle(int(targets.size())),
                      .message = targets.size() == 1 ? t.taskBulkDeleteBodyOne(targets.first().title)
                                                     : t.taskBulkDeleteBody(),
                      .confirmLabel = t.commonDelete(),
                      .danger = true,
                      .glyph = LumoGlyph::trashBin};
  QCoro::Task<bool> answer = showSheetConfirm(shown, std::move(ask));
  const bool confirmed = co_await std::move(answer);
  if (!confirmed) co_return;
  // Cancelling returns earlier and so keeps the selection. Once confirmed, the deletion goes ahead
  // even if the screen has gone; only the selection callback and the toast depend on it.
  if (shown && handlers.leaveSelection) handlers.leaveSelection();
  const auto repo = providers.read(taskRepositoryProvider);
  const QStringList ids = idsOf(targets);
  const std::function<QCoro::Task<void>(QString)> remove = [repo](QString id) -> QCoro::Task<void> {
    co_await repo->remove(id);
  };
  const BulkOutcome outcome = co_await writeEach(ids, remove);
  written(QStringLiteral("tasks"), providers);
  // Ratings are reported as changed only if at least one task was really deleted.
  if (outcome.done > 0) written(QStringLiteral("work_ratings"), providers);
  if (shown) toast(shown, bulkReport(AppLocalizations::of(shown), BulkKind::remove, outcome), LumoGlyph::trashBin);
}

QCoro::Task<void> bulkNudge(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                            BulkHandlers handlers) {
  QPointer<QWidget> shown = screen;
  QStringList ids;
  // Filters again, since the button is active as soon as one target can be nudged and the others
  // may be done, archived or unassigned.
  for (const Task& t : targets)
    if (isNudgeable(t)) ids << t.id;
  if (handlers.leaveSelection) handlers.leaveSelection();
  AppHaptics::commit();
  const auto repo = providers.read(taskRepositoryProvider);
  NudgeResult result;
  try {
    // One call covers all ids, so an exception fails the whole nudge, unlike the per-task counting
    // in writeEach().
    result = co_await repo->nudge(ids);
  } catch (...) {
    CrashReporting::report(QStringLiteral("task nudge failed"), std::current_exception());
    AppHaptics::failure();
    if (shown) AppFeedback::error(shown, AppLocalizations::of(shown).taskNudgeFailed());
    co_return;
  }
  if (!shown) co_return;
  const AppLocalizations& t = AppLocalizations::of(shown);
  if (result.nudged > 0) {
    QString message = t.taskNudgedToast(result.nudged);
    if (result.skipped != 0) message += QStringLiteral(" · ") + t.taskNudgeSkipped(result.skipped);
    AppFeedback::success(shown, message);
    co_return;
  }
  // Nobody was nudged, which is shown as information and not as an error. The skipped count picks
  // the reason: zero means nobody was eligible, anything else that they were nudged recently.
  AppFeedback::info(shown, t.taskNudgedToast(0),
                    result.skipped == 0 ? t.nudgeNobodyEligible() : t.nudgeNobodyRecent());
}

TaskSelectPanel* managerSelectPanel(QWidget* screen, pobi::ProviderContainer& providers, const QList<Task>& listed,
                                    const QSet<QString>& selection, bool archivedTab, BulkHandlers handlers) {
  const AppLocalizations& t = AppLocalizations::of(screen);
  const QList<Task> targets = bulkTargets(listed, selection);
  const bool any = !selection.isEmpty();
  const bool nudgeable = std::any_of(targets.begin(), targets.end(), isNudgeable);
  pobi::ProviderContainer* c = &providers;
  QPointer<QWidget> shown = screen;
  // Binds an action to a snapshot of the targets taken when the panel is built, so a changed
  // selection needs a new panel. The screen is checked at the tap, because the action dereferences
  // it.
  auto run = [shown, c, targets, handlers](auto action) {
    return [shown, c, targets, handlers, action] {
      if (shown) action(shown.data(), *c, targets, handlers);
    };
  };
  // An action that cannot apply gets an empty function. Nudging needs at least one nudgeable
  // target, while the other actions need only a selection that is not empty.
  QList<TaskSelectAction> secondary{
      {QStringLiteral("tasks-bulk-nudge"), LumoGlyph::bell, t.taskNudge(),
       nudgeable ? run([](QWidget* s, pobi::ProviderContainer& p, QList<Task> ts, BulkHandlers h) {
         // The returned task is dropped, but a QCoro coroutine keeps running without it. This is
         // why the targets and handlers are passed by value.
         bulkNudge(s, p, ts, h);
       })
                 : std::function<void()>{}},
      {QStringLiteral("tasks-bulk-archive"), archivedTab ? LumoGlyph::sendBack : LumoGlyph::archive,
       archivedTab ? t.taskRestore() : t.taskArchive(),
       any ? run([archivedTab](QWidget* s, pobi::ProviderContainer& p, QList<Task> ts, BulkHandlers h) {
         bulkArchive(s, p, ts, archivedTab, h);
       })
           : std::function<void()>{}},
      {QStringLiteral("tasks-bulk-delete"), LumoGlyph::trash, t.commonDelete(),
       any ? run([](QWidget* s, pobi::ProviderContainer& p, QList<Task> ts, BulkHandlers h) { bulkDelete(s, p, ts, h); })
           : std::function<void()>{},
       true},
  };
  TaskSelectAction primary{QStringLiteral("tasks-bulk-done"), LumoGlyph::tick, t.taskMarkNDone(int(selection.size())),
                           any ? run([](QWidget* s, pobi::ProviderContainer& p, QList<Task> ts, BulkHandlers h) {
                             bulkMarkDone(s, p, ts, h);
                           })
                               : std::function<void()>{}};
  return new TaskSelectPanel(secondary, primary);
}

}  // namespace app
