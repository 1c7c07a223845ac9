/*
 * Builds numbered flat names from one base name, so "Loft " with 3 gives "Loft 1", "Loft 2", "Loft
 * 3", while a count of 0 gives just "Loft".
 */
#include "app/core/domain/housekeeping/logic/flat_bulk.h"

#include <algorithm>

namespace app {

QStringList bulkFlatNames(const QString& name, int count) {
  const QString trimmed = name.trimmed();
  const int n = std::clamp(count, 1, kBulkFlatsMax);
  if (n == 1) return {trimmed};
  QStringList out;
  out.reserve(n);
  for (int i = 1; i <= n; ++i) out << trimmed + QLatin1Char(' ') + QString::number(i);
  return out;
}

}  // namespace app
