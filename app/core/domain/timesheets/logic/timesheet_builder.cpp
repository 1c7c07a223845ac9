/*
 * Turns a flat list of shifts into a day-by-day timesheet grouped by week, and answers questions
 * about its open shifts and pay. buildTimesheet does the grouping and adds up minutes, then copies
 * in pay and approval data worked out beforehand. The query methods read just those stored fields.
 */
#include "app/core/domain/timesheets/logic/timesheet_builder.h"

#include <QHash>

#include <algorithm>

namespace app {

bool Timesheet::hasRunningShift() const {
  for (const TimesheetWeek& w : weeks)
    for (const TimesheetDay& d : w.days)
      for (const Shift& s : d.shifts)
        if (!s.clockOutAt()) return true;
  return false;
}

// The order of the checks matters: an approved period settles it, then segments decide if there
// are some, and the basis counts last. One segment without pence makes the whole pay unknown, and
// an hourly rate below 1 is treated like no rate.
bool Timesheet::payUnknown() const {
  if (approved) return false;
  if (!segments.isEmpty())
    return std::any_of(segments.begin(), segments.end(), [](const PaySegment& s) { return !s.pence; });
  switch (basis) {
    case PayBasis::hourly: return !hourlyRatePence || *hourlyRatePence < 1;
    case PayBasis::perFlat: return unpricedFlats > 0;
    case PayBasis::perDay:
    case PayBasis::salary: return !result || !result->grossPence;
  }
  return false;
}

std::optional<PayDay> Timesheet::payDayFor(const QDate& date) const {
  return result ? result->dayFor(date) : std::nullopt;
}

Timesheet buildTimesheet(const QDate& start, const QDate& end, const QList<Shift>& shifts, const QString& zone,
                         const TimesheetInputs& in) {
  QHash<QDate, QList<Shift>> byDay;
  for (const Shift& s : shifts) byDay[dateIn(s.clockInAt(), zone)] << s;

  Timesheet t;
  t.start = start;
  t.end = end;
  // Dates without shifts still get a day with 0 minutes; an end before the start gives no weeks at
  // all.
  for (QDate date = start; date <= end; date = date.addDays(1)) {
    TimesheetDay day{date, byDay.value(date), 0};
    std::stable_sort(day.shifts.begin(), day.shifts.end(),
                     [](const Shift& a, const Shift& b) { return a.clockInAt() < b.clockInAt(); });
    for (const Shift& s : day.shifts) day.minutes += shiftMinutes(s, in.now);
    const QDate weekStart = startOfWeek(date, in.weekStart);
    // Dates come in ascending order, so comparing with the last week is enough to know when a new
    // one begins.
    if (t.weeks.isEmpty() || t.weeks.last().start != weekStart) t.weeks << TimesheetWeek{weekStart, {}, 0};
    t.weeks.last().minutes += day.minutes;
    t.totalMinutes += day.minutes;
    if (day.minutes > 0) ++t.daysWorked;
    t.weeks.last().days << day;
  }

  if (in.pay) {
    t.hourlyRatePence = in.pay->hourlyRatePence();
    // The fallback to 0 loses the difference between no pay and unknown pay, which payUnknown
    // works out from the other fields.
    t.grossPence = in.pay->grossPence().value_or(0);
    t.finishedFlats = in.pay->finishedFlats();
    t.hasPerFlat = in.pay->hasPerFlat();
    t.unpricedFlats = in.pay->unpricedFlats();
    t.basis = in.pay->basis();
    t.result = in.pay->result();
    t.segments = in.pay->segments;
  }
  t.approved = in.approved;
  t.lockedInRange = in.lockedInRange;
  t.notApproved = in.notApproved;
  t.adjustments = in.adjustments;
  return t;
}

}  // namespace app
