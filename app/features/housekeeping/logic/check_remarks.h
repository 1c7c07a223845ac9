#pragma once
// What a manager's check remarks raise as a task.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/work_moves/data/work_move.h"

namespace app {

class AppLocalizations;

// Titled "<place>: manager's remarks", the remarks one per line, starting at the check's time.
[[nodiscard]] TaskPrefill checkRemarksPrefill(const AppLocalizations& texts, const AssignmentFlat& flat);

}  // namespace app
