/*
 * Asks through ClockDoorHooks whether a clock-in goes on with or without location: one coroutine
 * opens a menu of two entries, the other a confirmation. A null context ends either one at once,
 * with no choice or with false, and nothing is asked.
 */
#include "app/features/timeclock/ui/widgets/skip_location_choice.h"

#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace app {

QCoro::Task<std::optional<LocationChoice>> showSkipLocationChoice(QWidget* context) {
  QPointer<QWidget> shown = context;
  if (!shown) co_return std::nullopt;
  const AppLocalizations& t = AppLocalizations::of(shown);
  const QList<DoorMenuEntry> entries{
      {QStringLiteral("clock-share-location"), QStringLiteral("share"), t.clockShareLocation(), std::nullopt,
       QStringLiteral("pin")},
      {QStringLiteral("clock-skip-location"), QStringLiteral("skip"), t.clockSkipLocation(), t.clockSkipLocationLine(),
       QStringLiteral("circleSlash")},
  };
  const QString title = t.clockIn();
  const std::optional<QString> chosen = co_await ClockDoorHooks::instance().menu(shown, title, entries);
  // The answer is compared with the second string of each entry above, so the two places must
  // change together. An empty answer equals neither and ends as no choice.
  if (chosen == QLatin1String("share")) co_return LocationChoice::share;
  if (chosen == QLatin1String("skip")) co_return LocationChoice::skip;
  co_return std::nullopt;
}

QCoro::Task<bool> offerSkipLocation(QWidget* context) {
  QPointer<QWidget> shown = context;
  if (!shown) co_return false;
  const AppLocalizations& t = AppLocalizations::of(shown);
  DoorConfirm ask;
  ask.title = t.clockSkipLocation();
  ask.body = t.clockSkipLocationLine();
  ask.confirmLabel = t.clockSkipLocation();
  ask.cancelLabel = t.commonNotNow();
  const bool confirmed = co_await ClockDoorHooks::instance().confirm(shown, ask);
  co_return confirmed;
}

}  // namespace app
