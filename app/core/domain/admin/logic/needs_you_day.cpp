/*
 * Writes a date as year-month-day with leading zeros, so month 3 becomes 03.
 */
#include "app/core/domain/admin/logic/needs_you_day.h"

namespace app {

QString needsYouDay(const QDate& day) {
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace app
