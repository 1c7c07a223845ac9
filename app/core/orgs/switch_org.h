#pragma once
// Moving the member to another of their organisations, the memberships kept on the device for a
// first paint, and the organisation name that per-organisation preference screens show.

#include "app/core/orgs/org_memberships.h"
#include "platform/state/provider.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class RowCache;

inline const QString kMembershipsCacheName = QStringLiteral("memberships");

// The memberships the row cache last kept; none without a cache, without an entry, or when any row
// does not read (a partial list would show the wrong organisations).
[[nodiscard]] std::optional<QList<OrgMembership>> cachedMemberships(const std::optional<RowCache>& rowCache);

// The organisation's trimmed name, only for a member of two or more organisations.
[[nodiscard]] std::optional<QString> orgNameForPrefs(const std::optional<QList<OrgMembership>>& memberships,
                                                     const QString& orgId);

// "Admin" alone for an admin; else manager, housekeeper and handyman joined by " · "; "Worker"
// when none applies.
[[nodiscard]] QString membershipRoleLine(const AppLocalizations& l10n, const OrgMembership& membership);

// Sends the old organisation's waiting punches and outbox (each for at most 5 s, failures ignored),
// then asks the server to move the member and adopts the change. The server's refusal is raised
// unchanged and nothing is reset.
using SwitchOrg = std::function<QCoro::Task<void>(QString orgId)>;
SwitchOrg makeSwitchOrg(pobi::Ref& ref);
inline const pobi::Provider<SwitchOrg> switchOrgProvider{QStringLiteral("switchOrgProvider"), makeSwitchOrg};

}  // namespace app
