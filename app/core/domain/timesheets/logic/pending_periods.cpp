/*
 * Walks the pay periods from the first examined day up to the one before today's, day by day, and
 * cuts out the runs of days that still await approval.
 */
#include "app/core/domain/timesheets/logic/pending_periods.h"

#include <algorithm>

namespace app {

QList<DateRange> pendingRanges(const PayCadence& cadence, const QDate& since, const QList<PayPeriod>& periods,
                               bool salaried, const QDate& today, const QSet<QDate>& workDays) {
  QList<PayPeriod> locked;
  for (const PayPeriod& p : periods)
    if (p.status == PayPeriodStatus::locked) locked << p;
  const auto covered = [&](const QDate& day) {
    return std::any_of(locked.begin(), locked.end(), [&](const PayPeriod& p) { return p.covers(day); });
  };
  // The later of the two dates wins, which bounds the walk however old since is.
  const QDate first = std::max(since, today.addDays(-730));
  const QDate currentStart = cadence.periodContaining(today).start;

  QList<DateRange> found;
  for (DateRange period = cadence.periodContaining(first); period.start < currentStart; period = cadence.next(period)) {
    std::optional<DateRange> run;
    // The first period may begin before the first examined day, so its early days are skipped.
    for (QDate day = std::max(period.start, first); day <= period.end; day = day.addDays(1)) {
      // A covered day ends the run: with Monday, Wednesday and Friday worked and Thursday locked,
      // the ranges are Monday to Wednesday and Friday alone.
      if (covered(day)) {
        if (run) found << *run;
        run.reset();
      } else if (salaried || workDays.contains(day)) {
        // Idle days between two worked days stay inside the run.
        if (run) run->end = day;
        else run = DateRange{day, day};
      }
    }
    if (run) found << *run;
  }
  std::reverse(found.begin(), found.end());
  return found;
}

}  // namespace app
