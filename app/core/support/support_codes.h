#pragma once
// Support codes: short codes the backend gives each member and each organisation, which staff use
// to find a member's reports. Read for the report tags and the profile screens.
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QCoroTask>

#include <optional>

#include "platform/state/provider.h"

namespace pobi {
class BackendClient;
}

namespace app {

// The member's own pair.
struct SupportCodes {
  std::optional<QString> org;
  std::optional<QString> user;

  bool operator==(const SupportCodes&) const = default;
};

// The org code: "code" of the first row of kind "org" owned by the organisation; the user code
// likewise with "user" and the member. None where no row matches.
[[nodiscard]] SupportCodes supportCodesFrom(const QJsonArray& rows, const QString& orgId, const QString& memberId);

// The "or" filter that matches the member's own code and their organisation's.
[[nodiscard]] QString supportCodesOrFilter(const QString& memberId, const QString& orgId);

// Reads both codes of a member in one request.
QCoro::Task<SupportCodes> fetchMySupportCodes(pobi::BackendClient& client, QString memberId, QString orgId);
// Reads one member's code; none when they have none (or it is not visible to the caller).
QCoro::Task<std::optional<QString>> fetchMemberSupportCode(pobi::BackendClient& client, QString memberId);

QCoro::Task<SupportCodes> readMySupportCodes(pobi::Ref& ref);
QCoro::Task<std::optional<QString>> readMemberSupportCode(pobi::Ref& ref, QString memberId);

// The signed-in member's own pair; (none, none) without a profile. Reset with the session.
inline const pobi::FutureProvider<SupportCodes> mySupportCodesProvider{QStringLiteral("mySupportCodesProvider"),
                                                                       readMySupportCodes};

// One member's code, kept for a while after its last reader left.
inline const pobi::FutureProviderFamily<std::optional<QString>, QString> memberSupportCodeProvider{
    QStringLiteral("memberSupportCodeProvider"), readMemberSupportCode, pobi::Lifetime::autoDispose};

// A staff session looking into an organisation; this app never has one.
struct SupportMode {
  QDateTime expiresAt;
  QString orgName;
  bool write = false;

  bool operator==(const SupportMode&) const = default;
};

inline const pobi::Provider<std::optional<SupportMode>> supportModeProvider{
    QStringLiteral("supportModeProvider"), [](pobi::Ref&) { return std::optional<SupportMode>(); }};

}  // namespace app
