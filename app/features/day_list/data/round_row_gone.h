#pragma once
// An update of a round's row touched no row: the row is gone, or no longer this member's to change.

#include <QString>

#include <stdexcept>

namespace app {

class RoundRowGone : public std::runtime_error {
 public:
  RoundRowGone() : std::runtime_error("RoundRowGone") {}
  [[nodiscard]] static QString toString() { return QStringLiteral("RoundRowGone"); }
};

}  // namespace app
