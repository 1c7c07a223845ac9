#pragma once
// The pay side's gateway to the backend. Reads: pay terms, work days, periods, adjustments, payments,
// balances and approval history, long lists paged and lists shown newest first capped. Writes: bonuses
// and deductions, payments, approving and unlocking a period, and the worker's and the office's notes
// on a shift; and the tests that tell the backend's pay refusals apart.
#include "app/core/auth/profile.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/domain/timesheets/logic/pay_terms.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <exception>
#include <optional>

namespace app {

class HoursChange;

// A flat finished by a housekeeper's round or a handyman's job, as per-flat pay counts it.
struct FinishedWorkItem {
  QDate date;
  std::optional<QString> typeId;  // the flat's type option
  QString workerId;

  bool operator==(const FinishedWorkItem&) const = default;
};

namespace timesheet_repository {
// The occupancies whose finished rounds are paid per flat: the statuses that count as a cleaning.
[[nodiscard]] const QStringList& kPaidRoundOccupancies();
// One row of the finished-rounds read; none when its occupancy is not paid. Throws RowFormatError.
[[nodiscard]] std::optional<FinishedWorkItem> finishedRoundForPay(const QJsonObject& row);
}  // namespace timesheet_repository

class TimesheetRepository {
 public:
  explicit TimesheetRepository(pobi::BackendClient* client) : client_(client) {}

  [[nodiscard]] QCoro::Task<QList<Profile>> orgWorkers() const;
  [[nodiscard]] QCoro::Task<QList<PayTermsRow>> payTerms() const;
  // With a worker, that worker's days alone; an empty answer is an empty map.
  [[nodiscard]] QCoro::Task<QHash<QString, QSet<QDate>>> workDays(QDate since,
                                                                 std::optional<QString> workerId = std::nullopt) const;
  [[nodiscard]] QCoro::Task<QHash<QString, WorkerPayBalance>> orgBalances() const;
  [[nodiscard]] QCoro::Task<std::optional<WorkerPayBalance>> balance(QString workerId) const;
  [[nodiscard]] QCoro::Task<QList<PayPeriod>> orgPayPeriods() const;
  [[nodiscard]] QCoro::Task<QList<PayPeriod>> payPeriods(QString workerId) const;
  [[nodiscard]] QCoro::Task<QList<PaySettlement>> settlements(QString workerId) const;
  // Locked periods that share at least one day with the range.
  [[nodiscard]] QCoro::Task<QList<PayPeriod>> lockedPeriodsOverlapping(
      QDate start, QDate end, std::optional<QString> workerId = std::nullopt) const;
  // Member id to flat type option id to pence; rows without a price are left out.
  [[nodiscard]] QCoro::Task<QHash<QString, QHash<QString, qint64>>> allTypeRates() const;
  // Flat type option id to its cleaning price; a type without a price maps to none.
  [[nodiscard]] QCoro::Task<QHash<QString, std::optional<qint64>>> typePrices() const;
  // Rounds first, then maintenance jobs.
  [[nodiscard]] QCoro::Task<QList<FinishedWorkItem>> finishedFlatsInRange(
      QDate start, QDate end, std::optional<QString> workerId = std::nullopt) const;
  // Shifts clocked in from start up to, not including, end.
  [[nodiscard]] QCoro::Task<QList<Shift>> orgShiftsInRange(pobi::Instant start, pobi::Instant end) const;
  [[nodiscard]] QCoro::Task<QList<Shift>> shiftsInRange(pobi::Instant start, pobi::Instant end,
                                                        QString workerId) const;
  // The payments of the given periods, then the payments of no period made in the range.
  [[nodiscard]] QCoro::Task<QList<PaySettlement>> orgSettlementsForRange(
      pobi::Instant start, pobi::Instant end, QStringList periodIds,
      std::optional<QString> workerId = std::nullopt) const;
  [[nodiscard]] QCoro::Task<QList<PayAdjustment>> adjustmentsInRange(QDate start, QDate end, QString workerId) const;
  [[nodiscard]] QCoro::Task<QList<PayAdjustment>> orgAdjustmentsInRange(QDate start, QDate end) const;
  // Periods of any status lying wholly inside the range.
  [[nodiscard]] QCoro::Task<QList<PayPeriod>> orgPayPeriodsInside(QDate start, QDate end,
                                                                  std::optional<QString> workerId = std::nullopt) const;
  [[nodiscard]] QCoro::Task<QList<PeriodBalance>> periodBalancesInside(QDate start, QDate end,
                                                                       QString workerId) const;
  [[nodiscard]] QCoro::Task<QList<PeriodBalance>> periodBalancesTouching(QDate start, QDate end) const;
  // Newest first, at most 200 lines.
  [[nodiscard]] QCoro::Task<QList<PayPeriodAuditEntry>> periodAudit(QString periodId) const;
  // One page (50) of the worker's shift and pay-terms changes before the cursor, newest first; of one
  // shift when given.
  [[nodiscard]] QCoro::Task<QList<HoursChange>> hoursChanges(QString workerId,
                                                             std::optional<pobi::Instant> beforeAt = std::nullopt,
                                                             std::optional<QString> beforeId = std::nullopt,
                                                             std::optional<QString> shiftId = std::nullopt) const;

  // The id is made on the device; the same one sent again counts as saved.
  [[nodiscard]] QCoro::Task<void> addAdjustment(QString id, QString orgId, QString workerId, QDate workDate,
                                                AdjustmentDirection direction, AdjustmentKind kind,
                                                std::optional<qint64> amount, std::optional<qint64> percent,
                                                std::optional<QString> reason, QString createdBy) const;
  [[nodiscard]] QCoro::Task<void> removeAdjustment(QString adjustmentId) const;
  // The server checks it against what is owed and stamps who paid and when.
  [[nodiscard]] QCoro::Task<void> recordSettlement(QString id, QString orgId, QString workerId, qint64 amount,
                                                   std::optional<QString> note, QString paidBy) const;
  [[nodiscard]] QCoro::Task<void> removeSettlement(QString settlementId) const;
  [[nodiscard]] QCoro::Task<PayPeriod> approvePeriod(QString workerId, QDate start, QDate end, PayBasis basis,
                                                     std::optional<qint64> rate, int totalMinutes, qint64 gross,
                                                     qint64 deductions, qint64 bonuses, qint64 net,
                                                     QJsonObject breakdown, qint64 payNow,
                                                     std::optional<QString> note) const;
  // One server call: the period and its history line change together.
  [[nodiscard]] QCoro::Task<void> unlock(QString changedBy, std::optional<QString> note, PayPeriod period) const;
  // None clears the note.
  [[nodiscard]] QCoro::Task<void> setEmployeeNote(QString shiftId, std::optional<QString> note) const;
  [[nodiscard]] QCoro::Task<void> setManagerNote(QString shiftId, std::optional<QString> note) const;

 private:
  pobi::BackendClient* client_;
};

// The refusals of a pay write: "PL001" to "PL006"; "SH001" is not one.
[[nodiscard]] bool isPayRefusal(std::exception_ptr error);
// The day lies in an approved (locked) pay period: "PL001".
[[nodiscard]] bool isLockedPeriodError(std::exception_ptr error);
// More paid than is owed: "PL002".
[[nodiscard]] bool isOverOwedError(std::exception_ptr error);
// Dates that meet an approved period: "PL003".
[[nodiscard]] bool isOverlapError(std::exception_ptr error);
// The worker is still clocked in: "PL004".
[[nodiscard]] bool isRunningShiftError(std::exception_ptr error);
// Days after today: "PL005".
[[nodiscard]] bool isFutureDaysError(std::exception_ptr error);
// The hours changed since the sheet read them: "PL006".
[[nodiscard]] bool isStaleHoursError(std::exception_ptr error);
// Shift times that meet another shift: "SH001".
[[nodiscard]] bool isShiftOverlapError(std::exception_ptr error);

}  // namespace app
