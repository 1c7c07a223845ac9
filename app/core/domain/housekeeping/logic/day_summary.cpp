/*
 * Turns a day-counts row into numbers with a progress share, and lays out the dates of a month
 * grid, both worked out from the arguments alone.
 */
#include "app/core/domain/housekeeping/logic/day_summary.h"

#include "app/core/data/json_row.h"

namespace app {

DaySummary DaySummary::fromCounts(const QJsonObject& json, int waiting) {
  const JsonRow row(json, "day counts row");
  DaySummary s;
  s.flats = row.wholeNumber(QStringLiteral("flats"), 0);
  s.housekeepers = row.wholeNumber(QStringLiteral("housekeepers"), 0);
  s.finished = row.wholeNumber(QStringLiteral("finished"), 0);
  (void)row.optWholeNumber(QStringLiteral("in_progress"));
  s.waiting = waiting;
  return s;
}

// Unheld places count as work too: 3 finished of 4 planned with 2 waiting gives 3 / 6 = 0.5.
double DaySummary::plannedProgress() const {
  const int planned = flats + waiting;
  return planned == 0 ? 0.0 : double(finished) / double(planned);
}

QList<QDate> monthGridDates(const QDate& month) {
  const QDate first(month.year(), month.month(), 1);
  const int lead = (first.dayOfWeek() + 6) % 7;
  const QDate start = first.addDays(-lead);
  // Rounds up to whole weeks: a 31-day month starting on a Saturday has lead 5, so (5 + 31 + 6) /
  // 7 = 6 weeks, 42 dates.
  const int count = ((lead + first.daysInMonth() + 6) / 7) * 7;
  QList<QDate> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.append(start.addDays(i));
  return out;
}

}  // namespace app
