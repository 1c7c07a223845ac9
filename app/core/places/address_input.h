#pragma once
// Reading what a manager pasted as an address: plain words, coordinates (decimal or degrees, minutes
// and seconds) or a map link, and pulling a position and a place name out of map links.

#include <QString>

#include <optional>
#include <utility>

namespace app {

enum class AddressInputKind { words, coordinates, link };

// How a stored address was obtained; features store the name ("typed", "coords", "link", "raw").
enum class AddressSource { typed, coords, link, raw };
[[nodiscard]] QString addressSourceName(AddressSource source);
[[nodiscard]] std::optional<AddressSource> addressSourceFromName(const QString& name);

using LatLng = std::pair<double, double>;

struct ParsedAddress {
  AddressInputKind kind = AddressInputKind::words;
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> link;  // only for links
};

class AddressInput {
 public:
  AddressInput() = delete;

  [[nodiscard]] static ParsedAddress parse(const QString& text);
  // The pinned place's position, else a search parameter's, else the map centre's.
  [[nodiscard]] static std::optional<LatLng> coordinatesInUrl(const QString& link);
  [[nodiscard]] static std::optional<QString> placeNameInUrl(const QString& link);
  // A maps short link that carries no position until it is followed.
  [[nodiscard]] static bool isShortLink(const QString& text);
  // The real map link behind the maps service's consent page.
  [[nodiscard]] static std::optional<QString> unwrapConsent(const QString& link);
};

// At most 90 characters: cut before a late comma, or cut and ended with "…".
[[nodiscard]] QString shortenAddress(const QString& text);

}  // namespace app
