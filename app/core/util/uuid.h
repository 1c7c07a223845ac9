#pragma once

#include <QString>

namespace app {

// A random (version 4) UUID in lower-case text, from the system's secure random source. Rows made on
// the device carry one, so a repeated send is recognised.
[[nodiscard]] QString newUuid();

}  // namespace app
