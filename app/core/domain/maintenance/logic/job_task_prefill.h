#pragma once
// What a job gives the new task it is moved to.
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/work_moves/data/work_move.h"

namespace app {

class AppLocalizations;

[[nodiscard]] TaskPrefill taskPrefillFromJob(const AppLocalizations& texts, const MaintenanceJob& job);

}  // namespace app
