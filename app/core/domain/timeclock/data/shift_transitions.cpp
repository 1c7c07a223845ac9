/*
 * Holds the time clock's rules without touching the network or the queue itself. The two body
 * builders serve direct writes, replays and local answers alike, so a shift shown offline agrees
 * with what is sent later. The guards reject a punch that does not fit the shift's state, and
 * shiftAfterQueue works out what is running once the waiting punches are counted in. The failure
 * tests decide a punch's fate: a network failure lets a new one be queued, and a permanent refusal
 * drops a queued one.
 */
#include "app/core/domain/timeclock/data/shift_transitions.h"

#include "app/core/data/json_row.h"
#include "app/core/time/day_key.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

#include <QSet>

namespace app {

// The fix's request time wins over the instant passed in. Zone and location_skipped are left out
// when not set, which leaves them to the column defaults, while missing coordinates and address
// are written as null.
QJsonObject clockInInsert(const pobi::Instant& at, const std::optional<PunchFix>& fix, bool locationSkipped,
                          const QString& orgId, const std::optional<QString>& zone, const QString& workerId,
                          bool syncedLate) {
  QJsonObject body{{QStringLiteral("org_id"), orgId}, {QStringLiteral("worker_id"), workerId}};
  if (zone) body.insert(QStringLiteral("tz"), *zone);
  body.insert(QStringLiteral("clock_in_at"), isoUtc(fix ? fix->requestedAt : at));
  body.insert(QStringLiteral("clock_in_lat"), fix ? QJsonValue(fix->latitude) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("clock_in_lng"), fix ? QJsonValue(fix->longitude) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("clock_in_address"), fix ? jsonOrNull(fix->address) : QJsonValue(QJsonValue::Null));
  if (locationSkipped) body.insert(QStringLiteral("location_skipped"), true);
  body.insert(QStringLiteral("status"), QStringLiteral("active"));
  body.insert(QStringLiteral("source"), QStringLiteral("app"));
  body.insert(QStringLiteral("synced_late"), syncedLate);
  return body;
}

// The time comes from the fix, else from at, else from now. With a fix at 17:00, at 17:05 and now
// 17:10 it writes 17:00; without the fix 17:05; with neither 17:10.
QJsonObject clockOutUpdate(const std::optional<QString>& autoReason, const std::optional<PunchFix>& fix,
                           const std::optional<QString>& note, const std::optional<pobi::Instant>& at,
                           const pobi::Instant& now) {
  QJsonObject body{{QStringLiteral("clock_out_at"), isoUtc(fix ? fix->requestedAt : at.value_or(now))}};
  body.insert(QStringLiteral("clock_out_lat"), fix ? QJsonValue(fix->latitude) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("clock_out_lng"), fix ? QJsonValue(fix->longitude) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("clock_out_address"), fix ? jsonOrNull(fix->address) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("status"), QStringLiteral("completed"));
  // Left out when there is none, so the update does not erase a stored note. The reason below is
  // written each time, and a missing one clears the column.
  if (note) body.insert(QStringLiteral("note"), *note);
  body.insert(QStringLiteral("auto_clock_out_reason"), jsonOrNull(autoReason));
  return body;
}

// No shift at all passes here, whereas guardClockOut rejects it.
void guardClockIn(const std::optional<Shift>& current) {
  if (current && current->isActive()) throw ShiftStateError("Already clocked in.");
}

void guardClockOut(const std::optional<Shift>& shift) {
  if (!shift || !shift->isActive()) throw ShiftStateError("No active shift to clock out of.");
}

// Applies the queued punches in order to the shift last known. Starting from none, a clock-in at
// 08:00, its clock-out and a clock-in at 13:00 leave the provisional shift of 13:00. Punches of
// other orgs are passed over.
std::optional<Shift> shiftAfterQueue(std::optional<Shift> shift, const QList<PendingPunch>& punches,
                                     const QString& orgId,
                                     const std::function<std::optional<QString>(const QString&)>& realIdOf,
                                     const QString& workerId) {
  // Provisional ids that stand for the shift now running; emptied when that shift is closed.
  QSet<QString> queuedClockIns;
  for (const PendingPunch& punch : punches) {
    if (!punch.belongsTo(orgId)) continue;
    const QString provisional = provisionalShiftId(punch.at());
    if (punch.kind() == PunchKind::clockOut) {
      if (!shift || !punch.shiftId()) continue;
      const QString& target = *punch.shiftId();
      // A clock-out may name the shift by its own id, by a provisional id since exchanged for the
      // real one, or by that of a clock-in still queued. One that names another shift changes
      // nothing.
      const bool closesIt = target == shift->id() ||
                            (target.startsWith(QLatin1String(kProvisionalPrefix)) && realIdOf &&
                             realIdOf(target) == shift->id()) ||
                            queuedClockIns.contains(target);
      if (closesIt) {
        queuedClockIns.clear();
        shift.reset();
      }
      continue;
    }
    // The running shift is kept, as the queued clock-in may be the one that created it before its
    // answer was lost. Remembering its id lets the clock-out queued behind it close that shift.
    if (shift) {
      queuedClockIns.insert(provisional);
      continue;
    }
    queuedClockIns = {provisional};
    const QString at = isoUtc(punch.at());
    // Matches what syncPending will insert for this punch: marked as synced late, and with
    // location_skipped set when either coordinate is missing.
    shift = Shift::fromJson(QJsonObject{
        {QStringLiteral("id"), provisional},
        {QStringLiteral("org_id"), orgId},
        {QStringLiteral("worker_id"), workerId},
        {QStringLiteral("clock_in_at"), at},
        {QStringLiteral("created_at"), at},
        {QStringLiteral("clock_in_lat"), jsonOrNull(punch.lat())},
        {QStringLiteral("clock_in_lng"), jsonOrNull(punch.lng())},
        {QStringLiteral("clock_in_address"), jsonOrNull(punch.address())},
        {QStringLiteral("tz"), jsonOrNull(punch.tz())},
        {QStringLiteral("status"), QStringLiteral("active")},
        {QStringLiteral("source"), QStringLiteral("app")},
        {QStringLiteral("synced_late"), true},
        {QStringLiteral("paused_seconds"), 0},
        {QStringLiteral("location_skipped"), !punch.lat() || !punch.lng()},
    });
  }
  return shift;
}

// 23505 is PostgreSQL's code for any unique violation, so the index name in the message must
// confirm that it concerns the running shift.
bool isRunningShiftRefusal(const QString& code, const QString& message) {
  if (code == QLatin1String(kAlreadyClockedInCode)) return true;
  return code == QLatin1String("23505") && message.contains(QLatin1String(kOneRunningShiftIndex));
}

// Decides whether a punch may be queued, so an unknown error counts as no network failure and
// reaches the caller.
bool isNetworkFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::TransportException&) {
    return true;
  } catch (const pobi::TimeoutException&) {
    return true;
  } catch (const std::exception& e) {
    // Errors of other types are known only by how their text begins; the same word further inside
    // the message does not count.
    const QString text = QString::fromUtf8(e.what());
    return text.startsWith(QLatin1String("SocketException")) ||
           text.startsWith(QLatin1String("AuthRetryableFetchException"));
  } catch (...) {
    return false;
  }
}

// A false answer keeps the punch queued for another try. An error that is no PostgrestException,
// or one without a code, is therefore not permanent.
bool isPermanentPunchRefusal(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    const QString code = e.code.value_or(QString());
    if (code.isEmpty()) return false;
    // Classes 22 and 23 are PostgreSQL's data errors and constraint violations, which the same
    // punch would meet again. 23503 is thus permanent, while 40001, a serialization failure,
    // matches nothing here and waits.
    for (const char* prefix : {"PL", "SH", "HK", "MT", "TK", "23", "22"})
      if (code.startsWith(QLatin1String(prefix))) return true;
    // These two count only as whole codes: insufficient privilege and an exception raised by a
    // database function.
    return code == QLatin1String("42501") || code == QLatin1String("P0001");
  } catch (...) {
    return false;
  }
}

}  // namespace app
