#pragma once
// The three states of a checklist line, shared by the lines of a housekeeping round's checklist and
// the steps of a maintenance job. The backend stores them by name in the "status" column.

#include <QString>

namespace app {

enum class ChecklistStatus { pending, done, issue };

// "pending", "done" or "issue".
[[nodiscard]] QString checklistStatusName(ChecklistStatus status);
// "done" and "issue" as such (exactly, case included); every other text reads as pending.
[[nodiscard]] ChecklistStatus checklistStatusFrom(const QString& stored);

} // namespace app
