/*
 * Fetches the first flat in name order, name and address only, and holds it in a provider. Two
 * static initialisers hook that provider up so that the organisation-scoped reset and live updates
 * can invalidate it.
 */
#include "app/core/domain/admin/data/get_started_data.h"

#include "app/core/auth/session_reset.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace app {

namespace {

QCoro::Task<std::optional<FirstFlat>> readFirstFlat(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const QJsonArray rows = co_await client->from(QStringLiteral("flats"))
                              .select(QStringLiteral("name, address"))
                              .order(QStringLiteral("name"))
                              .limit(1)
                              .rows();
  // An organisation without flats is a normal answer, not a failure.
  if (rows.isEmpty()) co_return std::nullopt;
  const QJsonObject row = rows.first().toObject();
  // A name that is not text becomes an empty one, while an address that is not text stays none, so
  // the two absences look different to the caller.
  FirstFlat flat{row.value(QLatin1String("name")).toString(), std::nullopt};
  if (row.value(QLatin1String("address")).isString()) flat.address = row.value(QLatin1String("address")).toString();
  co_return flat;
}

}  // namespace

const pobi::FutureProvider<std::optional<FirstFlat>> orgFirstFlatProvider{QStringLiteral("orgFirstFlatProvider"),
                                                                        readFirstFlat};

namespace {

const bool kStartDataReset = OrgScopedCaches::instance().add(
    OrgCacheStep::homeCounts, QStringLiteral("orgFirstFlatProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(orgFirstFlatProvider); });
const bool kLiveFirstFlat = LiveInvalidations::instance().add(orgFirstFlatProvider);

}  // namespace

}  // namespace app
