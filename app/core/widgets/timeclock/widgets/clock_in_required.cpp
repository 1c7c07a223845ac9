/*
 * Decides whether a member may start work, by two separate checks: being on the clock, and having
 * no other flat or job running. The flat functions turn a progress change into a yes or no for
 * "this is a start" and hand it to ensureClockedIn or ensureNothingOngoing, which return true at
 * once when it is no. Failed lookups are caught and count in the member's favour. The widget is
 * needed just for telling the member, so a refusal stands even when it has gone.
 */
#include "app/core/widgets/timeclock/widgets/clock_in_required.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace app {

namespace {

// The provider's value now; after a failed load (not while loading) one fresh load.
QCoro::Task<std::optional<Shift>> readActiveShiftNow(pobi::ProviderContainer& providers) {
  // A load already under way is waited for, not restarted.
  const auto now = providers.read(activeShiftProvider);
  if (now.hasError() && !now.isLoading()) providers.invalidate(activeShiftProvider);
  co_return co_await providers.future(activeShiftProvider);
}

const QString kFlatWork = QStringLiteral("flat");

// The name of the member's other running flat, else job; none when nothing runs or when that
// cannot be found out.
QCoro::Task<std::optional<QString>> otherRunningWork(pobi::ProviderContainer& providers, OngoingBesides besides) {
  try {
    const std::optional<QString> member = providers.read(currentUserIdProvider);
    if (!member) co_return std::nullopt;
    const HousekeepingRepository flats = providers.read(housekeepingRepositoryProvider);
    // The optional decides, not the text: a running flat with an empty name still counts. The job
    // is looked up when no flat was found.
    const std::optional<QString> flat = co_await flats.myFlatInProgress(besides.assignmentFlatId, *member);
    if (flat) co_return flat;
    const MaintenanceRepository jobs = providers.read(maintenanceRepositoryProvider);
    co_return co_await jobs.myJobInProgress(besides.jobId, *member);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

// A worker with no shift, or with one that is not active, is refused only when unsure is false.
bool mayBeginWork(const std::optional<Shift>& shift, bool isManager, bool unsure) {
  return isManager || unsure || (shift && shift->isActive());
}

QCoro::Task<bool> ensureClockedIn(QWidget* context, pobi::ProviderContainer& providers, bool required,
                                  QString noun) {
  if (!required) co_return true;
  QPointer<QWidget> shown = context;
  bool manager = false;
  try {
    // A profile that is not loaded leaves manager false, so the clock check below decides.
    const auto profile = providers.read(profileProvider);
    const ProfileValue* loaded = profile.valueOrNull();
    manager = loaded && loaded->has_value() && (*loaded)->hasAdminAccess();
  } catch (...) {
  }
  bool unsure = false;
  std::optional<Shift> shift;
  if (!manager) {
    bool failed = false;
    try {
      shift = co_await readActiveShiftNow(providers);
    } catch (...) {
      failed = true;
    }
    if (failed) {
      unsure = true;
    } else if (!shift || !shift->isActive()) {
      try {
        // No active shift was found, but an answer that came from the device is not certain, so it
        // must not stop the work.
        unsure = providers.read(activeShiftSourceProvider)->fromDevice;
      } catch (...) {
        unsure = true;
      }
    }
  }
  if (mayBeginWork(shift, manager, unsure)) co_return true;
  if (shown) {
    const AppLocalizations& t = AppLocalizations::of(shown);
    const QString title = t.clockInFirstTitle();
    const QString body = t.clockInFirstBody(noun);
    co_await ClockDoorHooks::instance().notice(shown, title, body);
  }
  co_return false;
}

QCoro::Task<bool> canBeginFlat(QWidget* context, pobi::ProviderContainer& providers,
                               std::optional<ProgressChange> change) {
  // No change, or one that does not set the start, makes this false and passes without reading the
  // shift.
  co_return co_await ensureClockedIn(context, providers, change && change->setsStart, kFlatWork);
}

QCoro::Task<bool> canTickFlat(QWidget* context, pobi::ProviderContainer& providers) {
  co_return co_await ensureClockedIn(context, providers, true, kFlatWork);
}

QCoro::Task<bool> ensureOnlyFlatInProgress(QWidget* context, pobi::ProviderContainer& providers,
                                           QString assignmentFlatId, std::optional<ProgressChange> change) {
  // Wider than the test in canBeginFlat: a move to inProgress counts even when it does not set the
  // start.
  const bool starting = change && (change->to == Progress::inProgress || change->setsStart);
  // jobId stays empty, as no job is being changed here.
  OngoingBesides besides{.assignmentFlatId = assignmentFlatId};
  co_return co_await ensureNothingOngoing(context, providers, starting, besides);
}

QCoro::Task<bool> ensureNothingOngoing(QWidget* context, pobi::ProviderContainer& providers, bool starting,
                                       OngoingBesides besides) {
  if (!starting) co_return true;
  QPointer<QWidget> shown = context;
  const std::optional<QString> running = co_await otherRunningWork(providers, besides);
  if (!running) co_return true;
  if (shown) {
    // A running item without a name still blocks, so the message shows a dash in its place.
    const QString name = running->isEmpty() ? QStringLiteral("\u2014") : *running;
    AppFeedback::error(shown, AppLocalizations::of(shown).hkOneOngoing(name));
  }
  co_return false;
}

}  // namespace app
