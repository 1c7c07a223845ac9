/*
 * Turns one shift and its raw pings into what the map draws. shiftGeometryOf runs the chain in a
 * fixed order: plausiblePings cleans, routePositions adds the clock-in and clock-out points, and
 * routeArrows places arrows on that line. spaceArrows and arrowHead serve the drawing at a given
 * zoom and size, and routeMetres measures distance separately. No function here keeps state
 * between calls.
 */
#include "app/features/tracking/data/route_geometry.h"

#include "app/core/domain/timeclock/logic/punch_distance.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kMaxKmh = 200;
constexpr double kFreeStepM = 300;
constexpr double kSameInstantStepM = 1000;
constexpr double kArrowStepM = 25;
constexpr double kMercatorLimit = 85.05112878;

bool drawable(double lat, double lng) {
  return std::isfinite(lat) && std::isfinite(lng) && lat >= -90 && lat <= 90 && lng >= -180 && lng <= 180;
}

}  // namespace

// Shrinks the east-west part by the cosine of the middle latitude: one degree of longitude at 60
// degrees north is 111,320 * 0.5 = 55,660 metres.
double planarMetres(double lat0, double lng0, double lat1, double lng1) {
  const double east = (lng1 - lng0) * kMetresPerDegree * std::cos((lat0 + lat1) / 2 * kDeg);
  const double north = (lat1 - lat0) * kMetresPerDegree;
  return std::sqrt(east * east + north * north);
}

// Gives 0 at the equator and about pi at the limit. Without the clamp the value would run towards
// infinity at the poles.
double mercatorY(double lat) {
  const double clamped = std::clamp(lat, -kMercatorLimit, kMercatorLimit);
  return std::log(std::tan(clamped * kDeg / 2 + std::numbers::pi / 4));
}

// Compares each ping with the last one kept, starting from the clock-in point if there is one. A
// dropped ping never becomes the reference, so one wild jump does not condemn the good readings
// after it. A ping without an accuracy passes that check.
QList<LocationPing> plausiblePings(const Shift& shift, const QList<LocationPing>& pings) {
  if (pings.isEmpty()) return pings;
  struct Last {
    double lat, lng;
    pobi::Instant at;
  };
  std::optional<Last> last;
  if (shift.clockInLat() && shift.clockInLng()) last = Last{*shift.clockInLat(), *shift.clockInLng(), shift.clockInAt()};
  QList<LocationPing> kept;
  for (const LocationPing& p : oldestFirst(pings)) {
    if (p.accuracyM() && *p.accuracyM() > kWorstUsableAccuracyM) continue;
    if (!drawable(p.lat(), p.lng())) continue;
    if (last) {
      const double d = planarMetres(last->lat, last->lng, p.lat(), p.lng());
      if (d > kFreeStepM) {
        // A jump of 1000 metres in 10 seconds is 360 km/h and is dropped; in 20 seconds it is 180
        // km/h and is kept. With no time elapsed, or a negative time, speed means nothing and a
        // plain distance limit decides.
        const double seconds = double((p.recordedAt().epochMicros() - last->at.epochMicros()) / 1000) / 1000;
        const bool plausible = seconds > 0 ? d / seconds * 3.6 <= kMaxKmh : d <= kSameInstantStepM;
        if (!plausible) continue;
      }
    }
    kept << p;
    last = Last{p.lat(), p.lng(), p.recordedAt()};
  }
  return kept;
}

double routeMetres(const QList<LocationPing>& pings) {
  if (pings.size() < 2) return 0;
  // The anchor moves only when a step counts, so slow movement still adds up: readings 10, 20 and
  // 30 metres from it, all with good accuracy, add 30 once.
  const LocationPing* anchor = &pings.first();
  double total = 0;
  for (qsizetype i = 1; i < pings.size(); ++i) {
    const LocationPing& p = pings.at(i);
    const double d = distanceMetres(anchor->lat(), anchor->lng(), p.lat(), p.lng());
    // Capped at 100, so a very vague reading cannot hide a move of more than 100 metres.
    const double a = std::clamp(anchor->accuracyM().value_or(0), 0.0, 100.0);
    const double b = std::clamp(p.accuracyM().value_or(0), 0.0, 100.0);
    if (d > std::max(25.0, std::max(a, b))) {
      total += d;
      anchor = &p;
    }
  }
  return total;
}

QList<RoutePosition> routePositions(const Shift& shift, const QList<LocationPing>& pings) {
  QList<RoutePosition> out;
  out.reserve(pings.size() + 2);
  if (shift.clockInLat() && shift.clockInLng()) out << RoutePosition{*shift.clockInLat(), *shift.clockInLng()};
  for (const LocationPing& p : oldestFirst(pings)) out << RoutePosition{p.lat(), p.lng()};
  if (shift.clockOutAt() && shift.clockOutLat() && shift.clockOutLng())
    out << RoutePosition{*shift.clockOutLat(), *shift.clockOutLng()};
  return out;
}

QList<RouteArrow> routeArrows(const QList<RoutePosition>& positions) {
  QList<RouteArrow> all;
  for (qsizetype i = 1; i < positions.size(); ++i) {
    const RoutePosition& a = positions.at(i - 1);
    const RoutePosition& b = positions.at(i);
    if (planarMetres(a.lat, a.lng, b.lat, b.lng) < kArrowStepM) continue;
    const double y0 = mercatorY(a.lat);
    const double y1 = mercatorY(b.lat);
    // Averages in Mercator y and converts back, which puts the arrow on the middle of the straight
    // line as drawn on the map.
    const double lat = (2 * std::atan(std::exp((y0 + y1) / 2)) - std::numbers::pi / 2) / kDeg;
    // East goes first and north second in atan2, which gives 0 for north and pi / 2 for east.
    all << RouteArrow{lat, (a.lng + b.lng) / 2, std::atan2((b.lng - a.lng) * kDeg, y1 - y0)};
  }
  if (all.size() <= kMaxRouteArrows) return all;
  QList<RouteArrow> picked;
  picked.reserve(kMaxRouteArrows);
  // Spreads the picks over the whole route: 100 arrows give a step of 2.5 and the indexes 0, 2, 5,
  // 7 and so on up to 97. The step is above 1 here, so no index repeats.
  const double step = double(all.size()) / kMaxRouteArrows;
  for (int i = 0; i < kMaxRouteArrows; ++i) picked << all.at(qsizetype(std::floor(step * i)));
  return picked;
}

QList<RouteArrow> spaceArrows(const QList<RouteArrow>& arrows, double minimumPx, double zoom) {
  if (arrows.size() < 2) return arrows;
  // Pixels per degree of longitude in a world 256 pixels wide at zoom 0; at zoom 10 that is about
  // 728.
  const double scale = std::pow(2.0, zoom) * 256 / 360;
  QList<RouteArrow> kept{arrows.first()};
  for (qsizetype i = 1; i < arrows.size(); ++i) {
    const RouteArrow& a = arrows.at(i);
    const RouteArrow& last = kept.last();
    const double dx = (a.lng - last.lng) * scale;
    // Mercator stretches north-south distances by 1 / cos(latitude), so this comes close to the
    // pixels on screen without a full projection.
    const double dy = (a.lat - last.lat) * scale / std::cos(a.lat * kDeg);
    const double d2 = dx * dx + dy * dy;
    if (!std::isnan(d2) && d2 >= minimumPx * minimumPx) kept << a;
  }
  return kept;
}

// Tip, rear corner, notch, rear corner, with y growing downwards. Size 10 at angle 0 puts the tip
// at (0, -5) and the notch at (0, 2.25); the corners lie 2.62 radians, about 150 degrees, to
// either side of the tip.
std::array<ArrowHeadPoint, 4> arrowHead(double angle, double size) {
  const double r = size / 2;
  auto at = [](double theta, double length) { return ArrowHeadPoint{std::sin(theta) * length, -std::cos(theta) * length}; };
  return {at(angle, r), at(angle + 2.62, r), at(angle + std::numbers::pi, 0.45 * r), at(angle - 2.62, r)};
}

ShiftGeometry shiftGeometryOf(const Shift& shift, const QList<LocationPing>& pings) {
  ShiftGeometry g;
  g.pings = plausiblePings(shift, pings);
  g.positions = routePositions(shift, g.pings);
  g.arrows = routeArrows(g.positions);
  return g;
}

QFuture<ShiftGeometry> shiftGeometryAsync(const Shift& shift, const QList<LocationPing>& pings) {
  if (pings.size() < kBackgroundGeometryPings) return QtFuture::makeReadyFuture(shiftGeometryOf(shift, pings));
  // Captured by value, because the work may outlive the caller's arguments.
  return QtConcurrent::run([shift, pings] { return shiftGeometryOf(shift, pings); });
}

}  // namespace app
