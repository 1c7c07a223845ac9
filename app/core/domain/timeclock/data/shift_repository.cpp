/*
 * Reads and writes shift rows at the backend and lets a clock-in or clock-out fall back on the
 * punch queue when the network fails. The direct write is tried first; after a network failure the
 * punch is queued, confirmed on disk and answered with a shift built locally. A queued clock-in
 * goes by a provisional id made from its instant until syncPending replays it and records the real
 * row id, which later clock-outs look up. The replay keeps queue order and stops at the first
 * failure that may pass, so a clock-out does not overtake its clock-in.
 */
#include "app/core/domain/timeclock/data/shift_repository.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/core/time/day_key.h"
#include "app/core/time/work_clock.h"

#include <QJsonArray>

namespace app {

namespace {

const QString kShiftsTable = QStringLiteral("shifts");
// Fifteen minutes of tolerance between a punch's own instant and the clock_in_at of a row taken to
// be that punch. For a punch at 08:00, closedLandedAt searches 07:45 to 08:15, both ends included.
constexpr qint64 kLandedSlackSecs = 900;

// A position needs both coordinates, so a punch with only one counts as having none. The fix takes
// the punch's instant as its request time because clockInInsert and clockOutUpdate prefer the
// fix's time over the one passed beside it.
std::optional<PunchFix> punchFixOf(const PendingPunch& punch) {
  if (!punch.lat() || !punch.lng()) return std::nullopt;
  return PunchFix{*punch.lat(), *punch.lng(), punch.address(), punch.at()};
}

QList<Shift> shiftsOfRows(const QJsonArray& rows) {
  QList<Shift> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out << Shift::fromJson(row.toObject());
  return out;
}

// Null means the failure was of another kind. The parameter is a copy that ends with the call, so
// callers must hold their own exception_ptr while they read the result. The error itself must not
// be null, since rethrowing a null exception_ptr is undefined.
const pobi::PostgrestException* postgrestRefusalIn(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return &e;  // the exception object lives as long as `error`
  } catch (...) {
    return nullptr;
  }
}

// The row a clock-out answers while it waits for the network: what was known of the shift, with the
// clock-out laid over it.
QJsonObject offlineClosedRow(QJsonObject base, const QString& id, const QString& orgId, const pobi::Instant& at,
                             const pobi::Instant& now, const QJsonObject& closing) {
  // Fills a key only where the base lacks it or holds null, so what is known of the shift wins
  // over the fallback.
  auto keep = [&base](const QString& key, const QJsonValue& fallback) {
    const QJsonValue v = base.value(key);
    base.insert(key, v.isUndefined() || v.isNull() ? fallback : v);
  };
  base.insert(QStringLiteral("id"), id);
  keep(QStringLiteral("org_id"), orgId);
  keep(QStringLiteral("worker_id"), QString());
  // With no known start the shift begins at the clock-out instant and so has zero length.
  keep(QStringLiteral("clock_in_at"), isoUtc(at));
  keep(QStringLiteral("source"), QStringLiteral("app"));
  base.insert(QStringLiteral("synced_late"), true);
  keep(QStringLiteral("created_at"), isoUtc(now));
  // Laid on last so that the completed status and the clock-out fields replace those of the active
  // row. A known note survives when the clock-out brings none, because clockOutUpdate then leaves
  // the key out.
  for (auto it = closing.begin(); it != closing.end(); ++it) base.insert(it.key(), it.value());
  return base;
}

}  // namespace

// Client and clock are held as raw pointers and not deleted here, so both must outlive the
// repository and its running tasks.
ShiftRepository::ShiftRepository(pobi::BackendClient* client, std::shared_ptr<const PunchQueue> queue,
                                 pobi::Clock* clock)
    : client_(client), queue_(std::move(queue)), clock_(clock ? clock : &pobi::Clock::instance()) {}

// The clock counts milliseconds and Instant microseconds: 1700000000123 becomes 1700000000123000.
pobi::Instant ShiftRepository::now() const { return pobi::Instant::fromEpochMicros(clock_->nowMs() * 1000); }

// Read afresh on each call, which lets syncPending notice a change of member between two awaits. A
// session with an empty user id counts as no session.
std::optional<QString> ShiftRepository::sessionMemberId() const {
  const auto session = client_->auth().currentSession();
  if (!session || session->user.id().isEmpty()) return std::nullopt;
  return session->user.id();
}

// The limit keeps maybeSingle from meeting more than one row, should several be active.
QCoro::Task<std::optional<Shift>> ShiftRepository::currentActive(QString workerId) const {
  const auto row = co_await client_->from(kShiftsTable)
                       .select()
                       .eq(QStringLiteral("worker_id"), workerId)
                       .eq(QStringLiteral("status"), QStringLiteral("active"))
                       .limit(1)
                       .maybeSingle();
  if (!row) co_return std::nullopt;
  co_return Shift::fromJson(*row);
}

// Checks for a running shift, tries the insert, and turns to the queue only when the insert fails
// on the network. A refusal by the backend is rethrown and not queued.
QCoro::Task<Shift> ShiftRepository::clockIn(std::optional<PunchFix> fix, bool locationSkipped, QString orgId,
                                            std::optional<QString> zone, QString workerId) const {
  // Fixed once, before the first await, so the row, the queued punch and the provisional id share
  // one instant however long the requests take.
  const pobi::Instant at = fix ? fix->requestedAt : now();
  std::exception_ptr readFailure;
  std::optional<Shift> current;
  try {
    current = co_await currentActive(workerId);
  } catch (...) {
    readFailure = std::current_exception();
  }
  // An unreachable backend skips the guard instead of ending the clock-in, and the insert below is
  // still tried. Another read failure ends it here.
  if (!readFailure)
    guardClockIn(current);
  else if (!isNetworkFailure(readFailure))
    std::rethrow_exception(readFailure);

  std::exception_ptr insertFailure;
  try {
    const QJsonObject row = co_await client_->from(kShiftsTable)
                                .insert(clockInInsert(at, fix, locationSkipped, orgId, zone, workerId))
                                .select()
                                .single();
    co_return Shift::fromJson(row);
  } catch (...) {
    // A catch handler may not contain co_await, so the failure is carried out of it; the wait for
    // the disk below depends on this.
    insertFailure = std::current_exception();
  }
  if (!queue_ || !isNetworkFailure(insertFailure)) std::rethrow_exception(insertFailure);

  // The insert may have landed with only its answer lost. The punch is queued all the same, and
  // landedClockIn recognises the row when the retry is refused.
  queue_->add(PendingPunch::create(fix ? fix->address : std::nullopt, at, PunchKind::clockIn,
                                   fix ? std::optional<double>(fix->latitude) : std::nullopt,
                                   fix ? std::optional<double>(fix->longitude) : std::nullopt, orgId, {}, {}, {},
                                   zone));
  // The member is told the clock-in is kept only once it would survive a kill.
  if (!co_await queue_->onDisk()) std::rethrow_exception(insertFailure);
  QJsonObject provisional = clockInInsert(at, fix, false, orgId, std::nullopt, workerId, /*syncedLate=*/true);
  // Must be made from the same instant as the queued punch: syncPending derives the id again from
  // punch.at() to record the real one, and clockOut reads the microseconds back out of it.
  provisional.insert(QStringLiteral("id"), provisionalShiftId(at));
  for (const char* key : {"clock_out_at", "clock_out_lat", "clock_out_lng", "clock_out_address", "note"})
    provisional.insert(QLatin1String(key), QJsonValue::Null);
  provisional.insert(QStringLiteral("created_at"), isoUtc(now()));
  co_return Shift::fromJson(provisional);
}

// A provisional id is first exchanged for the real one if possible. If that fails, the clock-out
// is queued without trying a request of its own; with a real id it goes through read, guard and
// update, and is queued only on a network failure.
QCoro::Task<Shift> ShiftRepository::clockOut(QString orgId, QString shiftId, ClockOutOptions options) const {
  QString id = shiftId;
  if (id.startsWith(QLatin1String(kProvisionalPrefix))) {
    // Gives the queued clock-in a chance to land and have its real id recorded. A punch that fails
    // there does not throw, so without a network the id simply stays provisional.
    co_await syncPending(orgId);
    if (queue_) {
      if (auto real = queue_->realIdFor(id)) id = *real;
    }
    if (id.startsWith(QLatin1String(kProvisionalPrefix))) {
      // The clock-in is still on this device: the clock-out waits behind it.
      if (!queue_) throw ShiftStateError("No active shift to clock out of.");
      const pobi::Instant at = options.fix ? options.fix->requestedAt : now();
      bool isNumber = false;
      // The digits after the prefix are the clock-in instant in microseconds, so the start needs
      // no lookup: 1700000000000000 there is the start itself. A suffix that is not a number falls
      // back to the clock-out instant.
      const qint64 micros = id.mid(int(qstrlen(kProvisionalPrefix))).toLongLong(&isNumber);
      const pobi::Instant clockInAt = isNumber ? pobi::Instant::fromEpochMicros(micros) : at;
      // Keeps the provisional id as its target; syncPending exchanges it once the clock-in, which
      // stands earlier in the queue, has a row.
      queue_->add(PendingPunch::create(
          options.fix ? options.fix->address : std::nullopt, at, PunchKind::clockOut,
          options.fix ? std::optional<double>(options.fix->latitude) : std::nullopt,
          options.fix ? std::optional<double>(options.fix->longitude) : std::nullopt, orgId, options.autoReason,
          options.note, id));
      // No request for the clock-out has failed on this path, so there is no earlier error to
      // rethrow as there is further down.
      if (!co_await queue_->onDisk()) throw pobi::PrefsWriteError(QStringLiteral("The clock-out could not be kept on this device."));
      QJsonObject provisional{{QStringLiteral("id"), id},
                              {QStringLiteral("org_id"), orgId},
                              {QStringLiteral("worker_id"), sessionMemberId().value_or(QString())},
                              {QStringLiteral("clock_in_at"), isoUtc(clockInAt)},
                              {QStringLiteral("created_at"), isoUtc(clockInAt)},
                              {QStringLiteral("source"), QStringLiteral("app")},
                              {QStringLiteral("synced_late"), true}};
      const QJsonObject closing = clockOutUpdate(options.autoReason, options.fix, options.note, std::nullopt, at);
      for (auto it = closing.begin(); it != closing.end(); ++it) provisional.insert(it.key(), it.value());
      co_return Shift::fromJson(provisional);
    }
  }

  // Declared outside the try because the offline answer at the end builds on this row when the
  // read succeeds and the update then fails. It is empty both after a failed read and when no row
  // matched; readFailure tells the two apart.
  std::optional<QJsonObject> read;
  std::exception_ptr readFailure;
  try {
    read = co_await client_->from(kShiftsTable).select().eq(QStringLiteral("id"), id).maybeSingle();
  } catch (...) {
    readFailure = std::current_exception();
  }
  // A missing or already closed shift throws here. After a network failure nothing is known of the
  // shift, so the guard is skipped and the update is tried anyway.
  if (!readFailure)
    guardClockOut(read ? std::optional<Shift>(Shift::fromJson(*read)) : std::nullopt);
  else if (!isNetworkFailure(readFailure))
    std::rethrow_exception(readFailure);

  const pobi::Instant at = options.fix ? options.fix->requestedAt : now();
  const QJsonObject closing = clockOutUpdate(options.autoReason, options.fix, options.note, std::nullopt, at);
  std::exception_ptr updateFailure;
  try {
    const QJsonObject row =
        co_await client_->from(kShiftsTable).update(closing).eq(QStringLiteral("id"), id).select().single();
    co_return Shift::fromJson(row);
  } catch (...) {
    updateFailure = std::current_exception();
  }
  if (!queue_ || !isNetworkFailure(updateFailure)) std::rethrow_exception(updateFailure);

  // Carries the instant already sent, so a replay hours later still writes the time at which the
  // member clocked out.
  queue_->add(PendingPunch::create(options.fix ? options.fix->address : std::nullopt, at, PunchKind::clockOut,
                                   options.fix ? std::optional<double>(options.fix->latitude) : std::nullopt,
                                   options.fix ? std::optional<double>(options.fix->longitude) : std::nullopt,
                                   orgId, options.autoReason, options.note, id));
  if (!co_await queue_->onDisk()) std::rethrow_exception(updateFailure);
  // The row just read is preferred, then the caller's own copy. With neither, offlineClosedRow
  // starts from an empty object and its fallbacks fill the required fields.
  co_return Shift::fromJson(offlineClosedRow(read ? *read : options.known ? options.known->toJson() : QJsonObject(),
                                              id, orgId, at, now(), closing));
}

QCoro::Task<std::optional<Shift>> ShiftRepository::setShiftPaused(QString shiftId, bool paused) const {
  auto query = client_->from(kShiftsTable)
                   .update(QJsonObject{{QStringLiteral("paused_at"),
                                        paused ? QJsonValue(isoUtc(now())) : QJsonValue(QJsonValue::Null)}})
                   .eq(QStringLiteral("id"), shiftId);
  // The filter makes the change conditional at the backend. For a shift paused at 12:00, a second
  // pause at 12:05 matches no row, so 12:00 stays; a resume likewise needs a pause to be set.
  if (paused)
    query.is(QStringLiteral("paused_at"), QVariant());
  else
    query.not_(QStringLiteral("paused_at"), QStringLiteral("is"), QVariant());
  const auto row = co_await query.select().maybeSingle();
  if (!row) co_return std::nullopt;
  co_return Shift::fromJson(*row);
}

// Each punch ends in one of three ways: written and removed, refused for good and moved to the
// dropped ones, or kept, which ends the pass.
QCoro::Task<void> ShiftRepository::syncPending(QString orgId) const {
  if (!queue_) co_return;
  // Works on a copy of the list, since punches are removed during the loop and may be added while
  // a request runs. Those added wait for the next pass.
  const QList<PendingPunch> punches = queue_->all();
  const std::optional<QString> member = sessionMemberId();
  for (const PendingPunch& punch : punches) {
    // The session can change during an await. Stopping here keeps punches gathered under one
    // member from being sent under another.
    if (sessionMemberId() != member) co_return;
    if (!punch.belongsTo(orgId)) continue;
    std::exception_ptr failure;
    try {
      if (punch.kind() == PunchKind::clockOut) {
        std::optional<QString> target = punch.shiftId();
        // A clock-in replayed earlier in this same pass may have just recorded the id looked up
        // here.
        if (target && target->startsWith(QLatin1String(kProvisionalPrefix))) target = queue_->realIdFor(*target);
        // Without a target its clock-in never got a row: nothing to close.
        if (target) {
          // The active filter makes a replay harmless: if the first attempt had landed, the row is
          // already completed, nothing matches and its clock-out time stays. No row is asked back,
          // so this counts as success and the punch is removed.
          co_await client_->from(kShiftsTable)
              .update(clockOutUpdate(punch.autoReason(), punchFixOf(punch), punch.note(), punch.at(), punch.at()))
              .eq(QStringLiteral("id"), *target)
              .eq(QStringLiteral("status"), QStringLiteral("active"))
              .execute();
        }
      } else {
        // The insert needs a worker id, so without a session the clock-in stays queued and the
        // pass ends.
        if (!member) co_return;
        const std::optional<PunchFix> fix = punchFixOf(punch);
        std::optional<QString> realId;
        std::exception_ptr insertFailure;
        try {
          const QJsonObject row =
              co_await client_->from(kShiftsTable)
                  .insert(clockInInsert(punch.at(), fix, !fix, orgId, punch.tz(), *member, /*syncedLate=*/true))
                  .select(QStringLiteral("id"))
                  .single();
          realId = row.value(QLatin1String("id")).toString();
        } catch (...) {
          insertFailure = std::current_exception();
        }
        if (insertFailure) {
          // Only an answer from the backend can show that the first attempt had landed. Other
          // failures leave realId empty and are rethrown to the outer handler, as is a failure of
          // the lookup itself.
          if (postgrestRefusalIn(insertFailure)) realId = co_await landedClockIn(insertFailure, *member, punch.at());
          if (!realId) std::rethrow_exception(insertFailure);
        }
        // Recorded before the punch is removed, because a queued clock-out that names the
        // provisional id finds its row through this entry.
        queue_->rememberRealId(provisionalShiftId(punch.at()), *realId);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      // After a change of member the queue is not touched, so the punch stays in it although its
      // write succeeded.
      if (sessionMemberId() != member) co_return;
      queue_->remove(punch);
      continue;
    }
    if (isPermanentPunchRefusal(failure) && sessionMemberId() == member) {
      const pobi::PostgrestException* refusal = postgrestRefusalIn(failure);
      // The refusal is not null here, as isPermanentPunchRefusal accepts nothing but a
      // PostgrestException. The record is added before the punch is removed, so a refused punch
      // keeps its message and code.
      queue_->addDropped(DroppedPunch{punch.id(), punch.kind(), punch.at(), refusal->message, refusal->code});
      queue_->remove(punch);
      continue;
    }
    // May pass later: this punch and all after it wait, in order.
    co_return;
  }
}

// Two refusals can mean that the clock-in is already there: one for a running shift and SH001. For
// the first, the worker's running shift is taken as the landed one without comparing times.
QCoro::Task<std::optional<QString>> ShiftRepository::landedClockIn(std::exception_ptr refusal, QString workerId,
                                                                   pobi::Instant at) const {
  const pobi::PostgrestException* e = postgrestRefusalIn(refusal);
  if (!e) co_return std::nullopt;
  const QString code = e->code.value_or(QString());
  const bool duplicate = isRunningShiftRefusal(code, e->message);
  const bool overlap = code == QLatin1String("SH001");
  if (!duplicate && !overlap) co_return std::nullopt;
  const std::optional<Shift> running = co_await currentActive(workerId);
  if (!running) {
    // The landed shift may have been closed since, so an overlap without a running shift is looked
    // up by its start time.
    if (overlap) co_return co_await closedLandedAt(workerId, at);
    co_return std::nullopt;
  }
  // A shift that began well after the punch cannot be its row. For a punch at 08:00, one begun at
  // 08:20 lets the refusal stand, while one begun at 08:10 or earlier is accepted.
  if (overlap && running->clockInAt() > at.addSecs(kLandedSlackSecs)) co_return std::nullopt;
  co_return running->id();
}

// Does not filter on status; the caller has already found no running shift. Of several rows in the
// window the earliest is taken.
QCoro::Task<std::optional<QString>> ShiftRepository::closedLandedAt(QString workerId, pobi::Instant at) const {
  const QJsonArray rows = co_await client_->from(kShiftsTable)
                              .select(QStringLiteral("id"))
                              .eq(QStringLiteral("worker_id"), workerId)
                              .eq(QStringLiteral("source"), QStringLiteral("app"))
                              .gte(QStringLiteral("clock_in_at"), at.addSecs(-kLandedSlackSecs).toString())
                              .lte(QStringLiteral("clock_in_at"), at.addSecs(kLandedSlackSecs).toString())
                              .order(QStringLiteral("clock_in_at"))
                              .limit(1)
                              .rows();
  if (rows.isEmpty()) co_return std::nullopt;
  co_return rows.first().toObject().value(QLatin1String("id")).toString();
}

// The window includes its start and excludes its end, so a shift begun exactly at midnight falls
// in one day only. The clock-in alone decides: a shift from 22:00 to 06:00 belongs to the day it
// began. A missing org or worker adds no filter.
QCoro::Task<QList<Shift>> ShiftRepository::shiftsInWindow(std::pair<pobi::Instant, pobi::Instant> window,
                                                           std::optional<QString> orgId,
                                                           std::optional<QString> workerId) const {
  auto query = client_->from(kShiftsTable)
                   .select()
                   .gte(QStringLiteral("clock_in_at"), window.first.toString())
                   .lt(QStringLiteral("clock_in_at"), window.second.toString());
  if (workerId) query.eq(QStringLiteral("worker_id"), *workerId);
  if (orgId) query.eq(QStringLiteral("org_id"), *orgId);
  co_return shiftsOfRows(co_await query.order(QStringLiteral("clock_in_at")).rows());
}

QCoro::Task<QList<Shift>> ShiftRepository::orgShiftsForDate(QDate date, QString zone) const {
  co_return co_await shiftsInWindow(orgDayWindowUtc(date, zone), std::nullopt, std::nullopt);
}

// Stricter than currentActive, since the clock-out time must be empty as well as the status
// active.
QCoro::Task<QList<Shift>> ShiftRepository::runningShifts() const {
  const QJsonArray rows = co_await client_->from(kShiftsTable)
                              .select()
                              .eq(QStringLiteral("status"), QStringLiteral("active"))
                              .is(QStringLiteral("clock_out_at"), QVariant())
                              .order(QStringLiteral("clock_in_at"))
                              .rows();
  co_return shiftsOfRows(rows);
}

QCoro::Task<QList<Shift>> ShiftRepository::myShiftsForDate(QDate date, QString orgId, QString zone,
                                                           QString workerId) const {
  co_return co_await shiftsInWindow(orgDayWindowUtc(date, zone), orgId, workerId);
}

QCoro::Task<QList<Shift>> ShiftRepository::todayShifts(QString zone, QString workerId) const {
  // The same zone picks the current date and bounds its window; two different zones could select a
  // neighbouring day.
  co_return co_await shiftsInWindow(orgDayWindowUtc(orgDateNow(zone, now()), zone), std::nullopt, workerId);
}

QCoro::Task<std::optional<ElsewhereShift>> ShiftRepository::activeShiftElsewhere() const {
  const QJsonArray rows = co_await client_->rpc(QStringLiteral("my_active_shift_elsewhere")).rows();
  if (rows.isEmpty()) co_return std::nullopt;
  const QJsonObject row = rows.first().toObject();
  const QJsonValue org = row.value(QLatin1String("org_id"));
  const auto clockIn = pobi::Instant::parse(row.value(QLatin1String("clock_in_at")).toString());
  // The org id and the start are required, while a missing org_name only yields an empty string.
  if (!org.isString() || !clockIn) throw ShiftFormatError("my_active_shift_elsewhere: unreadable row");
  co_return ElsewhereShift{org.toString(), row.value(QLatin1String("org_name")).toString(), *clockIn};
}

QCoro::Task<Shift> ShiftRepository::addShift(pobi::Instant clockIn, std::optional<pobi::Instant> clockOut,
                                             std::optional<QString> note, std::optional<QString> reason,
                                             std::optional<QString> zone, QString workerId) const {
  // Absent values go as explicit nulls, so the procedure receives the same argument names on each
  // call.
  const QJsonObject args{{QStringLiteral("p_worker"), workerId},
                         {QStringLiteral("p_clock_in"), isoUtc(clockIn)},
                         {QStringLiteral("p_clock_out"), clockOut ? QJsonValue(isoUtc(*clockOut)) : QJsonValue()},
                         {QStringLiteral("p_note"), jsonOrNull(note)},
                         {QStringLiteral("p_tz"), jsonOrNull(zone)},
                         {QStringLiteral("p_reason"), jsonOrNull(reason)}};
  const QJsonValue row = co_await client_->rpc(QStringLiteral("add_shift_v1"), args).value();
  co_return Shift::fromJson(row.toObject());
}

QCoro::Task<Shift> ShiftRepository::editShift(pobi::Instant clockIn, std::optional<pobi::Instant> clockOut,
                                              QString shiftId, std::optional<QString> note,
                                              std::optional<QString> reason, QString workerId) const {
  // A null clock-out or note is sent as null, not left out, so the call itself cannot mark a field
  // as unchanged.
  const QJsonObject args{{QStringLiteral("p_shift"), shiftId},
                         {QStringLiteral("p_worker"), workerId},
                         {QStringLiteral("p_clock_in"), isoUtc(clockIn)},
                         {QStringLiteral("p_clock_out"), clockOut ? QJsonValue(isoUtc(*clockOut)) : QJsonValue()},
                         {QStringLiteral("p_note"), jsonOrNull(note)},
                         {QStringLiteral("p_reason"), jsonOrNull(reason)}};
  const QJsonValue row = co_await client_->rpc(QStringLiteral("edit_shift_v1"), args).value();
  co_return Shift::fromJson(row.toObject());
}

// Returns no row; a failed call reaches the caller as an exception.
QCoro::Task<void> ShiftRepository::removeShift(QString shiftId, std::optional<QString> reason) const {
  const QJsonObject args{{QStringLiteral("p_shift"), shiftId}, {QStringLiteral("p_reason"), jsonOrNull(reason)}};
  co_await client_->rpc(QStringLiteral("delete_shift_v1"), args).execute();
}

}  // namespace app
