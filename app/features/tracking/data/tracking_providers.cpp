/*
 * Registers the retention-days provider with the organisation-scoped caches during static
 * initialisation, and loads the setting from one row of org_settings.
 */
#include "app/features/tracking/data/tracking_providers.h"

#include "app/core/auth/session_reset.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace app {

namespace {

const bool kTrackingReset = OrgScopedCaches::instance().add(
    OrgCacheStep::locationTracking, QStringLiteral("knownPingRetentionDaysProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(knownPingRetentionDaysProvider); });

}  // namespace

QCoro::Task<std::optional<int>> loadKnownPingRetentionDays(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  auto query = client->from(QStringLiteral("org_settings")).select(QStringLiteral("ping_retention_days"));
  const std::optional<QJsonObject> row = co_await query.maybeSingle();
  if (!row) co_return std::nullopt;
  const QJsonValue days = row->value(QStringLiteral("ping_retention_days"));
  // A null, or a number sent as text, is no double either and gives none.
  if (!days.isDouble()) co_return std::nullopt;
  // Truncated before the range check: 0.9 becomes 0 and gives none, 30.7 counts as 30.
  const int whole = int(std::trunc(days.toDouble()));
  if (whole < 1) co_return std::nullopt;
  co_return whole;
}

}  // namespace app
