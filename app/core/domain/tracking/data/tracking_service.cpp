/*
 * Records one shift at a time: start() stores the ids, takes a first reading and arms a timer, and
 * each tick arms the next before it reads. Readings are coroutines that can outlast the run or the
 * object, so each keeps the generation it began with and a shared alive flag, and checks both
 * after waiting. publish() builds the status from the current state and signals only a real
 * change. A set of live services lets stopAll() reach every recorder without knowing its owner.
 */
#include "app/core/domain/tracking/data/tracking_service.h"

#include "app/core/places/tracking.h"
#include "app/l10n/app_localizations.h"

#include "platform/async/timeout.h"
#include "platform/location/location.h"

#include <QDebug>
#include <QSet>

#include <cmath>

namespace app {

namespace {

QSet<TrackingService*>& liveServices() {
  static QSet<TrackingService*> services;
  return services;
}

// The session reset, the clock card and deleting an organisation stop the recorder through core.
const bool kStopHook = [] {
  // Runs while statics are initialised; the bool only gives the lambda a place to run. The hook
  // goes through stopAll(), so it needs no particular service to exist yet.
  app::setTrackingStopHook([] { TrackingService::stopAll(); });
  return true;
}();

QString yesNo(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The first match wins, from the strongest kind of recording down. Tracking with only whileOpen
// set gives whileOpen; tracking with none of the three flags gives broken.
TrackingHealth TrackingStatus::health() const {
  if (!tracking) return TrackingHealth::off;
  if (native) return TrackingHealth::full;
  if (background) return TrackingHealth::limited;
  return whileOpen ? TrackingHealth::whileOpen : TrackingHealth::broken;
}

bool TrackingStatus::isActionable() const {
  const TrackingHealth h = health();
  return h == TrackingHealth::limited || h == TrackingHealth::broken;
}

bool TrackingStatus::remindsToClockOut() const {
  const TrackingHealth h = health();
  return h == TrackingHealth::full || h == TrackingHealth::limited || h == TrackingHealth::whileOpen;
}

QString TrackingStatus::diagnostics() const {
  QString text = QStringLiteral("tracking=%1 native=%2 background=%3 always=%4 needsAlways=%5 interval=%6m")
                     .arg(yesNo(tracking), yesNo(native), yesNo(background), yesNo(always), yesNo(needsAlways))
                     .arg(intervalMinutes);
  if (error) text += QStringLiteral(" error=") + *error;
  return text;
}

QString TrackingStatus::toString() const { return QStringLiteral("TrackingStatus(") + diagnostics() + QLatin1Char(')'); }

QString TrackingStatus::label(const AppLocalizations& t) const {
  switch (health()) {
    case TrackingHealth::off: return t.trackOffLabel();
    case TrackingHealth::full: return t.trackFullLabel();
    case TrackingHealth::limited: return t.trackLimitedLabel();
    // Shares its label with full on purpose of display: only detail() tells the two apart.
    case TrackingHealth::whileOpen: return t.trackFullLabel();
    case TrackingHealth::broken: return t.trackBrokenLabel();
  }
  // Reached only by a value outside the enum; the switch has a case for each named one.
  return {};
}

QString TrackingStatus::detail(const AppLocalizations& t) const {
  switch (health()) {
    case TrackingHealth::off: return t.trackOffDetail();
    case TrackingHealth::full: return t.trackFullDetail();
    case TrackingHealth::limited: return t.trackLimitedDetail();
    case TrackingHealth::whileOpen: return t.trackWhileOpenDetail();
    case TrackingHealth::broken: return t.trackBrokenDetail();
  }
  return {};
}

size_t qHash(const TrackingStatus& s, size_t seed) {
  // Covers the same fields as operator==, so equal statuses hash alike. has_value() is added
  // because value_or alone would mix up no error and an empty error text.
  return qHashMulti(seed, s.tracking, s.native, s.background, s.whileOpen, s.always, s.needsAlways, s.intervalMinutes,
                    s.error.value_or(QString()), s.error.has_value());
}

QCoro::Task<void> AndroidBackgroundRecorder::updateSession(QString, qint64) { co_return; }

TrackingService::TrackingService(std::shared_ptr<PingRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {
  liveServices().insert(this);
}

// Does not call stop(), so no signal leaves a half-destroyed object. Clearing the flag tells
// waiting coroutines and timer callbacks, which hold their own copy of it, to leave the members
// alone.
TrackingService::~TrackingService() {
  liveServices().remove(this);
  *alive_ = false;
  pobi::Clock::instance().cancel(timer_);
}

void TrackingService::stopAll() {
  // A listener of a stop may let its service go: walk a copy.
  const QSet<TrackingService*> services = liveServices();
  // An earlier stop may have destroyed a service still in the copy. Looking up the pointer in the
  // live set does not dereference it, so a gone service is skipped.
  for (TrackingService* s : services)
    if (liveServices().contains(s)) s->stop();
}

void TrackingService::stopLocal() {
  pobi::Clock::instance().cancel(timer_);
  // Zero means no timer, and isRecording() relies on that: it turns false here even while the ids
  // are still set.
  timer_ = 0;
}

QCoro::Task<void> TrackingService::start(int intervalMinutes, QString orgId, QString shiftId, QString workerId) {
  // For the same shift only the timer is dropped, so listeners see no "off" in between. Another
  // shift goes through stop(), which clears the ids and publishes.
  if (shiftId_ == shiftId) {
    stopLocal();
  } else {
    stop();
  }
  // Raised for the same shift too, so a reading begun under the earlier start is thrown away when
  // it arrives.
  ++generation_;
  orgId_ = orgId;
  shiftId_ = shiftId;
  workerId_ = workerId;
  // Keeps the timer from being armed with no delay or a negative one: 0 and -5 become 1, 15 stays
  // 15.
  intervalMinutes_ = std::max(1, intervalMinutes);
  status_.error.reset();
  const quint64 mine = generation_;
  std::shared_ptr<bool> alive = alive_;
  co_await recordOnce();
  // A stop or a newer start may have come during the reading. Arming now would bring back an ended
  // run or replace the newer run's timer. The flag is tested first, since generation_ is a member.
  if (!*alive || generation_ != mine) co_return;
  arm();
  publish();
}

void TrackingService::arm() {
  pobi::Clock::instance().cancel(timer_);
  std::shared_ptr<bool> alive = alive_;
  // Three minutes become 180,000 ms. The cast makes the product 64-bit; as an int it would
  // overflow above 35,791 minutes.
  timer_ = pobi::Clock::instance().schedule(qint64(intervalMinutes_) * 60'000, [this, alive] {
    if (!*alive) return;
    // Armed before the reading, so the time a reading takes is not added to the interval.
    arm();
    // Each tick reads on its own; a slow reading does not hold up the next one.
    auto reading = recordOnce();
    (void)reading;
  });
}

void TrackingService::stop() {
  // Goes first, so that a reading in flight finds a different generation and records nothing. The
  // ids are cleared before publish(), which then reports tracking as off.
  ++generation_;
  stopLocal();
  shiftId_.reset();
  orgId_.reset();
  workerId_.reset();
  publish();
}

QCoro::Task<bool> TrackingService::isRecordingShift(QString shiftId) {
  // No native recorder on this desktop: only the local one can be recording.
  co_return isRecording() && shiftId_ == shiftId;
}

QCoro::Task<void> TrackingService::recordOnce() {
  if (!shiftId_ || !orgId_ || !workerId_) co_return;
  // The ids are copied because a stop or a new start can change the members during the wait; the
  // repository copy keeps it alive until the record call ends.
  const QString shift = *shiftId_;
  const QString org = *orgId_;
  const QString worker = *workerId_;
  const quint64 mine = generation_;
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<PingRepository> repository = repository_;
  try {
    pobi::LocationServices& services = pobi::LocationServices::instance();
    // Missing services or permission are thrown to share the catch below: this one reading is
    // skipped and the timer goes on.
    if (!services.servicesEnabled()) throw pobi::PositionError("location services are off");
    const pobi::LocationPermission permission = services.checkPermission();
    if (permission == pobi::LocationPermission::denied || permission == pobi::LocationPermission::deniedForever)
      throw pobi::PositionError("location permission refused");
    auto reading = services.currentPosition();
    const pobi::GeoPosition position =
        co_await pobi::withTimeout(std::move(reading), kPositionLimitMs, nullptr, QStringLiteral("position time limit"));
    if (!*alive || generation_ != mine || shiftId_ != shift) co_return;
    const double accuracy = position.accuracyMetres;
    // Exactly 500 m is still recorded and 501 m is skipped. A NaN or infinite accuracy fails
    // isfinite and passes on to be recorded.
    if (std::isfinite(accuracy) && accuracy > kWorstAccuracyM) {
      qDebug().noquote() << QStringLiteral("Ping skipped: %1m accuracy").arg(qint64(std::trunc(accuracy)));
      co_return;
    }
    // An unknown accuracy stays unknown: 0 m would read as a perfect fix.
    co_await repository->record(org, shift, worker, position.latitude, position.longitude, accuracy);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Ping skipped: ") + QString::fromUtf8(e.what());
  }
}

void TrackingService::publish() {
  // Starts from the defaults, so native, background, always and needsAlways stay false and
  // health() can only be off or whileOpen.
  TrackingStatus next;
  next.tracking = isRecording();
  // No background recorder here: the recording is the timer of the running app.
  next.whileOpen = next.tracking;
  next.intervalMinutes = intervalMinutes_;
  next.error = status_.error;
  if (next == status_) return;
  // Stored before the signal, so a listener that calls status() already gets the new value.
  status_ = next;
  qDebug().noquote() << QStringLiteral("pobi tracking: ") + status_.diagnostics();
  emit statusChanged(status_);
}

}  // namespace app
