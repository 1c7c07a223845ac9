#include "app/core/widgets/timeclock/widgets/clock_in_required.h"

#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace app {

namespace {

// The provider's value now; after a failed load (not while loading) one fresh load.
QCoro::Task<std::optional<Shift>> readActiveShiftNow(pobi::ProviderContainer& providers) {
  const auto now = providers.read(activeShiftProvider);
  if (now.hasError() && !now.isLoading()) providers.invalidate(activeShiftProvider);
  co_return co_await providers.future(activeShiftProvider);
}

}  // namespace

bool mayBeginWork(const std::optional<Shift>& shift, bool isManager, bool unsure) {
  return isManager || unsure || (shift && shift->isActive());
}

QCoro::Task<bool> ensureClockedIn(QWidget* context, pobi::ProviderContainer& providers, bool required,
                                  QString noun) {
  if (!required) co_return true;
  QPointer<QWidget> shown = context;
  bool manager = false;
  try {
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

}  // namespace app
