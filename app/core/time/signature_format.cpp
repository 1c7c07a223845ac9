/*
 * Writes an instant as a bare time on the zone's current day and with its date otherwise, leaving
 * the text and the zone name to formatViewerTime.
 */
#include "app/core/time/signature_format.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "platform/async/clock.h"

namespace app {

QString SignatureFormat::stamp(const pobi::Instant& instant, const QString& zone, bool alwaysDate,
                               const QString& localeName) {
  const QString z = knownZoneOr(zone);
  const QString locale = localeName.isEmpty() ? QStringLiteral("en") : localeName;
  const WallTime wall = orgLocal(instant, z);
  // Both days are read in one zone: at 23:30 UTC on 1 July, London already has 2 July.
  const QDate today = orgLocal(pobi::Clock::instance().now().toUTC(), z).date();
  return formatViewerTime(instant, locale, z,
                          (wall.date() == today && !alwaysDate) ? QStringLiteral("HH:mm") : QStringLiteral("d MMM, HH:mm"));
}

}  // namespace app
