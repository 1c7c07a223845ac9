/*
 * Writes days and instants as zero-padded text, so four-digit years sort as text in date order.
 */
#include "app/core/time/day_key.h"

namespace app {

QString dayKey(const QDate& day) {
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString isoUtc(const pobi::Instant& instant) {
  const qint64 micros = instant.epochMicros();
  // C++ keeps the dividend's sign in a remainder, so instants before 1970 need the second step: -1
  // microsecond gives 999 here, not -1.
  const qint64 subMillis = ((micros % 1000) + 1000) % 1000;
  const QString base = instant.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  const qint64 fraction = ((micros % 1'000'000) + 1'000'000) % 1'000'000;
  if (subMillis == 0) return base + QStringLiteral(".%1Z").arg(fraction / 1000, 3, 10, QLatin1Char('0'));
  return base + QStringLiteral(".%1Z").arg(fraction, 6, 10, QLatin1Char('0'));
}

}  // namespace app
