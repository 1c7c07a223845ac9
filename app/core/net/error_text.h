#pragma once
// Small tests over backend failures that several features share.
#include <QString>

#include <exception>
#include <optional>

namespace app {

// The server's own sentence of a work refusal: a query refusal whose code begins "HK", "MT" or "SH"
// and whose trimmed message is not empty.
[[nodiscard]] std::optional<QString> workRefusal(const std::exception& failure);
[[nodiscard]] std::optional<QString> workRefusal(std::exception_ptr failure);

// A query refusal with code "23505" (unique violation).
[[nodiscard]] bool isUniqueViolation(const std::exception& failure);
[[nodiscard]] bool isUniqueViolation(std::exception_ptr failure);

// A storage failure whose status says the server was busy or failing (408, 429, 500, 502-504).
[[nodiscard]] bool isBusyFetchFailure(const std::exception& failure);
[[nodiscard]] bool isBusyFetchFailure(std::exception_ptr failure);

}  // namespace app
