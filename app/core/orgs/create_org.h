#pragma once
// The backend calls that start an organisation and join one by invite code. The server decides the
// organisation and the role; these only pass on what the member typed.

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

// What an invite code offers before joining.
struct InvitePeek {
  QString orgName;                  // empty when missing
  QString role = QStringLiteral("worker");
  bool isHousekeeper = false;
  bool isHandyman = false;

  [[nodiscard]] static InvitePeek fromJson(const QJsonObject& row);
  bool operator==(const InvitePeek&) const = default;
};

// The role labels an invite grants, in the order admin, manager, housekeeper, handyman; the one
// label for a plain team member when none applies.
[[nodiscard]] QStringList joiningAsChips(const AppLocalizations& l10n, const InvitePeek& peek);

// Calls a procedure by name and answers its raw result; every organisation call goes through here.
using OrgRpc = std::function<QCoro::Task<QJsonValue>(QString, QJsonObject)>;
OrgRpc makeOrgRpc(pobi::Ref& ref);
inline const pobi::Provider<OrgRpc> orgRpcProvider{QStringLiteral("orgRpcProvider"), makeOrgRpc};

// (name, full name, request id) -> the new organisation's id. A server without the newer call gets
// the older one, without the request id.
using CreateOrganisation =
    std::function<QCoro::Task<QString>(QString, std::optional<QString>, std::optional<QString>)>;
CreateOrganisation makeCreateOrganisation(pobi::Ref& ref);
inline const pobi::Provider<CreateOrganisation> createOrganisationProvider{QStringLiteral("createOrganisationProvider"),
                                                                          makeCreateOrganisation};

// code -> what it offers, none when it is unknown, used up or expired.
using PeekInvite = std::function<QCoro::Task<std::optional<InvitePeek>>(QString)>;
PeekInvite makePeekInvite(pobi::Ref& ref);
inline const pobi::Provider<PeekInvite> peekInviteProvider{QStringLiteral("peekInviteProvider"), makePeekInvite};

// (code, full name) -> the joined organisation's id, none when the code is not valid (any more).
using AcceptInvite = std::function<QCoro::Task<std::optional<QString>>(QString, std::optional<QString>)>;
AcceptInvite makeAcceptInvite(pobi::Ref& ref);
inline const pobi::Provider<AcceptInvite> acceptInviteProvider{QStringLiteral("acceptInviteProvider"),
                                                               makeAcceptInvite};

// The parameters the calls send, apart so the trimming rules test without a backend.
[[nodiscard]] QJsonObject createOrganisationArgs(const QString& name, const std::optional<QString>& fullName);
[[nodiscard]] QJsonObject acceptInviteArgs(const QString& code, const std::optional<QString>& fullName);
// The peek's answer read: the first row of a non-empty list, else none.
[[nodiscard]] std::optional<InvitePeek> invitePeekFrom(const QJsonValue& answer);

}  // namespace app
