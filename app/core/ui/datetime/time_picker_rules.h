#pragma once
// The rules of the time picker apart from its view: the 12- or 24-hour clock, the numbers on its
// dial and which one is selected, and what a tap on the dial or the AM / PM switch makes of the time.

#include "app/core/time/icu_patterns.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The clock is the platform's 24-hour setting (`uses24HourClock`, icu_patterns.h), which every
// time the app writes follows too.

// One number on the dial: the value a tap hands on, its label, its clock position (0 at the top,
// clockwise) and its distance from the centre.
struct DialEntry {
  int value = 0;
  QString label;
  int slot = 0;
  double radius = 0;
  bool operator==(const DialEntry&) const = default;
};

inline constexpr double kDialBox = 240;
inline constexpr double kDialOuterRadius = 96;
inline constexpr double kDialInnerRadius = 62;

// Minutes in fives; hours 1 to 12, and on a 24-hour clock an inner ring of 13 to 23 and 00.
[[nodiscard]] std::vector<DialEntry> dialEntries(bool minuteMode, bool clock24);
// The index of the last entry matching the time, or none (a minute off the fives selects nothing).
[[nodiscard]] std::optional<int> selectedDialEntry(const std::vector<DialEntry>& entries, bool minuteMode,
                                                   bool clock24, int hour, int minute);
// The centre of a dial position in the dial's 240 by 240 box.
[[nodiscard]] QPointF dialPoint(int slot, double radius);

// "07" on a 24-hour clock; "7", or "12" for hour 0 and 12, on a 12-hour clock.
[[nodiscard]] QString hourBoxText(int hour, bool clock24);
// The hour an hour tap on the dial gives.
[[nodiscard]] int hourFromDial(int value, bool clock24, bool pm);
// The hour after a tap on AM (`pm` false) or PM.
[[nodiscard]] int hourAfterDayPeriod(int hour, bool pm);
// A typed hour (max 23) or minute (max 59); the current value while the text is no number in range.
[[nodiscard]] int typedClockValue(const QString& text, int max, int current);
// The time as the Set button reads it, in the locale's form for the clock.
[[nodiscard]] QString formatPickedTime(int hour, int minute, bool clock24, const QString& localeName);

}  // namespace app
