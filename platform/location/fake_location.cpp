/*
 * Answers location requests from values a test sets on the object, counting permission and
 * position requests and recording address queries. Failures are thrown inside the coroutines, so
 * the caller meets them when it awaits the task.
 */
#include "platform/location/fake_location.h"

#include "platform/async/clock.h"

namespace pobi {

QCoro::Task<LocationPermission> FakeLocationServices::requestPermission() {
  ++permissionRequests;
  if (!answerWhenAsked) throw PositionError("the permission question failed");
  permission = *answerWhenAsked;
  co_return permission;
}

QCoro::Task<GeoPosition> FakeLocationServices::currentPosition() {
  ++positionRequests;
  if (positionFailure) throw PositionError(positionFailure->toStdString());
  if (!position) {
    // With no position set the request hangs until the clock has moved a whole day, and then
    // fails.
    co_await Clock::instance().sleep(24LL * 3'600'000);
    throw PositionError("no position");
  }
  // Copied before the wait, so a change the test makes meanwhile does not alter this answer.
  const GeoPosition answer = *position;
  if (positionDelayMs > 0) co_await Clock::instance().sleep(positionDelayMs);
  co_return answer;
}

QCoro::Task<std::optional<GeoPosition>> FakeLocationServices::lastKnownPosition() {
  const std::optional<GeoPosition> answer = lastKnown;
  co_return answer;
}

QCoro::Task<QList<Placemark>> FakeLocationServices::placemarksFor(double, double) {
  const QList<Placemark> answer = placemarks;
  if (placemarkDelayMs > 0) co_await Clock::instance().sleep(placemarkDelayMs);
  co_return answer;
}

QCoro::Task<QList<GeoPosition>> FakeLocationServices::locationsFor(QString address) {
  locationQueries.append(address);
  if (locationsFailure) throw PositionError(locationsFailure->toStdString());
  co_return locations;
}

}  // namespace pobi
