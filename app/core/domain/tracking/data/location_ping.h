#pragma once
// One recorded position of a worker during a shift, as the backend keeps it.
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace app {

class PingFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LocationPing {
 public:
  // Throws PingFormatError when a column has the wrong type; a missing created_at reads as the
  // recorded time.
  [[nodiscard]] static LocationPing fromJson(const QJsonObject& row);
  // For tests and the route maths: a ping that never came from a row.
  [[nodiscard]] static LocationPing at(double lat, double lng, pobi::Instant recordedAt,
                                       std::optional<double> accuracyM = std::nullopt, qint64 id = 0,
                                       QString shiftId = {});

  [[nodiscard]] qint64 id() const { return id_; }
  [[nodiscard]] const QString& shiftId() const { return shiftId_; }
  [[nodiscard]] double lat() const { return lat_; }
  [[nodiscard]] double lng() const { return lng_; }
  [[nodiscard]] std::optional<double> accuracyM() const { return accuracyM_; }
  [[nodiscard]] const pobi::Instant& recordedAt() const { return recordedAt_; }
  [[nodiscard]] const pobi::Instant& createdAt() const { return createdAt_; }

  bool operator==(const LocationPing&) const = default;

 private:
  LocationPing() = default;
  qint64 id_ = 0;
  QString shiftId_;
  double lat_ = 0;
  double lng_ = 0;
  std::optional<double> accuracyM_;
  pobi::Instant recordedAt_;
  pobi::Instant createdAt_;
};

// A sorted copy, earliest recorded first; pings of one instant keep their order.
[[nodiscard]] QList<LocationPing> oldestFirst(QList<LocationPing> pings);

}  // namespace app
