/*
 * Reads and writes the pay tables through the backend client and turns JSON rows into typed
 * records. Reads over a date range go page by page in a fixed order, while the short latest-first
 * lists are cut by a limit. Simple changes write to a table directly; approving, unlocking and
 * paying go through server functions. New adjustments and payments carry an id chosen by the
 * caller, so sending one again after a lost answer does not save it twice. Failures leave as
 * exceptions, and the predicates near the end tell the server's refusals apart by their code.
 */
#include "app/core/domain/timesheets/data/timesheet_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/timesheets/data/hours_change.h"
#include "app/core/money/money.h"
#include "app/core/orgs/org_members.h"
#include "app/core/time/day_key.h"
#include "platform/backend/errors.h"

#include <QJsonArray>
#include <QJsonValue>

#include <functional>

namespace app {

namespace {

// An exception_ptr can only be examined by throwing it again, so this rethrows and catches on the
// spot. An error of another type gives nullopt. The pointer must not be null, since rethrowing a
// null one is undefined; insertOnce and recordSettlement test for that first.
std::optional<QString> codeOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.code;
  } catch (...) {
  }
  return std::nullopt;
}

// Absent text becomes an explicit JSON null, so the key is still sent and an update clears the
// column. An empty string is a value and is sent as one.
QJsonValue textOrNull(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

// Money travels as decimal text and not as a JSON number, which keeps floating point out of it.
// Zero is an amount like any other; only a missing value becomes null.
QJsonValue moneyOrNull(const std::optional<qint64>& pence) {
  return pence ? QJsonValue(penceToDecimalString(*pence)) : QJsonValue();
}

// Inserts a row made with a device id: a duplicate key means an earlier send already saved it.
QCoro::Task<void> insertOnce(pobi::BackendClient* client, QString table, QJsonObject row) {
  std::exception_ptr failure;
  try {
    const pobi::PostgrestQuery query = client->from(table).insert(row);
    co_await query.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // 23505 is PostgreSQL's code for a unique violation. An error without a code, such as a broken
  // connection, gives nullopt, which does not equal the string, so it is rethrown and the caller
  // learns that the row may not be saved.
  if (failure && codeOf(failure) != QStringLiteral("23505")) std::rethrow_exception(failure);
}

using Narrow = std::function<void(pobi::PostgrestQuery&)>;

// One range of a table's rows in the given order (ending on a unique column).
PageFetch pageOf(pobi::BackendClient* client, QString table, QStringList order, Narrow narrow) {
  // Everything is captured by value because the function is called later, once for each page, and
  // builds a fresh query each time. As the body is a coroutine, the captures live in the function
  // object and not in the task, so that object has to outlive every task it has started.
  return [client, table, order, narrow](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    pobi::PostgrestQuery query = client->from(table);
    query.select();
    narrow(query);
    // The first column is the main sort key and the later ones settle ties. Without a unique last
    // column, rows with an equal clock_in_at could change places between two requests, and one at
    // a page border would be read twice or missed.
    for (const QString& column : order) query.order(column);
    query.range(first, last);
    co_return co_await query.rows();
  };
}

// Every row of a table, 1000 at a time.
QCoro::Task<QJsonArray> paged(pobi::BackendClient* client, QString table, QStringList order, Narrow narrow) {
  // Awaiting here, and not returning the inner task, keeps the page function alive until the last
  // page has arrived.
  co_return co_await readAllPages(pageOf(client, table, order, narrow), 1000);
}

// The same rows with two ranges in flight at a time: for the long reads, where the round trips
// one after the other cost more than the rows.
QCoro::Task<QJsonArray> pagedTwoAtATime(pobi::BackendClient* client, QString table, QStringList order, Narrow narrow) {
  co_return co_await readAllPagesTwoAtATime(pageOf(client, table, order, narrow));
}

// An entry that is not a JSON object reaches fromJson as an empty object, because toObject() does
// not throw; what happens then is up to the record type.
template <typename Record>
QList<Record> recordsOf(const QJsonArray& rows) {
  QList<Record> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(Record::fromJson(row.toObject()));
  return out;
}

QStringList orderBy(std::initializer_list<const char*> columns) {
  QStringList out;
  for (const char* c : columns) out << QString::fromLatin1(c);
  return out;
}

}  // namespace

namespace timesheet_repository {

// Built once, on the first call. The candidates are listed by hand and statusCountsForCleaning
// picks from them, so a new DayStatus that should be paid has to be added to this list as well as
// to that rule.
const QStringList& kPaidRoundOccupancies() {
  static const QStringList paid = [] {
    QStringList out;
    for (DayStatus status : {DayStatus::turnover, DayStatus::checkin, DayStatus::checkout, DayStatus::empty,
                             DayStatus::staying, DayStatus::service})
      if (statusCountsForCleaning(status)) out << dayStatusName(status);
    return out;
  }();
  return paid;
}

// Separates two outcomes: a round that is not paid gives nullopt and is skipped, while a paid
// round of the wrong shape throws. The occupancy is tested first, so an unpaid round is never
// refused for its shape.
std::optional<FinishedWorkItem> finishedRoundForPay(const QJsonObject& row) {
  const QJsonValue occupancy = row.value(QStringLiteral("occupancy"));
  if (!occupancy.isString() || !kPaidRoundOccupancies().contains(occupancy.toString())) return std::nullopt;
  const QJsonValue assignment = row.value(QStringLiteral("assignment"));
  const QJsonValue flat = row.value(QStringLiteral("flat"));
  // The query joins both parts with !inner, so a row without one of them does not have the
  // expected form. Throwing stops the whole read, where skipping the row would quietly lower
  // somebody's pay.
  if (!assignment.isObject() || !flat.isObject()) throw RowFormatError("a finished round without its assignment or flat");
  const QJsonValue worker = assignment.toObject().value(QStringLiteral("housekeeper_id"));
  const QJsonValue day = assignment.toObject().value(QStringLiteral("work_date"));
  const QJsonValue type = flat.toObject().value(QStringLiteral("type_option_id"));
  // A flat may have no type, so null and a missing key both pass and give an item with an empty
  // type. The work still counts as finished and is left without a price. A type of any other kind,
  // such as a number, is refused.
  if (!worker.isString() || !day.isString() || !(type.isString() || type.isNull() || type.isUndefined()))
    throw RowFormatError("a finished round without its worker or day");
  return FinishedWorkItem{PayPeriod::parseDate(day.toString()),
                          type.isString() ? std::optional<QString>(type.toString()) : std::nullopt, worker.toString()};
}

}  // namespace timesheet_repository

QCoro::Task<QList<Profile>> TimesheetRepository::orgWorkers() const { co_return co_await fetchOrgPeople(client_); }

// Every type read gets an entry, with nullopt where no price is set, so a type without a price can
// be told from an unknown one. pricedTypes later drops the empty ones before the arithmetic.
QCoro::Task<QHash<QString, std::optional<qint64>>> TimesheetRepository::typePrices() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("flat_options"));
  query.select(QStringLiteral("id, clean_price")).eq(QStringLiteral("kind"), QStringLiteral("type"));
  const QJsonArray rows = co_await query.rows();
  QHash<QString, std::optional<qint64>> out;
  for (const QJsonValue& item : rows) {
    const QJsonObject row = item.toObject();
    out.insert(row.value(QStringLiteral("id")).toString(), penceFromDb(row.value(QStringLiteral("clean_price"))));
  }
  co_return out;
}

// Joins two kinds of finished work, rounds and maintenance jobs, into one list. The rounds come
// first and the jobs after them, so the list as a whole is not in date order.
QCoro::Task<QList<FinishedWorkItem>> TimesheetRepository::finishedFlatsInRange(QDate start, QDate end,
                                                                              std::optional<QString> workerId) const {
  // The columns hold calendar days, so both limits are inclusive and no time zone is involved,
  // unlike the shift reads, which compare instants.
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  const QStringList paid = timesheet_repository::kPaidRoundOccupancies();
  QCoro::Task<QJsonArray> readingRounds =
      paged(client_, QStringLiteral("assignment_flats"), orderBy({"id"}), [from, to, workerId, paid](auto& q) {
        // In PostgREST, !inner makes a condition on the joined table filter the rounds themselves.
        // With a plain embed, a round outside the dates would still be returned, only with its
        // assignment left empty.
        q.select(QStringLiteral("occupancy, flat:flats!inner(type_option_id), "
                                "assignment:daily_assignments!inner(housekeeper_id, work_date)"))
            .eq(QStringLiteral("progress"), QStringLiteral("finished"))
            .in(QStringLiteral("occupancy"), paid)
            .gte(QStringLiteral("assignment.work_date"), from)
            .lte(QStringLiteral("assignment.work_date"), to);
        if (workerId) q.eq(QStringLiteral("assignment.housekeeper_id"), *workerId);
      });
  const QJsonArray rounds = co_await std::move(readingRounds);
  QList<FinishedWorkItem> out;
  for (const QJsonValue& row : rounds)
    if (auto item = timesheet_repository::finishedRoundForPay(row.toObject())) out.append(*item);
  // For a job, being finished is shown by finished_at having a value, not by a progress column,
  // and the worker paid is the one in handyman_id.
  QCoro::Task<QJsonArray> readingJobs = paged(
      client_, QStringLiteral("maintenance_jobs"), orderBy({"work_date", "id"}), [from, to, workerId](auto& q) {
        q.select(QStringLiteral("handyman_id, work_date, flat:flats!inner(type_option_id)"))
            .not_(QStringLiteral("finished_at"), QStringLiteral("is"), QVariant())
            .gte(QStringLiteral("work_date"), from)
            .lte(QStringLiteral("work_date"), to);
        if (workerId) q.eq(QStringLiteral("handyman_id"), *workerId);
      });
  const QJsonArray jobs = co_await std::move(readingJobs);
  for (const QJsonValue& item : jobs) {
    const QJsonObject row = item.toObject();
    // A missing flat reads as an empty object here, so the job is kept with no type. Only the
    // worker and the day are required, because without them the work could not be put on anybody's
    // timesheet.
    const QJsonValue type = row.value(QStringLiteral("flat")).toObject().value(QStringLiteral("type_option_id"));
    if (!row.value(QStringLiteral("handyman_id")).isString() || !row.value(QStringLiteral("work_date")).isString())
      throw RowFormatError("a finished job without its handyman or day");
    out.append(FinishedWorkItem{PayPeriod::parseDate(row.value(QStringLiteral("work_date")).toString()),
                                type.isString() ? std::optional<QString>(type.toString()) : std::nullopt,
                                row.value(QStringLiteral("handyman_id")).toString()});
  }
  co_return out;
}

// The start of a shift alone decides which range it belongs to, and the end instant is excluded. A
// shift clocked in at 23:00 on the last day is counted here in full even if it runs past midnight,
// and one clocked in exactly at the end belongs to the next range, so adjoining ranges never share
// a shift.
QCoro::Task<QList<Shift>> TimesheetRepository::orgShiftsInRange(pobi::Instant start, pobi::Instant end) const {
  const QString from = isoUtc(start);
  const QString to = isoUtc(end);
  QCoro::Task<QJsonArray> reading =
      pagedTwoAtATime(client_, QStringLiteral("shifts"), orderBy({"clock_in_at", "id"}), [from, to](auto& q) {
        q.gte(QStringLiteral("clock_in_at"), from).lt(QStringLiteral("clock_in_at"), to);
      });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<Shift>(rows);
}

// Uses the same half-open window on clock_in_at as orgShiftsInRange, so one worker's timesheet and
// the organisation's totals pick the same shifts.
QCoro::Task<QList<Shift>> TimesheetRepository::shiftsInRange(pobi::Instant start, pobi::Instant end,
                                                             QString workerId) const {
  const QString from = isoUtc(start);
  const QString to = isoUtc(end);
  QCoro::Task<QJsonArray> reading =
      paged(client_, QStringLiteral("shifts"), orderBy({"clock_in_at", "id"}), [from, to, workerId](auto& q) {
        q.gte(QStringLiteral("clock_in_at"), from)
            .lt(QStringLiteral("clock_in_at"), to)
            .eq(QStringLiteral("worker_id"), workerId);
      });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<Shift>(rows);
}

// Combines payments tied to the given periods, whenever they were paid, with loose payments made
// inside the range. A payment of 3 May for an April period therefore counts with April. The two
// reads cannot return the same row, because the second one takes only rows without a period_id.
QCoro::Task<QList<PaySettlement>> TimesheetRepository::orgSettlementsForRange(pobi::Instant start, pobi::Instant end,
                                                                             QStringList periodIds,
                                                                             std::optional<QString> workerId) const {
  QList<PaySettlement> out;
  // With no periods there is nothing to match, so the request is skipped. The worker is not part
  // of this filter: the period ids alone decide whose payments are read, so the caller must pass
  // only ids that fit workerId.
  if (!periodIds.isEmpty()) {
    QCoro::Task<QJsonArray> readingLinked = paged(client_, QStringLiteral("pay_settlements"),
                                                  orderBy({"paid_at", "id"}),
                                                  [periodIds](auto& q) { q.in(QStringLiteral("period_id"), periodIds); });
    out = recordsOf<PaySettlement>(co_await std::move(readingLinked));
  }
  const QString from = isoUtc(start);
  const QString to = isoUtc(end);
  QCoro::Task<QJsonArray> readingLoose =
      paged(client_, QStringLiteral("pay_settlements"), orderBy({"paid_at", "id"}), [from, to, workerId](auto& q) {
        q.is(QStringLiteral("period_id"), QVariant())
            .gte(QStringLiteral("paid_at"), from)
            .lt(QStringLiteral("paid_at"), to);
        if (workerId) q.eq(QStringLiteral("worker_id"), *workerId);
      });
  // Appended after the linked payments, so each part is in paid_at order but the joined list is
  // not.
  out.append(recordsOf<PaySettlement>(co_await std::move(readingLoose)));
  co_return out;
}

// No filter, so the rows of all workers come back, past and future ones included. readOrgPayTerms
// relies on this order when two rows share a date.
QCoro::Task<QList<PayTermsRow>> TimesheetRepository::payTerms() const {
  QCoro::Task<QJsonArray> reading =
      paged(client_, QStringLiteral("pay_terms"), orderBy({"effective_from", "id"}), [](auto&) {});
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PayTermsRow>(rows);
}

// The server works out the days, and the answer is grouped by worker. A worker without any day
// since the given date has no entry, not an empty set.
QCoro::Task<QHash<QString, QSet<QDate>>> TimesheetRepository::workDays(QDate since,
                                                                      std::optional<QString> workerId) const {
  QJsonObject args{{"p_since", dayKey(since)}};
  if (workerId) args.insert(QStringLiteral("p_worker"), *workerId);
  // The function's name depends on whether a worker was given, because p_worker is sent only to
  // pay_work_days_v2. The name and the arguments have to change together.
  const pobi::PostgrestQuery call =
      client_->rpc(workerId ? QStringLiteral("pay_work_days_v2") : QStringLiteral("pay_work_days"), args);
  const QJsonValue answer = co_await call.value();
  // An answer of the wrong shape is an error and is not read as an empty list, which would look
  // like nobody having worked.
  if (!answer.isArray()) throw RowFormatError("pay_work_days answered no list");
  QHash<QString, QSet<QDate>> days;
  for (const QJsonValue& item : answer.toArray()) {
    const QJsonObject row = item.toObject();
    if (!item.isObject() || !row.value(QStringLiteral("worker_id")).isString() ||
        !row.value(QStringLiteral("work_date")).isString())
      throw RowFormatError("pay_work_days answered a row without worker_id or work_date");
    // The set folds repeats, so two rows for the same worker and day count as one day.
    days[row.value(QStringLiteral("worker_id")).toString()].insert(
        PayPeriod::parseDate(row.value(QStringLiteral("work_date")).toString()));
  }
  co_return days;
}

// The key is taken from the raw row beside the parsed balance. A worker without a row is absent
// from the result.
QCoro::Task<QHash<QString, WorkerPayBalance>> TimesheetRepository::orgBalances() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("worker_pay_balances"));
  query.select();
  const QJsonArray rows = co_await query.rows();
  QHash<QString, WorkerPayBalance> out;
  for (const QJsonValue& row : rows) {
    const WorkerPayBalance b = WorkerPayBalance::fromJson(row.toObject());
    out.insert(row.toObject().value(QStringLiteral("worker_id")).toString(), b);
  }
  co_return out;
}

// nullopt says that the worker has no balance row at all, which is not the same as a balance of
// zero.
QCoro::Task<std::optional<WorkerPayBalance>> TimesheetRepository::balance(QString workerId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("worker_pay_balances"));
  query.select().eq(QStringLiteral("worker_id"), workerId);
  const std::optional<QJsonObject> row = co_await query.maybeSingle();
  if (!row) co_return std::nullopt;
  co_return WorkerPayBalance::fromJson(*row);
}

// The latest 200 across all workers and of any status, so callers filter for locked ones
// themselves. This is a window on the history; lockedPeriodsOverlapping pages through its matches
// without such a cap.
QCoro::Task<QList<PayPeriod>> TimesheetRepository::orgPayPeriods() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pay_periods"));
  query.select().order(QStringLiteral("end_date"), {.ascending = false}).limit(200);
  co_return recordsOf<PayPeriod>(co_await query.rows());
}

QCoro::Task<QList<PayPeriod>> TimesheetRepository::payPeriods(QString workerId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pay_periods"));
  query.select()
      .eq(QStringLiteral("worker_id"), workerId)
      .order(QStringLiteral("end_date"), {.ascending = false})
      .limit(26);
  co_return recordsOf<PayPeriod>(co_await query.rows());
}

QCoro::Task<QList<PaySettlement>> TimesheetRepository::settlements(QString workerId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pay_settlements"));
  query.select()
      .eq(QStringLiteral("worker_id"), workerId)
      .order(QStringLiteral("paid_at"), {.ascending = false})
      .limit(100);
  co_return recordsOf<PaySettlement>(co_await query.rows());
}

// Two ranges overlap when each starts no later than the other ends. For 8 to 14, a period of 1 to
// 8 is included because its last day is the 8th, while 1 to 7 is not.
QCoro::Task<QList<PayPeriod>> TimesheetRepository::lockedPeriodsOverlapping(QDate start, QDate end,
                                                                            std::optional<QString> workerId) const {
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  QCoro::Task<QJsonArray> reading = paged(
      client_, QStringLiteral("pay_periods"), orderBy({"start_date", "id"}), [from, to, workerId](auto& q) {
        q.eq(QStringLiteral("status"), QStringLiteral("locked"))
            .lte(QStringLiteral("start_date"), to)
            .gte(QStringLiteral("end_date"), from);
        if (workerId) q.eq(QStringLiteral("worker_id"), *workerId);
      });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PayPeriod>(rows);
}

// Gives, for each user, the price by type in pence.
QCoro::Task<QHash<QString, QHash<QString, qint64>>> TimesheetRepository::allTypeRates() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("housekeeper_type_rates"));
  query.select(QStringLiteral("user_id, type_option_id, price"));
  const QJsonArray rows = co_await query.rows();
  QHash<QString, QHash<QString, qint64>> out;
  for (const QJsonValue& item : rows) {
    const QJsonObject row = item.toObject();
    const std::optional<qint64> price = penceFromDb(row.value(QStringLiteral("price")));
    // Skipping comes before the outer entry is created, so a user whose rows all lack a price is
    // missing from the result. The callers' contains() test then treats them like someone without
    // rates of their own.
    if (!price) continue;
    out[row.value(QStringLiteral("user_id")).toString()].insert(
        row.value(QStringLiteral("type_option_id")).toString(), *price);
  }
  co_return out;
}

// Despite the table's name, the rows can go either way: addAdjustment stores a direction with each
// one. Both days are inclusive, and created_at followed by id keeps several entries of one day in
// a steady order.
QCoro::Task<QList<PayAdjustment>> TimesheetRepository::adjustmentsInRange(QDate start, QDate end,
                                                                         QString workerId) const {
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  QCoro::Task<QJsonArray> reading = paged(client_, QStringLiteral("pay_deductions"),
                                         orderBy({"work_date", "created_at", "id"}), [from, to, workerId](auto& q) {
                                           q.eq(QStringLiteral("worker_id"), workerId)
                                               .gte(QStringLiteral("work_date"), from)
                                               .lte(QStringLiteral("work_date"), to);
                                         });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PayAdjustment>(rows);
}

// The same days and order as adjustmentsInRange, for all workers at once.
QCoro::Task<QList<PayAdjustment>> TimesheetRepository::orgAdjustmentsInRange(QDate start, QDate end) const {
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  QCoro::Task<QJsonArray> reading = paged(client_, QStringLiteral("pay_deductions"),
                                         orderBy({"work_date", "created_at", "id"}), [from, to](auto& q) {
                                           q.gte(QStringLiteral("work_date"), from).lte(QStringLiteral("work_date"), to);
                                         });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PayAdjustment>(rows);
}

// Takes only periods that lie wholly inside, whatever their status. For 1 to 14, a period of 8 to
// 21 is left out here, though an overlap test would include it if it were locked.
QCoro::Task<QList<PayPeriod>> TimesheetRepository::orgPayPeriodsInside(QDate start, QDate end,
                                                                       std::optional<QString> workerId) const {
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  QCoro::Task<QJsonArray> reading = paged(
      client_, QStringLiteral("pay_periods"), orderBy({"start_date", "id"}), [from, to, workerId](auto& q) {
        q.gte(QStringLiteral("start_date"), from).lte(QStringLiteral("end_date"), to);
        if (workerId) q.eq(QStringLiteral("worker_id"), *workerId);
      });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PayPeriod>(rows);
}

// Containment is tested as in orgPayPeriodsInside, but on the balances. These rows are told apart
// by period_id, so that is the column that ends the order.
QCoro::Task<QList<PeriodBalance>> TimesheetRepository::periodBalancesInside(QDate start, QDate end,
                                                                           QString workerId) const {
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  QCoro::Task<QJsonArray> reading = paged(client_, QStringLiteral("pay_period_balances"),
                                         orderBy({"end_date", "period_id"}), [from, to, workerId](auto& q) {
                                           q.gte(QStringLiteral("start_date"), from)
                                               .lte(QStringLiteral("end_date"), to)
                                               .eq(QStringLiteral("worker_id"), workerId);
                                         });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PeriodBalance>(rows);
}

// The same overlap test as lockedPeriodsOverlapping, without the condition on the status: for 8 to
// 14, a period of 14 to 20 counts because both contain the 14th.
QCoro::Task<QList<PeriodBalance>> TimesheetRepository::periodBalancesTouching(QDate start, QDate end) const {
  const QString from = dayKey(start);
  const QString to = dayKey(end);
  QCoro::Task<QJsonArray> reading = paged(client_, QStringLiteral("pay_period_balances"),
                                         orderBy({"end_date", "period_id"}), [from, to](auto& q) {
                                           q.lte(QStringLiteral("start_date"), to).gte(QStringLiteral("end_date"), from);
                                         });
  const QJsonArray rows = co_await std::move(reading);
  co_return recordsOf<PeriodBalance>(rows);
}

// Newest entries first; a period with more than 200 of them loses its oldest from the answer.
QCoro::Task<QList<PayPeriodAuditEntry>> TimesheetRepository::periodAudit(QString periodId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pay_period_audit"));
  query.select()
      .eq(QStringLiteral("period_id"), periodId)
      .order(QStringLiteral("changed_at"), {.ascending = false})
      .limit(200);
  co_return recordsOf<PayPeriodAuditEntry>(co_await query.rows());
}

// The id comes from the caller and must stay the same when the call is repeated, because
// insertOnce recognises an earlier send by the duplicate key. A new id for each try would store
// the adjustment twice.
QCoro::Task<void> TimesheetRepository::addAdjustment(QString id, QString orgId, QString workerId, QDate workDate,
                                                     AdjustmentDirection direction, AdjustmentKind kind,
                                                     std::optional<qint64> amount, std::optional<qint64> percent,
                                                     std::optional<QString> reason, QString createdBy) const {
  // The percentage goes through the same conversion as money, so it is held in hundredths: 1250
  // means 12.5 per cent. Whichever of amount and percent is not given is sent as null.
  const QJsonObject row{{"id", id},
                        {"org_id", orgId},
                        {"worker_id", workerId},
                        {"work_date", dayKey(workDate)},
                        {"direction", adjustmentDirectionName(direction)},
                        {"kind", adjustmentKindName(kind)},
                        {"amount", moneyOrNull(amount)},
                        {"percent", moneyOrNull(percent)},
                        {"reason", textOrNull(reason)},
                        {"created_by", createdBy}};
  co_await insertOnce(client_, QStringLiteral("pay_deductions"), row);
}

// A delete that matches no row is not an error in PostgREST, so removing an adjustment that is
// already gone ends normally.
QCoro::Task<void> TimesheetRepository::removeAdjustment(QString adjustmentId) const {
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("pay_deductions")).remove().eq(QStringLiteral("id"), adjustmentId);
  co_await query.execute();
}

// The payment is made by a server function and not by a table insert, so insertOnce cannot be used
// and its duplicate rule is repeated here. The id must again be kept for a repeated call.
QCoro::Task<void> TimesheetRepository::recordSettlement(QString id, QString orgId, QString workerId, qint64 amount,
                                                        std::optional<QString> note, QString paidBy) const {
  // The organisation and the payer are the caller's own on the server.
  Q_UNUSED(orgId);
  Q_UNUSED(paidBy);
  const QJsonObject args{{"p_id", id},
                         {"p_worker", workerId},
                         {"p_amount", penceToDecimalString(amount)},
                         {"p_note", textOrNull(note)}};
  std::exception_ptr failure;
  try {
    const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("record_pay_settlement"), args);
    co_await call.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // A duplicate key means that an earlier try already recorded the payment, so it counts as
  // success. Other failures, the server's refusals among them, are passed on to the caller.
  if (failure && codeOf(failure) != QStringLiteral("23505")) std::rethrow_exception(failure);
}

QCoro::Task<void> TimesheetRepository::removeSettlement(QString settlementId) const {
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("pay_settlements")).remove().eq(QStringLiteral("id"), settlementId);
  co_await query.execute();
}

// The totals are worked out by the caller and sent along with the breakdown; this method checks
// none of them against each other. The returned period is built from the server's answer and not
// from the arguments.
QCoro::Task<PayPeriod> TimesheetRepository::approvePeriod(QString workerId, QDate start, QDate end, PayBasis basis,
                                                          std::optional<qint64> rate, int totalMinutes, qint64 gross,
                                                          qint64 deductions, qint64 bonuses, qint64 net,
                                                          QJsonObject breakdown, qint64 payNow,
                                                          std::optional<QString> note) const {
  QJsonObject args{{"p_worker", workerId},
                   {"p_start", dayKey(start)},
                   {"p_end", dayKey(end)},
                   {"p_basis", payBasisToDb(basis)},
                   {"p_rate", moneyOrNull(rate)},
                   {"p_total_minutes", totalMinutes},
                   {"p_gross", penceToDecimalString(gross)},
                   {"p_deductions", penceToDecimalString(deductions)},
                   {"p_bonuses", penceToDecimalString(bonuses)},
                   {"p_net", penceToDecimalString(net)},
                   {"p_breakdown", breakdown},
                   {"p_pay_now", penceToDecimalString(payNow)}};
  // Left out when absent, where the rate above is sent as null. PostgREST matches a function's
  // arguments by name, so a missing one depends on the function having a default for it.
  if (note) args.insert(QStringLiteral("p_note"), *note);
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("approve_pay_period"), args);
  const QJsonValue answer = co_await call.value();
  // This is reached only after the server has accepted the call, so the exception does not mean
  // that the approval was refused. Reading the periods again shows what was stored.
  if (!answer.isObject()) throw RowFormatError("approve_pay_period answered no row");
  co_return PayPeriod::fromJson(answer.toObject());
}

// Only the id of the given period is sent, so the other fields may be out of date without changing
// what is unlocked.
QCoro::Task<void> TimesheetRepository::unlock(QString changedBy, std::optional<QString> note,
                                              PayPeriod period) const {
  // The server takes the caller as the one who unlocked.
  Q_UNUSED(changedBy);
  const QJsonObject args{{"p_period", period.id}, {"p_note", textOrNull(note)}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("unlock_pay_period"), args);
  co_await call.execute();
}

// Passing no note sends null and so clears the stored one. The update names a single column, which
// leaves the hours and the manager's note of the shift as they are.
QCoro::Task<void> TimesheetRepository::setEmployeeNote(QString shiftId, std::optional<QString> note) const {
  const QJsonObject change{{"note", textOrNull(note)}};
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("shifts")).update(change).eq(QStringLiteral("id"), shiftId);
  co_await query.execute();
}

// Works like setEmployeeNote on a column of its own, so the two notes of a shift can be changed
// independently.
QCoro::Task<void> TimesheetRepository::setManagerNote(QString shiftId, std::optional<QString> note) const {
  const QJsonObject change{{"manager_note", textOrNull(note)}};
  const pobi::PostgrestQuery query =
      client_->from(QStringLiteral("shifts")).update(change).eq(QStringLiteral("id"), shiftId);
  co_await query.execute();
}

// True for PL001 to PL006 and nothing else. The length is checked before the fifth character is
// read, so PL0012 fails on its length and PL007 on its last digit. A new pay code from the server
// needs this upper limit raised.
bool isPayRefusal(std::exception_ptr error) {
  const std::optional<QString> code = codeOf(error);
  if (!code || code->size() != 5 || !code->startsWith(QLatin1String("PL00"))) return false;
  const QChar n = code->at(4);
  return n >= QLatin1Char('1') && n <= QLatin1Char('6');
}

// Each of these tests compares against one code. An error without a code gives false, since an
// empty optional does not equal a string. As with codeOf, the pointer must hold an exception.
bool isLockedPeriodError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL001"); }
bool isOverOwedError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL002"); }
bool isOverlapError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL003"); }
bool isRunningShiftError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL004"); }
bool isFutureDaysError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL005"); }
bool isStaleHoursError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("PL006"); }
// This code lies outside the PL series, so isPayRefusal answers false for it and a caller that
// cares about it has to ask separately.
bool isShiftOverlapError(std::exception_ptr error) { return codeOf(error) == QStringLiteral("SH001"); }

// Adds the repository's client and hands the filters on unchanged, so the paging rules for
// beforeAt and beforeId are those of hours_changes::readPage.
QCoro::Task<QList<HoursChange>> TimesheetRepository::hoursChanges(QString workerId,
                                                                 std::optional<pobi::Instant> beforeAt,
                                                                 std::optional<QString> beforeId,
                                                                 std::optional<QString> shiftId) const {
  co_return co_await hours_changes::readPage(client_, workerId, beforeAt, beforeId, shiftId);
}

}  // namespace app
