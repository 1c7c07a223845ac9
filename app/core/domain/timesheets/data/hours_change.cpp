/*
 * Parses the history of a worker's shifts and pay terms, asks the backend for it through one
 * remote call, and serves it to two providers. Both providers go through readPage without a
 * cursor, so they hold just the newest page; older pages need a direct call with a cursor. A
 * malformed entry fails the whole page, while an unreadable clock time inside an old or new row
 * only leaves that time out. The registrations at the end hand one invalidation routine to the
 * live updates and to the organisation cache reset.
 */
#include "app/core/domain/timesheets/data/hours_change.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/money/money.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"

#include <QJsonArray>

namespace app {

namespace {

// A missing key and a JSON null both mean no row, as on an entry with just one side. A value of
// another type is an error, so it can't pass for an absent row.
std::optional<QJsonObject> optObject(const JsonRow& r, const QString& key) {
  const QJsonValue v = r.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isObject()) r.fail(key, "an object");
  return v.toObject();
}

}  // namespace

// shift_id and terms_id are read without being kept: the calls are there for their type check, so
// a value that is not a text still fails the entry.
HoursChange HoursChange::fromJson(const QJsonObject& entry) {
  const JsonRow r(entry, "hours change");
  HoursChange c;
  c.kind = r.text(QStringLiteral("kind"));
  c.id = r.text(QStringLiteral("id"));
  c.changedAt = r.instant(QStringLiteral("changed_at"));
  c.actorId = r.optText(QStringLiteral("actor_id"));
  c.reason = r.optText(QStringLiteral("reason"));
  // An entry that names no action counts as an edit, so action is never missing for the reader.
  c.action = r.optText(QStringLiteral("action")).value_or(QStringLiteral("edited"));
  // A missing or null list leaves fields empty. A list holding one value that is not a text is
  // refused as a whole, not shortened.
  const QJsonValue fields = r.value(QStringLiteral("fields"));
  if (fields.isArray()) {
    for (const QJsonValue& f : fields.toArray()) {
      if (!f.isString()) r.fail(QStringLiteral("fields"), "a list of texts");
      c.fields << f.toString();
    }
  } else if (!fields.isNull() && !fields.isUndefined()) {
    r.fail(QStringLiteral("fields"), "a list");
  }
  c.oldRow = optObject(r, QStringLiteral("old"));
  c.newRow = optObject(r, QStringLiteral("new"));
  (void)r.optText(QStringLiteral("shift_id"));
  (void)r.optText(QStringLiteral("terms_id"));
  return c;
}

std::optional<QString> HoursChange::tz() const {
  if (auto zone = textOf(newRow, QStringLiteral("tz"))) return zone;
  return textOf(oldRow, QStringLiteral("tz"));
}

std::optional<pobi::Instant> HoursChange::_when(const std::optional<QJsonObject>& row, const QString& key) {
  if (!row) return std::nullopt;
  const QJsonValue v = row->value(key);
  if (!v.isString()) return std::nullopt;
  return pobi::Instant::parse(v.toString());
}

// The column follows the basis of the row passed in: "per_day" reads day_rate even if hourly_rate
// is filled too. When a change switches the basis, the old and new rates therefore come from
// different columns and are not like for like.
std::optional<qint64> HoursChange::_rate(const std::optional<QJsonObject>& row) {
  if (!row) return std::nullopt;
  const QString basis = row->value(QStringLiteral("pay_basis")).toString();
  QString column;
  if (basis == QLatin1String("hourly")) column = QStringLiteral("hourly_rate");
  else if (basis == QLatin1String("per_day")) column = QStringLiteral("day_rate");
  else if (basis == QLatin1String("salary")) column = QStringLiteral("salary");
  else return std::nullopt;
  return penceFromDb(row->value(column));
}

std::optional<QString> HoursChange::textOf(const std::optional<QJsonObject>& row, const QString& key) {
  if (!row) return std::nullopt;
  return JsonRow(*row, "changed row").optText(key);
}

namespace hours_changes {

QJsonObject pageArgs(const QString& workerId, const std::optional<pobi::Instant>& beforeAt,
                     const std::optional<QString>& beforeId, const std::optional<QString>& shiftId) {
  return QJsonObject{{QStringLiteral("p_worker"), workerId},
                     {QStringLiteral("p_shift"), jsonOrNull(shiftId)},
                     {QStringLiteral("p_before_at"), beforeAt ? QJsonValue(isoUtc(*beforeAt)) : QJsonValue()},
                     {QStringLiteral("p_before_id"), jsonOrNull(beforeId)},
                     {QStringLiteral("p_limit"), kPageSize}};
}

// The texts and the cursor are taken by value because the coroutine's own copies must outlast the
// wait for the answer. The client is a plain pointer, so the caller has to keep it alive until
// then.
QCoro::Task<QList<HoursChange>> readPage(pobi::BackendClient* client, QString workerId,
                                         std::optional<pobi::Instant> beforeAt, std::optional<QString> beforeId,
                                         std::optional<QString> shiftId) {
  const QJsonObject args = pageArgs(workerId, beforeAt, beforeId, shiftId);
  const pobi::PostgrestQuery call = client->rpc(QStringLiteral("hours_changes_v1"), args);
  const QJsonValue answer = co_await call.value();
  QList<HoursChange> out;
  // An answer that is not an array gives an empty page, since toArray then returns an empty array.
  // An array element that is not an object throws instead.
  for (const QJsonValue& entry : answer.toArray()) {
    if (!entry.isObject()) throw RowFormatError("hours change: an entry is not an object");
    out.append(HoursChange::fromJson(entry.toObject()));
  }
  co_return out;
}

QCoro::Task<QList<HoursChange>> readHoursChanges(pobi::Ref& ref, const QString& workerId) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  co_return co_await readPage(client, workerId, std::nullopt, std::nullopt, std::nullopt);
}

// Worker and shift are both sent, so both shape the answer and both must stay in the key's
// equality and hash.
QCoro::Task<QList<HoursChange>> readShiftChanges(pobi::Ref& ref, const ShiftChangesKey& key) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  co_return co_await readPage(client, key.workerId, std::nullopt, std::nullopt, key.shiftId);
}

// The families are named without a key, so this is not limited to one worker or shift. The raw
// audit rows go along to stay in step with the parsed history of the same shift.
void invalidateHoursChanges(pobi::ProviderContainer& c) {
  c.invalidate(hoursChangesProvider);
  c.invalidate(shiftChangesProvider);
  c.invalidate(shiftRawAuditProvider);
}

}  // namespace hours_changes

namespace {

// The constant exists so that the registration runs during static initialisation; its value is not
// read here.
const bool kHoursChangesLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidateHoursChangesIn"), hours_changes::invalidateHoursChanges);

const bool kHoursChangesReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timesheetChanges, QStringLiteral("hoursChanges"), hours_changes::invalidateHoursChanges);

}  // namespace

}  // namespace app
