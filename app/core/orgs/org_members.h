#pragma once
// The organisation's people as every feature reads them: the roster of member rows, its active
// members, and the first day of the organisation's week.
#include "app/core/auth/profile.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>

namespace app {

// Every row of "org_people", active or not, by full name.
QCoro::Task<QList<Profile>> fetchOrgPeople(pobi::BackendClient* client);

QCoro::Task<QList<Profile>> readOrgRoster(pobi::Ref& ref);
QCoro::Task<QList<Profile>> readOrgMembers(pobi::Ref& ref);
QCoro::Task<int> readOrgWeekStart(pobi::Ref& ref);

// Every member row of the organisation, active or not, by full name.
inline const pobi::FutureProvider<QList<Profile>> orgRosterProvider{QStringLiteral("orgRosterProvider"),
                                                                    readOrgRoster};
// The roster's active members, in roster order.
inline const pobi::FutureProvider<QList<Profile>> orgMembersProvider{QStringLiteral("orgMembersProvider"),
                                                                     readOrgMembers};
// 1 Monday ... 7 Sunday, from the settings; 1 when they hold nothing usable.
inline const pobi::FutureProvider<int> orgWeekStartProvider{QStringLiteral("orgWeekStartProvider"),
                                                            readOrgWeekStart};

}  // namespace app
