/*
 * Builds the shifts and location pings that tests feed in, with ids held fixed so that a case
 * names just its times and points.
 */
#pragma once
// Shifts and pings for the route tests.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/tracking/data/location_ping.h"

#include <QJsonObject>

#include <optional>

namespace trackingtest {

// `iso` must be a time that parses, as the result is dereferenced without a check.
inline pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }
// Works in whole microseconds: 1.5 seconds adds 1,500,000, and any finer fraction is cut off.
inline pobi::Instant secondsAfter(const char* iso, double seconds) {
  return at(iso).addMicros(qint64(seconds * 1'000'000));
}

struct ShiftPoints {
  std::optional<double> inLat, inLng;
  std::optional<const char*> outAt;
  std::optional<double> outLat, outLng;
};

// `outAt` decides two fields at once: with it the shift is "completed" and has a clock-out time,
// without it "active" with a null one. Coordinates left out go in as JSON null, not as 0.
inline app::Shift shiftAt(const char* clockIn, ShiftPoints p = {}) {
  auto orNull = [](std::optional<double> v) { return v ? QJsonValue(*v) : QJsonValue(); };
  return app::Shift::fromJson(
      {{"id", "s1"},
       {"org_id", "o1"},
       {"worker_id", "w1"},
       {"clock_in_at", clockIn},
       {"clock_in_lat", orNull(p.inLat)},
       {"clock_in_lng", orNull(p.inLng)},
       {"clock_out_at", p.outAt ? QJsonValue(QString::fromLatin1(*p.outAt)) : QJsonValue()},
       {"clock_out_lat", orNull(p.outLat)},
       {"clock_out_lng", orNull(p.outLng)},
       {"status", p.outAt ? "completed" : "active"},
       {"source", "app"},
       {"created_at", clockIn}});
}

inline app::LocationPing ping(double lat, double lng, pobi::Instant when, std::optional<double> accuracy = {}) {
  return app::LocationPing::at(lat, lng, when, accuracy);
}

}  // namespace trackingtest
