#pragma once
// The mandatory tasks that keep a worker from clocking out.
#include "app/core/domain/tasks/data/task_models.h"

#include <QDate>
#include <QList>
#include <QString>

namespace app {

// The worker's open mandatory tasks due on `today` or earlier, by the organisation's calendar in
// `zone` (whatever the hour), earliest due first. Only assignee rows count; a marked part, a task
// waiting for approval or done, a step and an archived task never block.
[[nodiscard]] QList<Task> blockingMandatoryTasks(const QList<Task>& tasks, const QDate& today, const QString& zone,
                                                 const QString& workerId);

}  // namespace app
