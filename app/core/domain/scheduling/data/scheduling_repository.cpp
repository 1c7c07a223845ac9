/*
 * Turns scheduling calls into table queries and remote procedure calls on the backend client, and
 * the JSON rows that come back into domain objects. Times leave as UTC text, and the window reads
 * include their start and exclude their end. Creating shifts, singly or in bulk, ends in one
 * procedure call in save, while new swap requests and absences go through insertOnce, which
 * tolerates a repeated insert. Nothing is cached here, so callers invalidate the affected
 * providers after a write. Apart from that repeated insert, failures pass to the caller as
 * exceptions.
 */
#include "app/core/domain/scheduling/data/scheduling_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/list_slices.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

#include <QJsonArray>
#include <QJsonObject>

namespace app {

namespace {

const QString kShifts = QStringLiteral("planned_shifts");
const QString kUnavailability = QStringLiteral("worker_unavailability");
// 14 days of 86,400 seconds: how far ahead myUpcoming looks.
constexpr qint64 kFortnightSecs = 1'209'600;
// 90 days of 86,400 seconds: how far back myUnavailability and decidedTimeOff look.
constexpr qint64 kNinetyDaysSecs = 7'776'000;

// An empty optional becomes an explicit JSON null, not a missing key. In an update this matters:
// null clears the column, while a key left out would keep the old value.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
// Sends a calendar day as its day key, not as an instant, so no time zone can shift it.
QJsonValue dayOrNull(const std::optional<QDate>& d) {
  return d ? QJsonValue(dayKey(*d)) : QJsonValue(QJsonValue::Null);
}

// Keeps the order of the rows, so the sorting asked for in a query is the order the caller sees. A
// row that is not an object is parsed as an empty one.
QList<PlannedShift> shiftsOf(const QJsonArray& rows) {
  QList<PlannedShift> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(PlannedShift::fromJson(row.toObject()));
  return out;
}

QList<Unavailability> entriesOf(const QJsonArray& rows) {
  QList<Unavailability> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(Unavailability::fromJson(row.toObject()));
  return out;
}

// The insert was stored by an earlier try whose answer got lost.
bool storedBefore(const std::exception_ptr& failure) {
  try {
    // Rethrowing is the way to look at the type inside an exception_ptr; both handlers return, so
    // nothing escapes from here.
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    // 23505 is PostgreSQL's code for a violated unique constraint. The caller chooses the row's
    // id, so a repeated insert collides with the row its first try stored.
    return e.code == QLatin1String("23505");
  } catch (...) {
    return false;
  }
}

// Makes an insert repeatable, provided the caller sends the same id on the retry; with a new id a
// second row would be stored. If the first try was stored but its answer was lost, the second ends
// in a unique violation and counts as success. The arguments are taken by value because the
// coroutine still needs them after it suspends.
QCoro::Task<void> insertOnce(pobi::BackendClient* client, QString table, QJsonObject row) {
  std::exception_ptr failure;
  try {
    co_await client->from(table).insert(row).execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached after success as well, when failure is empty. Any other error is rethrown as the
  // original exception, so callers can still catch it by type.
  if (failure && !storedBefore(failure)) std::rethrow_exception(failure);
}

// The content's arguments after the times, in the order both procedures take them.
void putContent(QJsonObject& args, const ShiftContent& c) {
  // Holds what creating and updating have in common. The tasks and the assign kind are not set
  // here: both callers add p_tasks, update adds p_assign_kind, and save carries the kind in each
  // row because it may differ per worker.
  args.insert(QStringLiteral("p_note"), orNull(c.note));
  args.insert(QStringLiteral("p_title"), orNull(c.title));
  args.insert(QStringLiteral("p_address"), orNull(c.address));
  args.insert(QStringLiteral("p_address_lat"), orNull(c.addressLat));
  args.insert(QStringLiteral("p_address_lng"), orNull(c.addressLng));
  // The break is sent as a plain number and the two lists below as arrays, so an empty list
  // arrives as [] and not as null.
  args.insert(QStringLiteral("p_break"), c.breakMinutes);
  args.insert(QStringLiteral("p_colour"), orNull(c.colour));
  args.insert(QStringLiteral("p_areas"), QJsonArray::fromStringList(c.areaOptionIds));
  args.insert(QStringLiteral("p_buildings"), QJsonArray::fromStringList(c.buildingOptionIds));
}

}  // namespace

// Reads two named counts from a procedure's answer and returns them in the order of the names.
// {"copied": 12, "skipped": 2} gives 12 and 2. A missing or non-numeric field counts as 0, and an
// answer that is not an object gives 0 and 0, so zeros do not prove that the backend sent any
// counts.
std::pair<int, int> countsOf(const QJsonValue& answer, const QString& first, const QString& second) {
  const QJsonObject o = answer.toObject();
  return {int(o.value(first).toDouble(0)), int(o.value(second).toDouble(0))};
}

SchedulingRepository makeSchedulingRepository(pobi::Ref& ref) {
  return SchedulingRepository(ref.watch(supabaseClientProvider));
}

// Planned shifts ---------------------------------------------------------------------------------

QCoro::Task<QList<PlannedShift>> SchedulingRepository::between(pobi::Instant from, pobi::Instant to) const {
  // The page function captures a copy of the client pointer and the two time texts, not this. The
  // closure is a coroutine and its captures live in the closure object, so page has to stay alive
  // until the last page has been read; it does, as a local of this coroutine.
  pobi::BackendClient* client = client_;
  const QString a = isoUtc(from);
  const QString b = isoUtc(to);
  const PageFetch page = [client, a, b](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    // A shift belongs to the window in which it starts: one from Sunday 22:00 to Monday 06:00 is
    // in the earlier week only. Sorting by id after starts_at fixes the order of shifts with equal
    // starts; without it, a row could appear on two pages or on none. Drafts are included, as
    // there is no filter on published_at.
    co_return co_await client->from(kShifts).select(kPlannedShiftColumns)
        .gte(QStringLiteral("starts_at"), a).lt(QStringLiteral("starts_at"), b)
        .order(QStringLiteral("starts_at")).order(QStringLiteral("id")).range(first, last).rows();
  };
  co_return shiftsOf(co_await readAllPages(page, 1000));
}

QCoro::Task<QList<PlannedShift>> SchedulingRepository::betweenFor(pobi::Instant from, pobi::Instant to,
                                                                  QString workerId) const {
  // The same window rule as between, for one worker and in a single request without paging. Drafts
  // are included here too.
  co_return shiftsOf(co_await client_->from(kShifts).select(kPlannedShiftColumns)
                         .eq(QStringLiteral("worker_id"), workerId)
                         .gte(QStringLiteral("starts_at"), isoUtc(from)).lt(QStringLiteral("starts_at"), isoUtc(to))
                         .order(QStringLiteral("starts_at")).rows());
}

QCoro::Task<QList<PlannedShift>> SchedulingRepository::openShifts(QString orgId) const {
  // The empty QVariant stands for null: no worker assigned, and a publish time that is set. The
  // start is compared with the present moment, so a shift drops out of the list as soon as it has
  // begun, even if nobody took it.
  co_return shiftsOf(co_await client_->from(kShifts).select(kPlannedShiftColumns)
                         .is(QStringLiteral("worker_id"), QVariant())
                         .eq(QStringLiteral("org_id"), orgId)
                         .not_(QStringLiteral("published_at"), QStringLiteral("is"), QVariant())
                         .gte(QStringLiteral("starts_at"), isoUtc(pobi::Instant::now()))
                         .order(QStringLiteral("starts_at")).rows());
}

QCoro::Task<QList<PlannedShift>> SchedulingRepository::myUpcoming(QString orgId, QString workerId) const {
  // Taken once, so both limits below are measured from the same moment.
  const pobi::Instant now = pobi::Instant::now();
  // The lower limit tests the end and the upper one the start, so a running shift stays listed
  // until it is over. On 10 June at 12:00, a shift from 08:00 to 16:00 that day is kept, while one
  // that starts on 24 June at 12:00 is just outside. Unpublished shifts are left out.
  co_return shiftsOf(co_await client_->from(kShifts).select(kPlannedShiftColumns)
                         .eq(QStringLiteral("worker_id"), workerId)
                         .eq(QStringLiteral("org_id"), orgId)
                         .not_(QStringLiteral("published_at"), QStringLiteral("is"), QVariant())
                         .gte(QStringLiteral("ends_at"), isoUtc(now))
                         .lt(QStringLiteral("starts_at"), isoUtc(now.addSecs(kFortnightSecs)))
                         .order(QStringLiteral("starts_at")).rows());
}

QCoro::Task<void> SchedulingRepository::create(ShiftContent content, QString id, pobi::Instant startsUtc,
                                               pobi::Instant endsUtc, std::optional<QString> workerId) const {
  // The row is built before content is moved away on the next line, since it reads
  // content.assignKind. The fields are given by position, with the end before the start; swapping
  // the two would still compile.
  QList<ShiftSaveRow> rows{ShiftSaveRow{endsUtc, id, content.assignKind, startsUtc, workerId}};
  auto saving = save(std::move(content), std::nullopt, std::move(rows));
  co_await std::move(saving);
}

QCoro::Task<void> SchedulingRepository::createMany(ShiftContent content, QString groupId, QStringList ids,
                                                   QList<ShiftSlot> shiftSlots,
                                                   QHash<QString, ShiftAssignKind> kinds) const {
  QList<ShiftSaveRow> rows;
  // Slots and ids are paired by position, and the loop ends with the shorter list, so the caller
  // must supply an id for every slot.
  for (qsizetype i = 0; i < shiftSlots.size() && i < ids.size(); ++i) {
    const ShiftSlot& s = shiftSlots[i];
    // A worker's own entry in kinds wins; a worker without one, and an open slot, take the
    // content's kind. With kinds holding an entry for worker A alone, A's slots get that kind
    // while B's slots and the open ones get content.assignKind.
    const ShiftAssignKind kind = s.workerId ? kinds.value(*s.workerId, content.assignKind) : content.assignKind;
    rows.append(ShiftSaveRow{s.endsUtc, ids[i], kind, s.startsUtc, s.workerId});
  }
  // content is moved only here, after the loop has finished reading its default kind.
  auto saving = save(std::move(content), groupId, std::move(rows));
  co_await std::move(saving);
}

QCoro::Task<void> SchedulingRepository::save(ShiftContent content, std::optional<QString> groupId,
                                             QList<ShiftSaveRow> rows) const {
  // With no rows there is no call at all, so an empty selection succeeds without reaching the
  // backend.
  if (rows.isEmpty()) co_return;
  // One call whatever the length: the procedure takes its rows in one transaction and refuses a
  // list longer than it allows in its own words.
  QJsonArray sent;
  for (const ShiftSaveRow& r : rows) {
    // Each row carries what differs per shift: id, worker, times and kind. A null worker_id makes
    // an open shift, which is what openShifts looks for.
    sent.append(QJsonObject{{QStringLiteral("id"), r.id},
                            {QStringLiteral("worker_id"), orNull(r.workerId)},
                            {QStringLiteral("starts_at"), isoUtc(r.startsUtc)},
                            {QStringLiteral("ends_at"), isoUtc(r.endsUtc)},
                            {QStringLiteral("assign_kind"), shiftAssignKindName(r.kind)}});
  }
  // The content is sent once beside the rows and so is the same for the whole batch. p_group is
  // null for a single shift from create and holds the shared id from createMany.
  QJsonObject args{{QStringLiteral("p_rows"), sent}, {QStringLiteral("p_group"), orNull(groupId)}};
  putContent(args, content);
  args.insert(QStringLiteral("p_tasks"), QJsonArray::fromStringList(content.tasks));
  args.insert(QStringLiteral("p_publish"), content.publish);
  co_await client_->rpc(QStringLiteral("save_planned_shifts_v1"), args).execute();
}

QCoro::Task<void> SchedulingRepository::update(QString id, pobi::Instant startsUtc, pobi::Instant endsUtc,
                                               ShiftContent content) const {
  // Sends the complete content and not a difference: an empty optional goes out as null and an
  // empty list as [], so the caller starts from the shift's present values. Neither the worker nor
  // content.publish is among the arguments, so this call is no way to reassign or publish.
  QJsonObject args{{QStringLiteral("p_id"), id},
                   {QStringLiteral("p_starts"), isoUtc(startsUtc)},
                   {QStringLiteral("p_ends"), isoUtc(endsUtc)}};
  putContent(args, content);
  args.insert(QStringLiteral("p_assign_kind"), shiftAssignKindName(content.assignKind));
  args.insert(QStringLiteral("p_tasks"), QJsonArray::fromStringList(content.tasks));
  co_await client_->rpc(QStringLiteral("update_planned_shift_v1"), args).execute();
}

QCoro::Task<void> SchedulingRepository::remove(QString id) const {
  // The answer is not looked at, so the caller does not learn whether a row with this id existed.
  // The other deletions by id work the same way.
  co_await client_->from(kShifts).remove().eq(QStringLiteral("id"), id).execute();
}

QCoro::Task<int> SchedulingRepository::publishBetween(pobi::Instant from, pobi::Instant to) const {
  const auto query = client_->rpc(QStringLiteral("publish_planned_shifts"),
                                  {{QStringLiteral("p_from"), isoUtc(from)}, {QStringLiteral("p_to"), isoUtc(to)}});
  const QJsonValue answer = co_await query.value();
  // Here the answer is the bare number, not an object with named counts; anything that is not a
  // number becomes 0.
  co_return int(answer.toDouble(0));
}

QCoro::Task<CopyCounts> SchedulingRepository::copyWeek(pobi::Instant from, QString groupId, pobi::Instant to,
                                                       QString zone) const {
  // The span is fixed at seven days by p_days, so the two instants are not the ends of one window
  // as they are in publishBetween. The zone goes along because an instant alone does not say which
  // local day it falls on.
  const auto query = client_->rpc(QStringLiteral("copy_planned_week_v1"),
                                  {{QStringLiteral("p_from"), isoUtc(from)},
                                   {QStringLiteral("p_to"), isoUtc(to)},
                                   {QStringLiteral("p_days"), 7},
                                   {QStringLiteral("p_zone"), zone},
                                   {QStringLiteral("p_group"), groupId}});
  const QJsonValue answer = co_await query.value();
  const auto [copied, skipped] = countsOf(answer, QStringLiteral("copied"), QStringLiteral("skipped"));
  co_return CopyCounts{copied, skipped};
}

QCoro::Task<void> SchedulingRepository::claim(QString shiftId) const {
  // Just the shift's id is sent, with no worker named. No result is returned, so a failed call
  // shows as an exception.
  const auto query = client_->rpc(QStringLiteral("claim_open_shift"), {{QStringLiteral("p_shift"), shiftId}});
  co_await query.execute();
}

QCoro::Task<void> SchedulingRepository::acknowledge(QString shiftId) const {
  const auto query = client_->rpc(QStringLiteral("acknowledge_shift"), {{QStringLiteral("p_shift"), shiftId}});
  co_await query.execute();
}

QCoro::Task<void> SchedulingRepository::tickTask(QString taskId, bool done) const {
  // Ticking stores the present time of this device, and ticking again replaces it. Unticking sends
  // an explicit null, which empties the column.
  const QJsonValue doneAt = done ? QJsonValue(isoUtc(pobi::Instant::now())) : QJsonValue(QJsonValue::Null);
  const auto query = client_->from(QStringLiteral("planned_shift_tasks"))
      .update({{QStringLiteral("done_at"), doneAt}})
      .eq(QStringLiteral("id"), taskId);
  co_await query.execute();
}

QCoro::Task<MissedNudgeCounts> SchedulingRepository::nudgeMissedClockIns(QStringList plannedShiftIds) const {
  pobi::BackendClient* client = client_;
  // Splits the ids into lists of at most kMostListItems, makes one call per list and adds up the
  // results, starting from zero. Two slices that answer 3 nudged, 1 skipped and 2 nudged, 0
  // skipped give 5 and 1. The slices are separate calls, so a failure in one does not undo the
  // nudges another has already caused.
  auto sliced = inSlices(
      std::move(plannedShiftIds), kMostListItems, MissedNudgeCounts{},
      [client](QStringList slice) -> QCoro::Task<MissedNudgeCounts> {
        const auto query = client->rpc(QStringLiteral("nudge_missed_clock_ins"),
                                       {{QStringLiteral("p_planned_shift_ids"), QJsonArray::fromStringList(slice)}});
        const QJsonValue answer = co_await query.value();
        const auto [nudged, skipped] = countsOf(answer, QStringLiteral("nudged"), QStringLiteral("skipped"));
        co_return MissedNudgeCounts{nudged, skipped};
      },
      [](MissedNudgeCounts a, MissedNudgeCounts b) {
        return MissedNudgeCounts{a.nudged + b.nudged, a.skipped + b.skipped};
      });
  co_return co_await std::move(sliced);
}

// Templates --------------------------------------------------------------------------------------

QCoro::Task<QList<ShiftTemplate>> SchedulingRepository::templates() const {
  const QJsonArray rows =
      co_await client_->from(QStringLiteral("shift_templates")).select().order(QStringLiteral("name")).rows();
  QList<ShiftTemplate> out;
  for (const QJsonValue& row : rows) out.append(ShiftTemplate::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> SchedulingRepository::saveTemplate(ShiftTemplate shiftTemplate) const {
  // A plain insert without insertOnce, so a duplicate id is reported to the caller like any other
  // failure.
  co_await client_->from(QStringLiteral("shift_templates")).insert(shiftTemplate.toJson()).execute();
}

QCoro::Task<void> SchedulingRepository::deleteTemplate(QString id) const {
  co_await client_->from(QStringLiteral("shift_templates")).remove().eq(QStringLiteral("id"), id).execute();
}

// Swap requests ----------------------------------------------------------------------------------

QCoro::Task<QList<SwapRequest>> SchedulingRepository::openSwaps() const {
  // Lists requests still waiting for a decision; one that is withdrawn or otherwise changes its
  // status drops out at the next read.
  const QJsonArray rows = co_await client_->from(QStringLiteral("shift_swap_requests"))
                              .select(kSwapRequestColumns)
                              .eq(QStringLiteral("status"), QStringLiteral("requested"))
                              .order(QStringLiteral("created_at"))
                              .rows();
  QList<SwapRequest> out;
  for (const QJsonValue& row : rows) out.append(SwapRequest::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> SchedulingRepository::requestSwap(QString fromWorker, QString id, std::optional<QString> note,
                                                    QString orgId, QString shiftId,
                                                    std::optional<QString> toWorker) const {
  // The caller creates the id and must reuse it when it tries again, as insertOnce recognises a
  // repeat by the collision. No status is sent, so the "requested" that openSwaps filters on has
  // to come from the table's side. An empty toWorker is stored as null: no colleague is named.
  auto pending = insertOnce(client_, QStringLiteral("shift_swap_requests"),
                      QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("org_id"), orgId},
                                  {QStringLiteral("shift_id"), shiftId},
                                  {QStringLiteral("from_worker"), fromWorker},
                                  {QStringLiteral("to_worker"), orNull(toWorker)},
                                  {QStringLiteral("note"), orNull(note)}});
  co_await std::move(pending);
}

QCoro::Task<void> SchedulingRepository::withdrawSwap(QString id) const {
  // The row is kept and just changes its status, which is enough to take it out of openSwaps.
  const auto query = client_->from(QStringLiteral("shift_swap_requests"))
      .update({{QStringLiteral("status"), QStringLiteral("withdrawn")}})
      .eq(QStringLiteral("id"), id);
  co_await query.execute();
}

QCoro::Task<void> SchedulingRepository::decideSwap(QString requestId, bool approve,
                                                   std::optional<QString> toWorker) const {
  QJsonObject args{{QStringLiteral("p_request"), requestId}, {QStringLiteral("p_approve"), approve}};
  // Left out when empty, unlike the optional arguments elsewhere that are sent as null. The
  // procedure must therefore be callable without this argument.
  if (toWorker) args.insert(QStringLiteral("p_to_worker"), *toWorker);
  co_await client_->rpc(QStringLiteral("decide_swap"), args).execute();
}

// Time off and unavailability ----------------------------------------------------------------------

QCoro::Task<QList<Unavailability>> SchedulingRepository::myUnavailability(QString orgId, QString workerId) const {
  // The limit applies to one-off entries only. In the filter below the comma means "or": a row
  // with a weekday repeats weekly and is kept whatever its dates, while any other must have ended
  // on or after this moment. Read on 1 July, the limit is 2 April.
  const QString since = isoUtc(pobi::Instant::now().addSecs(-kNinetyDaysSecs));
  co_return entriesOf(co_await client_->from(kUnavailability).select(kUnavailabilityColumns)
                          .eq(QStringLiteral("worker_id"), workerId)
                          .eq(QStringLiteral("org_id"), orgId)
                          .or_(QStringLiteral("weekday.not.is.null,ends_at.gte.%1").arg(since))
                          .order(QStringLiteral("starts_at")).rows());
}

QCoro::Task<QList<Unavailability>> SchedulingRepository::orgUnavailability(pobi::Instant from,
                                                                           pobi::Instant to) const {
  // A one-off entry is taken when it overlaps the window, so it starts before the end and ends
  // after the start. For a window from Monday 00:00, an absence from Sunday 22:00 to Monday 06:00
  // is included, but one ending exactly at Monday 00:00 is not. Weekly entries all come back,
  // whatever the window; whether one applies to a given day, its until date included, is left to
  // the caller.
  co_return entriesOf(co_await client_->from(kUnavailability).select(kUnavailabilityColumns)
                          .or_(QStringLiteral("weekday.not.is.null,and(starts_at.lt.%1,ends_at.gt.%2)")
                                   .arg(isoUtc(to), isoUtc(from)))
                          .order(QStringLiteral("starts_at")).rows());
}

QCoro::Task<QList<Unavailability>> SchedulingRepository::pendingTimeOff() const {
  co_return entriesOf(co_await client_->from(kUnavailability).select(kUnavailabilityColumns)
                          .eq(QStringLiteral("status"), QStringLiteral("requested"))
                          .order(QStringLiteral("starts_at")).rows());
}

QCoro::Task<QList<Unavailability>> SchedulingRepository::decidedTimeOff() const {
  const QString since = isoUtc(pobi::Instant::now().addSecs(-kNinetyDaysSecs));
  // Separates decisions from plain availability: an entry counts if it is time off or if somebody
  // decided on it. The condition is repeated in each branch below, because the branches are joined
  // by "or" and one without it would let other entries in.
  const QString kept = QStringLiteral("or(kind.eq.time_off,decided_at.not.is.null)");
  const auto query = client_->from(kUnavailability).select(kUnavailabilityColumns)
      .neq(QStringLiteral("status"), QStringLiteral("requested"))
      .or_(QStringLiteral("and(%1,decided_at.gte.%2),and(%1,created_at.gte.%2),"
                          "and(%1,weekday.not.is.null,status.eq.approved)")
               .arg(kept, since))
      .order(QStringLiteral("created_at"), {.ascending = false})
      .limit(100);
  // At most 100 rows, the most recently created first; the order follows the creation and not the
  // decision.
  co_return entriesOf(co_await query.rows());
}

QCoro::Task<void> SchedulingRepository::addUnavailability(pobi::Instant endsAt, QString id, UnavailabilityKind kind,
                                                          QString orgId, pobi::Instant startsAt,
                                                          std::optional<QDate> until, std::optional<int> weekday,
                                                          QString workerId, std::optional<QString> note) const {
  // As with requestSwap, the caller's id makes the insert repeatable and no status is sent. A null
  // weekday marks a one-off entry, which is how the reads above tell the two sorts apart; until
  // and note are likewise null when not given.
  auto pending = insertOnce(client_, kUnavailability,
                      QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("org_id"), orgId},
                                  {QStringLiteral("worker_id"), workerId},
                                  {QStringLiteral("kind"), unavailabilityKindName(kind)},
                                  {QStringLiteral("starts_at"), isoUtc(startsAt)},
                                  {QStringLiteral("ends_at"), isoUtc(endsAt)},
                                  {QStringLiteral("weekday"), orNull(weekday)},
                                  {QStringLiteral("until"), dayOrNull(until)},
                                  {QStringLiteral("note"), orNull(note)}});
  co_await std::move(pending);
}

QCoro::Task<void> SchedulingRepository::updateTimeOff(QString id, pobi::Instant endsAt, std::optional<QString> note,
                                                      pobi::Instant startsAt, std::optional<QDate> until,
                                                      std::optional<int> weekday) const {
  // Writes all five fields every time, so the caller passes the full entry: an empty weekday turns
  // a weekly entry into a one-off, and an empty until or note erases the old one. The status and
  // the decision stay as they are.
  const auto query = client_->from(kUnavailability)
      .update({{QStringLiteral("starts_at"), isoUtc(startsAt)},
               {QStringLiteral("ends_at"), isoUtc(endsAt)},
               {QStringLiteral("weekday"), orNull(weekday)},
               {QStringLiteral("until"), dayOrNull(until)},
               {QStringLiteral("note"), orNull(note)}})
      .eq(QStringLiteral("id"), id);
  co_await query.execute();
}

QCoro::Task<bool> SchedulingRepository::decideTimeOff(QString id, bool approve, QString decidedBy) const {
  // The filter on "requested" makes the first decision final. If two managers answer the same
  // request, the second update matches no row and leaves the first one's status, name and time
  // alone.
  const auto query = client_->from(kUnavailability)
          .update({{QStringLiteral("status"), approve ? QStringLiteral("approved") : QStringLiteral("declined")},
                   {QStringLiteral("decided_by"), decidedBy},
                   {QStringLiteral("decided_at"), isoUtc(pobi::Instant::now())}})
          .eq(QStringLiteral("id"), id)
          .eq(QStringLiteral("status"), QStringLiteral("requested"))
          .select(QStringLiteral("id"));
  const QJsonArray changed = co_await query.rows();
  // The update asks for the ids of the rows it changed, so an empty list means that the request
  // was already decided or is gone. The caller gets false, not an exception.
  co_return !changed.isEmpty();
}

QCoro::Task<void> SchedulingRepository::deleteUnavailability(QString id) const {
  co_await client_->from(kUnavailability).remove().eq(QStringLiteral("id"), id).execute();
}

// Daily notes ------------------------------------------------------------------------------------

QCoro::Task<std::optional<DailyNote>> SchedulingRepository::dailyNote(QDate day) const {
  const std::optional<QJsonObject> row = co_await client_->from(QStringLiteral("daily_notes"))
                                             .select()
                                             .eq(QStringLiteral("day"), dayKey(day))
                                             .maybeSingle();
  // A day without a note is an ordinary result and not an error.
  if (!row) co_return std::nullopt;
  co_return DailyNote::fromJson(*row);
}

QCoro::Task<void> SchedulingRepository::upsertDailyNote(std::optional<QString> body, QDate day, QString orgId,
                                                        QString title) const {
  // There is one note per organisation and day: saving again for the same pair replaces title and
  // body instead of adding a row, and an empty body clears the earlier one. This needs a unique
  // constraint on exactly org_id and day, the columns named in onConflict.
  const auto query = client_->from(QStringLiteral("daily_notes"))
      .upsert(QJsonObject{{QStringLiteral("org_id"), orgId},
                          {QStringLiteral("day"), dayKey(day)},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("body"), orNull(body)}},
              {.onConflict = QStringLiteral("org_id,day")});
  co_await query.execute();
}

QCoro::Task<void> SchedulingRepository::deleteDailyNote(QString id) const {
  co_await client_->from(QStringLiteral("daily_notes")).remove().eq(QStringLiteral("id"), id).execute();
}

}  // namespace app
