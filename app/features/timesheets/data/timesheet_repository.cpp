/*
 * Sends the timesheet's writes to the backend: adjustments, settlements, the approval and
 * unlocking of pay periods, and the note on a shift. Plain row changes go straight to their
 * tables, while recording a settlement, approving and unlocking call server functions. New
 * adjustments and settlements carry an id from the caller, so sending one again after a lost
 * answer counts as success. Other failures reach the caller as exceptions, and the functions at
 * the end tell from the server's code which refusal it was.
 */
#include "app/features/timesheets/data/timesheet_repository.h"

#include "app/core/money/money.h"
#include "app/features/admin/logic/needs_you_day.h"
#include "platform/backend/errors.h"

#include <QJsonValue>

namespace app {

namespace {

// Rethrowing is how the exception behind the pointer is reached. Errors other than
// PostgrestException give none. The pointer must not be null, because std::rethrow_exception is
// undefined for that.
std::optional<QString> codeOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.code;
  } catch (...) {
  }
  return std::nullopt;
}

QJsonValue textOrNull(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

// A missing amount becomes JSON null, not zero. An existing one travels as decimal text, which
// keeps it clear of floating-point rounding.
QJsonValue moneyOrNull(const std::optional<qint64>& pence) {
  return pence ? QJsonValue(penceToDecimalString(*pence)) : QJsonValue();
}

// Inserts a row made with a device id: a duplicate key means an earlier send already saved it.
QCoro::Task<void> insertOnce(pobi::BackendClient* client, QString table, QJsonObject row) {
  std::exception_ptr failure;
  try {
    const pobi::PostgrestQuery query = client->from(table).insert(row);
    co_await query.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // 23505 is PostgreSQL's code for a unique violation. An error without a code compares unequal to
  // it too, so a lost connection, for instance, is rethrown and not taken for a saved row.
  if (failure && codeOf(failure) != QStringLiteral("23505")) std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<void> TimesheetRepository::addAdjustment(QString id, QString orgId, QString workerId, QDate workDate,
                                                     AdjustmentDirection direction, AdjustmentKind kind,
                                                     std::optional<qint64> amount, std::optional<qint64> percent,
                                                     std::optional<QString> reason, QString createdBy) const {
  // The caller must keep the same id when it sends again; a new id would add a second adjustment.
  // `percent` goes through the same conversion as `amount`, so it is counted in hundredths as
  // well.
  const QJsonObject row{{"id", id},
                        {"org_id", orgId},
                        {"worker_id", workerId},
                        {"work_date", needsYouDay(workDate)},
                        {"direction", adjustmentDirectionName(direction)},
                        {"kind", adjustmentKindName(kind)},
                        {"amount", moneyOrNull(amount)},
                        {"percent", moneyOrNull(percent)},
                        {"reason", textOrNull(reason)},
                        {"created_by", createdBy}};
  co_await insertOnce(client_, QStringLiteral("pay_deductions"), row);
}

// Deleting an id that is already gone matches no row, which PostgREST does not treat as an error.
QCoro::Task<void> TimesheetRepository::removeAdjustment(QString adjustmentId) const {
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("pay_deductions")).remove().eq(QStringLiteral("id"), adjustmentId);
  co_await query.execute();
}

QCoro::Task<void> TimesheetRepository::recordSettlement(QString id, QString orgId, QString workerId, qint64 amount,
                                                        std::optional<QString> note, QString paidBy) const {
  // The organisation and the payer are the caller's own on the server.
  Q_UNUSED(orgId);
  Q_UNUSED(paidBy);
  // p_id plays the part the row's id plays in insertOnce(): it has to stay the same when the
  // settlement is sent again.
  const QJsonObject args{{"p_id", id},
                         {"p_worker", workerId},
                         {"p_amount", penceToDecimalString(amount)},
                         {"p_note", textOrNull(note)}};
  std::exception_ptr failure;
  try {
    const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("record_pay_settlement"), args);
    co_await call.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // A duplicate key means the settlement is already recorded. Every other failure, such as a
  // refusal with PL002, goes on to the caller.
  if (failure && codeOf(failure) != QStringLiteral("23505")) std::rethrow_exception(failure);
}

QCoro::Task<void> TimesheetRepository::removeSettlement(QString settlementId) const {
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("pay_settlements")).remove().eq(QStringLiteral("id"), settlementId);
  co_await query.execute();
}

// The totals are sent as the caller worked them out; nothing is added up or checked here. A
// duplicate key gets no special treatment, unlike in recordSettlement(), so every failure reaches
// the caller.
QCoro::Task<PayPeriod> TimesheetRepository::approvePeriod(QString workerId, QDate start, QDate end, PayBasis basis,
                                                          std::optional<qint64> rate, int totalMinutes, qint64 gross,
                                                          qint64 deductions, qint64 bonuses, qint64 net,
                                                          QJsonObject breakdown, qint64 payNow,
                                                          std::optional<QString> note) const {
  QJsonObject args{{"p_worker", workerId},
                   {"p_start", needsYouDay(start)},
                   {"p_end", needsYouDay(end)},
                   {"p_basis", payBasisToDb(basis)},
                   {"p_rate", moneyOrNull(rate)},
                   {"p_total_minutes", totalMinutes},
                   {"p_gross", penceToDecimalString(gross)},
                   {"p_deductions", penceToDecimalString(deductions)},
                   {"p_bonuses", penceToDecimalString(bonuses)},
                   {"p_net", penceToDecimalString(net)},
                   {"p_breakdown", breakdown},
                   {"p_pay_now", penceToDecimalString(payNow)}};
  // Without a note the argument is left out altogether, where unlock() and recordSettlement() send
  // null.
  if (note) args.insert(QStringLiteral("p_note"), *note);
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("approve_pay_period"), args);
  const QJsonValue answer = co_await call.value();
  // Any answer but a JSON object throws, so the caller never gets a period built from an empty
  // row.
  if (!answer.isObject()) throw RowFormatError("approve_pay_period answered no row");
  co_return PayPeriod::fromJson(answer.toObject());
}

QCoro::Task<void> TimesheetRepository::unlock(QString changedBy, std::optional<QString> note,
                                              PayPeriod period) const {
  // The server takes the caller as the one who unlocked.
  Q_UNUSED(changedBy);
  // Only the period's id is sent; its other fields have no effect on the call.
  const QJsonObject args{{"p_period", period.id}, {"p_note", textOrNull(note)}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("unlock_pay_period"), args);
  co_await call.execute();
}

QCoro::Task<void> TimesheetRepository::setEmployeeNote(QString shiftId, std::optional<QString> note) const {
  // No note writes null, which clears the one the shift had.
  const QJsonObject change{{"note", textOrNull(note)}};
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("shifts")).update(change).eq(QStringLiteral("id"), shiftId);
  co_await query.execute();
}

bool isPayRefusal(std::exception_ptr error) {
  const std::optional<QString> code = codeOf(error);
  // The length is checked first, so at(4) below is within the text. PL001 to PL006 pass; PL007,
  // PL0010 and SH001 do not. A further code needs the range here widened as well as a function of
  // its own below.
  if (!code || code->size() != 5 || !code->startsWith(QLatin1String("PL00"))) return false;
  const QChar n = code->at(4);
  return n >= QLatin1Char('1') && n <= QLatin1Char('6');
}

// An error without a server code compares unequal to each literal, so these functions answer false
// for it.
bool isLockedPeriodError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL001"); }
bool isOverOwedError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL002"); }
bool isOverlapError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL003"); }
bool isRunningShiftError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL004"); }
bool isFutureDaysError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL005"); }
bool isStaleHoursError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL006"); }
// This code lies outside isPayRefusal(), so a caller that handles shift overlaps has to ask for it
// separately.
bool isShiftOverlapError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("SH001"); }

}  // namespace app
