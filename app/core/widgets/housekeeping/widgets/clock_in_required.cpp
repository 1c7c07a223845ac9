/*
 * Coroutine gates asked before flat or job work starts or a line is ticked; each answers true when
 * the action may go on. Two hand the question to ensureClockedIn with the flat wording key. The
 * other two look up the member's running work through the repositories and, when some is found,
 * show an error naming it and answer false.
 */
#include "app/core/widgets/housekeeping/widgets/clock_in_required.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace app {

namespace {

const QString kFlatWork = QStringLiteral("flat");

// The name of the member's other running flat, else job; none when nothing runs or when that
// cannot be found out.
QCoro::Task<std::optional<QString>> otherRunningWork(pobi::ProviderContainer& providers, OngoingBesides besides) {
  try {
    const std::optional<QString> member = providers.read(currentUserIdProvider);
    if (!member) co_return std::nullopt;
    const HousekeepingRepository flats = providers.read(housekeepingRepositoryProvider);
    const std::optional<QString> flat = co_await flats.myFlatInProgress(besides.assignmentFlatId, *member);
    // A running flat wins: the jobs are then not queried.
    if (flat) co_return flat;
    const MaintenanceRepository jobs = providers.read(maintenanceRepositoryProvider);
    co_return co_await jobs.myJobInProgress(besides.jobId, *member);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

QCoro::Task<bool> canBeginFlat(QWidget* context, pobi::ProviderContainer& providers,
                               std::optional<ProgressChange> change) {
  // No change, or one that does not set the start, passes false.
  co_return co_await ensureClockedIn(context, providers, change && change->setsStart, kFlatWork);
}

QCoro::Task<bool> canTickFlat(QWidget* context, pobi::ProviderContainer& providers) {
  co_return co_await ensureClockedIn(context, providers, true, kFlatWork);
}

QCoro::Task<bool> ensureOnlyFlatInProgress(QWidget* context, pobi::ProviderContainer& providers,
                                           QString assignmentFlatId, std::optional<ProgressChange> change) {
  // Wider than the test in canBeginFlat: a move to inProgress with setsStart false still counts as
  // starting.
  const bool starting = change && (change->to == Progress::inProgress || change->setsStart);
  OngoingBesides besides{.assignmentFlatId = assignmentFlatId};
  co_return co_await ensureNothingOngoing(context, providers, starting, besides);
}

QCoro::Task<bool> ensureNothingOngoing(QWidget* context, pobi::ProviderContainer& providers, bool starting,
                                       OngoingBesides besides) {
  if (!starting) co_return true;
  // The widget may be destroyed during the await; the message is then dropped, but the answer
  // stays false.
  QPointer<QWidget> shown = context;
  const std::optional<QString> running = co_await otherRunningWork(providers, besides);
  if (!running) co_return true;
  if (shown) {
    // An empty name still means running work, so it blocks and shows a dash.
    const QString name = running->isEmpty() ? QStringLiteral("\u2014") : *running;
    AppFeedback::error(shown, AppLocalizations::of(shown).hkOneOngoing(name));
  }
  co_return false;
}

}  // namespace app
