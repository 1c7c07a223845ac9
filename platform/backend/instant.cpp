/*
 * Converts between a count of microseconds since 1970 and calendar text, using its own day
 * arithmetic so that the last three fraction digits survive. Parsing checks the fields, turns the
 * date into a day number, adds the time and subtracts the zone offset; formatting splits the count
 * back into day and time of day. Both directions work for instants before 1970, where plain
 * integer division would round the wrong way.
 */
#include "platform/backend/instant.h"

#include "platform/async/clock.h"

#include <QRegularExpression>

namespace pobi {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
qint64 instantDaysFromCivil(qint64 y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01 y becomes 1969, era
  // 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2 ? 1 : 0;
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// Inverse of instantDaysFromCivil: it finds the 400-year era, then the year and March-based month
// in it, and moves January and February back to the next calendar year.
void instantCivilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
  z += 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<qint64>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2 ? 1 : 0;
}

// C++ division truncates toward zero, so -1 / 1000 is 0; the correction makes it -1. It applies
// only when there is a remainder and the signs differ.
qint64 floorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr qint64 kMicrosPerDay = 86'400'000'000LL;

}  // namespace

Instant Instant::fromDateTime(const QDateTime& dateTime) {
  return Instant(dateTime.toMSecsSinceEpoch() * 1000);
}

Instant Instant::now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }

Instant Instant::nowOn(const Clock& clock) { return Instant(clock.nowMs() * 1000); }

qint64 Instant::epochMillis() const { return floorDiv(micros_, 1000); }

QDateTime Instant::toDateTime() const { return QDateTime::fromMSecsSinceEpoch(epochMillis(), Qt::UTC); }

std::optional<Instant> Instant::parse(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const int year = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  const int day = m.captured(3).toInt();
  const int hour = m.captured(4).toInt();
  const int minute = m.captured(5).toInt();
  const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
  // Second 60 is let through and rolls over in the sum below: 23:59:60 equals 00:00:00 of the next
  // day. Hour 24 passes only with minute and second 0.
  if (!QDate::isValid(year, month, day) || hour > 24 || minute > 59 || second > 60) return std::nullopt;
  if (hour == 24 && (minute != 0 || second != 0)) return std::nullopt;

  QString fraction = m.captured(7).left(6);
  qint64 fractionMicros = 0;
  // Padded on the right, because the digits are a fraction: ".5" becomes 500000, and ".1234567"
  // was already cut to 123456.
  if (!fraction.isEmpty()) fractionMicros = fraction.leftJustified(6, QLatin1Char('0')).toLongLong();

  qint64 offsetSeconds = 0;
  const QString zone = m.captured(8);
  if (!zone.isEmpty() && zone != QLatin1String("Z") && zone != QLatin1String("z")) {
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int oh = digits.left(2).toInt();
    const int om = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    if (oh > 23 || om > 59) return std::nullopt;
    // The offset is local time minus UTC, hence the subtraction below: 12:00+02:00 gives 7200
    // seconds and ends as 10:00 UTC.
    offsetSeconds = (oh * 3600 + om * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
  }

  const qint64 days = instantDaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const qint64 secs = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  return Instant(secs * 1'000'000 + fractionMicros);
}

QString Instant::toString() const {
  // Flooring keeps inDay at 0 or above. For micros_ = -1 the day is -1 and inDay 86399999999,
  // which prints as 1969-12-31T23:59:59.999999.
  const qint64 days = floorDiv(micros_, kMicrosPerDay);
  const qint64 inDay = micros_ - days * kMicrosPerDay;
  qint64 y = 0;
  unsigned mo = 0;
  unsigned d = 0;
  instantCivilFromDays(days, y, mo, d);
  const qint64 secs = inDay / 1'000'000;
  const qint64 frac = inDay % 1'000'000;
  return QStringLiteral("%1-%2-%3T%4:%5:%6.%7+00:00")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(mo, 2, 10, QLatin1Char('0'))
      .arg(d, 2, 10, QLatin1Char('0'))
      .arg(secs / 3600, 2, 10, QLatin1Char('0'))
      .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(secs % 60, 2, 10, QLatin1Char('0'))
      .arg(frac, 6, 10, QLatin1Char('0'));
}

}  // namespace pobi
