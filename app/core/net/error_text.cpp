/*
 * Backend failures are told apart by their dynamic type first and then by the code or status they
 * carry, which may be absent. The overload taking a std::exception makes the decision; the one
 * taking an exception_ptr unwraps it through errorTextOnPtr and asks the first. A failure of
 * another kind gives none or false.
 */
#include "app/core/net/error_text.h"

#include "platform/backend/errors.h"

namespace app {

namespace {

// Runs `test` on the std::exception inside `failure`; `fallback` for anything else.
template <typename R, typename Fn>
R errorTextOnPtr(std::exception_ptr failure, R fallback, Fn test) {
  try {
    // Rethrowing is the way to reach the held exception, and a null pointer must not be rethrown.
    // `test` runs inside the handler, so its result must not refer to e.
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return test(e);
  } catch (...) {
  }
  return fallback;
}

}  // namespace

std::optional<QString> workRefusal(const std::exception& failure) {
  const auto* refusal = dynamic_cast<const pobi::PostgrestException*>(&failure);
  if (!refusal || !refusal->code) return std::nullopt;
  const QString& code = *refusal->code;
  if (!code.startsWith(QLatin1String("HK")) && !code.startsWith(QLatin1String("MT")) &&
      !code.startsWith(QLatin1String("SH")))
    return std::nullopt;
  const QString message = refusal->message.trimmed();
  if (message.isEmpty()) return std::nullopt;
  return message;
}

std::optional<QString> workRefusal(std::exception_ptr failure) {
  // R is spelled out because std::nullopt would otherwise be deduced as std::nullopt_t. The lambda
  // picks the overload, which a bare overloaded name could not do.
  return errorTextOnPtr<std::optional<QString>>(failure, std::nullopt,
                                                [](const std::exception& e) { return workRefusal(e); });
}

bool isUniqueViolation(const std::exception& failure) {
  const auto* refusal = dynamic_cast<const pobi::PostgrestException*>(&failure);
  return refusal && refusal->code && *refusal->code == QLatin1String("23505");
}

bool isUniqueViolation(std::exception_ptr failure) {
  return errorTextOnPtr(failure, false, [](const std::exception& e) { return isUniqueViolation(e); });
}

bool isBusyFetchFailure(const std::exception& failure) {
  const auto* storage = dynamic_cast<const pobi::StorageException*>(&failure);
  if (!storage || !storage->statusCode) return false;
  // Statuses are compared as whole texts, so "501" is not counted as busy.
  static const QStringList busy{QStringLiteral("408"), QStringLiteral("429"), QStringLiteral("500"),
                                QStringLiteral("502"), QStringLiteral("503"), QStringLiteral("504")};
  return busy.contains(*storage->statusCode);
}

bool isBusyFetchFailure(std::exception_ptr failure) {
  return errorTextOnPtr(failure, false, [](const std::exception& e) { return isBusyFetchFailure(e); });
}

}  // namespace app
