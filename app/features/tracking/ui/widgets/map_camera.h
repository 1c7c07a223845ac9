#pragma once
// The maths of the map view: spherical Mercator without the world repeating sideways, the tiles a
// view needs, the camera that fits a set of points, the repair of a camera that is no longer finite,
// and a line thinned to what a screen can show.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace app {

struct GeoPoint {
  double lat = 0;
  double lng = 0;
  bool operator==(const GeoPoint&) const = default;
};

struct MapCamera {
  GeoPoint center;
  double zoom = 3;
  [[nodiscard]] bool isFinite() const;
  bool operator==(const MapCamera&) const = default;
};

inline constexpr double kMapMinZoom = 3;
inline constexpr double kMapMaxZoom = 19;
inline constexpr int kMaxTileZoom = 18;
inline constexpr double kFitMaxZoom = 16;
inline constexpr double kMercatorMaxLat = 85.05112878;

// World pixels at a zoom: 256 × 2^zoom a side, x from the date line at -180, y from the north edge.
[[nodiscard]] QPointF worldPixel(const GeoPoint& p, double zoom);
[[nodiscard]] GeoPoint geoOfWorldPixel(const QPointF& px, double zoom);

struct TileRange {
  int z = 0;
  int minX = 0, maxX = -1, minY = 0, maxY = -1;
  [[nodiscard]] bool isEmpty() const { return maxX < minX || maxY < minY; }
  [[nodiscard]] int count() const { return isEmpty() ? 0 : (maxX - minX + 1) * (maxY - minY + 1); }
};
// The tile zoom for a camera zoom: rounded, within 0..18 (the map scales tiles up beyond).
[[nodiscard]] int tileZoomFor(double zoom);
// The tiles that cover a view of `size` around the camera, clipped to the one world.
[[nodiscard]] TileRange tilesFor(const MapCamera& camera, const QSizeF& size);

// The camera that shows every point inside the view less the padding, at most zoom 16, not on a whole
// zoom level; none for fewer than two points.
[[nodiscard]] std::optional<MapCamera> fitCamera(const QList<GeoPoint>& points, const QSizeF& view, double padding);

// The camera to go back to when `camera` is not finite: the last good one, else the first centre
// and zoom where they can be drawn, else (0, 0) at zoom 3.
[[nodiscard]] MapCamera repairedCamera(const std::optional<MapCamera>& lastGood, const GeoPoint& firstCenter,
                                       double firstZoom);

// Douglas-Peucker over screen points: the points that keep the line within `tolerance` pixels.
[[nodiscard]] QList<QPointF> simplifiedLine(const QList<QPointF>& points, double tolerance);

}  // namespace app
