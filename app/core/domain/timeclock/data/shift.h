#pragma once
// One stretch of clocked time of one worker in one organisation: a row of "shifts". The same JSON
// form is the device copy of the running shift.
#include "app/core/time/work_clock.h"
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace app {

enum class ShiftStatus { active, completed };

[[nodiscard]] QString shiftStatusName(ShiftStatus status);

// A row that cannot be a shift: a required key missing, a value of the wrong type, an unknown status.
class ShiftFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One location fix taken for a punch. The punch's time is when the fix was asked for.
struct PunchFix {
  double latitude = 0;
  double longitude = 0;
  std::optional<QString> address;
  pobi::Instant requestedAt;

  bool operator==(const PunchFix&) const = default;
};

// The worker's running shift in another organisation.
struct ElsewhereShift {
  QString orgId;
  QString orgName;  // empty when the backend gives none
  pobi::Instant clockInAt;

  bool operator==(const ElsewhereShift&) const = default;
};

class Shift {
 public:
  // Throws ShiftFormatError.
  [[nodiscard]] static Shift fromJson(const QJsonObject& row);
  // All 24 keys, nulls included.
  [[nodiscard]] QJsonObject toJson() const;

  [[nodiscard]] const QString& id() const { return id_; }
  [[nodiscard]] const QString& orgId() const { return orgId_; }
  [[nodiscard]] const QString& workerId() const { return workerId_; }
  [[nodiscard]] const pobi::Instant& clockInAt() const { return clockInAt_; }
  [[nodiscard]] std::optional<double> clockInLat() const { return clockInLat_; }
  [[nodiscard]] std::optional<double> clockInLng() const { return clockInLng_; }
  [[nodiscard]] const std::optional<QString>& clockInAddress() const { return clockInAddress_; }
  [[nodiscard]] const std::optional<pobi::Instant>& clockOutAt() const { return clockOutAt_; }
  [[nodiscard]] std::optional<double> clockOutLat() const { return clockOutLat_; }
  [[nodiscard]] std::optional<double> clockOutLng() const { return clockOutLng_; }
  [[nodiscard]] const std::optional<QString>& clockOutAddress() const { return clockOutAddress_; }
  [[nodiscard]] ShiftStatus status() const { return status_; }
  [[nodiscard]] const QString& source() const { return source_; }
  [[nodiscard]] bool syncedLate() const { return syncedLate_; }
  [[nodiscard]] const std::optional<QString>& note() const { return note_; }
  [[nodiscard]] const std::optional<QString>& managerNote() const { return managerNote_; }
  [[nodiscard]] const std::optional<QString>& autoClockOutReason() const { return autoClockOutReason_; }
  [[nodiscard]] const pobi::Instant& createdAt() const { return createdAt_; }
  [[nodiscard]] const std::optional<QString>& tz() const { return tz_; }
  [[nodiscard]] const std::optional<QString>& plannedShiftId() const { return plannedShiftId_; }
  [[nodiscard]] const std::optional<pobi::Instant>& pausedAt() const { return pausedAt_; }
  [[nodiscard]] qint64 pausedSeconds() const { return pausedSeconds_; }
  [[nodiscard]] bool locationSkipped() const { return locationSkipped_; }
  [[nodiscard]] const std::optional<pobi::Instant>& officeChangedAt() const { return officeChangedAt_; }

  [[nodiscard]] bool isActive() const { return status_ == ShiftStatus::active; }
  [[nodiscard]] bool isPaused() const { return isActive() && pausedAt_.has_value(); }
  // Worked time: (clock-out, or now while running) - clock-in - paused seconds, and while running
  // and paused also - (now - paused at). Never negative.
  [[nodiscard]] std::chrono::microseconds activeElapsed(const pobi::Instant& now) const;
  // Paused seconds plus the pause running now (when it began before now).
  [[nodiscard]] std::chrono::microseconds pausedTotalAt(const pobi::Instant& now) const;
  // The clock-in and clock-out as wall times in the shift's own zone, else the organisation's.
  [[nodiscard]] WallTime localClockInAt() const;
  [[nodiscard]] std::optional<WallTime> localClockOutAt() const;
  // The short name of that zone.
  [[nodiscard]] QString zoneLabel() const;
  // A finished shift whose clock-out came less than a whole minute after its clock-in.
  [[nodiscard]] bool recordsNoTime() const;

  bool operator==(const Shift&) const = default;

 private:
  Shift() = default;

  QString id_;
  QString orgId_;
  QString workerId_;
  pobi::Instant clockInAt_;
  std::optional<double> clockInLat_;
  std::optional<double> clockInLng_;
  std::optional<QString> clockInAddress_;
  std::optional<pobi::Instant> clockOutAt_;
  std::optional<double> clockOutLat_;
  std::optional<double> clockOutLng_;
  std::optional<QString> clockOutAddress_;
  ShiftStatus status_ = ShiftStatus::active;
  QString source_;
  bool syncedLate_ = false;
  std::optional<QString> note_;
  std::optional<QString> managerNote_;
  std::optional<QString> autoClockOutReason_;
  pobi::Instant createdAt_;
  std::optional<QString> tz_;
  std::optional<QString> plannedShiftId_;
  std::optional<pobi::Instant> pausedAt_;
  qint64 pausedSeconds_ = 0;
  bool locationSkipped_ = false;
  std::optional<pobi::Instant> officeChangedAt_;
};

}  // namespace app
