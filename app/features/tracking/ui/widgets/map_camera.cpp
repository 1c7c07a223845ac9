/*
 * Turns coordinates into pixels of a square world and back, and builds the tile choice and the
 * camera fit on that projection. Both work in world pixels, where y grows downwards, and go back
 * to degrees only for a result. Line thinning is separate and works on whatever plane points it is
 * given.
 */
#include "app/features/tracking/ui/widgets/map_camera.h"

#include "app/core/places/geo.h"
#include "app/core/theme/map_look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

namespace {

double worldSize(double zoom) { return MapLook::kTileSize * std::pow(2.0, zoom); }

}  // namespace

bool MapCamera::isFinite() const {
  return std::isfinite(zoom) && std::isfinite(center.lat) && std::isfinite(center.lng);
}

QPointF worldPixel(const GeoPoint& p, double zoom) {
  const double size = worldSize(zoom);
  // At the poles the tangent and 1/cos grow without bound. The limit is the latitude where y
  // reaches the edge of the square world.
  const double lat = std::clamp(p.lat, -kMercatorMaxLat, kMercatorMaxLat) * std::numbers::pi / 180;
  const double x = (p.lng + 180) / 360 * size;
  const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2 * size;
  return {x, y};
}

GeoPoint geoOfWorldPixel(const QPointF& px, double zoom) {
  const double size = worldSize(zoom);
  const double lng = px.x() / size * 360 - 180;
  // Undoes the y formula of worldPixel(): n runs from pi at the top edge through 0 at the equator
  // to -pi at the bottom.
  const double n = std::numbers::pi * (1 - 2 * px.y() / size);
  const double lat = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
  return {lat, lng};
}

int tileZoomFor(double zoom) { return std::clamp(int(std::lround(zoom)), 0, kMaxTileZoom); }

TileRange tilesFor(const MapCamera& camera, const QSizeF& size) {
  TileRange r;
  // The default range has its maxima at -1, so a camera or view that can't be used yields no
  // tiles.
  if (!camera.isFinite() || size.isEmpty()) return r;
  r.z = tileZoomFor(camera.zoom);
  const QPointF c = worldPixel(camera.center, r.z);
  // Tile pixels are drawn at this scale. Zoom 14.5 rounds to tile zoom 15, the scale is about
  // 0.71, and a view 710 wide spans about 1000 tile pixels.
  const double scale = std::pow(2.0, camera.zoom - r.z);
  const double halfW = size.width() / 2 / scale;
  const double halfH = size.height() / 2 / scale;
  const int last = (1 << r.z) - 1;
  r.minX = std::max(0, int(std::floor((c.x() - halfW) / MapLook::kTileSize)));
  // The far edges are exclusive: a tile that only touches the view is not needed.
  r.maxX = std::min(last, int(std::ceil((c.x() + halfW) / MapLook::kTileSize)) - 1);
  r.minY = std::max(0, int(std::floor((c.y() - halfH) / MapLook::kTileSize)));
  r.maxY = std::min(last, int(std::ceil((c.y() + halfH) / MapLook::kTileSize)) - 1);
  return r;
}

std::optional<MapCamera> fitCamera(const QList<GeoPoint>& points, const QSizeF& view, double padding) {
  if (points.size() < 2) return std::nullopt;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const GeoPoint& p : points) {
    // At zoom 0 the free pixels divided by the extent give the zoom directly: 512 free over 0.5
    // wide is 1024, so zoom 10.
    const QPointF w = worldPixel(p, 0);
    left = std::min(left, w.x());
    right = std::max(right, w.x());
    top = std::min(top, w.y());
    bottom = std::max(bottom, w.y());
  }
  const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
  // Padding wider than the view would make this negative and the logarithm undefined.
  const double freeW = std::max(1.0, view.width() - 2 * padding);
  const double freeH = std::max(1.0, view.height() - 2 * padding);
  double zoom = kFitMaxZoom;
  // Points that coincide have no extent to divide by and keep the highest fitting zoom.
  if (bounds.width() > 0 || bounds.height() > 0) {
    const double zx = bounds.width() > 0 ? std::log2(freeW / bounds.width()) : kFitMaxZoom;
    const double zy = bounds.height() > 0 ? std::log2(freeH / bounds.height()) : kFitMaxZoom;
    zoom = std::clamp(std::min(zx, zy), 0.0, kFitMaxZoom);
  }
  // The middle is taken in pixels, because the middle latitude would sit off centre on a Mercator
  // map.
  return MapCamera{geoOfWorldPixel(bounds.center(), 0), zoom};
}

MapCamera repairedCamera(const std::optional<MapCamera>& lastGood, const GeoPoint& firstCenter, double firstZoom) {
  MapCamera c;
  if (lastGood) return *lastGood;
  c.center = isDrawableCoordinate(firstCenter.lat, firstCenter.lng) ? firstCenter : GeoPoint{0, 0};
  c.zoom = std::isfinite(firstZoom) ? firstZoom : kMapMinZoom;
  return c;
}

QList<QPointF> simplifiedLine(const QList<QPointF>& points, double tolerance) {
  if (points.size() < 3 || tolerance <= 0) return points;
  const double tol2 = tolerance * tolerance;
  QList<bool> keep(points.size(), false);
  keep.first() = keep.last() = true;
  // An explicit stack: a day's route can be long enough to overflow a recursive walk.
  QList<std::pair<qsizetype, qsizetype>> stack{{0, points.size() - 1}};
  while (!stack.isEmpty()) {
    const auto [a, b] = stack.takeLast();
    const QPointF pa = points.at(a);
    const QPointF d = points.at(b) - pa;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double worst = -1;
    qsizetype at = -1;
    for (qsizetype i = a + 1; i < b; ++i) {
      const QPointF v = points.at(i) - pa;
      double dist2;
      if (len2 == 0) {
        dist2 = v.x() * v.x() + v.y() * v.y();
      } else {
        // Clamping measures to the segment, not to the endless line through it, so a point beyond
        // an end counts its distance to that end.
        const double t = std::clamp((v.x() * d.x() + v.y() * d.y()) / len2, 0.0, 1.0);
        const QPointF off = v - d * t;
        dist2 = off.x() * off.x() + off.y() * off.y();
      }
      if (dist2 > worst) {
        worst = dist2;
        at = i;
      }
    }
    // With no point in between, `at` stays -1 and the span is done. For (0,0), (5,1), (10,0) the
    // middle has a squared distance of 1: tolerance 2 drops it, tolerance 0.5 keeps it and splits
    // there.
    if (at >= 0 && worst > tol2) {
      keep[at] = true;
      stack.append({a, at});
      stack.append({at, b});
    }
  }
  QList<QPointF> out;
  for (qsizetype i = 0; i < points.size(); ++i)
    if (keep.at(i)) out << points.at(i);
  return out;
}

}  // namespace app
