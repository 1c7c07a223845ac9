#pragma once
// The owners of the current organisation: the admins who see everything, change the owners-only
// settings and add or remove owners. The creator is always one of them.

#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

struct OrgOwner {
  QString userId;
  bool isCreator = false;
  bool operator==(const OrgOwner&) const = default;
};

class OrgOwnersRepository {
 public:
  explicit OrgOwnersRepository(pobi::BackendClient* client) : client_(client) {}
  // Earliest owner first; a row without a member or a readable time fails the whole list.
  [[nodiscard]] QCoro::Task<QList<OrgOwner>> list(QString orgId) const;
  [[nodiscard]] QCoro::Task<void> add(QString orgId, QString userId) const;
  [[nodiscard]] QCoro::Task<void> remove(QString orgId, QString userId) const;

 private:
  pobi::BackendClient* client_;
};

// Rows as read, apart so the reading rule tests without a backend. Raises std::invalid_argument.
[[nodiscard]] QList<OrgOwner> ownersFromRows(const QJsonArray& rows, const std::optional<QString>& creatorId);

OrgOwnersRepository makeOrgOwnersRepository(pobi::Ref& ref);
inline const pobi::Provider<OrgOwnersRepository> orgOwnersRepositoryProvider{
    QStringLiteral("orgOwnersRepositoryProvider"), makeOrgOwnersRepository};

QCoro::Task<QList<OrgOwner>> readOrgOwners(pobi::Ref& ref);
// Empty without a profile; kept 600 s after its last reader.
inline const pobi::FutureProvider<QList<OrgOwner>> orgOwnersProvider{QStringLiteral("orgOwnersProvider"), readOrgOwners,
                                                                     pobi::Lifetime::autoDispose};

bool readAmOwner(pobi::Ref& ref);
// An active admin listed among the owners; false while either is loading or failed.
inline const pobi::Provider<bool> amOwnerProvider{QStringLiteral("amOwnerProvider"), readAmOwner,
                                                  pobi::Lifetime::autoDispose};

// May the member start another organisation: the server's answer; never fails. A server without
// the question decides on the device from role and owners; a network failure answers false and asks
// again 30 s later.
QCoro::Task<bool> readCanCreateOrg(pobi::Ref& ref);
inline const pobi::FutureProvider<bool> canCreateOrgProvider{QStringLiteral("canCreateOrgProvider"), readCanCreateOrg};
inline constexpr qint64 kCanCreateRecheckMs = 30'000;

}  // namespace app
