/*
 * Sends location pings to the backend, keeps the ones that could not be sent in a queue per
 * member, and reads pings back. record first flushes the queue and then inserts the new row, so
 * older pings go ahead of it; a failure that does not condemn the row puts it in the queue. Each
 * change to a queue is made in memory and noted in its journal, and pingFold replays those notes
 * into the same list. Queue calls ask owner_ who is signed in, and the reading calls leave the
 * queue alone.
 */
#include "app/core/domain/tracking/data/ping_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/journal_store.h"
#include "app/core/data/list_slices.h"
#include "app/core/support/crash_reporting.h"

#include "platform/backend/errors.h"
#include "platform/prefs/journal.h"

#include <QCoroFuture>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cmath>

namespace app {

namespace {

// The id by which queued rows are recognised; it is set on the device, before the backend has
// given the row an id of its own.
const QString kClientId = QStringLiteral("client_id");
const QString kWorkerId = QStringLiteral("worker_id");
const QString kColumns = QStringLiteral("id, org_id, shift_id, worker_id, lat, lng, accuracy_m, recorded_at, created_at");

// Rows of a stored JSON list; anything unreadable counts as no rows.
QList<QJsonObject> decodeRows(const QByteArray& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
  QList<QJsonObject> rows;
  for (const QJsonValue& v : doc.array()) {
    // One entry that is not an object discards the whole list, not just that entry.
    if (!v.isObject()) return {};
    rows << v.toObject();
  }
  return rows;
}

QSet<QString> idsOf(const QList<QJsonObject>& rows) {
  QSet<QString> ids;
  for (const QJsonObject& r : rows) ids.insert(r.value(kClientId).toString());
  return ids;
}

QJsonArray arrayOf(const QList<QJsonObject>& rows) {
  QJsonArray a;
  for (const QJsonObject& r : rows) a.append(r);
  return a;
}

// One member's queue as its journal gives it.
struct PingQueue : JournalLists {
  QList<QJsonObject> rows;
};

void dropIds(PingQueue& q, const QSet<QString>& ids) {
  q.rows.removeIf([&](const QJsonObject& r) { return ids.contains(r.value(kClientId).toString()); });
}

// The records, oldest first: the whole queue ("rows"), a row queued ("add"), rows that left ("gone").
void pingFold(PingQueue& q, const QList<QByteArray>& records) {
  for (const QByteArray& bytes : records) {
    const QJsonObject record = QJsonDocument::fromJson(bytes).object();
    if (record.contains(QLatin1String("add"))) {
      q.rows.append(record.value(QLatin1String("add")).toObject());
    } else if (record.contains(QLatin1String("gone"))) {
      QSet<QString> ids;
      for (const QJsonValue& id : record.value(QLatin1String("gone")).toArray()) ids.insert(id.toString());
      dropIds(q, ids);
    } else if (record.contains(QLatin1String("rows"))) {
      q.rows.clear();
      for (const QJsonValue& r : record.value(QLatin1String("rows")).toArray()) q.rows.append(r.toObject());
    } else {
      CrashReporting::report(QStringLiteral("ping queue record unreadable"),
                             std::runtime_error("a record of no known kind"));
    }
  }
}

// The journals of one preferences store, one per member.
class PingJournals : public JournalStore<PingJournals, PingQueue> {
 public:
  static inline const QString kName = QStringLiteral("pingQueueJournals");
  static inline const QString kFolder = QStringLiteral("ping_queue_journal");

  explicit PingJournals(pobi::Prefs& prefs) : JournalStore(prefs) {}

  static void fold(PingQueue& q, const QList<QByteArray>& records) { pingFold(q, records); }

  static qsizetype live(const PingQueue& q) { return q.rows.size(); }

  static std::function<QByteArray()> snapshotOf(const PingQueue& q) {
    // The lambda holds its own copy of the rows, so changes made to the queue before it is called
    // do not leak into the snapshot.
    return [rows = q.rows] { return journalRecordOf({{QStringLiteral("rows"), arrayOf(rows)}}); };
  }

  // What an older version kept in the preferences moved in: out of the preferences only once it is
  // on the disk here.
  void adopt(const QString& member, PingQueue& q) {
    const QString legacy = PingRepository::kQueueKey + QLatin1Char('.') + member;
    if (const auto stored = prefs_->getString(legacy)) {
      const QList<QJsonObject> rows = decodeRows(stored->toUtf8());
      for (QJsonObject row : rows) {
        // Rows leave the queue by their client id, so one stored without it is given an id here;
        // otherwise it could not be dropped on its own.
        if (!row.value(kClientId).isString()) row.insert(kClientId, QUuid::createUuid().toString(QUuid::WithoutBraces));
        q.rows.append(row);
      }
      if (!rows.isEmpty()) restart(q);
      // An empty or unreadable list has nothing to save and is removed at once. Otherwise the old
      // entry stays until the journal reports the rows written.
      if (rows.isEmpty() || q.journal->waitOnDisk()) prefs_->remove(legacy);
    }
  }

  // A lost write leaves the rows held as they are.
  void reread(const QString&, PingQueue&) {}
};

}  // namespace

// Decides between dropping a row and keeping it for another try. Codes are matched by prefix, so
// 23505, a unique violation, counts as a refusal: a row that had already landed leaves the queue
// instead of being sent for ever. An error without a code, or one that is not a
// PostgrestException, is no refusal.
bool refusesPingRow(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    // Without a sign-in every row is refused alike; that is no verdict on any of them.
    if (e.httpStatus == 401) return false;
    const QString code = e.code.value_or(QString());
    for (const char* prefix : {"LP", "22", "23"})
      if (code.startsWith(QLatin1String(prefix))) return true;
    return code == QLatin1String("42501") || code == QLatin1String("P0001");
  } catch (...) {
    return false;
  }
}

QString PingRepository::folderOf(const pobi::Prefs& prefs) { return PingJournals::folderOf(prefs); }

QList<QJsonObject> PingRepository::queued() const {
  const std::optional<QString> owner = owner_();
  if (!owner) return {};
  return PingJournals::of(*prefs_).lists(*owner).rows;
}

QCoro::Task<bool> PingRepository::onDisk() const {
  const std::optional<QString> owner = owner_();
  // With nobody signed in there is no queue to wait for, which counts as done.
  if (!owner) co_return true;
  QFuture<bool> landed = PingJournals::of(*prefs_).lists(*owner).journal->onDisk();
  co_return co_await landed;
}

void PingRepository::enqueue(const QJsonObject& row) const {
  const std::optional<QString> owner = owner_();
  if (!owner) return;
  PingQueue& q = PingJournals::of(*prefs_).lists(*owner);
  // The row is noted as added before an overflow is noted as gone, so a replay passes through the
  // same steps.
  q.rows.append(row);
  PingJournals::note(q, {{QStringLiteral("add"), row}});
  // Over the bound the oldest rows give way: with 501 rows the first one goes. Their ids are
  // collected before the removal, because afterwards the rows are no longer there to read.
  if (q.rows.size() > kQueueBound) {
    QJsonArray gone;
    for (qsizetype i = 0; i < q.rows.size() - kQueueBound; ++i) gone.append(q.rows.at(i).value(kClientId));
    q.rows.remove(0, q.rows.size() - kQueueBound);
    PingJournals::note(q, {{QStringLiteral("gone"), gone}});
  }
  PingJournals::shed(q);
}

// Takes rows out of the owner's queue by id, so a ping queued meanwhile stays.
void PingRepository::forget(const QString& owner, const QSet<QString>& ids) const {
  if (ids.isEmpty()) return;
  // The owner is passed in rather than asked for again, as another member may have signed in while
  // the rows were being sent.
  PingQueue& q = PingJournals::of(*prefs_).lists(owner);
  dropIds(q, ids);
  QJsonArray gone;
  for (const QString& id : ids) gone.append(id);
  PingJournals::note(q, {{QStringLiteral("gone"), gone}});
  PingJournals::shed(q);
}

// Sends a non-empty list as one insert and splits it when a row is refused. With four rows of
// which the third is refused, the full batch fails, the first two land, the last two fail, then
// the third is dropped and the fourth lands. An empty list could not be halved any further, so
// callers must not pass one. The parameters are taken by value because they have to outlive the
// waits.
QCoro::Task<void> PingRepository::sendInOrder(QString owner, QList<QJsonObject> rows) const {
  std::exception_ptr failure;
  try {
    QJsonArray batch;
    for (const QJsonObject& row : rows) batch.append(row);
    auto insert = client_->from(QStringLiteral("location_pings")).insert(batch);
    co_await insert.execute();
  } catch (...) {
    // C++ forbids co_await inside a catch block, so the failure is carried out of it and handled
    // below.
    failure = std::current_exception();
  }
  if (!failure) {
    forget(owner, idsOf(rows));
    co_return;
  }
  // Anything but a refusal of a row (no network, a server in trouble, a sign-in gone) keeps what is
  // left for the next recording.
  if (!refusesPingRow(failure)) std::rethrow_exception(failure);
  if (rows.size() == 1) {
    qDebug().noquote() << QStringLiteral("Ping dropped: ") + describeFailure(failure).value;
    forget(owner, idsOf(rows));
    co_return;
  }
  // One insert is one transaction: halve the batch until the refused rows stand alone.
  const qsizetype half = rows.size() / 2;
  // The older half is finished before the newer one starts, which keeps the sending order.
  co_await sendInOrder(owner, rows.mid(0, half));
  co_await sendInOrder(owner, rows.mid(half));
}

QCoro::Task<void> PingRepository::flushQueue() const {
  const std::optional<QString> owner = owner_();
  if (!owner) co_return;
  // Works on a copy, since the queue may grow or shrink during the waits.
  const QList<QJsonObject> rows = PingJournals::of(*prefs_).lists(*owner).rows;
  if (rows.isEmpty()) co_return;
  QList<QJsonObject> mine;
  QSet<QString> others;
  for (const QJsonObject& row : rows) {
    // Another worker's rows under this member's key were never this device's to send.
    if (row.value(kWorkerId).toString() == *owner) mine.append(row);
    else others.insert(row.value(kClientId).toString());
  }
  if (!mine.isEmpty()) co_await sendInOrder(*owner, mine);
  // Reached when the sending did not throw; after a network failure the other workers' rows stay
  // until a later flush. An empty set does nothing.
  forget(*owner, others);
}

QCoro::Task<bool> PingRepository::record(QString orgId, QString shiftId, QString workerId, double lat, double lng,
                                         double accuracyM) const {
  // The time and the client id are fixed before the first wait. A ping that ends up in the queue
  // therefore keeps the moment it was taken, and a resend carries the same id.
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("shift_id"), shiftId},
                        {kWorkerId, workerId},
                        {QStringLiteral("lat"), lat},
                        {QStringLiteral("lng"), lng},
                        {QStringLiteral("accuracy_m"), std::isfinite(accuracyM) ? QJsonValue(accuracyM) : QJsonValue()},
                        {QStringLiteral("recorded_at"), pobi::Instant::now().toString()},
                        {QStringLiteral("source"), kSource},
                        {kClientId, QUuid::createUuid().toString(QUuid::WithoutBraces)}};
  bool flushed = false;
  std::exception_ptr failure;
  try {
    co_await flushQueue();
    // Tells the two possible sources of a failure apart: while this is false the new row has not
    // been tried, so it must be queued and not judged by an error from older rows.
    flushed = true;
    auto insert = client_->from(QStringLiteral("location_pings")).insert(row);
    co_await insert.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  // The backend turned this very row away: it would never take it later either.
  if (flushed && refusesPingRow(failure)) {
    qDebug().noquote() << QStringLiteral("Ping dropped: ") + describeFailure(failure).value;
    co_return false;
  }
  // Also reached when the insert landed but its answer was lost, so the row may be sent twice
  // under one client id.
  enqueue(row);
  co_return false;
}

QCoro::Task<QHash<QString, QList<LocationPing>>> PingRepository::forShifts(QStringList shiftIds,
                                                                           std::optional<pobi::Instant> since) const {
  QHash<QString, QList<LocationPing>> out;
  if (shiftIds.isEmpty()) co_return out;
  // The fetch captures the client pointer and copies of its arguments, so it does not depend on
  // the repository object.
  pobi::BackendClient* client = client_;
  PageFetch fetch = [client, shiftIds, since](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    auto query = client->from(QStringLiteral("location_pings")).select(kColumns).in(QStringLiteral("shift_id"), shiftIds);
    // Filters by arrival and not by recording, so late pings are not missed: one recorded at 10:00
    // that arrived at 12:00 is still found with since at 11:00.
    if (since) query.gt(QStringLiteral("created_at"), QVariant::fromValue(*since));
    // Pings can share a recorded time, so the id breaks the tie; without it rows could move
    // between pages and be skipped or read twice.
    query.order(QStringLiteral("recorded_at")).order(QStringLiteral("id")).range(first, last);
    co_return co_await query.rows();
  };
  const QJsonArray rows = co_await readAllPagesTwoAtATime(fetch);
  for (const QJsonValue& row : rows) {
    // A malformed row throws and fails the whole read instead of leaving a gap in a route.
    const LocationPing ping = LocationPing::fromJson(row.toObject());
    out[ping.shiftId()].append(ping);
  }
  // Sorting per shift keeps the promised order independent of how the pages were put together.
  for (auto it = out.begin(); it != out.end(); ++it) it.value() = oldestFirst(std::move(it.value()));
  co_return out;
}

QCoro::Task<QList<LocationPing>> PingRepository::olderThan(pobi::Instant cutOff) const {
  pobi::BackendClient* client = client_;
  PageFetch fetch = [client, cutOff](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    // The comparison is strict, so a ping recorded exactly at the cut-off is left out.
    auto query = client->from(QStringLiteral("location_pings")).select().lt(QStringLiteral("recorded_at"), QVariant::fromValue(cutOff));
    query.order(QStringLiteral("recorded_at")).order(QStringLiteral("id")).range(first, last);
    co_return co_await query.rows();
  };
  const QJsonArray rows = co_await readAllPages(fetch, kAllPagesPairRange);
  QList<LocationPing> out;
  out.reserve(rows.size());
  // The rows are not sorted again here; their order rests on the query and on the pages being
  // joined in sequence.
  for (const QJsonValue& row : rows) out << LocationPing::fromJson(row.toObject());
  co_return out;
}

QCoro::Task<QSet<QString>> PingRepository::visiblePeople(QStringList memberIds) const {
  if (memberIds.isEmpty()) co_return QSet<QString>{};
  pobi::BackendClient* client = client_;
  // Long lists are asked about in slices and the answers united, so the result does not depend on
  // where the list was cut.
  auto sliced = inSlices(
      std::move(memberIds), kMostListItems, QSet<QString>{},
      [client](QStringList slice) -> QCoro::Task<QSet<QString>> {
        auto call = client->rpc(QStringLiteral("map_people_visible"),
                                {{QStringLiteral("p_ids"), QJsonArray::fromStringList(slice)}});
        const QJsonValue answer = co_await call.value();
        QSet<QString> seen;
        // An answer that is not an array reads as an empty one, so nobody in that slice counts as
        // visible.
        for (const QJsonValue& id : answer.toArray()) seen.insert(id.toString());
        co_return seen;
      },
      [](QSet<QString> a, const QSet<QString>& b) { return a.unite(b); });
  co_return co_await std::move(sliced);
}

}  // namespace app
