#pragma once
// The names of flats added in bulk.

#include <QString>
#include <QStringList>

namespace app {

inline constexpr int kBulkFlatsMax = 200;

// The trimmed name alone for one flat; "<name> 1" to "<name> <count>" for more (the count kept
// within 1 to 200).
[[nodiscard]] QStringList bulkFlatNames(const QString& name, int count);

}  // namespace app
