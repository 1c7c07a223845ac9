/*
 * Reads location pings from backend rows with strict type checks, makes them directly from values,
 * and sorts them by recorded time. The organisation and worker columns are read through the same
 * row checker, but their values are not kept.
 */
#include "app/core/domain/tracking/data/location_ping.h"

#include "app/core/data/json_row.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

JsonRow pingRow(const QJsonObject& row) { return JsonRow(row, "location ping", raiseRowFailure<PingFormatError>); }

double number(const JsonRow& row, const QString& key) {
  const QJsonValue v = row.value(key);
  if (!v.isDouble()) row.fail(key, "a number");
  return v.toDouble();
}

}  // namespace

LocationPing LocationPing::fromJson(const QJsonObject& json) {
  const JsonRow row = pingRow(json);
  LocationPing p;
  // JSON numbers are read as doubles here, so a fraction is cut off towards zero: 12.9 becomes 12.
  p.id_ = qint64(std::trunc(number(row, QStringLiteral("id"))));
  (void)row.text(QStringLiteral("org_id"));
  (void)row.text(QStringLiteral("worker_id"));
  p.shiftId_ = row.text(QStringLiteral("shift_id"));
  p.lat_ = number(row, QStringLiteral("lat"));
  p.lng_ = number(row, QStringLiteral("lng"));
  p.accuracyM_ = row.optReal(QStringLiteral("accuracy_m"));
  // The type is checked before the text is parsed as an instant, so a number in this column is
  // reported as a wrong type.
  if (!row.value(QStringLiteral("recorded_at")).isString()) row.fail(QStringLiteral("recorded_at"), "a time");
  p.recordedAt_ = row.instant(QStringLiteral("recorded_at"));
  p.createdAt_ = row.optInstant(QStringLiteral("created_at")).value_or(p.recordedAt_);
  return p;
}

LocationPing LocationPing::at(double lat, double lng, pobi::Instant recordedAt, std::optional<double> accuracyM,
                              qint64 id, QString shiftId) {
  LocationPing p;
  p.id_ = id;
  p.shiftId_ = std::move(shiftId);
  p.lat_ = lat;
  p.lng_ = lng;
  p.accuracyM_ = accuracyM;
  p.recordedAt_ = recordedAt;
  // No arrival time is known for such a ping, so it counts as having arrived when it was recorded.
  p.createdAt_ = recordedAt;
  return p;
}

QList<LocationPing> oldestFirst(QList<LocationPing> pings) {
  std::stable_sort(pings.begin(), pings.end(),
                   [](const LocationPing& a, const LocationPing& b) { return a.recordedAt() < b.recordedAt(); });
  return pings;
}

}  // namespace app
