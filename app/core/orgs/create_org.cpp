/*
 * Builds the procedure calls that create an organisation, peek at an invite and accept one, and
 * reads their answers. Each maker takes the shared rpc callable from orgRpcProvider and returns a
 * coroutine lambda with its own copy. Typed text is trimmed on the way out. Oddly shaped answers
 * become empty results, while exceptions reach the caller, except for the one code that makes
 * creation fall back to the older call.
 */
#include "app/core/orgs/create_org.h"

#include "app/core/session/app_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QJsonArray>

namespace app {

namespace {

// Keeps an absent text apart from a blank one: none is sent as JSON null, "  " as an empty string.
QJsonValue trimmedOrNull(const std::optional<QString>& text) {
  if (!text) return QJsonValue::Null;
  return text->trimmed();
}

}  // namespace

InvitePeek InvitePeek::fromJson(const QJsonObject& row) {
  InvitePeek p;
  p.orgName = row.value(QLatin1String("org_name")).toString();
  const QJsonValue role = row.value(QLatin1String("role"));
  // Only a string replaces the member default, so a null or missing role stays "worker".
  if (role.isString()) p.role = role.toString();
  p.isHousekeeper = row.value(QLatin1String("is_housekeeper")).toBool(false);
  p.isHandyman = row.value(QLatin1String("is_handyman")).toBool(false);
  return p;
}

QStringList joiningAsChips(const AppLocalizations& l10n, const InvitePeek& peek) {
  QStringList chips;
  // The flags count for every role: a manager who is also a handyman gets two chips. The role
  // "worker" adds none by itself, so a worker without flags ends with the plain member label.
  if (peek.role == QLatin1String("admin")) chips << l10n.roleAdmin();
  if (peek.role == QLatin1String("manager")) chips << l10n.roleManager();
  if (peek.isHousekeeper) chips << l10n.roleHousekeeper();
  if (peek.isHandyman) chips << l10n.roleHandyman();
  if (chips.isEmpty()) chips << l10n.inviteRoleMember();
  return chips;
}

QJsonObject createOrganisationArgs(const QString& name, const std::optional<QString>& fullName) {
  return {{QStringLiteral("p_name"), name.trimmed()}, {QStringLiteral("p_full_name"), trimmedOrNull(fullName)}};
}

QJsonObject acceptInviteArgs(const QString& code, const std::optional<QString>& fullName) {
  return {{QStringLiteral("p_code"), code.trimmed()}, {QStringLiteral("p_full_name"), trimmedOrNull(fullName)}};
}

std::optional<InvitePeek> invitePeekFrom(const QJsonValue& answer) {
  if (!answer.isArray() || answer.toArray().isEmpty()) return std::nullopt;
  return InvitePeek::fromJson(answer.toArray().first().toObject());
}

OrgRpc makeOrgRpc(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  return [client](QString name, QJsonObject args) -> QCoro::Task<QJsonValue> {
    const pobi::PostgrestQuery query = client->rpc(name, args);
    co_return co_await query.value();
  };
}

CreateOrganisation makeCreateOrganisation(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  // rpc is used again after the first await, and a lambda's captures live in the closure rather
  // than the coroutine frame, so the function object has to stay alive until its task ends.
  return [rpc](QString name, std::optional<QString> fullName,
               std::optional<QString> requestId) -> QCoro::Task<QString> {
    const QJsonObject args = createOrganisationArgs(name, fullName);
    QJsonObject withRequest = args;
    // The key is sent even without a request id, then as null.
    withRequest.insert(QStringLiteral("p_request_id"), requestId ? QJsonValue(*requestId) : QJsonValue());
    try {
      co_return (co_await rpc(QStringLiteral("create_organisation_v2"), withRequest)).toString();
    } catch (const pobi::PostgrestException& e) {
      // PGRST202 is PostgREST's code for a function it cannot find. Nothing ran in that case, so
      // the second call cannot create a duplicate; any other code is rethrown.
      if (e.code != QLatin1String("PGRST202")) throw;
    }
    // A server that does not know the newer call yet.
    co_return (co_await rpc(QStringLiteral("create_organisation"), args)).toString();
  };
}

PeekInvite makePeekInvite(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  return [rpc](QString code) -> QCoro::Task<std::optional<InvitePeek>> {
    const QJsonObject args{{QStringLiteral("p_code"), code.trimmed()}};
    co_return invitePeekFrom(co_await rpc(QStringLiteral("peek_invite"), args));
  };
}

AcceptInvite makeAcceptInvite(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  return [rpc](QString code, std::optional<QString> fullName) -> QCoro::Task<std::optional<QString>> {
    const QJsonValue answer = co_await rpc(QStringLiteral("accept_invite"), acceptInviteArgs(code, fullName));
    // An empty string counts as no organisation too, so an id handed back is never empty.
    if (!answer.isString() || answer.toString().isEmpty()) co_return std::nullopt;
    co_return answer.toString();
  };
}

}  // namespace app
