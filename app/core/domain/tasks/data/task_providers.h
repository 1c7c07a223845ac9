#pragma once
// What the task screens watch: the repository, the member's and the organisation's task lists, the
// tasks a manager made or is on, whether any task exists, the repeating rules, and one task, its
// comments, files and file links by key. Every writer of tasks refreshes them together afterwards.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/tasks/data/task_repository.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class QObject;

namespace app {

inline constexpr qint64 kTaskLinkMaxAgeMs = 3'000'000;

std::shared_ptr<const TaskRepository> makeTaskRepository(pobi::Ref& ref);
QCoro::Task<QList<Task>> readMyTasks(pobi::Ref& ref);
QCoro::Task<QList<Task>> readOrgTasks(pobi::Ref& ref);
QCoro::Task<QList<Task>> readTasksCreatedByMe(pobi::Ref& ref);
QCoro::Task<QList<TaskRecurrence>> readRecurrences(pobi::Ref& ref);
QCoro::Task<std::optional<Task>> readTaskById(pobi::Ref& ref, QString id);
QCoro::Task<QList<TaskUpdate>> readTaskUpdates(pobi::Ref& ref, QString taskId);
QCoro::Task<QList<TaskAttachment>> readTaskAttachments(pobi::Ref& ref, QString taskId);
QCoro::Task<QString> readTaskAttachmentUrl(pobi::Ref& ref, QString storagePath);
QCoro::Task<bool> readHasAnyTask(pobi::Ref& ref);

inline const pobi::Provider<std::shared_ptr<const TaskRepository>> taskRepositoryProvider{
    QStringLiteral("taskRepositoryProvider"), makeTaskRepository};
// The signed-in member's tasks; empty without a profile.
inline const pobi::FutureProvider<QList<Task>> myTasksProvider{QStringLiteral("myTasksProvider"), readMyTasks};
inline const pobi::FutureProvider<QList<Task>> orgTasksProvider{QStringLiteral("orgTasksProvider"), readOrgTasks};
// Of the organisation's tasks, those the member made or is on (also through the older single column).
inline const pobi::FutureProvider<QList<Task>> tasksCreatedByMeProvider{QStringLiteral("tasksCreatedByMeProvider"),
                                                                        readTasksCreatedByMe};
inline const pobi::FutureProvider<QList<TaskRecurrence>> recurrencesProvider{QStringLiteral("recurrencesProvider"),
                                                                             readRecurrences};
// Whether the organisation has any task at all, steps not counted: the office home asks it of an
// empty list.
inline const pobi::FutureProvider<bool> orgHasAnyTaskProvider{QStringLiteral("orgHasAnyTaskProvider"), readHasAnyTask};
inline const pobi::FutureProviderFamily<std::optional<Task>, QString> taskByIdProvider{
    QStringLiteral("taskByIdProvider"), readTaskById, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<TaskUpdate>, QString> taskUpdatesProvider{
    QStringLiteral("taskUpdatesProvider"), readTaskUpdates, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<TaskAttachment>, QString> taskAttachmentsProvider{
    QStringLiteral("taskAttachmentsProvider"), readTaskAttachments, pobi::Lifetime::autoDispose};
// A signed link lives an hour; it is made again at 50 minutes so a shown one has 10 left.
inline const pobi::FutureProviderFamily<QString, QString> taskAttachmentUrlProvider{
    QStringLiteral("taskAttachmentUrlProvider"), readTaskAttachmentUrl, pobi::Lifetime::autoDispose};

// The task lists, the repeating rules and the home's any-task flag, in that order; one task, its comments
// and files are refreshed by key by the screen that changed them.
void invalidateTasksIn(pobi::ProviderContainer& container);
// The lists and every open task, for changes of the tasks' own rows.
void invalidateTaskRowsIn(pobi::ProviderContainer& container);
// The same through a view; nothing when the view has left its scope.
void invalidateTasksFrom(const QObject* element);

// The titles of the member's mandatory tasks that block a clock-out on `day`, read afresh (on a
// failed read, from the list held before), earliest due first.
QCoro::Task<QStringList> blockingTaskTitles(pobi::ProviderContainer& providers, QDate day, QString zone,
                                            QString memberId);

}  // namespace app
