/*
 * Counts worked time by cutting spans to a window: the day's total adds up its shifts, and a shift
 * carried into today is cut at the organisation's midnight and loses the pauses after it.
 */
#include "app/features/tracking/logic/day_worked.h"

#include "app/core/time/work_clock.h"

#include <algorithm>

namespace app {

namespace {

using Micros = std::chrono::microseconds;

Micros span(const pobi::Instant& from, const pobi::Instant& to) {
  return Micros(std::max<qint64>(0, to.epochMicros() - from.epochMicros()));
}

// Spans that don't meet put the later start after the earlier end; span turns that into zero.
Micros overlap(const pobi::Instant& from, const pobi::Instant& to, const pobi::Instant& start, const pobi::Instant& end) {
  return span(std::max(from, start), std::min(to, end));
}

pobi::Instant midnightOf(const QDate& day) { return orgDayWindowUtc(day, OrgClock::timezone()).first; }

}  // namespace

bool begunBeforeDay(const Shift& shift, const QDate& day) { return shift.clockInAt() < midnightOf(day); }

Micros activeFrom(const Shift& shift, const pobi::Instant& from, const pobi::Instant& now,
                  const QList<WorkPause>& pauses) {
  const pobi::Instant end = shift.clockOutAt().value_or(now);
  const pobi::Instant start = std::max(from, shift.clockInAt());
  Micros worked = span(start, end);
  // A pause still open in the list is the shift's own running one, whose start the shift holds; one
  // the list has not heard of yet is there too.
  for (const WorkPause& p : pauses)
    if (p.resumedAt) worked -= overlap(p.pausedAt, *p.resumedAt, start, end);
  if (shift.isPaused()) worked -= overlap(*shift.pausedAt(), end, start, end);
  // In at 22:00, paused 23:30 to 00:30, now 03:00, counted from 00:00: 3 h less the 30 min after
  // midnight gives 2 h 30 min.
  return std::clamp(worked, Micros(0), shift.activeElapsed(now));
}

Micros workedOnDay(const QList<Shift>& shifts, const QDate& day, bool today, const pobi::Instant& now,
                   const QHash<QString, QList<WorkPause>>& pauses) {
  Micros worked{0};
  const pobi::Instant midnight = midnightOf(day);
  for (const Shift& s : shifts)
    worked += today && s.clockInAt() < midnight ? activeFrom(s, midnight, now, pauses.value(s.id())) : s.activeElapsed(now);
  return worked;
}

}  // namespace app
