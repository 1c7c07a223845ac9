/*
 * Reads the people of the signed-in member's organisation and registers the cached list to be
 * dropped with the other organisation-scoped caches. The organisation's id comes from the member's
 * own profile, so that has to load first.
 */
#include "app/features/timesheets/data/timesheet_providers.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"

#include <QJsonArray>

namespace app {

QCoro::Task<QList<Profile>> readOrgMembers(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const ProfileValue me = co_await ref.future(profileProvider);
  // Without a profile there is no organisation to filter by, so the list is empty and no request
  // is sent.
  if (!me) co_return QList<Profile>{};
  // Both conditions must hold: a row still marked active is left out once removed_at is set.
  const QJsonArray rows = co_await client->from(QStringLiteral("profiles"))
                              .select()
                              .eq(QStringLiteral("org_id"), me->orgId())
                              .eq(QStringLiteral("active"), true)
                              .is(QStringLiteral("removed_at"), QVariant())
                              .order(QStringLiteral("full_name"))
                              .rows();
  QList<Profile> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(Profile::fromJson(row.toObject()));
  co_return out;
}

namespace {

const bool kOrgMembersReset = OrgScopedCaches::instance().add(
    OrgCacheStep::timesheetsAndPay, QStringLiteral("orgMembersProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(orgMembersProvider); });

}  // namespace

}  // namespace app
