/*
 * Moves the member to another organisation in a fixed order: flush waiting work, ask the server,
 * then adopt the change through adoptOrgChange. The switch holds its container weakly and looks it
 * up again after each wait. Beside it, small helpers turn cached rows into memberships and
 * memberships into display text.
 */
#include "app/core/orgs/switch_org.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_out.h"
#include "app/core/data/row_cache.h"
#include "app/core/orgs/create_org.h"
#include "app/core/orgs/org_switch.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>

namespace app {

std::optional<QList<OrgMembership>> cachedMemberships(const std::optional<RowCache>& rowCache) {
  if (!rowCache) return std::nullopt;
  const std::optional<RowCache::Rows> rows = rowCache->read(kMembershipsCacheName);
  if (!rows) return std::nullopt;
  QList<OrgMembership> out;
  try {
    for (const QJsonObject& row : *rows) out << OrgMembership::fromJson(row);
  } catch (const std::exception&) {
    // Rows read before the bad one are dropped with it, so the caller gets the complete list or
    // none.
    return std::nullopt;
  }
  return out;
}

std::optional<QString> orgNameForPrefs(const std::optional<QList<OrgMembership>>& memberships, const QString& orgId) {
  if (!memberships || memberships->size() < 2) return std::nullopt;
  for (const OrgMembership& m : *memberships) {
    if (m.orgId != orgId) continue;
    const QString name = m.name.trimmed();
    // A blank name does not end the search; with no other match the result is none, the same as
    // for an unknown id.
    if (!name.isEmpty()) return name;
  }
  return std::nullopt;
}

QString membershipRoleLine(const AppLocalizations& l10n, const OrgMembership& m) {
  if (m.role == QLatin1String("admin")) return l10n.roleAdmin();
  QStringList parts;
  if (m.role == QLatin1String("manager")) parts << l10n.roleManager();
  if (m.isHousekeeper) parts << l10n.roleHousekeeper();
  if (m.isHandyman) parts << l10n.roleHandyman();
  if (parts.isEmpty()) return l10n.roleWorker();
  return parts.join(QStringLiteral(" · "));
}

namespace {

// Both parameters are taken by value because the coroutine frame must still own them after the
// caller's arguments are gone.
QCoro::Task<void> switchOrgTo(std::weak_ptr<pobi::ContainerCore> core, QString orgId) {
  {
    pobi::ProviderContainer& c = liveContainer(core);
    // Both flush actions are read before the first wait, so the second does not depend on a
    // provider read made after it.
    AsyncAction punches = c.read(flushPunchesBeforeSignOutProvider);
    AsyncAction outbox = c.read(flushHkOutboxBeforeSignOutProvider);
    pobi::Clock& clock = c.clock();
    // The old organisation's waiting work goes first, so none of it is sent under the new one.
    co_await flushWithinLimit(std::move(punches), clock);
    co_await flushWithinLimit(std::move(outbox), liveContainer(core).clock());
  }
  OrgRpc rpc = liveContainer(core).read(orgRpcProvider);
  const QJsonObject args{{QStringLiteral("target"), orgId}};
  (void)co_await rpc(QStringLiteral("switch_org"), args);
  // The server has already moved the member here. If the container went away during the call there
  // is nothing left to reset, so adoption is skipped without an error. A refusal throws at the
  // call above and never gets this far.
  if (auto live = core.lock(); live && !live->disposed) adoptOrgChange(liveContainer(core));
}

}  // namespace

SwitchOrg makeSwitchOrg(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // Captures the weak core and not ref, so a caller that keeps the function does not keep the
  // container alive.
  return [core](QString orgId) { return switchOrgTo(core, orgId); };
}

}  // namespace app
