/*
 * Turns the sign-in, username, password and phone steps into calls on one backend client, and
 * reads hints about the signed-in user back out of that user's metadata. Username and name changes
 * sent to the server function share account(), which translates its refusals and refreshes the
 * session on request. Failures of a main step reach the caller as exceptions. Saving the name from
 * Apple and refreshing the session come after a step that has already succeeded, so their failures
 * are only reported.
 */
#include "app/features/auth/data/auth_repository.h"

#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/password_gate.h"
#include "app/core/auth/sign_out.h"
#include "app/core/auth/username_claim_rules.h"
#include "app/core/media/media_cache.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "platform/async/timeout.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

#include <QJsonValue>

namespace app {

std::optional<QString> photoHintOf(const QJsonObject& metadata) {
  for (const char* key : std::initializer_list<const char*>{"avatar_url", "picture"}) {
    const QJsonValue v = metadata.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) continue;
    if (v.isString() && v.toString().startsWith(QString::fromLatin1("https://"))) return v.toString();
    return std::nullopt;
  }
  return std::nullopt;
}

// "1555" becomes "+1555", while "+1555" comes back unchanged. A missing or empty phone gives none,
// not a lone plus.
std::optional<QString> withPlus(const std::optional<QString>& phone) {
  if (!phone || phone->isEmpty()) return std::nullopt;
  return phone->startsWith(QLatin1Char('+')) ? *phone : QString::fromLatin1("+") + *phone;
}

// Blank parts are dropped before joining, so no stray space is left: " Ann " with a missing family
// name gives "Ann". With both missing the result is empty, which signInWithApple() takes as no
// name to save.
QString joinedAppleName(const std::optional<QString>& given, const std::optional<QString>& family) {
  QStringList parts;
  for (const auto& p : {given, family})
    if (p && !p->trimmed().isEmpty()) parts << p->trimmed();
  return parts.join(QLatin1Char(' '));
}

// With nobody signed in this is an empty object, so the hints built on it read as absent and
// hasPassword() as false.
QJsonObject AuthRepository::metadata() const {
  const auto user = client_->auth().currentUser();
  if (!user) return {};
  return user->userMetadata();
}

QCoro::Task<SignInStep> AuthRepository::signInStep(LoginId id) const {
  QJsonObject args;
  args.insert(QLatin1String("p_identifier"), id.identifier);
  const QJsonValue answer =
      co_await pobi::withTimeout(client_->rpc(QString::fromLatin1("sign_in_step_v1"), args).value(), kSignInStepLimitMs);
  // toString() gives an empty string for an answer that is not a string. That and any unrecognised
  // word end as newAccount, so a new server word needs its own branch here to mean anything else.
  const QString s = answer.toString();
  if (s == QLatin1String("password")) co_return SignInStep::password;
  if (s == QLatin1String("code")) co_return SignInStep::code;
  if (s == QLatin1String("slow_down")) co_return SignInStep::slowDown;
  co_return SignInStep::newAccount;
}

QCoro::Task<void> AuthRepository::sendPhoneOtp(QString phone, bool create) const {
  co_await client_->auth().signInWithOtp({.phone = phone, .shouldCreateUser = create});
}

QCoro::Task<void> AuthRepository::sendEmailOtp(QString email, bool create) const {
  // Trimmed and lower-cased exactly as in verifyEmailOtp(), so the code is requested and checked
  // for the same address however the member typed it.
  co_await client_->auth().signInWithOtp({.email = email.trimmed().toLower(), .shouldCreateUser = create});
}

QCoro::Task<void> AuthRepository::verifyPhoneOtp(QString phone, QString code) const {
  co_await client_->auth().verifyOtp({.type = pobi::OtpType::sms, .token = code, .phone = phone});
}

QCoro::Task<void> AuthRepository::verifyEmailOtp(QString email, QString code) const {
  co_await client_->auth().verifyOtp(
      {.type = pobi::OtpType::email, .token = code, .email = email.trimmed().toLower()});
}

QCoro::Task<void> AuthRepository::signInWith(LoginId id, QString password) const {
  if (id.kind == LoginIdKind::phone)
    co_await client_->auth().signInWithPassword({.phone = id.identifier, .password = password});
  else
    co_await client_->auth().signInWithPassword({.email = id.identifier, .password = password});
}

QCoro::Task<void> AuthRepository::signInWithGoogle() const {
  // The copy lives in the coroutine frame, so it lasts across the suspension while the token is
  // fetched.
  SocialTokens tokens = tokens_;
  const IdTokenResult token = co_await tokens.google();
  co_await client_->auth().signInWithIdToken({.provider = QString::fromLatin1("google"), .idToken = token.idToken});
}

QCoro::Task<void> AuthRepository::signInWithApple() const {
  SocialTokens tokens = tokens_;
  const AppleSignIn apple = co_await tokens.apple();
  co_await client_->auth().signInWithIdToken(
      {.provider = QString::fromLatin1("apple"), .idToken = apple.token.idToken, .nonce = apple.token.rawNonce});
  // Apple hands over the name only at the first authorisation, so it is stored now. nameHint() is
  // asked after the sign-in, when there is a user to read, and a name already in the metadata is
  // left alone.
  const QString name = joinedAppleName(apple.credential.givenName, apple.credential.familyName);
  if (name.isEmpty() || nameHint()) co_return;
  try {
    co_await saveName(name);
  } catch (...) {
    // The member is signed in by this point; letting the error out would make a finished sign-in
    // look failed.
    CrashReporting::report(QString::fromLatin1("apple name save"), std::current_exception());
  }
}

QCoro::Task<void> AuthRepository::saveName(QString name) const {
  QJsonObject data;
  data.insert(QLatin1String("full_name"), name.trimmed());
  // Built outside the co_await: g++ 12 destroys a braced temporary there twice.
  const pobi::UserAttributes attributes{.data = data};
  co_await client_->auth().updateUser(attributes);
}

std::optional<QString> AuthRepository::nameHint() const {
  const QJsonObject m = metadata();
  QJsonValue v = m.value(QLatin1String("full_name"));
  // Only a missing or null "full_name" falls back to "name". A blank string counts as present, so
  // "full_name" of "  " beside "name" of "Ann" gives none.
  if (v.isUndefined() || v.isNull()) v = m.value(QLatin1String("name"));
  if (!v.isString() || v.toString().trimmed().isEmpty()) return std::nullopt;
  return v.toString().trimmed();
}

std::optional<QString> AuthRepository::photoUrlHint() const { return photoHintOf(metadata()); }

// Only a JSON true counts. A missing flag, the string "true" or the number 1 all read as no
// password.
bool AuthRepository::hasPassword() const { return metadata().value(QLatin1String("has_password")) == QJsonValue(true); }

std::optional<QString> AuthRepository::currentPhone() const {
  const auto user = client_->auth().currentUser();
  if (!user) return std::nullopt;
  return withPlus(user->phone());
}

QCoro::Task<bool> AuthRepository::usernameAvailable(QString username) const {
  QJsonObject args;
  // The same normalising as in claimUsername() and renameUsername(), so the name that is checked
  // is the name later sent.
  args.insert(QLatin1String("p_username"), normaliseUsername(username));
  const QJsonValue answer = co_await client_->rpc(QString::fromLatin1("username_available"), args).value();
  co_return answer == QJsonValue(true);
}

QCoro::Task<void> AuthRepository::account(QString label, QJsonObject body, bool refresh) const {
  try {
    co_await client_->functions().invoke(QString::fromLatin1("claim-username"), body);
  } catch (const pobi::FunctionException& e) {
    // A refusal that claimFailureOf() recognises in the details becomes a ClaimUsernameException;
    // for the rest the bare throw passes the original exception on with its type intact.
    if (auto failure = claimFailureOf(e.details)) throw ClaimUsernameException(*failure);
    throw;
  }
  // The function has made its change by now. A failed refresh is therefore reported, for example
  // as "claim username refresh", and not thrown, or the caller would take a completed change for a
  // refused one.
  if (!refresh) co_return;
  try {
    co_await client_->auth().refreshSession();
  } catch (...) {
    CrashReporting::report(label + QString::fromLatin1(" refresh"), std::current_exception());
  }
}

QCoro::Task<void> AuthRepository::claimUsername(QString username, std::optional<QString> password) const {
  // The steps capture this copy and not the object itself, so they do not depend on how long the
  // repository they were started from lives.
  const AuthRepository self = *this;
  const QString name = normaliseUsername(username);
  // The steps are handed over unstarted: the claim with its refresh, the update of the flag alone,
  // and the password update. claimInOrder() decides which of them run and when.
  co_await claimInOrder(
      [self, name]() -> QCoro::Task<void> {
        QJsonObject body;
        body.insert(QLatin1String("username"), name);
        co_await self.account(QString::fromLatin1("claim username"), body, true);
      },
      [self]() -> QCoro::Task<void> { co_await self.confirmHasPassword(); }, password,
      [self](QString pw) -> QCoro::Task<void> { co_await self.setPassword(pw); });
}

QCoro::Task<void> AuthRepository::renameUsername(QString username) const {
  QJsonObject body;
  body.insert(QLatin1String("action"), QLatin1String("rename"));
  body.insert(QLatin1String("username"), normaliseUsername(username));
  co_await account(QString::fromLatin1("rename username"), body, true);
}

QCoro::Task<void> AuthRepository::setOwnName(QString name) const {
  QJsonObject body;
  body.insert(QLatin1String("action"), QLatin1String("set_name"));
  body.insert(QLatin1String("full_name"), name);
  // No refresh is asked for, so success of the function alone ends the call.
  co_await account(QString::fromLatin1("set own name"), body, false);
}

QCoro::Task<void> AuthRepository::setPassword(QString password) const {
  co_await client_->auth().updateUser(withPasswordFlag(password));
}

QCoro::Task<void> AuthRepository::confirmHasPassword() const { co_await client_->auth().updateUser(hasPasswordFlagOnly()); }

QCoro::Task<void> AuthRepository::skipGateForThisSession() const {
  const auto session = client_->auth().currentSession();
  // Without a session an empty token is passed on. When no id comes back, nothing is written, so
  // the metadata never gets an empty mark.
  const auto id = sessionIdOf(session ? session->accessToken : QString());
  if (!id) co_return;
  QJsonObject data;
  data.insert(QLatin1String("gate_skip_session"), *id);
  // A named object before the co_await, for the reason given in saveName().
  const pobi::UserAttributes attributes{.data = data};
  co_await client_->auth().updateUser(attributes);
}

QCoro::Task<void> AuthRepository::startPhoneChange(QString phone) const {
  const pobi::UserAttributes attributes{.phone = phone};
  co_await client_->auth().updateUser(attributes);
}

QCoro::Task<void> AuthRepository::verifyPhoneChange(QString phone, QString code) const {
  // The phoneChange type sets this code apart from the sms type that verifyPhoneOtp() uses for
  // signing in. The phone must be the one given to startPhoneChange().
  co_await client_->auth().verifyOtp({.type = pobi::OtpType::phoneChange, .token = code, .phone = phone});
}

QCoro::Task<void> AuthRepository::signOut() const {
  // The cache is cleared to completion before the session is touched.
  co_await MediaCache::clear();
  pobi::BackendClient* client = client_;
  co_await signOutSettles(
      [](std::exception_ptr e) {
        // Being offline is an expected way for the server call to fail, so it is kept out of the
        // crash reports.
        if (!looksOffline(e)) CrashReporting::report(QString::fromLatin1("sign_out_server"), e);
      },
      [client]() -> QCoro::Task<void> { co_await client->auth().signOut(); },
      [client] { return client->auth().currentSession().has_value(); });
}

}  // namespace app
