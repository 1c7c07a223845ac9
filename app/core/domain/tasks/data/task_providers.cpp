/*
 * Supplies the task screens with data through provider readers and decides when that data is
 * thrown away. Readers that query the server watch the repository, so a new client or cache
 * rebuilds what was read through the old one. The two main lists run the due repeating rules
 * first, if the session allows it, and then fetch; the created-by-me list is filtered from the
 * organisation's list rather than fetched. The constants at the end exist for their initialisers,
 * which register the invalidators for live changes and organisation resets, and the clock-out
 * hook, before any screen asks.
 */
#include "app/core/domain/tasks/data/task_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/tasks/data/archived_tasks.h"
#include "app/core/domain/tasks/logic/mandatory_block.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"

#include <QDebug>

namespace app {

namespace {

// Empty both while the profile has no value and when the loaded value is itself empty. It watches,
// so the calling reader runs again when the profile changes.
std::optional<Profile> profileOf(pobi::Ref& ref) {
  const auto profile = ref.watch(profileProvider);
  if (const ProfileValue* value = profile.valueOrNull()) return *value;
  return std::nullopt;
}

// Only under the member's own token: while members switch, this container may still hold the last
// member's profile when the client is already signed out (the backend refuses the public key) or
// signed in as someone else.
bool mayRunRules(pobi::Ref& ref) {
  // Read, not watched: the check alone must not make a task list depend on the profile.
  const auto profile = ref.read(profileProvider);
  const ProfileValue* me = profile.valueOrNull();
  if (!me || !*me) return false;
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  const std::optional<pobi::Session> session = client ? client->auth().currentSession() : std::nullopt;
  // With member A's profile still held and B's session current, the ids differ: the rules are
  // skipped and the list is read without them.
  return session && session->user.id() == (*me)->id();
}

// Brings the organisation's repeating rules up to date before a list is read; a list still comes
// when that fails.
QCoro::Task<void> runDueRules(const TaskRepository& repo) {
  try {
    co_await repo.runDueRecurrences();
  } catch (const std::exception& e) {
    qDebug() << "tasks: repeating rules not run:" << e.what();
  }
}

}  // namespace

// Watching both means a changed client or cache yields a new repository instead of one holding the
// old pointer.
std::shared_ptr<const TaskRepository> makeTaskRepository(pobi::Ref& ref) {
  return std::make_shared<const TaskRepository>(ref.watch(supabaseClientProvider), ref.watch(rowCacheProvider));
}

QCoro::Task<QList<Task>> readMyTasks(pobi::Ref& ref) {
  const auto repo = ref.watch(taskRepositoryProvider);
  const auto profile = ref.watch(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  // Without a profile the answer is an empty list, and neither the rules nor the query reach the
  // server.
  if (!value || !*value) co_return QList<Task>{};
  // The rules run before the query so that tasks they create are already in the list returned.
  if (mayRunRules(ref)) co_await runDueRules(*repo);
  co_return co_await repo->tasks(true);
}

QCoro::Task<QList<Task>> readOrgTasks(pobi::Ref& ref) {
  const auto repo = ref.watch(taskRepositoryProvider);
  if (mayRunRules(ref)) co_await runDueRules(*repo);
  co_return co_await repo->tasks(false);
}

QCoro::Task<QList<Task>> readTasksCreatedByMe(pobi::Ref& ref) {
  // Waits for the shared organisation list, so its rules and query are not repeated here.
  const QList<Task> all = co_await ref.future(orgTasksProvider);
  const std::optional<Profile> me = profileOf(ref);
  QList<Task> out;
  if (!me) co_return out;
  // The three conditions form one test, so a member who both made a task and is assigned to it
  // gets it once.
  for (const Task& t : all)
    if (t.createdBy == me->id() || t.assigneeId == me->id() || t.assigneeIds().contains(me->id())) out << t;
  co_return out;
}

QCoro::Task<QList<TaskRecurrence>> readRecurrences(pobi::Ref& ref) {
  const auto repo = ref.watch(taskRepositoryProvider);
  co_return co_await repo->recurrences();
}

QCoro::Task<bool> readHasAnyTask(pobi::Ref& ref) {
  const auto repo = ref.watch(taskRepositoryProvider);
  co_return co_await repo->anyTask();
}

QCoro::Task<std::optional<Task>> readTaskById(pobi::Ref& ref, QString id) {
  KeepFor::keepFor(ref);
  const auto repo = ref.watch(taskRepositoryProvider);
  co_return co_await repo->byId(id);
}

QCoro::Task<QList<TaskUpdate>> readTaskUpdates(pobi::Ref& ref, QString taskId) {
  KeepFor::keepFor(ref);
  const auto repo = ref.watch(taskRepositoryProvider);
  co_return co_await repo->updatesFor(taskId);
}

QCoro::Task<QList<TaskAttachment>> readTaskAttachments(pobi::Ref& ref, QString taskId) {
  KeepFor::keepFor(ref);
  const auto repo = ref.watch(taskRepositoryProvider);
  co_return co_await repo->attachments(taskId);
}

QCoro::Task<QString> readTaskAttachmentUrl(pobi::Ref& ref, QString storagePath) {
  // 3'000'000 ms is 50 minutes; the other readers by key keep the default age.
  KeepFor::keepFor(ref, {.maxAgeMs = kTaskLinkMaxAgeMs});
  const auto repo = ref.watch(taskRepositoryProvider);
  co_return co_await repo->signedUrlForPath(storagePath);
}

void invalidateTasksIn(pobi::ProviderContainer& c) {
  c.invalidate(myTasksProvider);
  c.invalidate(orgTasksProvider);
  // This list is filtered from orgTasksProvider, so both have to go: dropping it alone would
  // filter the same held list again.
  c.invalidate(tasksCreatedByMeProvider);
  c.invalidate(recurrencesProvider);
  c.invalidate(archivedTasksProvider);
  c.invalidate(orgHasAnyTaskProvider);
}

void invalidateTaskRowsIn(pobi::ProviderContainer& c) {
  invalidateTasksIn(c);
  // Named without a key, so it reaches every open task and not a single id.
  c.invalidate(taskByIdProvider);
}

void invalidateTasksFrom(const QObject* element) {
  if (!element) return;
  try {
    invalidateTasksIn(ProvidersOf::providers(element));
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

// The container is held by reference across the wait, so it must outlive this coroutine.
QCoro::Task<QStringList> blockingTaskTitles(pobi::ProviderContainer& providers, QDate day, QString zone,
                                            QString memberId) {
  std::optional<QList<Task>> known;
  // Held in a local: a pointer into read()'s temporary would dangle inside the if.
  const auto heldValue = providers.read(myTasksProvider);
  // The copy is taken before the invalidation below, since it is the fallback if the fresh read
  // fails.
  if (const QList<Task>* held = heldValue.valueOrNull()) known = *held;
  QList<Task> tasks;
  try {
    providers.invalidate(myTasksProvider);
    tasks = co_await providers.future(myTasksProvider);
  } catch (...) {
    // With no earlier list to fall back on, a failed read gives no titles, so no task is named as
    // blocking.
    if (!known) co_return QStringList{};
    tasks = *known;
  }
  QStringList titles;
  for (const Task& t : blockingMandatoryTasks(tasks, day, zone, memberId)) titles << t.title;
  co_return titles;
}

namespace {

const bool kTasksLive = LiveInvalidations::instance().add(QStringLiteral("invalidateTasksIn"), invalidateTasksIn);
// A task's own rows, its people and steps change under open screens too.
const bool kTaskRowsLive = LiveInvalidations::instance().add(QStringLiteral("invalidateTaskRowsIn"), invalidateTaskRowsIn);
// Registered as a provider of its own as well as through invalidateTasksIn, so it can be refreshed
// without the lists.
const bool kAnyTaskLive = LiveInvalidations::instance().add(orgHasAnyTaskProvider);
const bool kTaskUpdatesLive = LiveInvalidations::instance().add(taskUpdatesProvider);
const bool kTaskFilesLive = LiveInvalidations::instance().add(taskAttachmentsProvider);

// One member's tasks are not the next one's.
const bool kTasksReset = OrgScopedCaches::instance().add(OrgCacheStep::tasks, QStringLiteral("tasks"),
                                                         [](pobi::ProviderContainer& c) {
                                                           invalidateTasksIn(c);
                                                           // The repository goes too, so the next reader builds
                                                           // one from the current client and cache.
                                                           c.invalidate(taskRepositoryProvider);
                                                         });
const bool kTaskDetailsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::taskDetails, QStringLiteral("task details"), [](pobi::ProviderContainer& c) {
      // These are held by task id or storage path, which invalidateTasksIn does not cover.
      c.invalidate(taskByIdProvider);
      c.invalidate(taskUpdatesProvider);
      c.invalidate(taskAttachmentsProvider);
      c.invalidate(taskAttachmentUrlProvider);
    });

// The clock-out guard asks for the worker's mandatory tasks.
const bool kClockOutTasks = (ClockDoorHooks::instance().blockingTasks = blockingTaskTitles, true);

}  // namespace

}  // namespace app
