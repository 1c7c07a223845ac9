/*
 * Rethrows a stored failure to read its type: a PostgrestException yields its code and message, a
 * missing code becoming an empty string, and anything else yields no refusal.
 */
#include "app/features/timeclock/logic/clock_refusals.h"

#include "platform/backend/errors.h"

namespace app {

std::optional<BackendRefusal> backendRefusalOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return BackendRefusal{e.code.value_or(QString()), e.message};
  } catch (...) {
  }
  return std::nullopt;
}

bool refusedWith(std::exception_ptr error, const char* code) {
  const std::optional<BackendRefusal> refusal = backendRefusalOf(error);
  return refusal && refusal->code == QLatin1String(code);
}

}  // namespace app
