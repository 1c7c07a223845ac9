/*
 * Turns day list calls into table queries and server function calls, and their JSON answers into
 * typed values. Reads go page by page in a fixed order and pass every row through
 * FlatDayStatusRow::tryFromJson. Single-flat writes are upserts that name just the columns they
 * change, so status, arrival time and flags can be set independently. Writes for many flats are
 * cut into slices, one server call each, whose answers are checked and then merged.
 */
#include "app/core/domain/day_list/data/day_list_repository.h"

#include "app/core/data/all_pages.h"
#include "app/core/data/list_slices.h"
#include "app/core/time/day_key.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace app {

namespace {

const QString kTable = QStringLiteral("flat_day_status");
// Must list every column tryFromJson reads: an absent one counts as null there, so a forgotten
// flag would quietly read as off, while a missing flat_id throws.
const QString kColumns =
    QStringLiteral("flat_id,status,eta,deep_cleaning,maintenance_flag,early_checkin,late_checkout");
// One row per flat and day: an upsert that meets an existing pair updates that row. The
// organisation is sent along but is not part of the match.
const QString kConflict = QStringLiteral("flat_id,work_date");

QJsonObject keyOf(const QString& orgId, const QString& flatId, QDate day) {
  return {{QStringLiteral("org_id"), orgId}, {QStringLiteral("flat_id"), flatId},
          {QStringLiteral("work_date"), dayKey(day)}};
}

}  // namespace

QCoro::Task<QList<FlatDayStatusRow>> DayListRepository::statusesForDay(QDate day) const {
  // The pointer is copied so that the page lambda doesn't capture this. The lambda is a coroutine
  // and its captures live in the lambda object, so page stays a named local until all pages are
  // read.
  pobi::BackendClient* client = client_;
  const QString date = dayKey(day);
  // Paged, so a day of more flats than the server's row cap is read whole.
  const PageFetch page = [client, date](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    // Pages are cut by row number, so they need a fixed order or a row could appear twice or not
    // at all. Within one day the flat id alone is enough, as it occurs once.
    co_return co_await client->from(kTable).select(kColumns).eq(QStringLiteral("work_date"), date)
        .order(QStringLiteral("flat_id")).range(first, last).rows();
  };
  const QJsonArray rows = co_await readAllPagesTwoAtATime(page);
  QList<FlatDayStatusRow> out;
  out.reserve(rows.size());
  for (const QJsonValue& value : rows)
    if (auto row = FlatDayStatusRow::tryFromJson(value.toObject())) out.append(std::move(*row));
  co_return out;
}

QCoro::Task<QMap<QDate, QList<FlatDayStatusRow>>> DayListRepository::statusesInRange(QDate first, QDate last) const {
  pobi::BackendClient* client = client_;
  const QString from = dayKey(first);
  const QString to = dayKey(last);
  const PageFetch page = [client, from, to](qint64 a, qint64 b) -> QCoro::Task<QJsonArray> {
    // Over several days a flat id repeats, so the order needs date and flat together to be
    // unambiguous. The date column is added because the rows are grouped by it below.
    co_return co_await client->from(kTable).select(kColumns + QStringLiteral(",work_date"))
        .gte(QStringLiteral("work_date"), from).lte(QStringLiteral("work_date"), to)
        .order(QStringLiteral("work_date")).order(QStringLiteral("flat_id")).range(a, b).rows();
  };
  const QJsonArray rows = co_await readAllPages(page, 1000);
  QMap<QDate, QList<FlatDayStatusRow>> out;
  for (const QJsonValue& value : rows) {
    const QJsonObject map = value.toObject();
    // Parsing comes before the date check, so a row with a mistyped column throws even if its date
    // is unusable; a row with just a bad date is skipped.
    const auto row = FlatDayStatusRow::tryFromJson(map);
    const QJsonValue date = map.value(QLatin1String("work_date"));
    if (!row || !date.isString()) continue;
    // Keeps the date part of a longer value: "2024-05-03T00:00:00" is cut to "2024-05-03".
    const QDate day = QDate::fromString(date.toString().left(10), Qt::ISODate);
    if (day.isValid()) out[day].append(*row);
  }
  co_return out;
}

QCoro::Task<void> DayListRepository::setStatus(QString orgId, QString flatId, QDate day,
                                               std::optional<DayStatus> status) const {
  QJsonObject row = keyOf(orgId, flatId, day);
  // No status is sent as an explicit null, which clears the column. Leaving the key out would keep
  // the old status on an existing row.
  row.insert(QStringLiteral("status"), status ? QJsonValue(dayStatusName(*status)) : QJsonValue());
  const pobi::UpsertOptions onKey{.onConflict = kConflict};
  co_await client_->from(kTable).upsert(row, onKey).execute();
}

QCoro::Task<void> DayListRepository::setEta(QString orgId, QString flatId, QDate day, std::optional<QTime> eta) const {
  QJsonObject row = keyOf(orgId, flatId, day);
  // As with the status, null clears a stored time; 9:05 is sent as "09:05:00".
  row.insert(QStringLiteral("eta"), eta ? QJsonValue(etaToWire(*eta)) : QJsonValue());
  const pobi::UpsertOptions onKey{.onConflict = kConflict};
  co_await client_->from(kTable).upsert(row, onKey).execute();
}

QCoro::Task<void> DayListRepository::setFlags(QString orgId, QString flatId, QDate day, DayFlags flags) const {
  QJsonObject row = keyOf(orgId, flatId, day);
  // All four flags are sent, false ones too, so this replaces the whole set. A caller changing one
  // flag has to pass the current values of the others.
  row.insert(QStringLiteral("deep_cleaning"), flags.deepCleaning);
  row.insert(QStringLiteral("maintenance_flag"), flags.maintenance);
  row.insert(QStringLiteral("early_checkin"), flags.earlyCheckin);
  row.insert(QStringLiteral("late_checkout"), flags.lateCheckout);
  const pobi::UpsertOptions onKey{.onConflict = kConflict};
  co_await client_->from(kTable).upsert(row, onKey).execute();
}

QCoro::Task<int> DayListRepository::setPlacesStatus(QDate day, QStringList flatIds, std::optional<DayStatus> status,
                                                    DayFlags addFlags) const {
  pobi::BackendClient* client = client_;
  // The part of the arguments that is the same for every slice; each call adds its own flat ids to
  // a copy.
  const QJsonObject shared{{QStringLiteral("p_day"), dayKey(day)},
                           {QStringLiteral("p_status"), status ? QJsonValue(dayStatusName(*status)) : QJsonValue()},
                           {QStringLiteral("p_add_flags"), addFlags.toWire()}};
  // Each slice is a separate server call, so the list is not changed as one unit: an error can
  // surface after other slices have taken effect. Answers of 50 and 12 add up to 62.
  auto sliced = inSlices(
      std::move(flatIds), kMostListItems, 0,
      [client, shared](QStringList slice) -> QCoro::Task<int> {
        QJsonObject args = shared;
        args.insert(QStringLiteral("p_flat_ids"), QJsonArray::fromStringList(slice));
        const QJsonValue answer = co_await client->rpc(QStringLiteral("set_places_status_v1"), args).value();
        co_return setCountOf(answer);
      },
      [](int a, int b) { return a + b; });
  co_return co_await std::move(sliced);
}

QCoro::Task<ClearedPlaces> DayListRepository::clearPlaces(QDate day, QStringList flatIds) const {
  pobi::BackendClient* client = client_;
  const QString dayText = dayKey(day);
  auto sliced = inSlices(
      std::move(flatIds), kMostListItems, ClearedPlaces{},
      [client, dayText](QStringList slice) -> QCoro::Task<ClearedPlaces> {
        const QJsonObject args{{QStringLiteral("p_day"), dayText},
                               {QStringLiteral("p_flat_ids"), QJsonArray::fromStringList(slice)}};
        const QJsonValue answer = co_await client->rpc(QStringLiteral("clear_places_v1"), args).value();
        co_return clearedOf(answer);
      },
      [](ClearedPlaces a, const ClearedPlaces& b) {
        a.cleared += b.cleared;
        a.kept += b.kept;
        return a;
      });
  co_return co_await std::move(sliced);
}

// toObject() on something else gives an empty object, so the lookup is harmless and the check
// below can treat a wrong answer and a missing count alike.
int DayListRepository::setCountOf(const QJsonValue& answer) {
  const QJsonValue set = answer.toObject().value(QLatin1String("set"));
  if (!answer.isObject() || !set.isDouble()) throw DayStatusFormatError("set_places_status_v1: no count");
  return set.toInt();
}

ClearedPlaces DayListRepository::clearedOf(const QJsonValue& answer) {
  const QJsonObject map = answer.toObject();
  const QJsonValue cleared = map.value(QLatin1String("cleared"));
  const QJsonValue kept = map.value(QLatin1String("kept"));
  // An empty kept list is a valid answer, but a missing one is an error, so an unexpected reply
  // isn't taken for "nothing kept".
  if (!answer.isObject() || !cleared.isDouble() || !kept.isArray())
    throw DayStatusFormatError("clear_places_v1: unexpected answer");
  ClearedPlaces out{cleared.toInt(), {}};
  for (const QJsonValue& name : kept.toArray()) {
    if (!name.isString()) throw DayStatusFormatError("clear_places_v1: a kept name is not text");
    out.kept << name.toString();
  }
  return out;
}

}  // namespace app
