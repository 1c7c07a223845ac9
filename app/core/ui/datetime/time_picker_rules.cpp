/*
 * Turns an hour and minute into dial numbers, box text and a formatted time, and turns taps and
 * typed text back into values. Hours stay 0 to 23 throughout; the 12-hour clock exists only in
 * labels and in `% 12` sums. An index from selectedDialEntry fits only the list it was given.
 */
#include "app/core/ui/datetime/time_picker_rules.h"

#include "app/core/time/icu_patterns.h"

#include <cmath>
#include <numbers>

namespace app {

namespace {
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

std::vector<DialEntry> dialEntries(bool minuteMode, bool clock24) {
  std::vector<DialEntry> out;
  if (minuteMode) {
    for (int i = 0; i < 12; ++i) out.push_back({5 * i, twoDigits(5 * i), i, kDialOuterRadius});
    return out;
  }
  for (int i = 1; i <= 12; ++i) out.push_back({i, QString::number(i), i % 12, kDialOuterRadius});
  // The last step, i = 24, gives value 0, label "00" and slot 0, so midnight stands inside the 12.
  if (clock24)
    for (int i = 13; i <= 24; ++i) out.push_back({i % 24, twoDigits(i % 24), i % 12, kDialInnerRadius});
  return out;
}

std::optional<int> selectedDialEntry(const std::vector<DialEntry>& entries, bool minuteMode, bool clock24, int hour,
                                     int minute) {
  std::optional<int> selected;
  for (int i = 0; i < int(entries.size()); ++i) {
    const int v = entries[size_t(i)].value;
    // On a 12-hour clock hours 0 and 12 both select the entry 12, as 12 % 12 is 0.
    const bool match = minuteMode ? v == minute : clock24 ? v == hour : v % 12 == hour % 12;
    if (match) selected = i;
  }
  return selected;
}

QPointF dialPoint(int slot, double radius) {
  const double a = slot * std::numbers::pi / 6;
  // Y grows downwards, hence the minus: slot 3 at radius 96 gives (216, 120), right of the centre.
  return {kDialBox / 2 + radius * std::sin(a), kDialBox / 2 - radius * std::cos(a)};
}

QString hourBoxText(int hour, bool clock24) {
  if (clock24) return twoDigits(hour);
  const int h = hour % 12;
  return QString::number(h == 0 ? 12 : h);
}

int hourFromDial(int value, bool clock24, bool pm) {
  if (clock24) return value;
  // A tap on 12 gives 0 for AM and 12 for PM.
  return value % 12 + (pm ? 12 : 0);
}

int hourAfterDayPeriod(int hour, bool pm) {
  if (pm && hour < 12) return hour + 12;
  if (!pm && hour > 11) return hour - 12;
  return hour;
}

QString formatPickedTime(int hour, int minute, bool clock24, const QString& localeName) {
  const WallTime at(QDate(2000, 1, 1), QTime(hour, minute));
  return clock24 ? formatWallPattern(at, QStringLiteral("HH:mm"), localeName)
                 : formatWallSkeleton(at, QStringLiteral("hm"), localeName);
}

int typedClockValue(const QString& text, int max, int current) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value >= 0 && value <= max ? value : current;
}

}  // namespace app
