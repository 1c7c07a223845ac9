#pragma once
// Signing out a member whom the organisation deactivated or removed while the app was open, with
// the reason kept on the device for the sign-in screen to explain.

#include "platform/backend/auth_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace app {

enum class ForcedSignOutReason { removed, inactive };
// "removed", "inactive": the value stored under kForcedSignOutReasonKey.
[[nodiscard]] QString forcedSignOutReasonName(ForcedSignOutReason reason);
[[nodiscard]] std::optional<ForcedSignOutReason> forcedSignOutReasonFrom(const QString& name);
inline constexpr const char* kForcedSignOutReasonKey = "forced_sign_out_reason";

enum class AuthUserExists { yes, no, unknown };

// Whether the signed-in member's authentication user still exists. A refusal of the token is not
// taken for a missing user at once: the token may only be stale or its session revoked, so the
// session is refreshed first and the question asked again. Unknown when it cannot be told (no
// session, no network, an unexpected answer, a refresh that fails).
QCoro::Task<AuthUserExists> authUserExistsOn(pobi::AuthClient* auth);

using AuthUserCheck = std::function<QCoro::Task<AuthUserExists>()>;
AuthUserCheck makeAuthUserExists(pobi::Ref& ref);
inline const pobi::Provider<AuthUserCheck> authUserExistsProvider{QStringLiteral("authUserExistsProvider"),
                                                                  makeAuthUserExists};

using ForcedSignOutReport = std::function<void(ForcedSignOutReason)>;
// Reports "profile <reason>" as a state error under the label "forced sign-out".
void reportForcedSignOut(ForcedSignOutReason reason);
inline const pobi::Provider<ForcedSignOutReport> forcedSignOutReporterProvider{
    QStringLiteral("forcedSignOutReporterProvider"), [](pobi::Ref&) { return ForcedSignOutReport(reportForcedSignOut); }};

// Kept alive by the app's root for the session: watches the member's profile and signs out a member
// found inactive, or whose row and authentication user are both gone. A member who never had a
// profile in this session (a newcomer) is never signed out.
std::monostate runForcedSignOut(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> forcedSignOutProvider{QStringLiteral("forcedSignOutProvider"),
                                                                  runForcedSignOut};

}  // namespace app
