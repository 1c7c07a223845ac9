/*
 * Reads and writes shift edit requests in the backend and keeps the app's lists of them current.
 * Rows come back through one shared select and are parsed by ShiftEditRequest::fromJson; new
 * requests go out through requestRow, decisions through a backend function. The read functions
 * feed the providers, and the lookup for a single shift filters the full list rather than asking
 * again. Sending or deciding does not refresh anything by itself: the lists are read anew once
 * invalidateShiftEdits has run.
 */
#include "app/core/domain/timesheets/data/shift_edit_repository.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"

#include <QJsonArray>
#include <QTimeZone>

namespace app {

namespace {

// Two foreign keys lead from a request to profiles, so each embed names the one it follows. The
// second is aliased "decider" to keep the two apart in the row; fromJson looks up "shifts",
// "profiles" and "decider", so the keys must change together.
const QString kSelect = QStringLiteral(
    "*, shifts(clock_in_at, clock_out_at), profiles!shift_edit_requests_requested_by_fkey(full_name), "
    "decider:profiles!shift_edit_requests_decided_by_fkey(full_name)");

// An embedded object may be null; a present one must be an object.
std::optional<QJsonObject> embedded(const JsonRow& r, const QString& key) {
  const QJsonValue v = r.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isObject()) r.fail(key, "an object");
  return v.toObject();
}

// One malformed row fails the whole list, because nothing here catches what fromJson throws.
QList<ShiftEditRequest> requestsOf(const QJsonArray& rows) {
  QList<ShiftEditRequest> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(ShiftEditRequest::fromJson(row.toObject()));
  return out;
}

}  // namespace

// org_id and decided_by are read only for the format check and their values dropped. An embed that
// is null leaves its optional fields empty instead of failing the row.
ShiftEditRequest ShiftEditRequest::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "shift_edit_requests row");
  ShiftEditRequest e;
  e.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  e.shiftId = r.text(QStringLiteral("shift_id"));
  e.requestedBy = r.text(QStringLiteral("requested_by"));
  e.requestedClockInAt = r.instant(QStringLiteral("requested_clock_in_at"));
  e.requestedClockOutAt = r.instant(QStringLiteral("requested_clock_out_at"));
  // A status that is neither approved nor declined leaves the default, pending.
  const QJsonValue status = r.value(QStringLiteral("status"));
  if (status == QJsonValue(QStringLiteral("approved"))) e.status = ShiftEditStatus::approved;
  else if (status == QJsonValue(QStringLiteral("declined"))) e.status = ShiftEditStatus::declined;
  e.createdAt = r.instant(QStringLiteral("created_at"));
  e.reason = r.optText(QStringLiteral("reason"));
  e.decidedAt = r.optInstant(QStringLiteral("decided_at"));
  e.decisionNote = r.optText(QStringLiteral("decision_note"));
  (void)r.optText(QStringLiteral("decided_by"));
  if (const auto p = embedded(r, QStringLiteral("profiles")))
    e.requesterName = JsonRow(*p, "requester").optText(QStringLiteral("full_name"));
  if (const auto d = embedded(r, QStringLiteral("decider")))
    e.deciderName = JsonRow(*d, "decider").optText(QStringLiteral("full_name"));
  if (const auto s = embedded(r, QStringLiteral("shifts"))) {
    const JsonRow shift(*s, "request's shift");
    e.clockInAt = shift.optInstant(QStringLiteral("clock_in_at"));
    e.clockOutAt = shift.optInstant(QStringLiteral("clock_out_at"));
  }
  return e;
}

std::chrono::microseconds ShiftEditRequest::requestedDuration() const {
  return std::chrono::microseconds(requestedClockOutAt.epochMicros() - requestedClockInAt.epochMicros());
}

QString zonedTimeText(const pobi::Instant& instant, const QString& zone) {
  const qint64 micros = instant.epochMicros();
  // Rounds down also before 1970, where plain integer division would round towards zero. For -1500
  // micros this gives ms = -2 and a rest of 500; for -1 it gives -1 and 999. The rest thus stays
  // within 0 to 999 and can be appended as digits.
  const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
  const int extraMicros = int(micros - ms * 1000);
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  const bool isUtc = zone == QLatin1String("UTC") || zone == QLatin1String("Etc/UTC");
  const QTimeZone tz = isUtc ? QTimeZone::utc() : zoneNamed(zone);
  const QDateTime local = utc.toTimeZone(tz);
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padded to three digits so they extend the milliseconds: 1500007 micros is 1500 ms and a rest
  // of 7, written "01.500007". Without the zeros it would read "01.5007".
  if (extraMicros != 0) text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
  if (isUtc) return text + QLatin1Char('Z');
  const int offset = local.offsetFromUtc();
  // The sign is taken from the whole offset, not from the hours, which are 0 for offsets under an
  // hour: -1800 seconds gives "-0030", and -12600 gives 210 minutes, so "-0330".
  const int minutes = std::abs(offset) / 60;
  return text + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject ShiftEditRepository::requestRow(const ZonedMoment& clockIn, const ZonedMoment& clockOut,
                                            const QString& orgId, const QString& reason, const QString& requesterId,
                                            const QString& shiftId) {
  QJsonObject row{{QStringLiteral("org_id"), orgId},
                  {QStringLiteral("shift_id"), shiftId},
                  {QStringLiteral("requested_by"), requesterId},
                  {QStringLiteral("requested_clock_in_at"), zonedTimeText(clockIn.at, clockIn.zone)},
                  {QStringLiteral("requested_clock_out_at"), zonedTimeText(clockOut.at, clockOut.zone)}};
  // A blank reason leaves the key out of the row altogether instead of sending an empty text.
  const QString trimmed = reason.trimmed();
  if (!trimmed.isEmpty()) row.insert(QStringLiteral("reason"), trimmed);
  return row;
}

QCoro::Task<QList<ShiftEditRequest>> ShiftEditRepository::pending() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("shift_edit_requests"));
  query.select(kSelect).eq(QStringLiteral("status"), QStringLiteral("pending")).order(QStringLiteral("created_at"));
  co_return requestsOf(co_await query.rows());
}

QCoro::Task<QList<ShiftEditRequest>> ShiftEditRepository::all() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("shift_edit_requests"));
  // Sorting newest first before the limit is what makes the 200 kept the latest ones.
  // myPendingEditForShift relies on this order too.
  query.select(kSelect).order(QStringLiteral("created_at"), pobi::OrderOptions{.ascending = false}).limit(200);
  co_return requestsOf(co_await query.rows());
}

QCoro::Task<void> ShiftEditRepository::request(ZonedMoment clockIn, ZonedMoment clockOut, QString orgId,
                                               QString reason, QString requesterId, QString shiftId) const {
  const QJsonObject row = requestRow(clockIn, clockOut, orgId, reason, requesterId, shiftId);
  const pobi::PostgrestQuery query = client_->from(QStringLiteral("shift_edit_requests")).insert(row);
  co_await query.execute();
}

// PostgREST finds a function by the names of the arguments it is sent, so p_note goes along as
// JSON null though no note is taken here. Failures of the call reach whoever awaits the task.
QCoro::Task<void> ShiftEditRepository::decide(bool approve, QString requestId) const {
  const QJsonObject args{{QStringLiteral("p_request_id"), requestId},
                         {QStringLiteral("p_approve"), approve},
                         {QStringLiteral("p_note"), QJsonValue()}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("decide_shift_edit_request"), args);
  co_await call.execute();
}

namespace shift_edit_repository {

ShiftEditRepository makeShiftEditRepository(pobi::Ref& ref) {
  return ShiftEditRepository(ref.watch(supabaseClientProvider));
}

// The profile's value is not used; watching it makes the list reload when the profile changes.
// Both watches run before the first co_await, and the repository is a local copy that lives in
// this coroutine while pending() runs on it.
QCoro::Task<QList<ShiftEditRequest>> readPendingShiftEdits(pobi::Ref& ref) {
  (void)ref.watch(profileProvider);
  const ShiftEditRepository repo = ref.watch(shiftEditRepositoryProvider);
  co_return co_await repo.pending();
}

// Depends on the profile and the client in the same way as the pending list, but keeps decided
// requests as well.
QCoro::Task<QList<ShiftEditRequest>> readShiftEditRequests(pobi::Ref& ref) {
  (void)ref.watch(profileProvider);
  const ShiftEditRepository repo = ref.watch(shiftEditRepositoryProvider);
  co_return co_await repo.all();
}

std::optional<ShiftEditRequest> myPendingEditForShift(pobi::Ref& ref, const QString& shiftId) {
  const auto requests = ref.watch(shiftEditRequestsProvider);
  const QList<ShiftEditRequest>* list = requests.valueOrNull();
  if (!list) return std::nullopt;
  // The list is newest first, so the first match is the latest pending request. Decided ones on
  // the same shift are passed over.
  for (const ShiftEditRequest& r : *list)
    if (r.shiftId == shiftId && r.status == ShiftEditStatus::pending) return r;
  return std::nullopt;
}

// The lookup per shift needs no call of its own: it watches shiftEditRequestsProvider and is
// worked out again when that list changes.
void invalidateShiftEdits(pobi::ProviderContainer& c) {
  c.invalidate(pendingShiftEditsProvider);
  c.invalidate(shiftEditRequestsProvider);
}

}  // namespace shift_edit_repository

namespace {

// These constants exist for their initialisers, which register invalidateShiftEdits when the
// program loads; nothing has to call a setup function. The same function serves live changes and
// the reset of organisation caches, so a list added to it is covered by both.
const bool kShiftEditsLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidateShiftEditsIn"), shift_edit_repository::invalidateShiftEdits);

// Another member's requests are not this one's.
const bool kShiftEditsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timesheetChanges, QStringLiteral("shiftEditRequests"), shift_edit_repository::invalidateShiftEdits);

}  // namespace

}  // namespace app
