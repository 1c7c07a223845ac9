#pragma once
// The device's location services as the app uses them: whether they are on, the app's permission,
// the current and the last known position, reverse geocoding, and the system's settings page.
//
// On the desktop: a position set for this device in the environment ("POBI_DEVICE_POSITION" =
// "latitude,longitude[,accuracy metres]"); else a recorded route ("POBI_DEVICE_ROUTE" = a file of such
// lines, one position per reading, from the first again after the last); else Qt Positioning where the system offers a position
// source (one that fails counts as switched off from then on); else the services count as switched off. There is no geocoder on the desktop, so places and
// positions of addresses come back empty. Tests put a FakeLocationServices in place through setInstance.
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace pobi {

// What the system says of the app's permission.
enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct GeoPosition {
  double latitude = 0;
  double longitude = 0;
  qint64 timestampMs = 0;     // when the position was taken, epoch milliseconds
  double accuracyMetres = 0;  // horizontal; NaN when not known
};

// One answer of the reverse geocoder; any field may be missing.
struct Placemark {
  std::optional<QString> name{};
  std::optional<QString> street{};
  std::optional<QString> thoroughfare{};
  std::optional<QString> subThoroughfare{};
  std::optional<QString> subLocality{};
  std::optional<QString> locality{};
  std::optional<QString> administrativeArea{};
  std::optional<QString> postalCode{};
  std::optional<QString> country{};
};

// The position source failed (not a time-out: the caller sets its own limit).
class PositionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LocationServices {
 public:
  virtual ~LocationServices() = default;

  [[nodiscard]] virtual bool servicesEnabled() = 0;
  // False where this device has no way at all to learn its position (nothing to switch on).
  [[nodiscard]] virtual bool hasSource() { return true; }
  // Never asks the user.
  [[nodiscard]] virtual LocationPermission checkPermission() = 0;
  // Asks the user where the system has such a question; answers the permission afterwards.
  virtual QCoro::Task<LocationPermission> requestPermission() = 0;
  // At high accuracy, no distance filter. May take long: callers put their own time limit on it.
  virtual QCoro::Task<GeoPosition> currentPosition() = 0;
  virtual QCoro::Task<std::optional<GeoPosition>> lastKnownPosition() = 0;
  virtual QCoro::Task<QList<Placemark>> placemarksFor(double latitude, double longitude) = 0;
  // Candidate positions for an address text; the desktop has no geocoder and finds none.
  virtual QCoro::Task<QList<GeoPosition>> locationsFor(QString address);
  // False when the system has no such page.
  virtual bool openAppSettings() = 0;
  // The system's own location settings (to switch location services on); false when it has none.
  virtual bool openLocationSettings();

  // The desktop's services unless a test put others in place.
  static LocationServices& instance();
  // Null puts the desktop's back.
  static void setInstance(std::shared_ptr<LocationServices> services);
};

// The desktop implementation, made for the given environment value ("" reads the variable).
[[nodiscard]] std::shared_ptr<LocationServices> makeDesktopLocationServices(
    std::optional<QString> configuredPosition = std::nullopt);
// "51.5,-0.12" or "51.5,-0.12,25": latitude, longitude and an optional accuracy in metres.
[[nodiscard]] std::optional<GeoPosition> parseConfiguredPosition(const QString& text);
// The positions of a recorded route: one a line as above; empty lines and lines starting with "#" are
// skipped, and any other line that does not read makes the whole route none.
[[nodiscard]] std::optional<QList<GeoPosition>> parseRecordedRoute(const QString& text);
// The desktop's services walking a recorded route; none when the file cannot be read or holds none.
[[nodiscard]] std::shared_ptr<LocationServices> makeRecordedRouteServices(const QString& path);

}  // namespace pobi
