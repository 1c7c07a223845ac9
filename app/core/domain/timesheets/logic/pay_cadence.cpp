/*
 * Finds the pay period that holds a date by counting whole periods from an anchor, backwards as
 * well as forwards. periodContaining does the arithmetic; next and previous step one day over a
 * period's edge and ask it again, and periodsBetween repeats next, so neighbouring periods meet
 * without a gap or overlap. Nothing is stored per period: the same cadence and date give the same
 * answer.
 */
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <QHash>

#include <algorithm>

namespace app {

namespace {

// Division rounded toward minus infinity, so dates before the anchor fall into earlier periods.
qint64 floorDiv(qint64 a, qint64 b) {
  const qint64 q = a / b;
  // C++ division truncates toward zero: -1 / 12 gives 0 with a remainder and differing signs, so
  // the result becomes -1, while the exact -12 / 12 stays -1.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

QString payCycleName(PayCycle cycle) {
  switch (cycle) {
    case PayCycle::days: return QStringLiteral("days");
    case PayCycle::weeks: return QStringLiteral("weeks");
    case PayCycle::months: return QStringLiteral("months");
  }
  return QStringLiteral("weeks");
}

QDate dateOnly(const QDateTime& moment) { return moment.toLocalTime().date(); }

// Mixes the same three fields that operator== compares, so equal cadences hash alike.
size_t qHash(const PayCadence& c, size_t seed) { return qHashMulti(seed, int(c.cycle()), c.n(), c.anchor()); }

QDate addDays(const QDate& date, int k) { return date.addDays(k); }

QDate addMonthsClamped(const QDate& date, int k) {
  // Months are counted as one running number, so a negative k crosses years: January 2024 with k =
  // -1 gives 24287, which is year 2023 and month 12.
  const qint64 t = qint64(date.year()) * 12 + (date.month() - 1) + k;
  const int year = int(floorDiv(t, 12));
  const int month = int(t - qint64(year) * 12) + 1;
  return QDate(year, month, std::min(date.day(), daysInMonth(year, month)));
}

QDate startOfWeek(const QDate& date, int weekStart) {
  // Adding 7 keeps the remainder from going negative: for a Wednesday (3) and a Sunday start (7)
  // it is 3, three days back.
  return date.addDays(-((date.dayOfWeek() - weekStart + 7) % 7));
}

PayCadence::PayCadence(PayCycle cycle, int n, const QDate& anchor) : cycle_(cycle), n_(std::max(1, n)), anchor_(anchor) {}

PayCadence PayCadence::fallback(const std::optional<QDate>& anchor, const std::optional<QString>& cycleType,
                                const std::optional<QDate>& firstLockedStart, std::optional<int> n, const QDate& today,
                                int weekStart) {
  const PayCycle cycle = cycleType == QLatin1String("days")     ? PayCycle::days
                         : cycleType == QLatin1String("months") ? PayCycle::months
                                                                : PayCycle::weeks;
  QDate start;
  // An invalid anchor is treated like a missing one.
  if (anchor && anchor->isValid()) start = *anchor;
  else if (cycle == PayCycle::months) start = QDate(today.year(), today.month(), 1);
  else if (cycle == PayCycle::days && firstLockedStart && firstLockedStart->isValid()) start = *firstLockedStart;
  else start = startOfWeek(today, weekStart);
  return PayCadence(cycle, n.value_or(1), start);
}

DateRange PayCadence::periodContaining(const QDate& d) const {
  if (cycle_ == PayCycle::months) {
    // This counts calendar months only and ignores the day, so k may be one period too far. With a
    // monthly anchor of 15 January and d = 10 March, k = 2 starts on 15 March; the loop steps back
    // to 15 February and the period ends on 14 March.
    const qint64 m = qint64(d.year() - anchor_.year()) * 12 + (d.month() - anchor_.month());
    qint64 k = floorDiv(m, n_);
    // Every start comes from the anchor itself, so a 31st anchor returns to the 31st after a short month.
    QDate start = addMonthsClamped(anchor_, int(k * n_));
    while (start > d) start = addMonthsClamped(anchor_, int(--k * n_));
    QDate next = addMonthsClamped(anchor_, int((k + 1) * n_));
    while (next <= d) {
      ++k;
      start = next;
      next = addMonthsClamped(anchor_, int((k + 1) * n_));
    }
    return {start, next.addDays(-1)};
  }
  const qint64 length = cycle_ == PayCycle::days ? n_ : 7LL * n_;
  // With a weekly anchor of Monday 1 January 2024, 31 December 2023 is -1 days away, so k = -1 and
  // the period runs from 25 to 31 December.
  const qint64 k = floorDiv(anchor_.daysTo(d), length);
  const QDate start = anchor_.addDays(k * length);
  return {start, start.addDays(length - 1)};
}

DateRange PayCadence::next(const DateRange& period) const { return periodContaining(period.end.addDays(1)); }

DateRange PayCadence::previous(const DateRange& period) const { return periodContaining(period.start.addDays(-1)); }

QList<DateRange> PayCadence::periodsBetween(const QDate& from, const QDate& to) const {
  QList<DateRange> out;
  // When from is after to, the list is empty unless both dates share a period, which is then
  // returned once.
  for (DateRange p = periodContaining(from); p.start <= to; p = next(p)) out << p;
  return out;
}

}  // namespace app
