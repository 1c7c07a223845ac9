#pragma once
// What a map draws of one shift: the plausible pings (wild readings and impossible jumps dropped),
// the line from clock-in through the pings to clock-out, direction arrows along it, and the
// distance travelled. Pure functions, safe on any thread: long shifts are shaped off the UI thread.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/tracking/data/location_ping.h"

#include <QFuture>
#include <QList>

#include <array>

namespace app {

struct RoutePosition {
  double lat = 0;
  double lng = 0;
  bool operator==(const RoutePosition&) const = default;
};

// angle: radians, 0 north, growing clockwise.
struct RouteArrow {
  double lat = 0;
  double lng = 0;
  double angle = 0;
  bool operator==(const RouteArrow&) const = default;
};

struct ShiftGeometry {
  QList<LocationPing> pings;
  QList<RoutePosition> positions;
  QList<RouteArrow> arrows;
};

struct ArrowHeadPoint {
  double dx = 0;
  double dy = 0;
};

inline constexpr double kMetresPerDegree = 111320;
inline constexpr double kWorstUsableAccuracyM = 500;
inline constexpr int kMaxRouteArrows = 40;
// From this many pings (before cleaning) a shift is shaped on a background worker.
inline constexpr int kBackgroundGeometryPings = 300;

// Metres on a local plane; good for the short steps between readings.
[[nodiscard]] double planarMetres(double lat0, double lng0, double lat1, double lng1);

[[nodiscard]] QList<LocationPing> plausiblePings(const Shift& shift, const QList<LocationPing>& pings);
// Along the pings in the order given; jitter inside the readings' combined uncertainty adds nothing.
[[nodiscard]] double routeMetres(const QList<LocationPing>& pings);
[[nodiscard]] QList<RoutePosition> routePositions(const Shift& shift, const QList<LocationPing>& pings);
[[nodiscard]] QList<RouteArrow> routeArrows(const QList<RoutePosition>& positions);
[[nodiscard]] QList<RouteArrow> spaceArrows(const QList<RouteArrow>& arrows, double minimumPx, double zoom);
[[nodiscard]] std::array<ArrowHeadPoint, 4> arrowHead(double angle, double size);
[[nodiscard]] ShiftGeometry shiftGeometryOf(const Shift& shift, const QList<LocationPing>& pings);
// On a short-lived worker thread for long shifts, at once below kBackgroundGeometryPings.
[[nodiscard]] QFuture<ShiftGeometry> shiftGeometryAsync(const Shift& shift, const QList<LocationPing>& pings);

// The Mercator y of a latitude, clamped to the map's square world.
[[nodiscard]] double mercatorY(double lat);

}  // namespace app
