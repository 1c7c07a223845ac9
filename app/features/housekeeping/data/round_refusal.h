#pragma once
// The backend's refusal of a manager's change to a round while someone works on the flat.
#include <exception>

namespace app {

// A refusal with the code "HK007".
[[nodiscard]] bool isFlatInProgressRefusal(std::exception_ptr error);

}  // namespace app
