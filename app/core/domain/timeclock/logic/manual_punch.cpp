/*
 * Checks a punch typed in as wall times, turns those times into instants and picks the message for
 * a failed save or delete. Both failure functions rest on refusalCode, which tells a backend
 * refusal from other failures. A refusal whose code is recognised gets its own words and stays out
 * of crash reporting.
 */
#include "app/core/domain/timeclock/logic/manual_punch.h"

#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

namespace app {

std::optional<PunchInputError> checkPunchInput(const std::optional<QString>& workerId, const WallTime& clockIn,
                                               const std::optional<WallTime>& clockOut) {
  if (!workerId || workerId->isEmpty()) return PunchInputError::noWorker;
  // Dates are compared before times, so 22:00 to 06:00 passes when the clock-out carries the next
  // day and is refused when both fall on the same day.
  if (clockOut && (clockOut->date() < clockIn.date() ||
                   (clockOut->date() == clockIn.date() && clockOut->time() < clockIn.time())))
    return PunchInputError::outBeforeIn;
  return std::nullopt;
}

PunchInstants punchInstantsOf(const WallTime& clockIn, const std::optional<WallTime>& clockOut,
                              const std::optional<QString>& zone) {
  PunchInstants out{pobi::Instant::fromDateTime(OrgClock::toUtcFrom(clockIn, zone)), std::nullopt};
  if (clockOut) out.clockOut = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(*clockOut, zone));
  return out;
}

std::optional<QString> trimmedOrNone(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional(t);
}

std::optional<QString> refusalCode(std::exception_ptr failure) {
  try {
    // Rethrowing a null pointer is undefined, so a null failure skips this and ends as none.
    if (failure) std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    // A refusal without a code gives an empty text, not none, so the save words still treat it as
    // a refusal and append its reason.
    return e.code.value_or(QString());
  } catch (...) {
  }
  return std::nullopt;
}

PunchFailureWords punchSaveFailureWords(const AppLocalizations& t, std::exception_ptr failure) {
  const std::optional<QString> code = refusalCode(failure);
  if (!code) return {t.punchSaveFailedRetry(), true};
  if (*code == QLatin1String("23505")) return {t.punchAlreadyActive(), false};
  if (*code == QLatin1String("SH001")) return {t.punchOverlap(), false};
  if (*code == QLatin1String("PL001")) return {t.punchLockedPeriod(), false};
  if (*code == QLatin1String("42501")) return {t.punchNotAllowed(), false};
  return {t.punchSaveFailed() + QLatin1Char(' ') + failureReason(t, failure), true};
}

PunchFailureWords punchDeleteFailureWords(const AppLocalizations& t, std::exception_ptr failure) {
  if (refusalCode(failure) == QStringLiteral("PL001")) return {t.punchDeleteLocked(), false};
  return {t.punchDeleteFailedRetry(), true};
}

}  // namespace app
