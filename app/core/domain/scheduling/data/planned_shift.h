#pragma once
// A row of "planned_shifts": a shift the office planned. Without a worker it is an open shift,
// without a publish time a draft. Its areas and buildings say which flats of the day it hands to
// its worker, and its assign kind whether that is their cleaning, their maintenance or both.
#include "app/core/domain/scheduling/logic/assign_kind.h"
#include "app/core/places/maps_links.h"
#include "app/core/time/work_clock.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace app {

class PlannedShiftFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

  // End minus start; the break is not taken off (timesheets read this).
  [[nodiscard]] std::chrono::microseconds length() const {
    return std::chrono::microseconds(endsAt.epochMicros() - startsAt.epochMicros());
  }
  // Length minus the break, unclamped: a break longer than the shift gives a negative time.
  [[nodiscard]] std::chrono::microseconds worked() const { return length() - std::chrono::minutes(breakMinutes); }
  [[nodiscard]] int doneCount() const;
  // Start and end as the zone's clock shows them.
  [[nodiscard]] WallTime startsIn(const QString& zone) const { return orgLocal(startsAt, zone); }
  [[nodiscard]] WallTime endsIn(const QString& zone) const { return orgLocal(endsAt, zone); }
  // The calendar date of the start in the zone (UTC for a zone the database does not know).
  [[nodiscard]] QDate dayIn(const QString& zone) const;
  [[nodiscard]] bool coversAnyPlace() const { return !areaOptionIds.isEmpty() || !buildingOptionIds.isEmpty(); }
  [[nodiscard]] bool isOpen() const { return !workerId.has_value(); }
  [[nodiscard]] bool isDraft() const { return !publishedAt.has_value(); }

  // As a place for the address line and the maps sheet: named by its title, empty without one.
  [[nodiscard]] QString name() const { return title.value_or(QString()); }
  [[nodiscard]] bool isPinnable() const;

  bool operator==(const PlannedShift&) const = default;
};

// A planned shift seen as a place; the record itself keeps plain fields, which the place's accessors
// would hide.
class PlannedShiftPlace final : public MapsPlace {
 public:
  explicit PlannedShiftPlace(const PlannedShift& shift)
      : name_(shift.name()), address_(shift.address), lat_(shift.addressLat), lng_(shift.addressLng) {}
  [[nodiscard]] QString name() const override { return name_; }
  [[nodiscard]] std::optional<QString> address() const override { return address_; }
  [[nodiscard]] std::optional<double> addressLat() const override { return lat_; }
  [[nodiscard]] std::optional<double> addressLng() const override { return lng_; }

 private:
  QString name_;
  std::optional<QString> address_;
  std::optional<double> lat_, lng_;
};

// Every read of planned shifts asks for these columns, with the to-do lines embedded.
inline const QString kPlannedShiftColumns = QStringLiteral(
    "id,org_id,worker_id,starts_at,ends_at,note,title,address,address_lat,address_lng,missed_at,published_at,"
    "acknowledged_at,break_minutes,colour,created_by,created_at,group_id,area_option_ids,building_option_ids,"
    "assign_kind,planned_shift_tasks(id,label,sort_order,done_at)");

}  // namespace app
