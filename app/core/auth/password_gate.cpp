/*
 * Decides whether a signed-in member must still set a password, from claims in the access token
 * and flags in the user's metadata, and builds the updates that set those flags. A token that
 * cannot be decoded counts as not signed in by code, so the gate stays open.
 */
#include "app/core/auth/password_gate.h"

#include "app/core/auth/sign_in_ways.h"

#include <QJsonArray>

namespace app {

bool signedInByCode(const QString& accessToken) {
  const auto claims = pobi::decodeJwtClaims(accessToken);
  if (!claims) return false;
  const QJsonValue amr = claims->value(QLatin1String("amr"));
  if (!amr.isArray()) return false;
  for (const QJsonValue& entry : amr.toArray()) {
    if (entry.isObject() && entry.toObject().value(QLatin1String("method")) == QLatin1String("otp")) return true;
  }
  return false;
}

std::optional<QString> sessionIdOf(const QString& accessToken) {
  const auto claims = pobi::decodeJwtClaims(accessToken);
  if (!claims) return std::nullopt;
  const QJsonValue id = claims->value(QLatin1String("session_id"));
  // An empty id counts as none, so it cannot match an empty skip entry.
  if (!id.isString() || id.toString().isEmpty()) return std::nullopt;
  return id.toString();
}

pobi::UserAttributes withPasswordFlag(const QString& password) {
  pobi::UserAttributes update;
  update.password = password;
  update.data = QJsonObject{{QStringLiteral("has_password"), true}};
  return update;
}

// Leaves the password unset, so the update carries just the flag.
pobi::UserAttributes hasPasswordFlagOnly() {
  pobi::UserAttributes update;
  update.data = QJsonObject{{QStringLiteral("has_password"), true}};
  return update;
}

bool needsPassword(const std::optional<pobi::Session>& session, bool phoneChangeInFlight,
                   bool passwordResetRequested) {
  if (!session) return false;
  if (!signedInByCode(session->accessToken)) return false;
  // Must precede the exemptions below, since a requested reset asks for a password even when
  // has_password is true.
  if (passwordResetRequested) return true;
  if (phoneChangeInFlight) return false;
  // A username account's address is synthetic and never gets a code, so it always has its password.
  if (signInWaysOf(session->user).usernameOnly) return false;
  const QJsonObject meta = session->user.userMetadata();
  const auto sid = sessionIdOf(session->accessToken);
  const QJsonValue skip = meta.value(QLatin1String("gate_skip_session"));
  // The skip is bound to one session id, so the next sign-in by code asks again.
  if (sid && skip.isString() && skip.toString() == *sid) return false;
  // Only a real boolean counts: "true" as text was never written by us.
  const QJsonValue has = meta.value(QLatin1String("has_password"));
  return !(has.isBool() && has.toBool());
}

}  // namespace app
