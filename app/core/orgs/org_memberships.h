#pragma once
// The organisations the signed-in member belongs to.

#include "platform/state/provider.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

namespace app {

struct OrgMembership {
  QString orgId;
  QString name;  // empty when the organisation has none (or is not embedded)
  QString role;  // "admin", "manager" or "worker"; anything else reads as "worker"
  bool active = true;
  bool isHousekeeper = false;
  bool isHandyman = false;

  // Raises std::invalid_argument without "org_id" or "role".
  [[nodiscard]] static OrgMembership fromJson(const QJsonObject& row);
  bool operator==(const OrgMembership&) const = default;
};

QCoro::Task<QList<OrgMembership>> readMyMemberships(pobi::Ref& ref);

// Active memberships only, oldest first; empty when signed out.
inline const pobi::FutureProvider<QList<OrgMembership>> myMembershipsProvider{QStringLiteral("myMembershipsProvider"),
                                                                              readMyMemberships};

}  // namespace app
