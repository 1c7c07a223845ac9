/*
 * Runs a move from the screen's side: gathers what the new item needs, opens the job flow or the
 * task editor with a prefill, and passes it a callback that finishes the move. That callback
 * writes its result into a shared MoveBook, which is read after the flow closes to pick the
 * message. Any wait may outlive the widget, so it is held in a QPointer and checked before further
 * use, while the provider container is held by plain pointer or reference and must outlive the
 * whole move.
 */
#include "app/features/work_moves/ui/work_move_actions.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/maintenance/logic/job_task_prefill.h"
#include "app/core/live/table_writes.h"
#include "app/core/widgets/maintenance/widgets/new_job_flow.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/work_moves/data/moved_away.h"
#include "app/core/domain/work_moves/logic/work_move_prefills.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/net/offline.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/work_moves/data/work_mover.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"

#include <QPointer>
#include <QSet>
#include <QTime>

#include <memory>

namespace app {

namespace {

// In milliseconds; bounds how long opening the job flow can be held up by a today that has not
// loaded.
constexpr qint64 kTodayWaitMs = 2000;

// For failures before anything was created. Being offline gets its own message; any other failure
// is shown with its reason.
void couldNotStart(QWidget* context, std::exception_ptr failure) {
  AppHaptics::failure();
  const AppLocalizations& t = uiTexts(context);
  AppFeedback::error(context, looksOffline(failure) ? t.loginOffline() : t.commonCouldNotSave(failureReason(t, failure)));
}

// Marks the tables a move can touch as written, on both sides, so one call serves either
// direction.
void refresh(pobi::ProviderContainer& providers) {
  written(QStringLiteral("tasks"), providers);
  written(QStringLiteral("maintenance_jobs"), providers);
  written(QStringLiteral("work_ratings"), providers);
}

// What one move's finishing step left behind.
struct MoveBook {
  // Stays empty when the step never ran or threw; with both flags false as well, that reads as
  // nothing made.
  std::optional<MoveOutcome> outcome;
  bool photosFailed = false;
  bool originalChanged = false;
};

// Says how a move ended; true only for a complete move (the caller announces it).
bool settle(QWidget* context, const MoveBook& book) {
  const AppLocalizations& t = uiTexts(context);
  switch (moveSettlement(book.originalChanged, book.photosFailed, book.outcome)) {
    case MoveSettlement::originalChanged:
      AppHaptics::failure();
      AppFeedback::info(context, t.moveOriginalChanged());
      return false;
    case MoveSettlement::photosFailed:
      AppHaptics::failure();
      AppFeedback::error(context, t.movePhotosFailed());
      return false;
    case MoveSettlement::originalKept:
      AppFeedback::error(context, t.moveOriginalKept());
      return false;
    case MoveSettlement::moved:
      return true;
    case MoveSettlement::nothing:
      return false;
  }
  return false;
}

// A move's finishing step, run once the new item exists while the flow or the editor still waits;
// a complete move hides the original (`movedId`) at once.
QCoro::Task<void> runFinishing(std::function<QCoro::Task<MoveOutcome>()> step, QString movedId,
                               std::function<void(bool)> busy, std::shared_ptr<MoveBook> book,
                               pobi::ProviderContainer* providers) {
  if (busy) busy(true);
  try {
    auto finishing = step();
    // The step's lambda owns the WorkMover whose member coroutine runs here and reads its
    // repositories through this. Keeping step in this frame keeps that mover alive until the await
    // ends.
    book->outcome = co_await std::move(finishing);
    // A kept original must not be hidden, since it still exists beside the new item; hence the
    // test for moved alone.
    if (book->outcome == MoveOutcome::moved) providers->notifier(movedAwayProvider).add(movedId);
  } catch (const MovePhotosFailed&) {
    book->photosFailed = true;
  } catch (const MoveOriginalChanged&) {
    book->originalChanged = true;
  }
  if (busy) busy(false);
}

// The new-job flow on the prefill's day (else today), once what it offers has loaded.
QCoro::Task<void> openJobFlow(QPointer<QWidget> self, pobi::ProviderContainer& providers, JobPrefill prefill,
                              std::function<QCoro::Task<void>(MaintenanceJob)> onCreated) {
  // The date is settled first, and it is awaited even when the prefill brings its own day.
  auto dating = orgTodayForMove(providers);
  const QDate today = co_await std::move(dating);
  const QDate day = prefill.day.value_or(today);
  std::exception_ptr failure;
  try {
    // The three results are thrown away: the reads only make sure that flats, buildings and
    // handymen have loaded, or have failed, before the flow opens.
    auto flats = readNow(providers, flatsProvider);
    (void)co_await std::move(flats);
    const auto buildingsOf = flatOptionsProvider(FlatOptionKind::building);
    auto buildings = readNow(providers, buildingsOf);
    (void)co_await std::move(buildings);
    auto handymen = readNow(providers, handymenProvider);
    (void)co_await std::move(handymen);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) couldNotStart(self, failure);
    // Returns normally after the message. The callback never ran, so the caller's book is still
    // empty and settles as nothing, without a second message.
    co_return;
  }
  if (!self) co_return;
  auto flow = showNewJobFlow(self, providers, day, prefill, std::move(onCreated));
  (void)co_await std::move(flow);
}

}  // namespace

// The flags are tested before the outcome because a step that threw leaves no outcome. With
// photosFailed set and no outcome the answer is photosFailed; with no flag and no outcome it is
// nothing.
MoveSettlement moveSettlement(bool originalChanged, bool photosFailed, std::optional<MoveOutcome> outcome) {
  if (originalChanged) return MoveSettlement::originalChanged;
  if (photosFailed) return MoveSettlement::photosFailed;
  if (outcome == MoveOutcome::movedOriginalKept) return MoveSettlement::originalKept;
  if (outcome == MoveOutcome::moved) return MoveSettlement::moved;
  return MoveSettlement::nothing;
}

// Never fails on a missing value: a timeout and a provider error are both swallowed and end in the
// same fallback, so a move can still start.
QCoro::Task<QDate> orgTodayForMove(pobi::ProviderContainer& providers) {
  const pobi::AsyncValue<QDate> now = providers.read(orgTodayProvider);
  if (now.hasValue()) co_return now.value();
  std::optional<QDate> first;
  try {
    auto waiting = pobi::withTimeout(providers.future(orgTodayProvider), kTodayWaitMs);
    first = co_await std::move(waiting);
  } catch (...) {
  }
  co_return first.value_or(OrgClock::today());
}

// Each call makes a new id, so two calls with the same prefill give two separate tasks.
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
  // A start in the prefill wins and the day is then ignored. Otherwise 09:00 is read as the
  // organisation's wall time and turned into UTC: in a zone two hours ahead the task starts at
  // 07:00 UTC. With neither, the start stays empty.
  if (!task.start && prefill.day)
    task.start = pobi::Instant::fromDateTime(OrgClock::toUtc(WallTime(*prefill.day, QTime(9, 0))));
  return task;
}

// Everything that can fail or be declined early, such as reading attachments, confirming and
// loading handymen, comes before the job flow, so leaving at any of those steps changes nothing.
QCoro::Task<bool> moveTaskToMaintenance(QWidget* context, pobi::ProviderContainer& providers, Task task,
                                        std::function<void(bool)> busy) {
  QPointer<QWidget> self = context;
  const WorkMover mover = providers.read(workMoverProvider);
  pobi::ProviderContainer* c = &providers;
  const AppLocalizations& t = uiTexts(context);
  QList<TaskAttachment> attachments;
  std::exception_ptr failure;
  try {
    const std::shared_ptr<const TaskRepository> tasks = providers.read(taskRepositoryProvider);
    auto reading = tasks->attachments(task.id);
    attachments = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) couldNotStart(self, failure);
    co_return false;
  }
  if (!self) co_return false;
  // Only the media go to the mover; documents do not, so the member has to agree first. With three
  // attachments of which one is a document, the question names 1 and two files are carried over.
  const SplitAttachments split = splitForJob(attachments);
  if (!split.documents.isEmpty()) {
    auto asking = showSheetConfirm(self, {.title = t.moveToMaintenance(),
                                          .message = t.moveDocsAsk(int(split.documents.size())),
                                          .confirmLabel = t.moveDocsConfirm(),
                                          .cancelLabel = t.taskDeleteKeep()});
    const bool go = co_await std::move(asking);
    if (!go || !self) co_return false;
  }
  QList<Profile> handymen;
  try {
    auto reading = readNow(providers, handymenProvider);
    handymen = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) couldNotStart(self, failure);
    co_return false;
  }
  auto dating = orgTodayForMove(providers);
  const QDate today = co_await std::move(dating);
  std::optional<QString> zone;
  const pobi::AsyncValue<QString> orgZone = providers.read(orgTimezoneProvider);
  // The zone is taken only if it is already loaded; the prefill is otherwise built without one.
  if (orgZone.hasValue()) zone = orgZone.value();
  if (!self) co_return false;
  QSet<QString> handymanIds;
  for (const Profile& p : handymen) handymanIds.insert(p.id());
  const JobPrefill prefill = jobPrefillFromTask(task, handymanIds, today, zone);
  // Shared between this coroutine and the callback, which fills it while the flow is still open.
  const auto book = std::make_shared<MoveBook>();
  const QList<TaskAttachment> media = split.media;
  // Named, not temporaries: g++ 12 mishandles lambdas and temporaries inside co_await expressions.
  const std::function<QCoro::Task<void>(MaintenanceJob)> finish = [mover, media, task, busy, book,
                                                                   c](MaintenanceJob job) {
    return runFinishing([mover, media, task, job] { return mover.finishTaskToJob(job, media, task); }, task.id, busy,
                        book, c);
  };
  auto flow = openJobFlow(self, providers, prefill, finish);
  co_await std::move(flow);
  // Runs however the flow ended and even if the widget is gone, because the data may have changed
  // in either case.
  refresh(*c);
  // With no widget left to show a message on, the result comes straight from the outcome, matching
  // what settle would return.
  if (!self) co_return book->outcome == MoveOutcome::moved;
  co_return settle(self, *book);
}

// The mirror of moveTaskToMaintenance, with less to load: the editor opens straight from the job's
// own data, and the callback finishes the move once the task exists.
QCoro::Task<bool> moveJobToTasks(QWidget* context, pobi::ProviderContainer& providers, MaintenanceJob job,
                                 std::function<void(bool)> busy) {
  QPointer<QWidget> self = context;
  const WorkMover mover = providers.read(workMoverProvider);
  pobi::ProviderContainer* c = &providers;
  const ProfileValue me = providers.read(profileProvider).valueOr(ProfileValue());
  // Without a loaded profile there is no member id to carry the photos over with, so the move ends
  // before the editor opens and without a message.
  if (!me) co_return false;
  const QString memberId = me->id();
  const auto book = std::make_shared<MoveBook>();
  // Every photo and video of the job goes over, so there is nothing to ask first.
  const TaskPrefill prefill = taskPrefillFromJob(uiTexts(context), job).withOnCreated(
      [mover, job, memberId, busy, book, c](Task task) {
        return runFinishing([mover, job, memberId, task] { return mover.finishJobToTask(job, memberId, task); },
                            job.id, busy, book, c);
      });
  auto editing = showTaskEditorSheet(self, {.prefill = prefill});
  (void)co_await std::move(editing);
  refresh(*c);
  if (!self) co_return book->outcome == MoveOutcome::moved;
  co_return settle(self, *book);
}

}  // namespace app
