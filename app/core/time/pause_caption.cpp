#include "app/core/time/pause_caption.h"

#include "app/core/time/viewer_clock.h"
#include "app/l10n/app_localizations.h"

#include <QTimeZone>

namespace app {

QString pausedCaption(const AppLocalizations& t, const pobi::Instant& end, const pobi::Instant& now, const QString& zone) {
  // A pause "until turned back on" is stored as a date in the year 9999.
  if (end.toDateTime().date().year() >= 9999) return t.chatPausedForever();
  const QTimeZone tz(zone.toUtf8());
  const QTimeZone in = tz.isValid() ? tz : QTimeZone::utc();
  const bool sameDay = end.toDateTime().toTimeZone(in).date() == now.toDateTime().toTimeZone(in).date();
  return t.chatPausedUntil(
      formatViewerInstant(end, t.localeName(), zone, sameDay ? QStringLiteral("HH:mm") : QStringLiteral("EEE HH:mm")));
}

}  // namespace app
