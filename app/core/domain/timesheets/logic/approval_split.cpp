/*
 * Walks a date range day by day to find the stretches that no locked period covers, then prices
 * each one through the caller's callback. The result keeps three outcomes apart: zero when nothing
 * is left to approve, no amount when a run cannot be priced, and otherwise the runs' sum after
 * adjustments.
 */
#include "app/core/domain/timesheets/logic/approval_split.h"

#include "app/core/domain/timesheets/logic/pay_math.h"

#include <algorithm>

namespace app {

QDate approvableEnd(const QDate& end, const QDate& today) { return end > today ? today : end; }

QList<DateRange> uncoveredRuns(const QDate& from, const QDate& to, const QList<PayPeriod>& periods) {
  QList<PayPeriod> locked;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked) locked << p;
  QList<DateRange> runs;
  std::optional<DateRange> run;
  for (QDate day = from; day <= to; day = day.addDays(1)) {
    const bool covered = std::any_of(locked.begin(), locked.end(), [&](const PayPeriod& p) { return p.covers(day); });
    if (covered) {
      // A covered day closes the open run: days 1 to 10 with 4 to 6 locked give 1 to 3 and 7 to
      // 10.
      if (run) runs << *run;
      run.reset();
    } else if (run) {
      run->end = day;
    } else {
      run = DateRange{day, day};
    }
  }
  // A run that reaches the last day meets no covered day to close it.
  if (run) runs << *run;
  return runs;
}

NotApprovedPay notApprovedSplit(const QDate& start, const QDate& end, const QList<PayPeriod>& periods,
                                const RangePay& pay, const QList<PayAdjustment>& adjustments) {
  NotApprovedPay out;
  out.runs = uncoveredRuns(start, end, periods);
  if (out.runs.isEmpty()) {
    out.pence = 0;
    return out;
  }
  qint64 sum = 0;
  for (const DateRange& run : out.runs) {
    const std::optional<qint64> p = pay(run.start, run.end);
    // One unpriced run leaves the whole amount none rather than a partial sum; the runs are still
    // returned.
    if (!p) return out;
    sum += *p;
  }
  QList<PayAdjustment> inRuns;
  for (const PayAdjustment& a : adjustments) {
    const bool inside = std::any_of(out.runs.begin(), out.runs.end(), [&](const DateRange& r) {
      return a.workDate >= r.start && a.workDate <= r.end;
    });
    if (inside) inRuns << a;
  }
  out.pence = inRuns.isEmpty() ? sum : applyAdjustments(inRuns, sum).netPence;
  return out;
}

}  // namespace app
