/*
 * Finds the known place closest to a punch and words the distance. Places and punches pass the
 * same position test, so a (0, 0) reading is dropped on both sides before distanceMetres runs.
 */
#include "app/core/domain/timeclock/logic/punch_distance.h"

#include "app/core/places/geo.h"
#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"

#include <cmath>
#include <numbers>

namespace app {

namespace {

bool isNullIsland(double lat, double lng) { return lat == 0 && lng == 0; }

}  // namespace

QList<KnownPlace> knownPlacesOf(const QList<PlaceEntry>& entries) {
  QList<KnownPlace> places;
  for (const PlaceEntry& e : entries) {
    // The drawable test has to come first and turn away a missing coordinate, because the second
    // test dereferences both values.
    if (!isDrawableCoordinate(e.latitude, e.longitude) || isNullIsland(*e.latitude, *e.longitude)) continue;
    places.append(KnownPlace{e.name, *e.latitude, *e.longitude});
  }
  return places;
}

double distanceMetres(double lat1, double lng1, double lat2, double lng2) {
  constexpr double toRad = std::numbers::pi / 180.0;
  const double phi1 = lat1 * toRad;
  const double phi2 = lat2 * toRad;
  const double dPhi = (lat2 - lat1) * toRad;
  const double dLambda = (lng2 - lng1) * toRad;
  const double a = std::pow(std::sin(dPhi / 2), 2) + std::cos(phi1) * std::cos(phi2) * std::pow(std::sin(dLambda / 2), 2);
  // The factor is twice the earth radius in metres, since atan2 gives half the central angle. One
  // degree of latitude is half an angle of 0.0087266 rad, which makes about 111,195 m.
  return 12'742'000.0 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::optional<std::pair<double, KnownPlace>> nearestPlace(std::optional<double> latitude,
                                                          std::optional<double> longitude,
                                                          const QList<KnownPlace>& places) {
  if (!isDrawableCoordinate(latitude, longitude) || isNullIsland(*latitude, *longitude)) return std::nullopt;
  std::optional<std::pair<double, KnownPlace>> best;
  for (const KnownPlace& place : places) {
    const double d = distanceMetres(*latitude, *longitude, place.latitude, place.longitude);
    // The strict comparison keeps the earlier place when two are equally far.
    if (!best || d < best->first) best = std::make_pair(d, place);
  }
  return best;
}

QString distanceLabel(const AppLocalizations& texts, double metres) {
  // 1,234 m is divided to 1.234 and reads 1.2, while 2,000 m reads 2 without a decimal.
  if (metres < 1000) return texts.distanceMetres(formatNumberPattern(metres, QStringLiteral("0"), texts.localeName()));
  return texts.distanceKm(formatNumberPattern(metres / 1000, QStringLiteral("0.#"), texts.localeName()));
}

}  // namespace app
