/*
 * Reads one worker's published shifts in start order through the shared backend client and parses
 * each returned row into a PlannedShift.
 */
#include "app/features/scheduling/data/my_schedule.h"

#include "app/core/app/app_providers.h"
#include "app/core/auth/auth_providers.h"

#include <QJsonArray>

namespace app {

QCoro::Task<QList<PlannedShift>> readMySchedule(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const std::optional<QString> me = ref.watch(currentUserIdProvider);
  // With no client or no signed-in user the result is an empty list, not an error, and no query is
  // sent.
  if (!client || !me) co_return QList<PlannedShift>{};
  // The cut is on the end time: at 10:00 on Tuesday, a shift that ended at 11:00 on Monday stays
  // and one that ended at 09:00 goes.
  const pobi::Instant since = pobi::Instant::fromEpochMicros(ref.clock().nowMs() * 1000).addSecs(-24 * 3600);
  const QJsonArray rows = co_await client->from(QStringLiteral("planned_shifts"))
                              .select()
                              .eq(QStringLiteral("worker_id"), *me)
                              .not_(QStringLiteral("published_at"), QStringLiteral("is"), QVariant())
                              .gte(QStringLiteral("ends_at"), since.toString())
                              .order(QStringLiteral("starts_at"))
                              .rows();
  QList<PlannedShift> plans;
  // A row that fails to parse throws out of the coroutine, so the caller gets no partial list.
  for (const QJsonValue& row : rows) plans << PlannedShift::fromJson(row.toObject());
  co_return plans;
}

}  // namespace app
