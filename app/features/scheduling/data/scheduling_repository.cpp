/*
 * Reads planned shifts from the backend by handing readAllPages a function that fetches one range
 * of rows, then turning the joined rows into PlannedShift values.
 */
#include "app/features/scheduling/data/scheduling_repository.h"

#include "app/core/session/app_providers.h"
#include "app/core/data/all_pages.h"
#include "app/features/timeclock/data/shift.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace app {

SchedulingRepository makeSchedulingRepository(pobi::Ref& ref) {
  return SchedulingRepository(ref.watch(supabaseClientProvider));
}

QCoro::Task<QList<PlannedShift>> SchedulingRepository::between(pobi::Instant from, pobi::Instant to) const {
  pobi::BackendClient* client = client_;
  const QString a = isoUtc(from);
  const QString b = isoUtc(to);
  // Each call is a fresh query, so the order must come out the same each time: id settles ties
  // between shifts that start together, which could otherwise come twice or be missed where two
  // pages meet.
  const PageFetch page = [client, a, b](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    co_return co_await client->from(QStringLiteral("planned_shifts")).select(kPlannedShiftColumns)
        .gte(QStringLiteral("starts_at"), a).lt(QStringLiteral("starts_at"), b)
        .order(QStringLiteral("starts_at")).order(QStringLiteral("id")).range(first, last).rows();
  };
  const QJsonArray rows = co_await readAllPages(page, 1000);
  QList<PlannedShift> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(PlannedShift::fromJson(row.toObject()));
  co_return out;
}

}  // namespace app
