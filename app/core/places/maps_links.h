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

}  // namespace app
