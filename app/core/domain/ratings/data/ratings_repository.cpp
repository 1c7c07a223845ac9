/*
 * Turns rating requests into PostgREST queries and their rows into typed values. Reads for one
 * piece of work share a helper that insists on at most one row, and saving a rating uses those
 * same reads to choose between an update and an insert. A day's read may be split into several
 * requests whose rows are joined. Summaries and punctuality fall back to default values when there
 * is no row, while malformed answers are thrown as RowFormatError.
 */
#include "app/core/domain/ratings/data/ratings_repository.h"

#include "app/core/data/json_row.h"
#include "app/core/data/list_slices.h"
#include "app/core/time/day_key.h"
#include "platform/backend/errors.h"

namespace app {

namespace {

const QString kRatings = QStringLiteral("work_ratings");
const QString kNilWorker = QStringLiteral("00000000-0000-0000-0000-000000000000");
constexpr qint64 kWorkerRatingsLimit = 50;

// An explicit JSON null matters on update: it clears a stored note, whereas leaving the key out
// would keep the old one.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// Rethrows the stored exception to look at its type. PGRST202 is PostgREST's answer when it finds
// no function with that name and those parameters; every other failure gives false.
bool isMissingFunction(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const pobi::PostgrestException& p) {
    return p.code == QStringLiteral("PGRST202");
  } catch (...) {
    return false;
  }
}

}  // namespace

// No row means not rated yet and gives nullopt. Two or more rows throw instead of one being
// picked, since rate() would otherwise change an arbitrary one of them.
QCoro::Task<std::optional<WorkRating>> RatingsRepository::single(pobi::PostgrestQuery query) const {
  const QJsonArray rows = co_await query.rows();
  if (rows.size() > 1) throw RowFormatError("work_ratings: more than one rating for one work");
  if (rows.isEmpty()) co_return std::nullopt;
  co_return WorkRating::fromJson(rows.first().toObject());
}

QCoro::Task<std::optional<WorkRating>> RatingsRepository::forFlat(QString assignmentFlatId) const {
  pobi::PostgrestQuery query = client_->from(kRatings);
  query.select(QStringLiteral("*")).eq(QStringLiteral("assignment_flat_id"), assignmentFlatId);
  co_return co_await single(query);
}

QCoro::Task<std::optional<WorkRating>> RatingsRepository::forJob(QString maintenanceJobId) const {
  pobi::PostgrestQuery query = client_->from(kRatings);
  query.select(QStringLiteral("*")).eq(QStringLiteral("maintenance_job_id"), maintenanceJobId);
  co_return co_await single(query);
}

QCoro::Task<std::optional<WorkRating>> RatingsRepository::forTask(QString taskId, QString workerId) const {
  pobi::PostgrestQuery query = client_->from(kRatings);
  // Both filters are needed: a task may hold one rating per assignee, and filtering on the task
  // alone could return several rows and make single() throw.
  query.select(QStringLiteral("*")).eq(QStringLiteral("task_id"), taskId).eq(QStringLiteral("worker_id"), workerId);
  co_return co_await single(query);
}

QCoro::Task<QList<WorkRating>> RatingsRepository::forWorker(QString workerId) const {
  pobi::PostgrestQuery query = client_->from(kRatings);
  // The order has to go with the limit: the server sorts first and then cuts, so the rows kept are
  // the newest ones.
  query.select(QStringLiteral("*"))
      .eq(QStringLiteral("worker_id"), workerId)
      .order(QStringLiteral("created_at"), pobi::OrderOptions{.ascending = false, .nullsFirst = false})
      .limit(kWorkerRatingsLimit);
  const QJsonArray rows = co_await query.rows();
  QList<WorkRating> out;
  for (const QJsonValue& row : rows) out.append(WorkRating::fromJson(row.toObject()));
  co_return out;
}

// Flats a and b with job c give "assignment_flat_id.in.(a,b),maintenance_job_id.in.(c)", where the
// outer comma means "or". An empty list adds no part. The ids go in unquoted, so they must not
// contain commas or parentheses.
QString RatingsRepository::dayFilter(const QStringList& flatIds, const QStringList& jobIds) {
  QStringList parts;
  if (!flatIds.isEmpty()) parts << QStringLiteral("assignment_flat_id.in.(%1)").arg(flatIds.join(QLatin1Char(',')));
  if (!jobIds.isEmpty()) parts << QStringLiteral("maintenance_job_id.in.(%1)").arg(jobIds.join(QLatin1Char(',')));
  return parts.join(QLatin1Char(','));
}

QCoro::Task<QList<WorkRating>> RatingsRepository::forDay(QStringList flatIds, QStringList jobIds) const {
  // Past this line at least one list has ids, so the single request below never carries an empty
  // or-filter.
  if (flatIds.isEmpty() && jobIds.isEmpty()) co_return QList<WorkRating>{};
  // A day of many places is asked about a slice of its flats or of its jobs at a time.
  QList<std::pair<QStringList, QStringList>> asks;
  // Flats and jobs count together against the limit, and a total equal to it still fits one
  // request. Above it the two kinds are not mixed in an ask, so dayFilter gets one empty list and
  // returns a single part.
  if (flatIds.size() + jobIds.size() <= kMostFilterIds) {
    asks.append({flatIds, jobIds});
  } else {
    if (!flatIds.isEmpty())
      for (const QStringList& slice : listSlices(flatIds, kMostFilterIds)) asks.append({slice, QStringList()});
    if (!jobIds.isEmpty())
      for (const QStringList& slice : listSlices(jobIds, kMostFilterIds)) asks.append({QStringList(), slice});
  }
  QList<WorkRating> out;
  // The requests run one after another, and a failure in one ends the whole read. No order is
  // asked for, so callers must not rely on the sequence of the rows.
  for (const auto& ask : asks) {
    pobi::PostgrestQuery query = client_->from(kRatings);
    query.select(QStringLiteral("*")).or_(dayFilter(ask.first, ask.second));
    const QJsonArray rows = co_await query.rows();
    for (const QJsonValue& row : rows) out.append(WorkRating::fromJson(row.toObject()));
  }
  co_return out;
}

QCoro::Task<RatingStats> RatingsRepository::stats(QString workerId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("worker_rating_stats"));
  query.select(QStringLiteral("*")).eq(QStringLiteral("worker_id"), workerId);
  const QJsonArray rows = co_await query.rows();
  if (rows.size() > 1) throw RowFormatError("worker_rating_stats: more than one row for one worker");
  // A worker without a row gets default stats, not an error.
  co_return rows.isEmpty() ? RatingStats{} : RatingStats::fromJson(rows.first().toObject());
}

QCoro::Task<QHash<QString, RatingStats>> RatingsRepository::orgStats() const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("worker_rating_stats"));
  query.select(QStringLiteral("*"));
  const QJsonArray rows = co_await query.rows();
  QHash<QString, RatingStats> out;
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    const QString worker = JsonRow(row, "worker_rating_stats row").text(QStringLiteral("worker_id"));
    // insert() replaces an existing entry, so with two rows for one worker the later one counts,
    // where stats() would throw.
    out.insert(worker, RatingStats::fromJson(row));
  }
  co_return out;
}

// A flat or a job may come without a worker, and worker_id then gets kNilWorker instead of null.
// The ids that the target lacks are written as null.
QJsonObject RatingsRepository::insertRow(const RateTarget& target, const QString& orgId, int stars,
                                         const std::optional<QString>& note) {
  return {{QStringLiteral("org_id"), orgId},
          {QStringLiteral("worker_id"), target.workerId.value_or(kNilWorker)},
          {QStringLiteral("stars"), stars},
          {QStringLiteral("note"), orNull(note)},
          {QStringLiteral("assignment_flat_id"), orNull(target.assignmentFlatId)},
          {QStringLiteral("maintenance_job_id"), orNull(target.maintenanceJobId)},
          {QStringLiteral("task_id"), orNull(target.taskId)}};
}

QCoro::Task<void> RatingsRepository::rate(RateTarget target, QString orgId, int stars,
                                          std::optional<QString> note) const {
  std::optional<WorkRating> existing;
  // The first id present decides which rating is looked up. A task target missing either id throws
  // before any request is made. Precedence affects only this lookup: an insert still writes every
  // id the target carries.
  if (target.assignmentFlatId) {
    existing = co_await forFlat(*target.assignmentFlatId);
  } else if (!target.maintenanceJobId) {
    if (!target.taskId || !target.workerId) throw std::invalid_argument("a task rating needs the task and the worker");
    existing = co_await forTask(*target.taskId, *target.workerId);
  } else {
    existing = co_await forJob(*target.maintenanceJobId);
  }
  pobi::PostgrestQuery query = client_->from(kRatings);
  if (existing) {
    // Only the stars and the note change; organisation, worker and the rated work stay as first
    // inserted.
    query.update({{QStringLiteral("stars"), stars}, {QStringLiteral("note"), orNull(note)}})
        .eq(QStringLiteral("id"), existing->id);
  } else {
    query.insert(insertRow(target, orgId, stars, note));
  }
  co_await query.execute();
}

QCoro::Task<void> RatingsRepository::remove(QString ratingId) const {
  pobi::PostgrestQuery query = client_->from(kRatings);
  // The id filter is what confines the delete to one rating.
  query.remove().eq(QStringLiteral("id"), ratingId);
  co_await query.execute();
}

// A null answer, an empty list or a first element that is not an object all give a default
// Punctuality; anything else that is not a list throws. Only the first row is read.
Punctuality RatingsRepository::punctualityOf(const QJsonValue& answer) {
  if (answer.isNull() || answer.isUndefined()) return {};
  if (!answer.isArray()) throw RowFormatError("worker_punctuality: not a list");
  const QJsonArray rows = answer.toArray();
  if (rows.isEmpty() || !rows.first().isObject()) return {};
  return Punctuality::fromJson(rows.first().toObject());
}

QCoro::Task<Punctuality> RatingsRepository::punctuality(QString workerId, pobi::Instant since) const {
  // Only the calendar day is sent, so the time of day in `since` has no effect.
  const QString day = dayKey(since.toDateTime().date());
  const QJsonObject args{{QStringLiteral("p_worker"), workerId}, {QStringLiteral("p_since"), day}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("worker_punctuality"), args);
  QJsonValue answer;
  // The failure is carried out of the handler and sorted below: a missing procedure becomes an
  // empty record, and the rest is rethrown unchanged.
  std::exception_ptr failure;
  try {
    const pobi::PostgrestResponse response = co_await call.execute();
    answer = response.data;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (isMissingFunction(failure)) co_return Punctuality{};
    std::rethrow_exception(failure);
  }
  co_return punctualityOf(answer);
}

}  // namespace app
