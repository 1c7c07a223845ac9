/*
 * Works out repeats, clashes, planned hours, attendance and week bounds from the arguments alone.
 * Repeats stay in wall time, while the other rules compare instants; weekWindow is where wall time
 * is turned into instants. Attendance rests on clockInFor, which looks for a clocked shift linked
 * to the plan before it guesses by worker and time.
 */
#include "app/core/domain/scheduling/logic/schedule_rules.h"

#include "app/core/domain/timeclock/data/shift.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace app {

namespace {

constexpr qint64 kEarlyClockInSecs = 2 * 60 * 60;
constexpr qint64 kLateAfterSecs = 15 * 60;

// Wall times are reckoned on a zone-free calendar, so every day has 24 hours.
QDateTime plain(const WallTime& w) { return QDateTime(w.date(), w.time(), Qt::UTC); }

}  // namespace

QList<std::pair<WallTime, WallTime>> expandRepeat(const WallTime& start, const WallTime& end, const RepeatRule& rule) {
  // Measured with dates included, so 22:00 to 06:00 on the next day is 8 hours and each repeat
  // also ends on the day after it starts.
  const qint64 lengthMs = plain(start).msecsTo(plain(end));
  const QDate startDay = start.date();
  // Without a valid last day the limit is the start day, so the loop never runs and the first
  // occurrence stands alone.
  const QDate limit = std::min(rule.lastDay.isValid() ? rule.lastDay : startDay, startDay.addDays(kRepeatMaxDays));
  // Repeats drop the start's seconds; the first pair keeps them.
  const QTime at(start.time().hour(), start.time().minute());
  QList<std::pair<WallTime, WallTime>> out{{start, end}};
  for (QDate day = startDay.addDays(1); day <= limit; day = day.addDays(1)) {
    if (!rule.weekdays.contains(day.dayOfWeek())) continue;
    const WallTime from(day, at);
    out.append({from, WallTime::fieldsOf(plain(from).addMSecs(lengthMs))});
  }
  return out;
}

bool overlapsExisting(const PlannedShift& shift, const QList<PlannedShift>& existing,
                      const std::optional<QString>& ignoreId) {
  if (!shift.workerId) return false;
  return std::any_of(existing.begin(), existing.end(), [&](const PlannedShift& other) {
    // An empty ignoreId equals no id, so nothing is left out.
    return other.id != ignoreId && other.workerId == shift.workerId && shift.startsAt < other.endsAt &&
           other.startsAt < shift.endsAt;
  });
}

QList<WorkerHours> weeklyTotals(const QList<PlannedShift>& shifts) {
  QList<WorkerHours> out;
  for (const PlannedShift& s : shifts) {
    if (!s.workerId) continue;
    auto at = std::find_if(out.begin(), out.end(), [&](const WorkerHours& h) { return h.workerId == *s.workerId; });
    if (at == out.end()) {
      out.append({*s.workerId, {}});
      // Appending may move the list's storage, so the iterator is taken afresh before it is used
      // below.
      at = out.end() - 1;
    }
    at->worked += s.worked();
  }
  return out;
}

std::optional<pobi::Instant> clockInFor(const PlannedShift& shift, const QList<Shift>& clocked) {
  if (!shift.workerId) return std::nullopt;
  // Time clocked in and out again before the planned start worked none of the planned shift.
  const auto endedBefore = [&](const Shift& c) { return c.clockOutAt() && !(shift.startsAt < *c.clockOutAt()); };
  // A link to the plan wins over any time match: it needs neither the same worker nor a clock-in
  // inside the window.
  for (const Shift& c : clocked) {
    if (c.plannedShiftId() == shift.id && !endedBefore(c)) return c.clockInAt();
  }
  const pobi::Instant earliest = shift.startsAt.addSecs(-kEarlyClockInSecs);
  std::optional<pobi::Instant> best;
  for (const Shift& c : clocked) {
    if (c.workerId() != *shift.workerId || endedBefore(c)) continue;
    const pobi::Instant at = c.clockInAt();
    // Both ends count: for a plan from 09:00 to 17:00, clock-ins at exactly 07:00 and 17:00 are
    // accepted.
    if (at < earliest || shift.endsAt < at) continue;
    if (!best || at < *best) best = at;
  }
  return best;
}

Attendance attendanceOf(const PlannedShift& shift, const QList<Shift>& clocked, const pobi::Instant& now) {
  const pobi::Instant lateLine = shift.startsAt.addSecs(kLateAfterSecs);
  // The clock-in is looked at before missedAt, so someone who turns up after being marked missed
  // reads as late or on time. For a 09:00 start, 09:15:00 is still on time.
  if (const auto in = clockInFor(shift, clocked)) return lateLine < *in ? Attendance::late : Attendance::onTime;
  if (shift.missedAt || lateLine < now) return Attendance::missed;
  return Attendance::upcoming;
}

bool isClaimable(const PlannedShift& shift, const pobi::Instant& now) {
  return !shift.workerId && shift.publishedAt && !(shift.startsAt < now);
}

std::pair<pobi::Instant, pobi::Instant> weekWindow(QDate firstDay, const QString& zone) {
  // Each midnight is converted by itself; adding 168 hours to the first would miss the second in a
  // week when the clocks change.
  return {pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(firstDay), zone)),
          pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(firstDay.addDays(7)), zone))};
}

}  // namespace app
