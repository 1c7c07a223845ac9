#pragma once
// The backend's refusals of a manager's setup and planning writes that the screens name.
#include <QString>

#include <exception>
#include <optional>

namespace app {

// A refusal with the code "HK007".
[[nodiscard]] bool isFlatInProgressRefusal(std::exception_ptr error);

// A flat's name refused because another flat of the organisation has it: the name the backend
// names, empty when it names none (two saves that crossed); none for any other failure.
[[nodiscard]] std::optional<QString> refusedFlatName(std::exception_ptr error);

}  // namespace app
