/*
 * Chooses where the device's position comes from and reads it: a configured position, a recorded
 * route, Qt's position source, or services with everything off, tried in that order. instance()
 * makes the choice on first use and keeps it until setInstance replaces it. Both text formats go
 * through parseConfiguredPosition, which leaves the time at 0; the configured and recorded
 * services stamp the current time on each reading.
 */
#include "platform/location/location.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <cmath>
#include <coroutine>
#include <limits>

#ifdef POBI_HAVE_QT_POSITIONING
#include <QGeoPositionInfoSource>
#endif

namespace pobi {

// Services without a geocoder inherit this; the answer is an empty list, not a failure.
QCoro::Task<QList<GeoPosition>> LocationServices::locationsFor(QString) { co_return QList<GeoPosition>{}; }
// The desktop has no settings page to send anyone to.
bool LocationServices::openLocationSettings() { return false; }

namespace {

// Null before the first use and after setInstance(nullptr); in both cases instance() chooses
// again, reading the environment afresh.
std::shared_ptr<LocationServices>& installed() {
  static std::shared_ptr<LocationServices> services;
  return services;
}

GeoPosition stampedNow(GeoPosition position) {
  position.timestampMs = QDateTime::currentMSecsSinceEpoch();
  return position;
}

// Where no position can be had at all: the services count as switched off.
class NoLocationServices final : public LocationServices {
 public:
  bool servicesEnabled() override { return false; }
  bool hasSource() override { return false; }
  LocationPermission checkPermission() override { return LocationPermission::unableToDetermine; }
  QCoro::Task<LocationPermission> requestPermission() override { co_return LocationPermission::unableToDetermine; }
  QCoro::Task<GeoPosition> currentPosition() override {
    // The co_return below makes this a coroutine, so the error is stored in the task and appears
    // where it is awaited, not at the call.
    throw PositionError("location services are off");
    co_return GeoPosition{};
  }
  QCoro::Task<std::optional<GeoPosition>> lastKnownPosition() override { co_return std::nullopt; }
  QCoro::Task<QList<Placemark>> placemarksFor(double, double) override { co_return QList<Placemark>{}; }
  bool openAppSettings() override { return false; }
};

// A fixed position set for this device: always there, taken "now".
class ConfiguredLocationServices final : public LocationServices {
 public:
  explicit ConfiguredLocationServices(GeoPosition position) : position_(position) {}
  bool servicesEnabled() override { return true; }
  LocationPermission checkPermission() override { return LocationPermission::always; }
  QCoro::Task<LocationPermission> requestPermission() override { co_return LocationPermission::always; }
  QCoro::Task<GeoPosition> currentPosition() override { co_return stampedNow(position_); }
  QCoro::Task<std::optional<GeoPosition>> lastKnownPosition() override { co_return stampedNow(position_); }
  QCoro::Task<QList<Placemark>> placemarksFor(double, double) override { co_return QList<Placemark>{}; }
  bool openAppSettings() override { return false; }

 private:
  GeoPosition position_;
};

// A route recorded on another day, walked one position per reading: demos and tests move a worker
// without a position source.
class RecordedRouteServices final : public LocationServices {
 public:
  // The route must not be empty: currentPosition() takes an element and divides by the size.
  // makeRecordedRouteServices refuses an empty one.
  explicit RecordedRouteServices(QList<GeoPosition> route) : route_(std::move(route)) {}
  bool servicesEnabled() override { return true; }
  LocationPermission checkPermission() override { return LocationPermission::always; }
  QCoro::Task<LocationPermission> requestPermission() override { co_return LocationPermission::always; }
  QCoro::Task<GeoPosition> currentPosition() override {
    const GeoPosition next = route_.at(next_);
    // Wraps round: with three positions next_ goes 0, 1, 2, 0.
    next_ = (next_ + 1) % route_.size();
    last_ = stampedNow(next);
    co_return *last_;
  }
  // None before the first reading; asking does not move the route on.
  QCoro::Task<std::optional<GeoPosition>> lastKnownPosition() override { co_return last_; }
  QCoro::Task<QList<Placemark>> placemarksFor(double, double) override { co_return QList<Placemark>{}; }
  bool openAppSettings() override { return false; }

 private:
  QList<GeoPosition> route_;
  qsizetype next_ = 0;
  std::optional<GeoPosition> last_;
};

#ifdef POBI_HAVE_QT_POSITIONING
GeoPosition positionOf(const QGeoPositionInfo& info) {
  // An unknown accuracy becomes NaN, because 0 would read as perfectly exact.
  const double accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                              ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                              : std::numeric_limits<double>::quiet_NaN();
  return GeoPosition{info.coordinate().latitude(), info.coordinate().longitude(),
                     info.timestamp().toMSecsSinceEpoch(), accuracy};
}

// The system's position source. Desktop systems ask no per-app question: while the source works the
// app may use it; a source that reports no access counts as refused, and one that has closed or failed
// otherwise (a desktop without a location service behind it) counts as switched off.
class QtLocationServices final : public LocationServices {
 public:
  // Takes ownership of the source. This slot is connected before those of any reading, and Qt
  // calls slots in connection order, so lastError_ is already set when a failed reading resumes
  // its caller.
  explicit QtLocationServices(QGeoPositionInfoSource* source) : source_(source) {
    QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, source_,
                     [this](QGeoPositionInfoSource::Error e) {
                       // A time-out ends one reading but does not condemn the source; stored here,
                       // it would make the services count as switched off.
                       if (e != QGeoPositionInfoSource::UpdateTimeoutError) lastError_ = e;
                     });
  }
  ~QtLocationServices() override { delete source_; }

  bool servicesEnabled() override {
    // A refusal still counts as enabled, so that it shows up as deniedForever in checkPermission()
    // and not as a service to switch on.
    return lastError_ == QGeoPositionInfoSource::NoError || lastError_ == QGeoPositionInfoSource::AccessError;
  }
  LocationPermission checkPermission() override {
    return lastError_ == QGeoPositionInfoSource::AccessError ? LocationPermission::deniedForever
                                                             : LocationPermission::whileInUse;
  }
  QCoro::Task<LocationPermission> requestPermission() override { co_return checkPermission(); }

  // Turns Qt's signals into one awaited answer: the first position or error is kept in Wait and
  // resumes the coroutine, and later signals are ignored. The slots share ownership of Wait and
  // are tied to `context`, a local whose destruction disconnects them when the coroutine ends.
  QCoro::Task<GeoPosition> currentPosition() override {
    struct Wait {
      std::optional<GeoPosition> position;
      std::optional<QString> failure;
      std::coroutine_handle<> waiter;
      void finish() {
        // The handle is taken out before resuming, because the coroutine runs on inside this call;
        // a second call then finds nothing to resume.
        if (auto h = std::exchange(waiter, {})) h.resume();
      }
    };
    struct Awaiter {
      Wait* wait;
      // If the source signals while requestUpdate() is still running, the answer is already here.
      // Suspending then would leave the coroutine with nobody to wake it.
      bool await_ready() const noexcept { return wait->position || wait->failure; }
      void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
      void await_resume() const noexcept {}
    };
    auto wait = std::make_shared<Wait>();
    QObject context;
    QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, &context,
                     [wait](const QGeoPositionInfo& info) {
                       if (wait->position || wait->failure) return;
                       wait->position = positionOf(info);
                       wait->finish();
                     });
    QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, &context,
                     [wait](QGeoPositionInfoSource::Error e) {
                       if (wait->position || wait->failure) return;
                       wait->failure = QStringLiteral("position source error %1").arg(int(e));
                       wait->finish();
                     });
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    // Requested only after both slots are connected, so an immediate answer is not missed.
    source_->requestUpdate();
    co_await Awaiter{wait.get()};
    if (wait->failure) throw PositionError(wait->failure->toStdString());
    co_return *wait->position;
  }

  QCoro::Task<std::optional<GeoPosition>> lastKnownPosition() override {
    const QGeoPositionInfo info = source_->lastKnownPosition();
    if (!info.isValid()) co_return std::nullopt;
    co_return positionOf(info);
  }
  QCoro::Task<QList<Placemark>> placemarksFor(double, double) override { co_return QList<Placemark>{}; }
  bool openAppSettings() override { return false; }

 private:
  QGeoPositionInfoSource* source_;
  QGeoPositionInfoSource::Error lastError_ = QGeoPositionInfoSource::NoError;
};
#endif

}  // namespace

// Reads two or three comma-separated numbers, with blanks around them allowed. "51.5,-0.12" gets
// an accuracy of 20 metres and "51.5,-0.12,25" gets 25; "91,0", a fourth part or a negative
// accuracy gives none.
std::optional<GeoPosition> parseConfiguredPosition(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  bool okLat = false, okLng = false, okAcc = true;
  const double lat = parts[0].trimmed().toDouble(&okLat);
  const double lng = parts[1].trimmed().toDouble(&okLng);
  const double accuracy = parts.size() == 3 ? parts[2].trimmed().toDouble(&okAcc) : 20.0;
  if (!okLat || !okLng || !okAcc || !std::isfinite(lat) || !std::isfinite(lng) || std::abs(lat) > 90 ||
      std::abs(lng) > 180 || accuracy < 0)
    return std::nullopt;
  return GeoPosition{lat, lng, 0, accuracy};
}

// Text with nothing but comments and empty lines gives an empty list, while an unreadable line
// gives none; makeRecordedRouteServices turns both into null.
std::optional<QList<GeoPosition>> parseRecordedRoute(const QString& text) {
  QList<GeoPosition> route;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const std::optional<GeoPosition> position = parseConfiguredPosition(line);
    if (!position) return std::nullopt;
    route << *position;
  }
  return route;
}

std::shared_ptr<LocationServices> makeRecordedRouteServices(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return nullptr;
  const std::optional<QList<GeoPosition>> route = parseRecordedRoute(QString::fromUtf8(file.readAll()));
  if (!route || route->isEmpty()) return nullptr;
  return std::make_shared<RecordedRouteServices>(*route);
}

std::shared_ptr<LocationServices> makeDesktopLocationServices(std::optional<QString> configuredPosition) {
  const QString configured =
      configuredPosition ? *configuredPosition : QString::fromLocal8Bit(qgetenv("POBI_DEVICE_POSITION"));
  // A position set for this device wins: it is said on purpose, and a system source may be there
  // without anything behind it.
  if (const std::optional<GeoPosition> position = parseConfiguredPosition(configured))
    return std::make_shared<ConfiguredLocationServices>(*position);
  // The route variable is read only when no text was passed in, so a caller that passes one, even
  // "", is not affected by the environment.
  if (!configuredPosition)
    if (auto route = makeRecordedRouteServices(QString::fromLocal8Bit(qgetenv("POBI_DEVICE_ROUTE")))) return route;
#ifdef POBI_HAVE_QT_POSITIONING
  // Created without a parent, so the service that receives it is the one that deletes it.
  if (QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr))
    return std::make_shared<QtLocationServices>(source);
#endif
  return std::make_shared<NoLocationServices>();
}

// The reference is good only while these services stay installed, unless the caller also holds a
// shared pointer to them.
LocationServices& LocationServices::instance() {
  auto& services = installed();
  if (!services) services = makeDesktopLocationServices();
  return *services;
}

void LocationServices::setInstance(std::shared_ptr<LocationServices> services) {
  installed() = std::move(services);
}

}  // namespace pobi
