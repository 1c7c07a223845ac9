/*
 * Turns an instant into a calendar day of the given zone and names that day relative to now.
 */
#include "app/features/chat/logic/chat_day.h"

#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"

namespace app {

QString chatDayKey(const pobi::Instant& instant, const QString& zone) {
  return dayKey(orgLocal(instant, zone).date());
}

QString chatDayLabel(const AppLocalizations& texts, const pobi::Instant& instant, const QString& zone,
                     const pobi::Instant& now) {
  const WallTime wall = orgLocal(instant, zone);
  const QDate day = wall.date();
  const QDate today = orgLocal(now, zone).date();
  // Calendar days count, not hours: a message of 23:50 seen at 00:10 gives 1, so Yesterday.
  const qint64 days = day.daysTo(today);
  if (days == 0) return texts.pickerToday();
  if (days == 1) return texts.dayYesterday();
  const QString& locale = texts.localeName();
  // At 7 the weekday would be today's own, so from there on, and for future days (negative), a
  // date is shown.
  if (days >= 2 && days <= 6) return formatWallPattern(wall, QStringLiteral("EEEE"), locale);
  return formatWallPattern(wall, day.year() == today.year() ? QStringLiteral("EEE d MMM") : QStringLiteral("d MMM yyyy"),
                           locale);
}

}  // namespace app
