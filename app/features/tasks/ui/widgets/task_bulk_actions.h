#pragma once
// What a manager does with several selected tasks at once: mark done, archive or restore, delete and
// nudge. Each writes one task after another, counts a task that fails as skipped and goes on,
// refreshes the task lists once at the end and reports both counts in one toast.
#include "app/core/domain/tasks/data/task_repository.h"
#include "app/features/tasks/ui/widgets/task_selection.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace app {

class AppLocalizations;

struct BulkOutcome {
  int done = 0;
  int skipped = 0;
  bool operator==(const BulkOutcome&) const = default;
};

enum class BulkKind { markDone, archive, restore, remove };

// A nudge reaches someone: not done, not archived, with at least one assignee row.
[[nodiscard]] bool isNudgeable(const Task& task);
// The listed tasks whose id is selected, in list order; selected ids not listed are ignored.
[[nodiscard]] QList<Task> bulkTargets(const QList<Task>& listed, const QSet<QString>& selection);
// Writes each id in turn, never side by side; a failed write counts as skipped.
QCoro::Task<BulkOutcome> writeEach(QStringList ids, std::function<QCoro::Task<void>(QString)> write);
// The toast's words and whether it is a success.
[[nodiscard]] std::pair<QString, bool> bulkReport(const AppLocalizations& l10n, BulkKind kind, BulkOutcome outcome);

struct BulkHandlers {
  std::function<void()> leaveSelection;
};

// Each runs to its end after the screen is gone; only the toast is dropped then.
QCoro::Task<void> bulkMarkDone(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                               BulkHandlers handlers);
QCoro::Task<void> bulkArchive(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                              bool archivedTab, BulkHandlers handlers);
// Asks first; anything but a confirmation keeps the selection.
QCoro::Task<void> bulkDelete(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                             BulkHandlers handlers);
QCoro::Task<void> bulkNudge(QWidget* screen, pobi::ProviderContainer& providers, QList<Task> targets,
                            BulkHandlers handlers);

// The managers' panel: nudge, archive (restore on the Archived tab) and delete, then mark done.
[[nodiscard]] TaskSelectPanel* managerSelectPanel(QWidget* screen, pobi::ProviderContainer& providers,
                                                  const QList<Task>& listed, const QSet<QString>& selection,
                                                  bool archivedTab, BulkHandlers handlers);

}  // namespace app
