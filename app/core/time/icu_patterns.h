#pragma once
// Dates and numbers through ICU patterns in a given language, always with the digits 0-9 and the
// Gregorian calendar.

#include "app/core/time/work_clock.h"

#include <QString>
#include <QStringList>

namespace app {

// The wall time's fields written with an ICU date pattern ("EEE d MMM, HH:mm") in the locale.
[[nodiscard]] QString formatWallPattern(const WallTime& wall, const QString& pattern, const QString& localeName);

// The wall time written with the locale's own pattern for an ICU skeleton ("jm": hour and minute,
// in the locale's 12 or 24 hour habit).
[[nodiscard]] QString formatWallSkeleton(const WallTime& wall, const QString& skeleton, const QString& localeName);
// A day written from a date skeleton ("MMMd") in the order the app writes the language's dates: its
// English puts the day first ("28 Dec"), as its fixed patterns do, not the American "Dec 28".
[[nodiscard]] QString formatDateSkeleton(const WallTime& wall, const QString& skeleton, const QString& localeName);

// A number written with an ICU decimal pattern ("0.#") in the locale.
[[nodiscard]] QString formatNumberPattern(double value, const QString& pattern, const QString& localeName);

// The locale's first day of the week: 0 for Sunday, 1 for Monday .. 6 for Saturday. The bare "en"
// is the interface's British English, whose weeks begin on Monday.
[[nodiscard]] int firstDayOfWeek(const QString& localeName);

// The locale's narrow weekday names ("S", "M", ...), Sunday first.
[[nodiscard]] QStringList narrowWeekdayNames(const QString& localeName);

// The locale's two day-period names: AM, then PM.
[[nodiscard]] QStringList amPmNames(const QString& localeName);

}  // namespace app
