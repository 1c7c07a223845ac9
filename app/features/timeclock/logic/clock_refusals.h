#pragma once
// What the clock reads from a failed clock write: the backend's code, or the kind of failure.
#include <QString>

#include <exception>
#include <optional>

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

}  // namespace app
