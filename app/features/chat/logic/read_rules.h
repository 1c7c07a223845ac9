#pragma once
// Whether messages arriving now count as seen: only while the window is in front or about to be.
#include <Qt>

#include <optional>

namespace app {

// No state reported yet counts as seen; hidden and suspended do not.
[[nodiscard]] constexpr bool chatIsSeen(std::optional<Qt::ApplicationState> state) {
  if (!state) return true;
  return *state == Qt::ApplicationActive || *state == Qt::ApplicationInactive;
}

}  // namespace app
