/*
 * Builds the latitude-first label, with a decimal point in any locale.
 */
#include "app/features/chat/logic/shared_place.h"

namespace app {

QString coordinateLabel(double lat, double lng) {
  return QString::number(lat, 'f', 4) + QLatin1Char(',') + QString::number(lng, 'f', 4);
}

}  // namespace app
