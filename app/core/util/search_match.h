#pragma once

#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace app {

// The one rule of the list filters: a blank query matches every row; otherwise some present text
// contains the trimmed query, ignoring case.
[[nodiscard]] bool searchMatches(const QString& query, const std::vector<std::optional<QString>>& texts);

}  // namespace app
