#pragma once
// How a typed sign-in identifier becomes an e-mail address, a phone number or a username, and what a
// valid username is.

#include "app/core/auth/phone_number.h"

#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// Username accounts sign in with the username at this synthetic domain; their mailbox never gets a
// code. The backend's username_domain() gives the same value.
inline constexpr const char* kUsernameDomain = "users.pobi.local";
inline constexpr const char* kUsernamePattern = "^[a-z0-9._-]{3,32}$";

enum class LoginIdKind { email, phone, username };

struct LoginId {
  LoginIdKind kind = LoginIdKind::email;
  // The lower-case e-mail address, the E.164 number, or the username's synthetic address.
  QString identifier;
  bool operator==(const LoginId&) const = default;
};

[[nodiscard]] LoginId parseLoginId(const QString& text, const PhoneCountry& country);
// Trimmed, lower case, with "@" and the synthetic domain unless it already holds an "@".
[[nodiscard]] QString authEmailFor(const QString& username);
[[nodiscard]] QString normaliseUsername(const QString& text);
[[nodiscard]] bool isValidUsername(const QString& text);
// The message for a typed username, or none when it is acceptable.
[[nodiscard]] std::optional<QString> usernameError(const QString& text, const AppLocalizations& texts);

}  // namespace app
