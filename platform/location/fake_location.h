#pragma once
// Location services for tests: every answer is set by the test, slow answers wait on the process-wide
// clock (a fake one in tests), and requests are counted.
#include "platform/location/location.h"

#include <QStringList>

namespace pobi {

class FakeLocationServices : public LocationServices {
 public:
  bool enabled = true;
  bool source = true;
  LocationPermission permission = LocationPermission::whileInUse;
  // What the user answers when asked; none: asking fails.
  std::optional<LocationPermission> answerWhenAsked = LocationPermission::whileInUse;
  // The current position comes after positionDelayMs; without one it never comes; with a failure
  // text it fails.
  std::optional<GeoPosition> position;
  qint64 positionDelayMs = 0;
  std::optional<QString> positionFailure;
  std::optional<GeoPosition> lastKnown;
  QList<Placemark> placemarks;
  // Placemarks come only after this many milliseconds on the process-wide clock.
  qint64 placemarkDelayMs = 0;
  // Positions the forward geocoder finds; with a failure text it fails.
  QList<GeoPosition> locations;
  std::optional<QString> locationsFailure;
  QStringList locationQueries;
  bool settingsOpened = false;
  bool locationSettingsOpened = false;
  // What the settings openers answer.
  bool settingsOpen = true;

  int permissionRequests = 0;
  int positionRequests = 0;
  int settingsOpenings = 0;

  bool servicesEnabled() override { return enabled; }
  bool hasSource() override { return source; }
  LocationPermission checkPermission() override { return permission; }
  QCoro::Task<LocationPermission> requestPermission() override;
  QCoro::Task<GeoPosition> currentPosition() override;
  QCoro::Task<std::optional<GeoPosition>> lastKnownPosition() override;
  QCoro::Task<QList<Placemark>> placemarksFor(double latitude, double longitude) override;
  QCoro::Task<QList<GeoPosition>> locationsFor(QString address) override;
  bool openAppSettings() override {
    settingsOpened = true;
    ++settingsOpenings;
    return settingsOpen;
  }
  bool openLocationSettings() override {
    locationSettingsOpened = true;
    return settingsOpen;
  }
};

}  // namespace pobi
