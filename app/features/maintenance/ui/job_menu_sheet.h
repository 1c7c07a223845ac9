#pragma once
// The office's menu of one job, opened from the job screen's bar: give it to another handyman,
// move it to another day or to the tasks, or delete it. The sheet only answers the entry chosen
// ("reassign", "move", "tasks", "tasks-hint" for a job already started, "delete"); the job screen
// carries it out.
#include "app/core/domain/maintenance/data/maintenance_job.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace app {

// The sheet's content, made again in new words when the language changes. `handyman` is the name
// of the job's handyman: none when the job has nobody or the member is not known.
[[nodiscard]] QWidget* makeJobMenuSheet(const MaintenanceJob& job, const std::optional<QString>& handyman);

// The entry chosen, or none when the sheet was closed.
QCoro::Task<std::optional<QString>> showJobMenuSheet(QWidget* context, MaintenanceJob job,
                                                     std::optional<QString> handyman);

}  // namespace app
