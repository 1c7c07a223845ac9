/*
 * Converts a shift between its JSON row and a Shift, and works out worked time, paused time and
 * local wall times from the fields. Reading and writing use the same keys, so a row written by
 * toJson can be read back by fromJson. The elapsed times are summed in microseconds and take `now`
 * from the caller instead of reading a clock.
 */
#include "app/core/domain/timeclock/data/shift.h"

#include "app/core/data/json_row.h"
#include "app/core/time/day_key.h"

#include <QJsonValue>

namespace app {

namespace {

using Micros = std::chrono::microseconds;

QJsonValue instantOrNull(const std::optional<pobi::Instant>& v) {
  return v ? QJsonValue(isoUtc(*v)) : QJsonValue(QJsonValue::Null);
}

// Signed: negative when `to` lies before `from`, as can happen when two clocks disagree. Callers
// have to allow for that.
Micros between(const pobi::Instant& from, const pobi::Instant& to) {
  return Micros(to.epochMicros() - from.epochMicros());
}

}  // namespace

// Everything but active comes out as "completed", so a new status needs a case here as well as in
// fromJson.
QString shiftStatusName(ShiftStatus status) {
  return status == ShiftStatus::active ? QStringLiteral("active") : QStringLiteral("completed");
}

Shift Shift::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "shift row", raiseRowFailure<ShiftFormatError>);
  Shift s;
  s.id_ = r.text(QStringLiteral("id"));
  s.orgId_ = r.text(QStringLiteral("org_id"));
  s.workerId_ = r.text(QStringLiteral("worker_id"));
  s.clockInAt_ = r.instant(QStringLiteral("clock_in_at"));
  s.clockInLat_ = r.optReal(QStringLiteral("clock_in_lat"));
  s.clockInLng_ = r.optReal(QStringLiteral("clock_in_lng"));
  s.clockInAddress_ = r.optText(QStringLiteral("clock_in_address"));
  s.clockOutAt_ = r.optInstant(QStringLiteral("clock_out_at"));
  s.clockOutLat_ = r.optReal(QStringLiteral("clock_out_lat"));
  s.clockOutLng_ = r.optReal(QStringLiteral("clock_out_lng"));
  s.clockOutAddress_ = r.optText(QStringLiteral("clock_out_address"));
  // Status and clock-out are read independently and not checked against each other. isActive goes
  // by the status, while activeElapsed takes a shift as running when it has no clock-out.
  const QString status = r.text(QStringLiteral("status"));
  if (status == QLatin1String("active"))
    s.status_ = ShiftStatus::active;
  else if (status == QLatin1String("completed"))
    s.status_ = ShiftStatus::completed;
  else
    r.fail(QStringLiteral("status"), "a known status");
  s.source_ = r.text(QStringLiteral("source"));
  s.syncedLate_ = r.flag(QStringLiteral("synced_late"), false);
  s.note_ = r.optText(QStringLiteral("note"));
  s.managerNote_ = r.optText(QStringLiteral("manager_note"));
  s.autoClockOutReason_ = r.optText(QStringLiteral("auto_clock_out_reason"));
  s.createdAt_ = r.instant(QStringLiteral("created_at"));
  s.tz_ = r.optText(QStringLiteral("tz"));
  s.plannedShiftId_ = r.optText(QStringLiteral("planned_shift_id"));
  s.pausedAt_ = r.optInstant(QStringLiteral("paused_at"));
  // Read as a real and cut to whole seconds: 90.7 becomes 90, and an absent value counts as 0.
  s.pausedSeconds_ = qint64(r.optReal(QStringLiteral("paused_seconds")).value_or(0));
  s.locationSkipped_ = r.flag(QStringLiteral("location_skipped"), false);
  s.officeChangedAt_ = r.optInstant(QStringLiteral("office_changed_at"));
  return s;
}

QJsonObject Shift::toJson() const {
  return QJsonObject{
      {QStringLiteral("id"), id_},
      {QStringLiteral("org_id"), orgId_},
      {QStringLiteral("worker_id"), workerId_},
      {QStringLiteral("clock_in_at"), isoUtc(clockInAt_)},
      {QStringLiteral("clock_in_lat"), jsonOrNull(clockInLat_)},
      {QStringLiteral("clock_in_lng"), jsonOrNull(clockInLng_)},
      {QStringLiteral("clock_in_address"), jsonOrNull(clockInAddress_)},
      {QStringLiteral("clock_out_at"), instantOrNull(clockOutAt_)},
      {QStringLiteral("clock_out_lat"), jsonOrNull(clockOutLat_)},
      {QStringLiteral("clock_out_lng"), jsonOrNull(clockOutLng_)},
      {QStringLiteral("clock_out_address"), jsonOrNull(clockOutAddress_)},
      {QStringLiteral("status"), shiftStatusName(status_)},
      {QStringLiteral("source"), source_},
      {QStringLiteral("synced_late"), syncedLate_},
      {QStringLiteral("note"), jsonOrNull(note_)},
      {QStringLiteral("manager_note"), jsonOrNull(managerNote_)},
      {QStringLiteral("auto_clock_out_reason"), jsonOrNull(autoClockOutReason_)},
      {QStringLiteral("created_at"), isoUtc(createdAt_)},
      {QStringLiteral("tz"), jsonOrNull(tz_)},
      {QStringLiteral("planned_shift_id"), jsonOrNull(plannedShiftId_)},
      {QStringLiteral("paused_at"), instantOrNull(pausedAt_)},
      {QStringLiteral("paused_seconds"), pausedSeconds_},
      {QStringLiteral("location_skipped"), locationSkipped_},
      {QStringLiteral("office_changed_at"), instantOrNull(officeChangedAt_)},
  };
}

// Clocked in at 9:00 with 600 paused seconds, paused again at 11:00, asked at 11:30: 150 minutes
// less 10 less 30 gives 110. While a pause runs, the result stands still, as `now` is added and
// taken off alike.
std::chrono::microseconds Shift::activeElapsed(const pobi::Instant& now) const {
  const bool running = !clockOutAt_;
  Micros worked = between(clockInAt_, running ? now : *clockOutAt_) - std::chrono::seconds(pausedSeconds_);
  // Needs both tests: once there is a clock-out, a pause start still on the row is not taken off.
  if (running && isPaused()) worked -= between(*pausedAt_, now);
  return std::max(worked, Micros(0));
}

// With 600 paused seconds and a pause begun 5 minutes ago this gives 900 seconds. It looks at the
// pause start alone, not at the status, and a start later than `now` adds nothing.
std::chrono::microseconds Shift::pausedTotalAt(const pobi::Instant& now) const {
  Micros total = std::chrono::seconds(pausedSeconds_);
  if (pausedAt_) {
    const Micros running = between(*pausedAt_, now);
    if (running >= Micros(0)) total += running;
  }
  return total;
}

WallTime Shift::localClockInAt() const { return OrgClock::inZone(clockInAt_, tz_); }

std::optional<WallTime> Shift::localClockOutAt() const {
  if (!clockOutAt_) return std::nullopt;
  return OrgClock::inZone(*clockOutAt_, tz_);
}

QString Shift::zoneLabel() const { return OrgClock::zoneLabel(tz_); }

// Whole minutes by integer division: 59.9 seconds give 0 and so true, 60 seconds give 1 and so
// false. Pauses are not taken off. Division rounds towards zero, so a clock-out 30 seconds before
// the clock-in also gives true, while one 90 seconds before gives -1 and false.
bool Shift::recordsNoTime() const {
  if (isActive() || !clockOutAt_) return false;
  return between(clockInAt_, *clockOutAt_).count() / 60'000'000 == 0;
}

}  // namespace app
