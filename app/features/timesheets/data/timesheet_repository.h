#pragma once
// The pay side's writes: bonuses and deductions, payments, approving and unlocking a period, and the
// worker's note on a shift; and the tests that tell the backend's pay refusals apart.
#include "app/core/auth/profile.h"
#include "app/features/timesheets/data/pay_records.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

namespace app {

class TimesheetRepository {
 public:
  explicit TimesheetRepository(pobi::BackendClient* client) : client_(client) {}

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
