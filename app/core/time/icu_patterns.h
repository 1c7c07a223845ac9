#pragma once
// Dates and numbers through ICU patterns in a given language, always with the digits 0-9 and the
// Gregorian calendar.

#include "app/core/time/work_clock.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The wall time's fields written with an ICU date pattern ("EEE d MMM, HH:mm") in the locale.
[[nodiscard]] QString formatWallPattern(const WallTime& wall, const QString& pattern, const QString& localeName);

// The wall time written with the locale's own pattern for an ICU skeleton. Its "j" (the hour of
// the clock in use: "jm" for hour and minute) follows the platform's 12 or 24 hour setting, as the
// time picker does, so a time reads as the member picked it whatever the language's habit.
[[nodiscard]] QString formatWallSkeleton(const WallTime& wall, const QString& skeleton, const QString& localeName);
// A day written from a date skeleton ("MMMd") in the order the app writes the language's dates: its
// English puts the day first ("28 Dec"), as its fixed patterns do, not the American "Dec 28".
[[nodiscard]] QString formatDateSkeleton(const WallTime& wall, const QString& skeleton, const QString& localeName);

// The platform's 24-hour setting: the system locale's short time format shows no AM / PM. Tests
// (and a future preference) may put a value in its place; none gives the platform back.
[[nodiscard]] bool uses24HourClock();
void setUses24HourClockOverride(std::optional<bool> value);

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
