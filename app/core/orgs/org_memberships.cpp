/*
 * Reads the signed-in user's active memberships and turns each row into an OrgMembership. The
 * query embeds the organisation's name, so no second request is needed. One row without its
 * organisation or role makes the whole list fail. The provider is registered for live
 * invalidation.
 */
#include "app/core/orgs/org_memberships.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/live/live_invalidations.h"

#include <QJsonArray>

#include <stdexcept>

namespace app {

namespace {
const bool kMembershipsLive = LiveInvalidations::instance().add(myMembershipsProvider);
}  // namespace

OrgMembership OrgMembership::fromJson(const QJsonObject& row) {
  const QJsonValue org = row.value(QLatin1String("org_id"));
  const QJsonValue role = row.value(QLatin1String("role"));
  // These two have no fallback; every field below does.
  if (!org.isString() || !role.isString()) throw std::invalid_argument("membership row without org_id or role");
  OrgMembership m;
  m.orgId = org.toString();
  const QString r = role.toString();
  // The comparison is case-sensitive: "admin" is kept, while "Admin" or an unknown role becomes
  // "worker".
  m.role = r == QLatin1String("admin") || r == QLatin1String("manager") ? r : QStringLiteral("worker");
  // A null or missing embedded object converts to an empty one, which yields an empty name instead
  // of an error.
  m.name = row.value(QLatin1String("organizations")).toObject().value(QLatin1String("name")).toString();
  m.active = row.value(QLatin1String("active")).toBool(true);
  m.isHousekeeper = row.value(QLatin1String("is_housekeeper")).toBool(false);
  m.isHandyman = row.value(QLatin1String("is_handyman")).toBool(false);
  return m;
}

QCoro::Task<QList<OrgMembership>> readMyMemberships(pobi::Ref& ref) {
  // Watched before the signed-out return below, so that even the empty list depends on the user id
  // and is rebuilt after a sign-in.
  const auto uid = ref.watch(currentUserIdProvider);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  QList<OrgMembership> out;
  if (!uid) co_return out;
  // Built outside the co_await: g++ 12 trips over brace lists inside one.
  const pobi::OrderOptions oldestFirst{.ascending = true, .nullsFirst = false};
  auto query = client->from(QStringLiteral("org_memberships"));
  query.select(QStringLiteral("org_id,role,active,is_housekeeper,is_handyman,organizations(name)"))
      .eq(QStringLiteral("user_id"), *uid)
      .eq(QStringLiteral("active"), true)
      .order(QStringLiteral("created_at"), oldestFirst);
  const QJsonArray rows = co_await query.rows();
  for (const QJsonValue& row : rows) out << OrgMembership::fromJson(row.toObject());
  co_return out;
}

}  // namespace app
