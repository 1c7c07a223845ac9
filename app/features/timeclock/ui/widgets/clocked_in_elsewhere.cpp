/*
 * Asks in a sheet whether to switch to the organisation where the shift is running, and switches
 * on a yes.
 */
#include "app/features/timeclock/ui/widgets/clocked_in_elsewhere.h"

#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace app {

QCoro::Task<void> showClockedInElsewhere(QWidget* context, pobi::ProviderContainer& providers, ElsewhereShift other,
                                         QString zone) {
  QPointer<QWidget> shown = context;
  if (!shown) co_return;
  const AppLocalizations& t = AppLocalizations::of(shown);
  // The start is shown as wall time in the given zone, so an instant of 06:30 UTC reads as 08:30
  // in a zone two hours ahead.
  const WallTime wall = OrgClock::inZone(other.clockInAt, knownZoneOr(zone));
  const QString since = formatWallSkeleton(wall, QStringLiteral("jm"), t.localeName());
  DoorConfirm ask;
  ask.title = t.clockElsewhereTitle();
  ask.body = t.clockElsewhereBody(other.orgName, since);
  ask.confirmLabel = t.phoneSwitchTo(other.orgName);
  ask.cancelLabel = t.commonNotNow();
  ask.glyph = QStringLiteral("stopwatch");
  const bool go = co_await ClockDoorHooks::instance().confirm(shown, ask);
  if (!go) co_return;
  const QString orgId = other.orgId;
  // Nothing is caught here, so an error from the switch reaches the awaiting caller.
  co_await ClockDoorHooks::instance().switchOrg(providers, orgId);
}

}  // namespace app
