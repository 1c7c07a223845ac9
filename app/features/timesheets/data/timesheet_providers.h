#pragma once
// The organisation's people as the pay and planning screens list them.

#include "app/core/auth/profile.h"

#include "platform/state/provider.h"

#include <QList>

namespace app {

QCoro::Task<QList<Profile>> readOrgMembers(pobi::Ref& ref);

// The active members of the signed-in member's organisation, by full name.
inline const pobi::FutureProvider<QList<Profile>> orgMembersProvider{QStringLiteral("orgMembersProvider"),
                                                                     readOrgMembers};

}  // namespace app
