#pragma once
// Times as a member sees them: in their own profile zone when set, followed by the short zone name.

#include "platform/backend/instant.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace app {

class Profile;
class WallTime;
}  // namespace app

namespace pobi {
class WatchScope;
}

namespace app {

inline constexpr const char* kViewerInstantPattern = "EEE d MMM, HH:mm";

// The profile's own zone when it has one the database knows, else the organisation's.
[[nodiscard]] QString viewerZoneOf(const Profile* profile);
// The same for the signed-in member, watched through the scope so a change of zone rebuilds it.
[[nodiscard]] QString viewerZoneIn(pobi::WatchScope& w);

// "Tue 4 Mar, 09:30 London": the instant in the zone, written with the ICU pattern in the locale,
// then a space and the short zone name. A zone the database does not know gives way to the
// organisation's (then UTC).
[[nodiscard]] QString formatViewerInstant(const QDateTime& instant, const QString& localeName, const QString& zone,
                                          const QString& pattern = QString::fromLatin1(kViewerInstantPattern));
[[nodiscard]] QString formatViewerInstant(const pobi::Instant& instant, const QString& localeName,
                                          const QString& zone,
                                          const QString& pattern = QString::fromLatin1(kViewerInstantPattern));

// A moment as the member reads it wherever a screen shows one: in `zone` (the viewer's), written with
// the ICU pattern in the locale, followed by a space and the zone's short name when that zone's
// clock reads otherwise than the organisation's, so a time away from the organisation's clock is
// never left unnamed. "14:05", "3 Mar, 14:05 London".
[[nodiscard]] QString formatViewerTime(const pobi::Instant& instant, const QString& localeName, const QString& zone,
                                       const QString& pattern);

// "09:00 – 17:30 London"; across days "22:00 – Wed 06:00 London".
[[nodiscard]] QString formatViewerRange(const QDateTime& start, const QDateTime& end, const QString& localeName,
                                        const QString& zone, bool withZone = true);
[[nodiscard]] QString formatViewerRange(const pobi::Instant& start, const pobi::Instant& end,
                                        const QString& localeName, const QString& zone, bool withZone = true);

// A clock time as the list of `day` writes it: "23:30" when the reading falls on that day, else with its
// short weekday, "Wed 23:30", so a time of another day never reads as one later that day.
[[nodiscard]] QString formatWallTimeOn(const WallTime& wall, const QDate& day, const QString& localeName);
// The short weekday alone ("Wed"), or none on `day`: for a time written with more after it (its
// zone's name), where the weekday stands before the whole.
[[nodiscard]] std::optional<QString> weekdayOffDay(const WallTime& wall, const QDate& day, const QString& localeName);

// "09:00 – 17:30" kept as one left-to-right run in a right-to-left language, where the two ends and
// any zone names would otherwise change places; in the others the plain text.
[[nodiscard]] QString timeRangeText(QStringView localeName, const QString& from, const QString& to);
// One time (with its zone name) kept as one left-to-right run in a right-to-left language ("London
// 09:30" otherwise); in the others the plain text, whose own direction already holds it.
[[nodiscard]] QString isolatedTime(QStringView localeName, const QString& time);

}  // namespace app
