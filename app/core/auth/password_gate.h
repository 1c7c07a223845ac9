#pragma once
// When a member signed in by a one-time code must choose a password before anything else.

#include "platform/backend/auth_client.h"
#include "platform/backend/session.h"
#include "platform/state/provider.h"

#include <QString>

#include <optional>

namespace app {

// A flag a page raises while it runs; false in every new container.
class FlagNotifier : public pobi::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool value) { setState(value); }
};

// Raised by the forgot-password page once it sent a reset code; lowered by the new-password page.
inline const pobi::NotifierProvider<FlagNotifier> passwordResetRequestedProvider{
    QStringLiteral("passwordResetRequestedProvider")};
// Raised while the add-number pages verify a new phone number by code.
inline const pobi::NotifierProvider<FlagNotifier> phoneChangeInFlightProvider{
    QStringLiteral("phoneChangeInFlightProvider")};

// The token's "amr" claim lists a method "otp". An unreadable token gives false.
[[nodiscard]] bool signedInByCode(const QString& accessToken);
// The token's "session_id" claim when it is non-empty text.
[[nodiscard]] std::optional<QString> sessionIdOf(const QString& accessToken);

// The user update that sets a new password together with the marker {"has_password": true}.
[[nodiscard]] pobi::UserAttributes withPasswordFlag(const QString& password);
// The user update that sets only the marker, for a member who already has a password.
[[nodiscard]] pobi::UserAttributes hasPasswordFlagOnly();

[[nodiscard]] bool needsPassword(const std::optional<pobi::Session>& session, bool phoneChangeInFlight,
                                 bool passwordResetRequested);

}  // namespace app
