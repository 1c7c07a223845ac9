/*
 * Reads one day's flat statuses page by page and folds the rows into a hash by flat id, then
 * registers the provider around that read with the live invalidations.
 */
#include "app/features/day_list/data/day_list_providers.h"

#include "app/core/app/app_providers.h"
#include "app/core/data/all_pages.h"
#include "app/core/live/live_invalidations.h"
#include "app/features/admin/logic/needs_you_day.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace app {

QCoro::Task<QHash<QString, DayStatus>> readFlatDayStatuses(pobi::Ref& ref, QDate day) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const QString date = needsYouDay(day);
  // Kept as a named local because a coroutine lambda finds its captures through the lambda object,
  // which must outlive each page read. Ordering by flat_id keeps the row ranges of separate
  // requests from overlapping.
  const PageFetch page = [client, date](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    co_return co_await client->from(QStringLiteral("flat_day_status"))
        .select(QStringLiteral("flat_id,status"))
        .eq(QStringLiteral("work_date"), date)
        .order(QStringLiteral("flat_id"))
        .range(first, last)
        .rows();
  };
  const QJsonArray rows = co_await readAllPagesTwoAtATime(page);
  QHash<QString, DayStatus> out;
  for (const QJsonValue& value : rows) {
    const QJsonObject row = value.toObject();
    const QJsonValue status = row.value(QStringLiteral("status"));
    // A status that is null, missing or not a string becomes none here, so its flat gets no entry
    // instead of a default.
    if (const auto known = dayStatusFromWire(status.isString() ? std::optional<QString>(status.toString()) : std::nullopt))
      out.insert(row.value(QStringLiteral("flat_id")).toString(), *known);
  }
  co_return out;
}

namespace {
const bool kLiveStatuses = LiveInvalidations::instance().add(flatDayStatusesProvider);
}  // namespace

}  // namespace app
