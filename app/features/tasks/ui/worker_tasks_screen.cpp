/*
 * Renders a member's task list as a function of the watched providers plus three pieces of screen
 * state: the bucket, the sort and the selection. A change reaches the screen through render(),
 * which reads the providers, splits the tasks into buckets, builds the header chips and hands one
 * set of inputs to the list. It also records the shown tasks, from which bulkMarkMine() later
 * picks its targets. Writing and refreshing touch no widget rows directly: they invalidate the
 * task provider, and the watch brings render() round again.
 */
#include "app/features/tasks/ui/worker_tasks_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/work_moves/data/moved_away.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/tasks/ui/widgets/task_bulk_actions.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>

namespace app {

WorkerTasksScreen::WorkerTasksScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : TaskListFrame(providers, QStringLiteral("worker-tasks"), parent) {
  list_->setObjectName(QStringLiteral("worker-tasks-list"));
  // Runs render() whenever a provider it watched changes. It is set up after the list has its
  // name, and the first run below is what registers the watches, since they are made inside
  // render().
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// The selection is dropped with the bucket, because its ids belong to the tasks that were listed
// until now.
void WorkerTasksScreen::setBucket(TaskBucket bucket) {
  bucket_ = bucket;
  selection_.reset();
  render();
}

void WorkerTasksScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto fresh = w.watch(myTasksProvider);
  const auto cache = w.watch(rowCacheProvider);
  const auto me = w.watch(profileProvider);
  // Stays null while the profile is loading and also when it loaded without a value; the zone and
  // the member id below accept both.
  const Profile* viewer = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
  // Tasks moved to maintenance during this sign-in are gone before the list reads again.
  const auto value = withoutMovedAway(orSnapshot(fresh, cachedTasks(cache, true)), w.watch(movedAwayProvider));
  // Tells the shell on each render whether selecting is on, and hands it a way to end it. That
  // callback clears the selection at once but queues the render, so the list is not rebuilt inside
  // the shell's own call.
  chrome_.syncShellChrome(selection_.has_value(), [this] {
    selection_.reset();
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
  });

  const pobi::Instant now = pobi::Instant::now();
  const QString zone = viewerZoneOf(viewer);
  const QList<Task> all = value.valueOrNull() ? *value.valueOrNull() : QList<Task>{};
  const QList<Task> open = inBucket(all, TaskBucket::open, now);
  const QList<Task> late = inBucket(all, TaskBucket::overdue, now);
  const QList<Task> done = inBucket(all, TaskBucket::done, now);

  // The tap is queued because setBucket() renders and so replaces the header holding the tapped
  // chip; run directly, that would happen inside the chip's own handler. Using this as context
  // also discards the call if the screen is gone by then.
  auto chip = [this](TaskBucket b, const QString& key, const QString& label, int n) {
    return TaskFilterItem{QStringLiteral("task-filter-") + key, label, n, bucket_ == b, [this, b] {
                            QMetaObject::invokeMethod(this, [this, b] { setBucket(b); }, Qt::QueuedConnection);
                          }};
  };
  setHeader({new OrderRequestsTile(providers_), new TaskFilterChips({chip(TaskBucket::open, QStringLiteral("open"), t.tasksFilterOpen(), int(open.size())),
                                   chip(TaskBucket::overdue, QStringLiteral("late"), t.tasksFilterLate(), int(late.size())),
                                   chip(TaskBucket::done, QStringLiteral("done"), t.tasksFilterDone(), int(done.size()))})});

  TaskSectionsList::Inputs in = baseInputs();
  in.now = now;
  in.members = orgProfilesNow(w);
  in.myId = viewer ? std::optional(viewer->id()) : std::nullopt;
  in.zone = zone;
  in.sectionHeaders = true;
  // Must agree with the choice of grouping further down: only the open bucket sorted by due date
  // is grouped by urgency.
  in.urgencyLayout = bucket_ == TaskBucket::open && sort_ == TaskListSort::due;
  in.offerSelect = bucket_ != TaskBucket::done;

  in.bottomGap = selection_ ? 100 : 96;
  if (!value.hasValue()) {
    // Nothing to show yet: the placeholders, or the failure with its retry.
    const bool failed = value.hasError();
    const std::exception_ptr error = value.error();
    // The list builds this widget later, so the failure is captured by value and the texts are
    // looked up again instead of keeping the reference from render().
    in.empty = [this, failed, error]() -> QWidget* {
      const AppLocalizations& t = uiTexts(this);
      if (failed) return new AppErrorState(t.tasksLoadFailed(), [this] { providers_.invalidate(myTasksProvider); }, error);
      return new SkeletonList(4, 100, AsyncLoadingShape::cards);
    };
    // Emptied so that bulkMarkMine() has no candidates left over from an earlier render while the
    // list shows a placeholder.
    shown_.clear();
    list_->setInputs(in);
    return;
  }
  if (bucket_ == TaskBucket::open) {
    in.sections = sort_ == TaskListSort::due ? groupTasksByUrgency(open, now, zone) : groupTasksForList(open, sort_, zone);
  } else {
    TaskListSection s;
    s.kind = bucket_ == TaskBucket::overdue ? TaskSectionKind::overdue : TaskSectionKind::done;
    s.done = bucket_ == TaskBucket::done;
    s.tasks = bucket_ == TaskBucket::overdue ? late : done;
    in.sections = {s};
  }
  // Flattened from the sections, not from the bucket, so its order is the one on screen after
  // grouping and sorting.
  shown_.clear();
  for (const TaskListSection& s : in.sections) shown_ << s.tasks;
  const TaskBucket b = bucket_;
  in.empty = [this, b]() -> QWidget* {
    const AppLocalizations& t = uiTexts(this);
    if (b == TaskBucket::overdue) return new AppEmptyState(t.tasksEmptyOverdueTitle(), t.tasksEmptyOverdueBody(), LumoGlyph::tickRing, nullptr, true);
    if (b == TaskBucket::done) return new AppEmptyState(t.tasksEmptyDoneTitle(), t.tasksEmptyDoneBody(), LumoGlyph::historyClock);
    return new AppEmptyState(t.tasksEmptyOpenTitle(), t.tasksEmptyOpenBody(), LumoGlyph::tickRing);
  };
  // Selecting with nothing picked still shows the panel, but with an empty action, which disables
  // the button.
  if (selection_) {
    const bool any = !selection_->isEmpty();
    in.selectPanel = [this, any]() -> TaskSelectPanel* {
      const AppLocalizations& t = uiTexts(this);
      // The returned task object is dropped right away; the coroutine has already started and
      // keeps running without it.
      return new TaskSelectPanel({}, TaskSelectAction{QStringLiteral("tasks-bulk-mine"), LumoGlyph::doneTick, t.taskMarkMyPart(),
                                                      any ? std::function<void()>([this] { [[maybe_unused]] auto r = bulkMarkMine(); })
                                                          : std::function<void()>()});
    };
  }
  list_->setInputs(in);
}

// Takes everything it needs from the screen before the first suspension. The writes go on if the
// screen is closed meanwhile, and only the closing message is then left out.
QCoro::Task<void> WorkerTasksScreen::bulkMarkMine() {
  if (!selection_) co_return;
  QPointer<WorkerTasksScreen> self = this;
  pobi::ProviderContainer& providers = providers_;
  // Has to come before the reset and the render, which clear the selection and rebuild shown_.
  const QList<Task> targets = bulkTargets(shown_, *selection_);
  selection_.reset();
  render();
  QStringList ids;
  for (const Task& task : targets) ids << task.id;
  const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
  auto awaiting2 = writeEach(ids, [repo](QString id) -> QCoro::Task<void> { co_await repo->markMyPartDone(id); });
  const BulkOutcome outcome = co_await std::move(awaiting2);
  // Runs before the check on the screen, so the provider reloads after partial failures and after
  // the screen has closed too.
  providers.invalidate(myTasksProvider);
  if (!self) co_return;
  const auto [text, ok] = bulkReport(uiTexts(self), BulkKind::markDone, outcome);
  if (ok) AppFeedback::success(self, text);
  else AppFeedback::error(self, text);
}

QCoro::Task<void> WorkerTasksScreen::refreshList() {
  providers_.invalidate(myTasksProvider);
  // Waits for the reload so that the refresh ends with it. A failure is swallowed here, since
  // render() reads the provider's state through its own watch.
  try {
    auto awaiting3 = providers_.future(myTasksProvider);
    co_await std::move(awaiting3);
  } catch (...) {
  }
}

}  // namespace app
