#pragma once
// A row of "planned_shifts": a shift the office planned. Without a worker it is an open shift,
// without a publish time a draft. Its areas and buildings say which flats of the day it hands to
// its worker, and its assign kind whether that is their cleaning, their maintenance or both.
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace app {

class PlannedShiftFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ShiftAssignKind { cleaning, maintenance, both };

// The kind's name; none or an unknown text reads as cleaning.
[[nodiscard]] ShiftAssignKind shiftAssignKindFromWire(const std::optional<QString>& text);
[[nodiscard]] QString shiftAssignKindName(ShiftAssignKind kind);
// Cleaning and both hand over the cleaning of the shift's places; maintenance and both their jobs.
[[nodiscard]] inline bool coversCleaning(ShiftAssignKind kind) { return kind != ShiftAssignKind::maintenance; }
[[nodiscard]] inline bool coversMaintenance(ShiftAssignKind kind) { return kind != ShiftAssignKind::cleaning; }

// A to-do line of a planned shift.
struct ShiftTask {
  QString id;
  QString label;
  int sortOrder = 100;
  std::optional<pobi::Instant> doneAt;

  [[nodiscard]] static ShiftTask fromJson(const QJsonObject& row);
  bool operator==(const ShiftTask&) const = default;
};

struct PlannedShift {
  QString id;
  QString orgId;
  std::optional<QString> workerId;
  pobi::Instant startsAt;
  pobi::Instant endsAt;
  std::optional<pobi::Instant> missedAt;
  std::optional<pobi::Instant> publishedAt;
  std::optional<QString> note;
  std::optional<QString> title;
  std::optional<QString> address;
  std::optional<double> addressLat;
  std::optional<double> addressLng;
  QList<ShiftTask> tasks;  // by sort order, rows of one order as they came
  std::optional<pobi::Instant> acknowledgedAt;
  int breakMinutes = 0;
  std::optional<QString> colour;
  std::optional<QString> createdBy;
  std::optional<pobi::Instant> createdAt;
  std::optional<QString> groupId;
  QStringList areaOptionIds;
  QStringList buildingOptionIds;
  ShiftAssignKind assignKind = ShiftAssignKind::cleaning;

  // Throws PlannedShiftFormatError.
  [[nodiscard]] static PlannedShift fromJson(const QJsonObject& row);
  // The calendar date of the start in the zone (UTC for a zone the database does not know).
  [[nodiscard]] QDate dayIn(const QString& zone) const;
  [[nodiscard]] bool coversAnyPlace() const { return !areaOptionIds.isEmpty() || !buildingOptionIds.isEmpty(); }

  bool operator==(const PlannedShift&) const = default;
};

// Every read of planned shifts asks for these columns, with the to-do lines embedded.
inline const QString kPlannedShiftColumns = QStringLiteral(
    "id,org_id,worker_id,starts_at,ends_at,note,title,address,address_lat,address_lng,missed_at,published_at,"
    "acknowledged_at,break_minutes,colour,created_by,created_at,group_id,area_option_ids,building_option_ids,"
    "assign_kind,planned_shift_tasks(id,label,sort_order,done_at)");

}  // namespace app
