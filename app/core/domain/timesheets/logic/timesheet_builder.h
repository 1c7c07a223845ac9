#pragma once
// One worker's record of a date range: every day with the shifts that began on it, grouped into the
// organisation's weeks, with the range's pay, approval state and adjustments.

#include "app/core/domain/timesheets/logic/approval_split.h"
#include "app/core/domain/timesheets/logic/pay_segments.h"

namespace app {

struct TimesheetDay {
  QDate date;
  QList<Shift> shifts;  // by clock-in, earliest first
  qint64 minutes = 0;
};

struct TimesheetWeek {
  QDate start;  // the week's first day; the first week's may lie before the range
  QList<TimesheetDay> days;
  qint64 minutes = 0;
};

struct Timesheet {
  QDate start;
  QDate end;
  QList<TimesheetWeek> weeks;
  qint64 totalMinutes = 0;
  int daysWorked = 0;
  std::optional<qint64> hourlyRatePence;
  qint64 grossPence = 0;  // 0 when unknown: ask payUnknown()
  std::optional<int> finishedFlats;
  bool hasPerFlat = false;
  int unpricedFlats = 0;
  PayBasis basis = PayBasis::hourly;
  std::optional<PayResult> result;
  QList<PaySegment> segments;
  std::optional<PayPeriod> approved;  // the locked period of exactly this range
  QList<PayPeriod> lockedInRange;     // overlapping locked periods, when none matches exactly
  std::optional<NotApprovedPay> notApproved;
  QList<PayAdjustment> adjustments;

  [[nodiscard]] qint64 netPayPence() const { return totals().netPence; }
  [[nodiscard]] qint64 bonusesPence() const { return totals().bonusesPence; }
  [[nodiscard]] qint64 deductionsPence() const { return totals().deductionsPence; }
  [[nodiscard]] bool hasRunningShift() const;
  // An approved period's stored pay makes the pay known.
  [[nodiscard]] bool payUnknown() const;
  [[nodiscard]] std::optional<PayDay> payDayFor(const QDate& date) const;

 private:
  [[nodiscard]] AdjustedPay totals() const { return applyAdjustments(adjustments, grossPence); }
};

struct TimesheetInputs {
  int weekStart = 1;  // 1 Monday ... 7 Sunday
  pobi::Instant now = pobi::Instant::now();
  std::optional<WorkerPay> pay;
  std::optional<PayPeriod> approved;
  QList<PayPeriod> lockedInRange;
  std::optional<NotApprovedPay> notApproved;
  QList<PayAdjustment> adjustments;
};

// A shift belongs wholly to the day it began on, on the zone's clock; shifts of other days are left out.
[[nodiscard]] Timesheet buildTimesheet(const QDate& start, const QDate& end, const QList<Shift>& shifts,
                                       const QString& zone, const TimesheetInputs& in = {});

}  // namespace app
