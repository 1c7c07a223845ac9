#pragma once
// Location for punches: whether location may be used (asking at most once), one position fix with a
// time limit and a recent last known position to fall back on, and a one-line address for it; and
// the device's memory that the explanation of location use was shown.
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/async/clock.h"
#include "platform/location/location.h"
#include "platform/prefs/prefs.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

enum class LocationPermissionResult { granted, whileInUseOnly, approximateOnly, deniedRetryable, deniedForever, serviceOff };
enum class LocationDisclosureMode { beforeRequest, denied };

// Allowed: granted, while in use only, approximate only.
[[nodiscard]] bool locationAllowed(LocationPermissionResult result);

// No position within the fix limit and no usable last known one.
class LocationFixUnavailable : public std::runtime_error {
 public:
  LocationFixUnavailable() : std::runtime_error("LocationFixUnavailable: no position in time") {}
};

class LocationService {
 public:
  static constexpr qint64 kFixLimitMs = 20'000;
  static constexpr qint64 kLastKnownAgeMs = 120'000;
  static constexpr qint64 kAddressLimitMs = 4'000;
  static constexpr double kLastKnownWorstAccuracyMetres = 500;

  // `services` null: the device's. `clock` null: the process-wide clock.
  explicit LocationService(pobi::LocationServices* services = nullptr, pobi::Clock* clock = nullptr);
  virtual ~LocationService() = default;

  // Never asks.
  [[nodiscard]] virtual LocationPermissionResult currentPermission() const;
  // False where the device has no way at all to learn its position.
  [[nodiscard]] bool hasPositionSource() const;
  // Asks at most once, and only when the answer so far is a plain refusal.
  [[nodiscard]] QCoro::Task<LocationPermissionResult> ensureWhileInUse() const;
  [[nodiscard]] virtual QCoro::Task<LocationPermissionResult> ensurePunchPermission() const;
  // The system's settings: the app's own page, or location services. False when they could not open.
  [[nodiscard]] bool openAppSettings() const;
  [[nodiscard]] bool openLocationSettings() const;
  // The punch's time is when the fix was asked for. Throws LocationFixUnavailable.
  [[nodiscard]] QCoro::Task<PunchFix> currentFix() const;

  // "12 High Street, Camden, NW1 8XY, United Kingdom": street line, area, postcode, country, each
  // trimmed, blanks and repeats (ignoring case) left out; none when nothing is left.
  [[nodiscard]] static std::optional<QString> describePlacemark(const pobi::Placemark& placemark);

 private:
  [[nodiscard]] pobi::LocationServices& services() const;
  [[nodiscard]] QCoro::Task<std::optional<pobi::GeoPosition>> recentLastKnown(qint64 requestMs) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> addressOf(double latitude, double longitude) const;

  pobi::LocationServices* services_;
  pobi::Clock* clock_;
};

class LocationDisclosureStore {
 public:
  static inline const QString kSeenKey = QStringLiteral("pobi_seen_location_disclosure");
  explicit LocationDisclosureStore(pobi::Prefs* prefs) : prefs_(prefs) {}
  [[nodiscard]] bool seen() const;
  void markSeen() const;

 private:
  pobi::Prefs* prefs_;
};

}  // namespace app
