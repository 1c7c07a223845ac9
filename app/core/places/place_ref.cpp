/*
 * Writes a place reference as text, showing kind and id.
 */
#include "app/core/places/place_ref.h"

namespace app {

QString PlaceRef::toString() const {
  return (isFlat() ? QStringLiteral("FlatPlace(") : QStringLiteral("BuildingPlace(")) + id_ + QLatin1Char(')');
}

}  // namespace app
