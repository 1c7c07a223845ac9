#pragma once
// Opening a place in a maps app: the web links of three maps services and the text to copy.

#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// Anything with a name, an address and maybe a position.
class MapsPlace {
 public:
  virtual ~MapsPlace() = default;
  [[nodiscard]] virtual QString name() const = 0;
  [[nodiscard]] virtual std::optional<QString> address() const = 0;
  [[nodiscard]] virtual std::optional<double> addressLat() const = 0;
  [[nodiscard]] virtual std::optional<double> addressLng() const = 0;
  // Whether links use the position rather than the address text; by default, whether it can be drawn.
  [[nodiscard]] virtual bool isPinnable() const;
};

class MapsLinks {
 public:
  MapsLinks() = delete;
  [[nodiscard]] static QUrl google(const MapsPlace& place);
  [[nodiscard]] static QUrl apple(const MapsPlace& place);
  [[nodiscard]] static QUrl waze(const MapsPlace& place);
  // The trimmed address, else "lat,lng" for a pinnable place, else the name.
  [[nodiscard]] static QString copyText(const MapsPlace& place);
};

enum class MapsService { apple, google, waze };

// The maps service whose web host a link names: the host is parsed and compared whole or as a
// sub-domain ("maps.google.co.uk", "maps.app.goo.gl"), never searched for as a fragment, so
// "google.com.example.net" or "example.net/?maps.apple.com" belong to no service.
[[nodiscard]] std::optional<MapsService> mapsServiceOf(const QString& link);
// A link the app may hand to the system: over https, to one of the maps services.
[[nodiscard]] std::optional<QUrl> openableMapsLink(const QString& link);

}  // namespace app
