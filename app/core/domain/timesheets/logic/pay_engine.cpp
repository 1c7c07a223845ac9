/*
 * Prices a run of days either by the day worked or as a share of a salary, and records in the
 * breakdown how the figure came about. computePerDay first collects worked and planned minutes by
 * local day, then walks the range to classify days and add up totals, and only then applies the
 * under and over policies, because netting needs the totals of the whole range. computeSalary
 * takes its periods from PayCadence and prices the overlap with each. Without a day rate or salary
 * the gross stays empty, but counts and breakdown are still filled.
 */
#include "app/core/domain/timesheets/logic/pay_engine.h"

#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/money/money.h"
#include "app/core/time/work_clock.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace app {

namespace {

// Null keeps a missing rate distinct from a rate of zero.
QJsonValue decimalOrNull(const std::optional<qint64>& pence) {
  return pence ? QJsonValue(penceToDecimalString(*pence)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

// Gives none for a day neither worked nor planned, since computePerDay leaves such days out, and
// for every date of a salary result, which lists no days.
std::optional<PayDay> PayResult::dayFor(const QDate& date) const {
  for (const PayDay& d : days)
    if (d.date == date) return d;
  return std::nullopt;
}

QDate dateIn(const pobi::Instant& moment, const QString& zone) { return orgLocal(moment, zone).date(); }

qint64 shiftMinutes(const Shift& shift, const pobi::Instant& now) {
  return shiftDurationMinutes(shift.clockInAt(), shift.clockOutAt(), shift.pausedAt(), shift.pausedSeconds(), now);
}

PayResult computePerDay(const QDate& start, const QDate& end, const QList<Shift>& shifts,
                        const QList<PlannedShift>& planned, const PayTerms& terms, const QString& zone,
                        const pobi::Instant& now) {
  QHash<QDate, qint64> worked;
  for (const Shift& s : shifts) {
    // Only the start decides: a shift from 22:00 Monday to 06:00 Tuesday without pauses puts 480
    // minutes on Monday, and counts in full even if Monday is the last day of the range.
    const QDate day = dateIn(s.clockInAt(), zone);
    if (day >= start && day <= end) worked[day] += shiftMinutes(s, now);
  }
  QHash<QDate, qint64> plannedMinutes;  // a key for every planned day, even one of 0 minutes
  for (const PlannedShift& p : planned) {
    if (p.isOpen()) continue;
    const QDate day = p.dayIn(zone);
    if (day < start || day > end) continue;
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(p.worked()).count();
    // Raised to 0 before adding, so a plan of negative length cannot reduce another plan on the
    // same day.
    plannedMinutes[day] += std::max<qint64>(0, minutes);
  }

  PayResult r;
  // The 0 only lets the loop run without a rate; the gross is set further down only when a rate
  // exists.
  const qint64 dayRate = terms.dayRatePence.value_or(0);
  qint64 rates = 0, expectedTotal = 0, workedTotal = 0;
  for (QDate day = start; day <= end; day = day.addDays(1)) {
    const qint64 w = worked.value(day);
    const bool isPlanned = plannedMinutes.contains(day);
    PayDay pd;
    pd.date = day;
    // Shifts that add up to 0 minutes count as no work: the day is missed if planned and left out
    // otherwise.
    if (w > 0) {
      pd.kind = isPlanned ? PayDayKind::planned : PayDayKind::unplanned;
      // A planned day is measured against its plan, not the standard day. An unplanned one uses
      // the standard, or without one its own worked minutes, so it is neither short nor long.
      pd.expectedMinutes = int(isPlanned ? plannedMinutes.value(day) : terms.dayStandardMinutes.value_or(int(w)));
      pd.dayRatePence = dayRate;
      pd.workedMinutes = int(w);
      // Tallied day by day, so a long day does not hide a short one: 30 minutes short and 50 over
      // on another day give under 30, over 50 and net 20.
      r.underMinutes += std::max(pd.expectedMinutes - pd.workedMinutes, 0);
      r.overMinutes += std::max(pd.workedMinutes - pd.expectedMinutes, 0);
      (isPlanned ? r.daysPlanned : r.daysUnplanned) += 1;
    } else if (isPlanned) {
      pd.kind = PayDayKind::missed;
      pd.expectedMinutes = int(plannedMinutes.value(day));
      r.daysMissed += 1;
    } else {
      continue;
    }
    rates += pd.dayRatePence;
    expectedTotal += pd.expectedMinutes;
    workedTotal += pd.workedMinutes;
    r.days << pd;
  }
  r.daysWorked = r.daysPlanned + r.daysUnplanned;
  r.netMinutes = r.overMinutes - r.underMinutes;

  if (terms.dayRatePence) {
    const bool net = terms.netOverUnder;
    // With netting, at most one side has minutes left: under 30 and over 50 leave 20 to pay and
    // none to deduct. Without it, each policy works on its own total.
    if (terms.underPolicy == UnderPolicy::deduct)
      r.underPence = minutesMoney(terms.underRatePence, dayRate, net ? std::max(-r.netMinutes, 0) : r.underMinutes,
                                  terms.dayStandardMinutes);
    if (terms.overPolicy == OverPolicy::pay)
      r.overPence = minutesMoney(terms.overRatePence, dayRate, net ? std::max(r.netMinutes, 0) : r.overMinutes,
                                 terms.dayStandardMinutes);
    // Missed days added 0 to rates, so they cost nothing further; the floor stops deductions from
    // making the pay negative.
    r.grossPence = std::max<qint64>(0, rates + r.overPence - r.underPence);
  }

  QJsonObject& b = r.breakdown;
  b.insert("basis", "per_day");
  if (terms.dayRatePence) b.insert("day_rate", penceToDecimalString(dayRate));
  // A missing standard is written as null, whereas a missing day rate leaves its key out.
  b.insert("standard_minutes", terms.dayStandardMinutes ? QJsonValue(*terms.dayStandardMinutes) : QJsonValue());
  b.insert("under_policy", terms.underPolicy == UnderPolicy::deduct ? "deduct" : "ignore");
  b.insert("under_rate", decimalOrNull(terms.underRatePence));
  b.insert("over_policy", terms.overPolicy == OverPolicy::pay ? "pay" : "ignore");
  b.insert("over_rate", decimalOrNull(terms.overRatePence));
  b.insert("net_over_under", terms.netOverUnder);
  b.insert("days_worked", r.daysWorked);
  b.insert("days_planned", r.daysPlanned);
  b.insert("days_unplanned", r.daysUnplanned);
  b.insert("days_missed", r.daysMissed);
  b.insert("expected_minutes", expectedTotal);
  b.insert("worked_minutes", workedTotal);
  b.insert("under_minutes", r.underMinutes);
  b.insert("over_minutes", r.overMinutes);
  b.insert("net_minutes", r.netMinutes);
  b.insert("under_pence", r.underPence);
  b.insert("over_pence", r.overPence);
  return r;
}

PayResult computeSalary(const PayCadence& cadence, const QDate& start, const QDate& end, const PayTerms& terms) {
  PayResult r;
  const int rangeDays = int(start.daysTo(end)) + 1;
  // Reported for information: the length of the period holding the start, even when the range
  // spans periods of other lengths. The pricing below uses each period's own length.
  const DateRange first = cadence.periodContaining(start);
  const int periodDays = int(first.start.daysTo(first.end)) + 1;
  r.rangeDays = rangeDays;
  r.periodDays = periodDays;
  if (terms.salaryPence && rangeDays >= 1) {
    qint64 gross = 0;
    for (const DateRange& p : cadence.periodsBetween(start, end)) {
      const QDate from = std::max(p.start, start), to = std::min(p.end, end);
      const qint64 overlap = from.daysTo(to) + 1;
      // For a salary of 300000 pence and monthly periods from the 1st, 16 April to 15 May earns
      // 15/30 (150000) plus 15/31 (145161), together 295161.
      if (overlap >= 1) gross += divRoundHalfUp(*terms.salaryPence * overlap, p.start.daysTo(p.end) + 1);
    }
    r.grossPence = gross;
  }
  QJsonObject& b = r.breakdown;
  b.insert("basis", "salary");
  if (terms.salaryPence) b.insert("salary", penceToDecimalString(*terms.salaryPence));
  b.insert("period_days", periodDays);
  b.insert("range_days", rangeDays);
  b.insert("cycle", payCycleName(cadence.cycle()));
  b.insert("cycle_n", cadence.n());
  return r;
}

}  // namespace app
