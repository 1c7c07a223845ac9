#include "app/features/timesheets/data/timesheet_repository.h"

#include "platform/backend/errors.h"

#include <QJsonObject>

namespace app {

namespace {

std::optional<QString> codeOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.code;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

QCoro::Task<void> TimesheetRepository::setEmployeeNote(QString shiftId, std::optional<QString> note) const {
  const QJsonObject change{{"note", note ? QJsonValue(*note) : QJsonValue(QJsonValue::Null)}};
  co_await client_->from(QStringLiteral("shifts")).update(change).eq(QStringLiteral("id"), shiftId).execute();
}

bool isPayRefusal(std::exception_ptr error) {
  const std::optional<QString> code = codeOf(error);
  if (!code || code->size() != 5 || !code->startsWith(QLatin1String("PL00"))) return false;
  const QChar n = code->at(4);
  return n >= QLatin1Char('1') && n <= QLatin1Char('6');
}

bool isLockedPeriodError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL001"); }

}  // namespace app
