/*
 * Turns instants into text in a viewer's zone. The formatViewer functions first settle the zone
 * with knownZoneOr, because orgLocal throws on an unknown name, then read the wall time and pass
 * it to formatWallPattern. They differ in when they add the short zone name: formatViewerInstant
 * does so in every case, formatViewerTime only when the organisation's clock reads otherwise,
 * formatViewerRange when asked.
 */
#include "app/core/time/viewer_clock.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/profile.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/util/bidi_isolate.h"
#include "platform/ui/watch_scope.h"

namespace app {

// The zone is read while the watched value is alive: a pointer into it would outlive the copy.
QString viewerZoneIn(pobi::WatchScope& w) {
  const auto me = w.watch(profileProvider);
  const ProfileValue* value = me.valueOrNull();
  // Two things can be absent, the watched value and the profile inside it; either gives a null
  // pointer and so the organisation's zone.
  return viewerZoneOf(value && *value ? &**value : nullptr);
}

QString viewerZoneOf(const Profile* profile) {
  if (profile && profile->timezone() && !profile->timezone()->isEmpty() && isKnownZone(*profile->timezone()))
    return *profile->timezone();
  return knownZoneOr(std::nullopt);
}

QString formatViewerInstant(const QDateTime& instant, const QString& localeName, const QString& zone,
                            const QString& pattern) {
  const QString z = knownZoneOr(zone);
  return formatWallPattern(orgLocal(instant, z), pattern, localeName) + QLatin1Char(' ') + shortZoneName(z);
}

QString formatViewerInstant(const pobi::Instant& instant, const QString& localeName, const QString& zone,
                            const QString& pattern) {
  return formatViewerInstant(instant.toDateTime(), localeName, zone, pattern);
}

QString formatViewerTime(const pobi::Instant& instant, const QString& localeName, const QString& zone,
                         const QString& pattern) {
  const QString z = knownZoneOr(zone);
  const WallTime wall = orgLocal(instant, z);
  QString text = formatWallPattern(wall, pattern, localeName);
  // Readings are compared at this instant, not zone names: with the organisation in Europe/London,
  // 14:05 in Europe/Lisbon stays bare, while the same moment in Europe/Paris becomes "15:05
  // Paris".
  if (orgLocal(instant, OrgClock::timezone()) != wall) text += QLatin1Char(' ') + shortZoneName(z);
  return text;
}

QString formatViewerRange(const QDateTime& start, const QDateTime& end, const QString& localeName,
                          const QString& zone, bool withZone) {
  const QString z = knownZoneOr(zone);
  const WallTime from = orgLocal(start, z);
  const WallTime to = orgLocal(end, z);
  const QString hm = QStringLiteral("HH:mm");
  QString endText = formatWallPattern(to, hm, localeName);
  // The weekday depends on the dates in the viewer's zone, so one shift may show it to one viewer
  // and not to another.
  if (from.date() != to.date())
    endText = formatWallPattern(to, QStringLiteral("EEE"), localeName) + QLatin1Char(' ') + endText;
  QString text = formatWallPattern(from, hm, localeName) + QStringLiteral(" \u2013 ") + endText;
  if (withZone) text += QLatin1Char(' ') + shortZoneName(z);
  return text;
}

std::optional<QString> weekdayOffDay(const WallTime& wall, const QDate& day, const QString& localeName) {
  if (wall.date() == day) return std::nullopt;
  // The weekday is that of the reading itself, not of `day`.
  return formatWallPattern(wall, QStringLiteral("EEE"), localeName);
}

QString formatWallTimeOn(const WallTime& wall, const QDate& day, const QString& localeName) {
  return formatWallPattern(wall, wall.date() == day ? QStringLiteral("HH:mm") : QStringLiteral("EEE HH:mm"), localeName);
}

QString isolatedTime(QStringView localeName, const QString& time) {
  if (!isRightToLeftLanguage(localeName)) return time;
  // U+2066 opens a left-to-right isolate and U+2069 closes it; both are needed, or the direction
  // would run on into the text that follows.
  return QChar(0x2066) + time + QChar(0x2069);
}

QString timeRangeText(QStringView localeName, const QString& from, const QString& to) {
  // The range is joined before it is isolated, so both ends sit in one run and keep their order.
  return isolatedTime(localeName, from + QStringLiteral(" \u2013 ") + to);
}

QString formatViewerRange(const pobi::Instant& start, const pobi::Instant& end, const QString& localeName,
                          const QString& zone, bool withZone) {
  return formatViewerRange(start.toDateTime(), end.toDateTime(), localeName, zone, withZone);
}

}  // namespace app
