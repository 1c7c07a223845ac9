#pragma once
// What the clock's screens read from a failed clock write, and the step both of them take when
// location is refused.
#include "app/features/timeclock/data/location_service.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace app {

struct BackendRefusal {
  QString code;
  QString message;
};

// The backend's refusal, when the failure is one.
[[nodiscard]] std::optional<BackendRefusal> backendRefusalOf(std::exception_ptr error);
[[nodiscard]] bool refusedWith(std::exception_ptr error, const char* code);

template <typename E>
[[nodiscard]] bool failedWith(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Refused for good or location services off: the explanation page in its denied form, until it
// closes. Any other refusal: a toast that location is needed to `verb`.
QCoro::Task<void> explainLocationRefusal(QWidget* context, pobi::ProviderContainer& container,
                                         LocationPermissionResult result, QString verb);

}  // namespace app
