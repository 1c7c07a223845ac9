#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace app {

// The device zone, when the member has no zone yet and the device's is one the test knows.
[[nodiscard]] std::optional<QString> timezoneToPrefill(const std::optional<QString>& memberZone,
                                                       const std::optional<QString>& deviceZone,
                                                       const std::function<bool(const QString&)>& isKnown);

}  // namespace app
