#pragma once
// The pay side's records as the backend stores them: pay periods, bonuses and deductions, payments,
// balances and the approval history. Built only from backend rows; every write sends its own columns.
// Money is integer pence, read with penceFromDb.

#include "app/core/data/json_row.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include "platform/backend/instant.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace app {

enum class PayPeriodStatus { locked, unlocked };
enum class AdjustmentDirection { bonus, deduction };
enum class AdjustmentKind { amount, percent };

// "locked", "unlocked"; "bonus", "deduction"; "amount", "percent".
[[nodiscard]] QString payPeriodStatusName(PayPeriodStatus v);
[[nodiscard]] QString adjustmentDirectionName(AdjustmentDirection v);
[[nodiscard]] QString adjustmentKindName(AdjustmentKind v);

// A row of "pay_periods": created locked by approval, possibly unlocked later.
struct PayPeriod {
  QString id;
  QString orgId;
  QString workerId;
  QDate startDate;
  QDate endDate;
  PayPeriodStatus status = PayPeriodStatus::locked;
  std::optional<qint64> hourlyRateSnapshot;
  std::optional<int> totalMinutes;
  std::optional<qint64> totalPay;  // gross
  qint64 deductionsTotal = 0;
  std::optional<qint64> netPay;
  std::optional<QString> basisSnapshot;  // wire name of the basis in force at approval
  std::optional<QJsonObject> breakdown;
  std::optional<QString> lockedBy;
  std::optional<pobi::Instant> lockedAt;

  // Throws RowFormatError.
  [[nodiscard]] static PayPeriod fromJson(const QJsonObject& row);
  // "2024-03-05": the first three "-"-separated pieces as year, month and day; later pieces are
  // ignored. Throws RowFormatError when a piece is missing or not a number, or the date does not exist.
  [[nodiscard]] static QDate parseDate(const QString& text);
  // Both ends count; the moment's own calendar date is compared.
  [[nodiscard]] bool covers(const QDateTime& moment) const;
  [[nodiscard]] bool covers(const QDate& date) const { return date >= startDate && date <= endDate; }
  [[nodiscard]] DateRange range() const { return {startDate, endDate}; }
};

// A bonus or a deduction on one work date, a row of "pay_deductions".
struct PayAdjustment {
  QString id;
  QString workerId;
  QDate workDate;
  AdjustmentDirection direction = AdjustmentDirection::deduction;
  AdjustmentKind kind = AdjustmentKind::amount;
  std::optional<qint64> amount;   // pence, for kind amount
  std::optional<qint64> percent;  // hundredths of a percent (1250 is 12.5 %), for kind percent
  std::optional<QString> reason;
  std::optional<QString> createdBy;

  [[nodiscard]] static PayAdjustment fromJson(const QJsonObject& row);
};

// A payment recorded to a worker, a row of "pay_settlements".
struct PaySettlement {
  QString id;
  QString workerId;
  std::optional<QString> periodId;
  qint64 amount = 0;
  pobi::Instant paidAt;
  std::optional<QString> note;

  [[nodiscard]] static PaySettlement fromJson(const QJsonObject& row);
};

// What one pay period owes, has paid and still owes: a row of the view "pay_period_balances".
struct PeriodBalance {
  QString workerId;
  QDate startDate;
  QDate endDate;
  qint64 owed = 0;
  qint64 paid = 0;
  qint64 remaining = 0;

  [[nodiscard]] static PeriodBalance fromJson(const QJsonObject& row);
};

// A worker's running totals over all periods: a row of the view "worker_pay_balances".
struct WorkerPayBalance {
  qint64 owed = 0;
  qint64 paid = 0;

  [[nodiscard]] static WorkerPayBalance fromJson(const QJsonObject& row);
};

// One line of a period's approval history, a row of "pay_period_audit".
struct PayPeriodAuditEntry {
  QString action;  // "locked" or "unlocked"; empty when the row has none
  std::optional<QString> changedBy;
  std::optional<pobi::Instant> changedAt;
  std::optional<QString> note;

  [[nodiscard]] static PayPeriodAuditEntry fromJson(const QJsonObject& row);
};

struct PaidSplit {
  qint64 owed = 0;
  qint64 paid = 0;
  qint64 remaining = 0;
  bool operator==(const PaidSplit&) const = default;
};

namespace period_balance {

[[nodiscard]] PaidSplit paidSplitOf(const QList<PeriodBalance>& balances);
// None when the worker has no balance at all (not three zeros).
[[nodiscard]] std::optional<PaidSplit> paidSplitFor(const QList<PeriodBalance>& balances, const QString& workerId);

struct RowSplit {
  std::optional<PeriodBalance> covering;  // the one period that holds the range's first day
  PaidSplit split;
};
// A worker's row of a range: the periods inside it added up, or else the period holding its first day.
[[nodiscard]] std::optional<RowSplit> rowSplitFor(const QList<PeriodBalance>& balances, const QString& workerId,
                                                  const QDate& start, const QDate& end);

}  // namespace period_balance

}  // namespace app
