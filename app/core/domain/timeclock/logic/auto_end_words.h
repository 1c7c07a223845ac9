#pragma once
// The words for the reason with which the backend ended a shift by itself.
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// None for a reason without words, and for none.
[[nodiscard]] std::optional<QString> autoEndReasonLabel(const AppLocalizations& texts,
                                                        const std::optional<QString>& reason);

}  // namespace app
