#pragma once
// The payroll or hours report of a range, ready to lay out: one person per period row with their days
// and, with pay, how the pay was made up. Money is integer pence throughout.

#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/domain/timesheets/logic/org_period_summary.h"
#include "app/core/time/work_clock.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace app {

struct PayrollLine {
  WallTime date;  // an adjustment's work day, or the payment's moment on the organisation's clock
  std::optional<QString> note;
  std::optional<qint64> amountPence;  // none: a percentage of pay that cannot be worked out
};

// A day of the organisation's calendar with its first clock-in and last clock-out on its clock.
struct PayrollDay {
  QDate date;
  WallTime firstIn;
  std::optional<WallTime> lastOut;  // none while a shift of the day is running
  qint64 minutes = 0;
};

struct PayrollPerson {
  QString name;
  std::optional<QString> title;
  PayBasis basis = PayBasis::hourly;
  qint64 minutes = 0;
  std::optional<int> daysWorked;
  std::optional<int> flats;
  std::optional<qint64> ratePence;
  std::optional<qint64> grossPence;
  qint64 bonusesPence = 0;
  qint64 deductionsPence = 0;
  std::optional<qint64> netPence;
  qint64 paidPence = 0;
  QList<PayrollLine> bonuses;
  QList<PayrollLine> deductions;
  QList<PayrollLine> payments;  // oldest first
  QList<PayrollDay> days;
};

struct PayrollReport {
  QString orgName;
  QDate start;
  QDate end;  // inclusive
  WallTime madeAt;  // on the organisation's clock
  QString madeBy;
  bool withPay = false;
  QList<PayrollPerson> people;
  int missingCount = 0;

  [[nodiscard]] qint64 totalMinutes() const;
  [[nodiscard]] qint64 totalGross() const;
  [[nodiscard]] qint64 totalBonuses() const;
  [[nodiscard]] qint64 totalDeductions() const;
  [[nodiscard]] qint64 totalNet() const;
  [[nodiscard]] qint64 totalPaid() const;
  // Below 0: paid ahead. People without a net add nothing.
  [[nodiscard]] qint64 totalOwed() const;
};

struct PayrollInputs {
  QList<WorkerPeriodTotal> rows;  // in the order to print
  QList<Shift> shifts;            // of the range, anyone's
  QList<PayAdjustment> adjustments;
  QList<PaySettlement> settlements;
  QDate start;
  QDate end;
  QString timeZone;
  bool withPay = false;
  QString madeBy;
  std::function<QString(const Profile&)> nameOf;
  QString orgName;
  pobi::Instant now = pobi::Instant::now();
};

namespace payroll_report {
[[nodiscard]] PayrollReport buildPayrollReport(const PayrollInputs& in);
}  // namespace payroll_report

}  // namespace app
