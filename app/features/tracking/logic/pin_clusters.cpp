/*
 * Projects a coordinate to world pixels, y growing southwards: at zoom 1 the world is 512 wide,
 * and latitude 0, longitude 0 lands at (256, 256).
 */
#include "app/features/tracking/logic/pin_clusters.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace app {

QPointF clusterPixel(const GeoPoint& point, double zoom) {
  const double scale = 256 * std::pow(2.0, zoom);
  const double phi = qDegreesToRadians(std::clamp(point.lat, -kMercatorMaxLat, kMercatorMaxLat));
  const double x = (point.lng + 180) / 360 * scale;
  const double y = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) / 2 * scale;
  return {x, y};
}

}  // namespace app
