/*
 * Works out which ways of signing in an account has from its address, phone and linked identities.
 */
#include "app/core/auth/sign_in_ways.h"

#include "app/core/auth/login_id.h"

#include <QJsonArray>

namespace app {

SignInWays signInWaysOf(const pobi::AuthUser& user) {
  SignInWays ways;
  // The "@" is part of the suffix, so a longer domain that merely ends the same does not match; a
  // missing e-mail gives false.
  ways.usernameOnly = user.email().value_or(QString()).toLower().endsWith(QLatin1Char('@') +
                                                                         QLatin1String(kUsernameDomain));
  ways.confirmedPhone = !user.phone().value_or(QString()).isEmpty() && user.phoneConfirmedAt().has_value();
  for (const QJsonValue& identity : user.identities()) {
    const QString provider = identity.toObject().value(QLatin1String("provider")).toString();
    if (provider == QLatin1String("google")) ways.google = true;
    if (provider == QLatin1String("apple")) ways.apple = true;
  }
  return ways;
}

SocialDoors socialDoors() { return {}; }

}  // namespace app
