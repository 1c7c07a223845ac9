/*
 * Asks the backend which subjects of one kind were nudged within the last hour, as the fetch
 * behind recentNudgesProvider. nudgeKey packs the kind and the ids into the provider's key and
 * readRecentNudges takes them apart again, so both must agree on the colon and the comma.
 */
#include "app/core/domain/housekeeping/data/recent_nudges.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/list_slices.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/instant.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace app {

namespace {
// 3,600 seconds in microseconds are 3,600,000,000, too many for a 32-bit int, hence the LL.
constexpr qint64 kRecentMicros = 3600LL * 1'000'000;
}

QString nudgeKey(const QString& kind, QStringList ids) {
  // Sorting and dropping repeats lets the same subjects share one provider whatever their order:
  // kind "job" with b, a, b gives "job:a,b".
  std::sort(ids.begin(), ids.end());
  ids.removeDuplicates();
  return kind + QLatin1Char(':') + ids.join(QLatin1Char(','));
}

QCoro::Task<QSet<QString>> readRecentNudges(pobi::Ref& ref, QString key) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const qsizetype colon = key.indexOf(QLatin1Char(':'));
  const QString kind = key.left(colon);
  // Skipping empty parts turns "job:" into no ids, which ends below without a query; a plain split
  // would give one empty id.
  const QStringList ids = key.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
  QSet<QString> out;
  if (!client || ids.isEmpty()) co_return out;
  // Taken once before the loop, so every slice is held to the same cut-off.
  const pobi::Instant since = pobi::Instant::fromEpochMicros(pobi::Instant::now().epochMicros() - kRecentMicros);
  // A long list of subjects (every task listed) is asked about a slice at a time.
  for (const QStringList& slice : listSlices(ids, kMostFilterIds)) {
    const QJsonArray rows = co_await client->from(QStringLiteral("nudges"))
                                .select(QStringLiteral("subject_id"))
                                .eq(QStringLiteral("kind"), kind)
                                .in(QStringLiteral("subject_id"), slice)
                                .gt(QStringLiteral("created_at"), since.toString())
                                .rows();
    for (const QJsonValue& row : rows) out.insert(row.toObject().value(QStringLiteral("subject_id")).toString());
  }
  co_return out;
}

}  // namespace app

namespace app {
namespace {

// A nudge sent from another device marks its row at once; a change of organisation forgets them.
const bool kLiveNudges = LiveInvalidations::instance().add(recentNudgesProvider);
const bool kNudgesReset = OrgScopedCaches::instance().add(
    OrgCacheStep::housekeepingSetup, QStringLiteral("recentNudgesProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(recentNudgesProvider); });

}  // namespace
}  // namespace app
