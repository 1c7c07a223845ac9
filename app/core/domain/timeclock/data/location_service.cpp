/*
 * Turns the device's location services into a permission answer, a punch position and a one-line
 * address. currentFix does not check permission itself, so that has to be settled beforehand. It
 * waits for a live position, turns to a recent last known one on timeout, then looks up an
 * address, whose failure does not lose the fix. Both time limits run on the clock that also stamps
 * the punch. A small store beside it remembers in the preferences that the disclosure was seen.
 */
#include "app/core/domain/timeclock/data/location_service.h"

#include "platform/async/timeout.h"

#include <QStringList>

#include <cmath>

namespace app {

namespace {

// An undetermined permission counts as retryable, like a plain denial. whileInUseOnly and
// approximateOnly are not produced here: a while-in-use grant already comes back as granted.
LocationPermissionResult classifyPermission(pobi::LocationPermission permission) {
  switch (permission) {
    case pobi::LocationPermission::deniedForever:
      return LocationPermissionResult::deniedForever;
    case pobi::LocationPermission::whileInUse:
    case pobi::LocationPermission::always:
      return LocationPermissionResult::granted;
    case pobi::LocationPermission::denied:
    case pobi::LocationPermission::unableToDetermine:
      break;
  }
  return LocationPermissionResult::deniedRetryable;
}

std::optional<QString> trimmedPart(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  const QString t = v->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

bool locationAllowed(LocationPermissionResult result) {
  return result == LocationPermissionResult::granted || result == LocationPermissionResult::whileInUseOnly ||
         result == LocationPermissionResult::approximateOnly;
}

LocationService::LocationService(pobi::LocationServices* services, pobi::Clock* clock)
    : services_(services), clock_(clock ? clock : &pobi::Clock::instance()) {}

pobi::LocationServices& LocationService::services() const {
  return services_ ? *services_ : pobi::LocationServices::instance();
}

LocationPermissionResult LocationService::currentPermission() const {
  if (!services().servicesEnabled()) return LocationPermissionResult::serviceOff;
  return classifyPermission(services().checkPermission());
}

QCoro::Task<LocationPermissionResult> LocationService::ensureWhileInUse() const {
  // Checked first, so no permission question appears while location is switched off for the whole
  // device.
  if (!services().servicesEnabled()) co_return LocationPermissionResult::serviceOff;
  pobi::LocationPermission permission = services().checkPermission();
  if (permission == pobi::LocationPermission::denied) {
    bool asked = false;
    try {
      permission = co_await services().requestPermission();
      asked = true;
    } catch (...) {
    }
    // A request that threw gave no answer, so the current state is read again.
    if (!asked) permission = services().checkPermission();
  }
  co_return classifyPermission(permission);
}

QCoro::Task<LocationPermissionResult> LocationService::ensurePunchPermission() const {
  co_return co_await ensureWhileInUse();
}

bool LocationService::hasPositionSource() const { return services().hasSource(); }

bool LocationService::openAppSettings() const { return services().openAppSettings(); }
bool LocationService::openLocationSettings() const { return services().openLocationSettings(); }

QCoro::Task<PunchFix> LocationService::currentFix() const {
  // Taken before any waiting: a position that arrives 15 seconds later still carries the moment of
  // the request.
  const qint64 requestMs = clock_->nowMs();
  std::optional<pobi::GeoPosition> position;
  bool timedOut = false;
  try {
    position = co_await pobi::withTimeout(services().currentPosition(), kFixLimitMs, clock_);
  } catch (const pobi::TimeoutException&) {
    timedOut = true;
  }
  // Awaited here because C++ forbids co_await inside a catch block. Only a timeout leads to the
  // last known position; other exceptions pass on to the caller.
  if (timedOut) position = co_await recentLastKnown(requestMs);
  if (!position) throw LocationFixUnavailable();
  const std::optional<QString> address = co_await addressOf(position->latitude, position->longitude);
  co_return PunchFix{position->latitude, position->longitude, address,
                     pobi::Instant::fromEpochMicros(requestMs * 1000)};
}

QCoro::Task<std::optional<pobi::GeoPosition>> LocationService::recentLastKnown(qint64 requestMs) const {
  std::optional<pobi::GeoPosition> last;
  try {
    last = co_await services().lastKnownPosition();
  } catch (...) {
    co_return std::nullopt;
  }
  if (!last) co_return std::nullopt;
  // The distance counts in both directions, so a timestamp ahead of the request is held to the
  // same limit. With a request at 1,000,000 ms, a position from 880,000 is still accepted and one
  // from 879,999 is not.
  if (std::llabs(last->timestampMs - requestMs) > kLastKnownAgeMs) co_return std::nullopt;
  // An accuracy that is not a number passes.
  if (last->accuracyMetres > kLastKnownWorstAccuracyMetres) co_return std::nullopt;
  co_return last;
}

// The address is optional: a timeout, an error or an empty result gives none, and the punch keeps
// its coordinates.
QCoro::Task<std::optional<QString>> LocationService::addressOf(double latitude, double longitude) const {
  try {
    const QList<pobi::Placemark> places =
        co_await pobi::withTimeout(services().placemarksFor(latitude, longitude), kAddressLimitMs, clock_);
    if (places.isEmpty()) co_return std::nullopt;
    co_return describePlacemark(places.first());
  } catch (...) {
    co_return std::nullopt;
  }
}

std::optional<QString> LocationService::describePlacemark(const pobi::Placemark& p) {
  std::optional<QString> street;
  const auto number = trimmedPart(p.subThoroughfare);
  const auto road = trimmedPart(p.thoroughfare);
  // House number and road count only as a pair: "12" and "High Street" give "12 High Street".
  // Otherwise the ready-made street line is tried, then the road alone, then the place's name.
  if (number && road) street = trimmedPart(*number + QLatin1Char(' ') + *road);
  if (!street) street = trimmedPart(p.street);
  if (!street) street = road;
  if (!street) street = trimmedPart(p.name);
  std::optional<QString> area = trimmedPart(p.subLocality);
  if (!area) area = trimmedPart(p.locality);
  if (!area) area = trimmedPart(p.administrativeArea);

  QStringList parts;
  for (const auto& part : {street, area, trimmedPart(p.postalCode), trimmedPart(p.country)}) {
    if (!part) continue;
    // Compared with each part already kept, so the first spelling wins: street "Camden" with area
    // "CAMDEN" gives "Camden" once.
    const bool repeat = std::any_of(parts.begin(), parts.end(),
                                    [&part](const QString& kept) { return kept.toLower() == part->toLower(); });
    if (!repeat) parts << *part;
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(", "));
}

// Without preferences this answers false and markSeen does nothing, so the disclosure counts as
// unseen each time.
bool LocationDisclosureStore::seen() const { return prefs_ && prefs_->getBool(kSeenKey).value_or(false); }

void LocationDisclosureStore::markSeen() const {
  if (prefs_) prefs_->setBool(kSeenKey, true);
}

}  // namespace app
