/*
 * Keeps the archive list across rebuilds: build() starts a read sized by what was loaded and shows
 * the last list as loading meanwhile, while loadOlder() adds one page at the end. Both reads are
 * coroutines that resume later, so they compare the generation they started with against
 * generation_ and drop their result once a rebuild has overtaken them. last_ and loaded_ outlive
 * build(), which lets a refresh keep the depth already reached.
 */
#include "app/core/domain/tasks/data/archived_tasks.h"

#include "app/core/domain/tasks/data/task_providers.h"

#include <QSet>

#include <algorithm>

namespace app {

// Rounds up to whole pages: 0 gives 50, 51 gives 100, and 1200 is capped at 1000.
int archiveReloadLimit(int loaded) {
  const int pages = std::clamp((loaded + kArchivePage - 1) / kArchivePage, 1, kArchiveMaxPages);
  return pages * kArchivePage;
}

QList<Task> appendArchivePage(const QList<Task>& loaded, const QList<Task>& page) {
  QSet<QString> seen;
  for (const Task& t : loaded) seen.insert(t.id);
  QList<Task> out = loaded;
  // Ids from the page join the set too, so a task repeated within the page is added once.
  for (const Task& t : page)
    if (!seen.contains(t.id)) out << t, seen.insert(t.id);
  return out;
}

pobi::AsyncValue<ArchivedTasks> ArchivedTasksNotifier::build() {
  (void)ref().watch(taskRepositoryProvider);
  const int generation = ++generation_;
  const int limit = archiveReloadLimit(loaded_);
  [[maybe_unused]] auto run = readFirst(limit, generation);
  return last_ ? pobi::AsyncValue<ArchivedTasks>::data(*last_).asLoading() : pobi::AsyncValue<ArchivedTasks>::loading();
}

QCoro::Task<void> ArchivedTasksNotifier::readFirst(int limit, int generation) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<const TaskRepository> repo;
  try {
    repo = ref().read(taskRepositoryProvider);
  } catch (...) {
    co_return;
  }
  try {
    auto reading = repo->archivedTasks(0, limit);
    const QList<Task> tasks = co_await std::move(reading);
    // alive is the coroutine's own copy and is tested first, because generation_ belongs to a
    // notifier that may be gone after the wait.
    if (!*alive || generation != generation_) co_return;
    last_ = ArchivedTasks{tasks, int(tasks.size()) == limit, false, false};
    loaded_ = int(tasks.size());
    setState(pobi::AsyncValue<ArchivedTasks>::data(*last_));
  } catch (...) {
    if (!*alive || generation != generation_) co_return;
    const std::exception_ptr e = std::current_exception();
    setState(last_ ? pobi::AsyncValue<ArchivedTasks>::data(*last_).withError(e) : pobi::AsyncValue<ArchivedTasks>::error(e));
  }
}

void ArchivedTasksNotifier::loadOlder() {
  if (!last_ || !last_->more || last_->loadingOlder) return;
  // Set before the read starts, so a second call returns at the check above.
  last_ = last_->copyWith(true, false);
  setState(pobi::AsyncValue<ArchivedTasks>::data(*last_));
  [[maybe_unused]] auto run = readPage(int(last_->tasks.size()), generation_);
}

QCoro::Task<void> ArchivedTasksNotifier::readPage(int offset, int generation) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<const TaskRepository> repo = ref().read(taskRepositoryProvider);
  try {
    auto reading = repo->archivedTasks(offset, kArchivePage);
    const QList<Task> page = co_await std::move(reading);
    if (!*alive || generation != generation_) co_return;
    // The page's raw size decides more, not how many tasks were new; a total of exactly 50
    // therefore costs one further, empty read.
    last_ = ArchivedTasks{appendArchivePage(last_->tasks, page), int(page.size()) == kArchivePage, false, false};
    loaded_ = int(last_->tasks.size());
    setState(pobi::AsyncValue<ArchivedTasks>::data(*last_));
  } catch (...) {
    if (!*alive || generation != generation_) co_return;
    last_ = last_->copyWith(false, true);
    setState(pobi::AsyncValue<ArchivedTasks>::data(*last_));
  }
}

}  // namespace app
