#pragma once
// How far a punch was from the nearest known place (a flat or a building), and the words for a
// distance.
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace app {

class AppLocalizations;

struct KnownPlace {
  QString name;
  double latitude = 0;
  double longitude = 0;
  bool operator==(const KnownPlace&) const = default;
};

// A place as the caller has it: a name and maybe a position.
struct PlaceEntry {
  std::optional<double> latitude;
  std::optional<double> longitude;
  QString name;
};

// The entries with a drawable position that is not exactly (0, 0), in input order.
[[nodiscard]] QList<KnownPlace> knownPlacesOf(const QList<PlaceEntry>& entries);
// Great-circle distance in metres (haversine, earth radius 6,371 km).
[[nodiscard]] double distanceMetres(double lat1, double lng1, double lat2, double lng2);
// The first of the nearest places and its distance; none for a punch without a drawable position,
// at exactly (0, 0), or when there are no places.
[[nodiscard]] std::optional<std::pair<double, KnownPlace>> nearestPlace(std::optional<double> latitude,
                                                                        std::optional<double> longitude,
                                                                        const QList<KnownPlace>& places);
// "999 m" below 1000 metres, else "1.2 km" (at most one decimal), in the texts' language.
[[nodiscard]] QString distanceLabel(const AppLocalizations& texts, double metres);

}  // namespace app
