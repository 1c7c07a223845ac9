#pragma once
// The search of the flats list.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QList>
#include <QString>

namespace app {

// A flat matches when "<name> <address> <building label>", lower-cased, contains the trimmed and
// lower-cased query, so a query may span the name and the address. An empty query keeps every flat.
[[nodiscard]] QList<Flat> filterFlats(const QList<Flat>& flats, const QString& search);

}  // namespace app
