#pragma once
// Whether a job's findings (the handyman's note, steps marked as a problem) are worth a task, and
// the task editor's values that raise one. `noteCounts` is false once the note was dealt with.
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/work_moves/data/work_move.h"

#include <optional>

namespace app {

class AppLocalizations;

[[nodiscard]] bool hasJobAttentionToRaise(const MaintenanceJob& job, bool noteCounts);
[[nodiscard]] std::optional<pobi::Instant> jobAttentionFlaggedAt(const MaintenanceJob& job, bool noteCounts);
[[nodiscard]] QString jobAttentionDescription(const AppLocalizations& texts, const MaintenanceJob& job, bool noteCounts);
[[nodiscard]] TaskPrefill jobAttentionPrefill(const AppLocalizations& texts, const MaintenanceJob& job, bool noteCounts);

}  // namespace app
