#pragma once

#include <QString>

namespace app {

// Names with numbers in their natural order: "Flat 2" before "Flat 10", "a01" equal to "A1".
// Negative, zero or positive as a sorts before, with or after b.
[[nodiscard]] int naturalCompare(const QString& a, const QString& b);

}  // namespace app
