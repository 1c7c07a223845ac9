#pragma once
// A row of "planned_shifts": a shift the office planned. Without a worker it is an open shift,
// without a publish time a draft. Only the fields the time clock reads are held so far.
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace app {

class PlannedShiftFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PlannedShift {
  QString id;
  QString orgId;
  std::optional<QString> workerId;
  pobi::Instant startsAt;
  pobi::Instant endsAt;
  std::optional<pobi::Instant> missedAt;
  std::optional<pobi::Instant> publishedAt;

  // Throws PlannedShiftFormatError.
  [[nodiscard]] static PlannedShift fromJson(const QJsonObject& row);
  // The calendar date of the start in the zone (UTC for a zone the database does not know).
  [[nodiscard]] QDate dayIn(const QString& zone) const;

  bool operator==(const PlannedShift&) const = default;
};

}  // namespace app
