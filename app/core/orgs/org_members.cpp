/*
 * Loads the organisation's people once as the roster and derives the active members from it, so
 * both lists share one request and one order. Only the roster is registered for live invalidation,
 * since the members list reads through it. An organisation reset drops the roster, the members and
 * the week start together.
 */
#include "app/core/orgs/org_members.h"

#include "app/core/auth/session_reset.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/session/app_providers.h"

#include <QJsonArray>

namespace app {

QCoro::Task<QList<Profile>> fetchOrgPeople(pobi::BackendClient* client) {
  pobi::PostgrestQuery query = client->from(QStringLiteral("org_people"));
  query.select().order(QStringLiteral("full_name"));
  const QJsonArray rows = co_await query.rows();
  QList<Profile> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(Profile::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<QList<Profile>> readOrgRoster(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  co_return co_await fetchOrgPeople(client);
}

QCoro::Task<QList<Profile>> readOrgMembers(pobi::Ref& ref) {
  const QList<Profile> roster = co_await ref.future(orgRosterProvider);
  QList<Profile> out;
  for (const Profile& p : roster)
    if (p.active() && !p.removedAt()) out.append(p);
  co_return out;
}

QCoro::Task<int> readOrgWeekStart(pobi::Ref& ref) {
  const std::optional<OrgSettings> settings = co_await orgSettingsIfAny(ref);
  const int day = settings ? settings->weekStart() : 1;
  // Settings may hold a number outside the week: 7 stays 7, while 0 or 9 becomes 1, the same as
  // without settings.
  co_return day >= 1 && day <= 7 ? day : 1;
}

namespace {

// Initialised at namespace scope for its side effect; the bool merely gives the registration a
// place to run.
const bool kRosterLive = LiveInvalidations::instance().add(orgRosterProvider);

// One organisation's people are not the next one's.
const bool kMembersReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timesheetsAndPay, QStringLiteral("orgMembers"), [](pobi::ProviderContainer& c) {
      c.invalidate(orgRosterProvider);
      c.invalidate(orgMembersProvider);
      c.invalidate(orgWeekStartProvider);
    });

}  // namespace

}  // namespace app
