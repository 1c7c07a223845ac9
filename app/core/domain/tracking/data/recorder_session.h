#pragma once
// The recorder works under the member's sign-in: keep the background recorder's copy of it current,
// and tell crash reporting when the backend signs the app out without the member asking, once per
// refused refresh token.
#include "platform/backend/auth_client.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace app {

// The fingerprints of the refused refresh tokens; written and removed, never read back.
inline const QString kRefusedRefreshTokensKey = QStringLiteral("pobi.recorder.refused_refresh_tokens");

// Alive while a shell is: follows the sign-in state from the moment it is made.
std::monostate runTrackingSessionSync(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> trackingSessionSyncProvider{QStringLiteral("trackingSessionSyncProvider"),
                                                                        runTrackingSessionSync};

// Hands the client's current sign-in to the background recorder; nothing without one.
QCoro::Task<void> syncTrackingSession(pobi::BackendClient* client);

// Reports a sign-out the member did not ask for, once per refused refresh token. Never throws.
QCoro::Task<void> reportUnexpectedSignOut(pobi::BackendClient* client, pobi::Prefs* prefs,
                                          std::optional<pobi::SignOutReason> reason, bool signingOut);
// The sentence of that report.
[[nodiscard]] QString describeSignOut(std::optional<pobi::SignOutReason> reason);

void rememberRefusedToken(pobi::Prefs* prefs, const QString& refreshToken);
[[nodiscard]] bool wasRefused(const QString& refreshToken, const QSet<QString>& fingerprints);
void forgetRefusedTokens(pobi::Prefs* prefs);
// This run's fingerprints: empty at start and after every sign-in.
[[nodiscard]] const QSet<QString>& refusedFingerprints();

// The error of the latest auth-state change that came as a failure, kept for the run.
void rememberAuthError(const QString& text);
// A fresh run for tests: no fingerprints, no auth error.
void resetRecorderSessionForTests();

}  // namespace app
