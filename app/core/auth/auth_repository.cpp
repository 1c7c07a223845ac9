/*
 * Carries out the member's sign-in, code, password, username and sign-out steps on the backend
 * client. The sign-in methods return nothing: the session they lead to is held by the client, and
 * the hints and checks read the user from there. User updates go through updateUser, while
 * username and own-name changes go through account, which translates known refusals and can
 * refresh the session afterwards. Failures are raised to the caller, except where the main step
 * has already succeeded and a follow-up fails; those are reported instead.
 */
#include "app/core/auth/auth_repository.h"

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

std::optional<QString> withPlus(const std::optional<QString>& phone) {
  if (!phone || phone->isEmpty()) return std::nullopt;
  // "15550100" becomes "+15550100"; a number that already starts with "+" is returned unchanged.
  return phone->startsWith(QLatin1Char('+')) ? *phone : QString::fromLatin1("+") + *phone;
}

QString joinedAppleName(const std::optional<QString>& given, const std::optional<QString>& family) {
  QStringList parts;
  // Blank parts are left out so that no stray space remains: " Ann " with no family name gives
  // "Ann".
  for (const auto& p : {given, family})
    if (p && !p->trimmed().isEmpty()) parts << p->trimmed();
  return parts.join(QLatin1Char(' '));
}

QJsonObject AuthRepository::metadata() const {
  const auto user = client_->auth().currentUser();
  // With nobody signed in the metadata is empty, so the name and photo hints give none and
  // hasPassword gives false.
  if (!user) return {};
  return user->userMetadata();
}

// Every service call goes through a named task: g++ 12 may destroy temporaries of a co_await
// expression twice, which frees the password or code while another copy still points at it.
QCoro::Task<void> AuthRepository::updateUser(pobi::UserAttributes attributes) const {
  QCoro::Task<pobi::AuthUser> updating = client_->auth().updateUser(std::move(attributes));
  co_await std::move(updating);
}

QCoro::Task<SignInStep> AuthRepository::signInStep(LoginId id) const {
  QJsonObject args;
  args.insert(QLatin1String("p_identifier"), id.identifier);
  QCoro::Task<QJsonValue> asking = client_->rpc(QString::fromLatin1("sign_in_step_v1"), args).value();
  // The limit is 12 seconds; past it the wait fails and the caller gets an exception, not a step.
  QCoro::Task<QJsonValue> limited = pobi::withTimeout(std::move(asking), kSignInStepLimitMs);
  const QJsonValue answer = co_await std::move(limited);
  const QString s = answer.toString();
  if (s == QLatin1String("password")) co_return SignInStep::password;
  if (s == QLatin1String("code")) co_return SignInStep::code;
  if (s == QLatin1String("slow_down")) co_return SignInStep::slowDown;
  // Any other answer ends here, including one that is not text, since toString then gives an empty
  // string.
  co_return SignInStep::newAccount;
}

QCoro::Task<void> AuthRepository::sendPhoneOtp(QString phone, bool create) const {
  pobi::OtpParams params{.phone = phone, .shouldCreateUser = create};
  QCoro::Task<void> sending = client_->auth().signInWithOtp(std::move(params));
  co_await std::move(sending);
}

QCoro::Task<void> AuthRepository::sendEmailOtp(QString email, bool create) const {
  // Trimmed and lower-cased exactly as in verifyEmailOtp, so the code is checked against the
  // address it was sent to.
  pobi::OtpParams params{.email = email.trimmed().toLower(), .shouldCreateUser = create};
  QCoro::Task<void> sending = client_->auth().signInWithOtp(std::move(params));
  co_await std::move(sending);
}

QCoro::Task<void> AuthRepository::verifyPhoneOtp(QString phone, QString code) const {
  pobi::VerifyOtpParams params{.type = pobi::OtpType::sms, .token = code, .phone = phone};
  QCoro::Task<pobi::AuthResponse> verifying = client_->auth().verifyOtp(std::move(params));
  co_await std::move(verifying);
}

QCoro::Task<void> AuthRepository::verifyEmailOtp(QString email, QString code) const {
  pobi::VerifyOtpParams params{.type = pobi::OtpType::email, .token = code, .email = email.trimmed().toLower()};
  QCoro::Task<pobi::AuthResponse> verifying = client_->auth().verifyOtp(std::move(params));
  co_await std::move(verifying);
}

QCoro::Task<void> AuthRepository::signInWith(LoginId id, QString password) const {
  pobi::PasswordCredentials credentials;
  // One of the two fields is filled: every kind other than phone goes in as an email.
  if (id.kind == LoginIdKind::phone)
    credentials.phone = id.identifier;
  else
    credentials.email = id.identifier;
  credentials.password = password;
  QCoro::Task<pobi::AuthResponse> signingIn = client_->auth().signInWithPassword(std::move(credentials));
  co_await std::move(signingIn);
}

QCoro::Task<void> AuthRepository::signInWithGoogle() const {
  SocialTokens tokens = tokens_;
  const IdTokenResult token = co_await tokens.google();
  pobi::IdTokenCredentials credentials{.provider = QString::fromLatin1("google"), .idToken = token.idToken};
  QCoro::Task<pobi::AuthResponse> signingIn = client_->auth().signInWithIdToken(std::move(credentials));
  co_await std::move(signingIn);
}

// The repository must outlive this task, because the client and the user's metadata are used again
// after the waits.
QCoro::Task<void> AuthRepository::signInWithApple() const {
  SocialTokens tokens = tokens_;
  const AppleSignIn apple = co_await tokens.apple();
  // The raw nonce travels with the token so that the service can check it against the one the
  // token was issued for.
  pobi::IdTokenCredentials credentials{
      .provider = QString::fromLatin1("apple"), .idToken = apple.token.idToken, .nonce = apple.token.rawNonce};
  QCoro::Task<pobi::AuthResponse> signingIn = client_->auth().signInWithIdToken(std::move(credentials));
  co_await std::move(signingIn);
  // Apple hands over the name only at the first authorisation, so it is saved right away. A name
  // already in the metadata wins and is not overwritten.
  const QString name = joinedAppleName(apple.credential.givenName, apple.credential.familyName);
  if (name.isEmpty() || nameHint()) co_return;
  // The member is signed in by now, so a failed save is reported and does not turn the sign-in
  // into a failure.
  try {
    co_await saveName(name);
  } catch (...) {
    CrashReporting::report(QString::fromLatin1("apple name save"), std::current_exception());
  }
}

QCoro::Task<void> AuthRepository::saveName(QString name) const {
  QJsonObject data;
  data.insert(QLatin1String("full_name"), name.trimmed());
  QCoro::Task<void> saving = updateUser({.data = data});
  co_await std::move(saving);
}

std::optional<QString> AuthRepository::nameHint() const {
  const QJsonObject m = metadata();
  QJsonValue v = m.value(QLatin1String("full_name"));
  // "name" is tried when "full_name" is absent or null. A "full_name" of blanks is present, so it
  // gives none without looking further.
  if (v.isUndefined() || v.isNull()) v = m.value(QLatin1String("name"));
  if (!v.isString() || v.toString().trimmed().isEmpty()) return std::nullopt;
  return v.toString().trimmed();
}

std::optional<QString> AuthRepository::photoUrlHint() const { return photoHintOf(metadata()); }

// Only the JSON value true counts; a missing key or the text "true" gives false.
bool AuthRepository::hasPassword() const { return metadata().value(QLatin1String("has_password")) == QJsonValue(true); }

std::optional<QString> AuthRepository::currentPhone() const {
  const auto user = client_->auth().currentUser();
  if (!user) return std::nullopt;
  return withPlus(user->phone());
}

QCoro::Task<bool> AuthRepository::usernameAvailable(QString username) const {
  QJsonObject args;
  // Normalised the same way as in claimUsername and renameUsername, so the name checked is the
  // name later asked for.
  args.insert(QLatin1String("p_username"), normaliseUsername(username));
  QCoro::Task<QJsonValue> asking = client_->rpc(QString::fromLatin1("username_available"), args).value();
  const QJsonValue answer = co_await std::move(asking);
  co_return answer == QJsonValue(true);
}

// Works in two phases. A failed function call is raised, as a ClaimUsernameException when its
// details hold a known refusal and unchanged otherwise. Once the call has succeeded the change
// stands on the server, so a failed session refresh is only reported, under the label with "
// refresh" added.
QCoro::Task<void> AuthRepository::account(QString label, QJsonObject body, bool refresh) const {
  try {
    auto invoking = client_->functions().invoke(QString::fromLatin1("claim-username"), body);
    co_await std::move(invoking);
  } catch (const pobi::FunctionException& e) {
    if (auto failure = claimFailureOf(e.details)) throw ClaimUsernameException(*failure);
    throw;
  }
  if (!refresh) co_return;
  try {
    co_await client_->auth().refreshSession();
  } catch (...) {
    CrashReporting::report(label + QString::fromLatin1(" refresh"), std::current_exception());
  }
}

QCoro::Task<void> AuthRepository::claimUsername(QString username, std::optional<QString> password) const {
  // The steps below capture this copy, not `this`, so they do not depend on the repository object
  // staying alive.
  const AuthRepository self = *this;
  const QString name = normaliseUsername(username);
  // A coroutine lambda's captures live in the lambda object and not in the coroutine's frame. The
  // steps are therefore named locals, which last until `ordered` has finished.
  auto claim = [self, name]() -> QCoro::Task<void> {
    QJsonObject body;
    body.insert(QLatin1String("username"), name);
    QCoro::Task<void> claiming = self.account(QString::fromLatin1("claim username"), body, true);
    co_await std::move(claiming);
  };
  auto confirm = [self]() -> QCoro::Task<void> {
    QCoro::Task<void> confirming = self.confirmHasPassword();
    co_await std::move(confirming);
  };
  auto setPw = [self](QString pw) -> QCoro::Task<void> {
    QCoro::Task<void> setting = self.setPassword(pw);
    co_await std::move(setting);
  };
  // The order of the steps is left to claimInOrder, which also receives the password that may be
  // absent.
  QCoro::Task<void> ordered = claimInOrder(claim, confirm, password, setPw);
  co_await std::move(ordered);
}

QCoro::Task<void> AuthRepository::renameUsername(QString username) const {
  QJsonObject body;
  // One server function serves several requests and "action" tells them apart; a claim sends no
  // action.
  body.insert(QLatin1String("action"), QLatin1String("rename"));
  body.insert(QLatin1String("username"), normaliseUsername(username));
  QCoro::Task<void> renaming = account(QString::fromLatin1("rename username"), body, true);
  co_await std::move(renaming);
}

QCoro::Task<void> AuthRepository::setOwnName(QString name) const {
  QJsonObject body;
  body.insert(QLatin1String("action"), QLatin1String("set_name"));
  body.insert(QLatin1String("full_name"), name);
  // Passes false, so no session refresh follows, unlike a claim or a rename.
  QCoro::Task<void> naming = account(QString::fromLatin1("set own name"), body, false);
  co_await std::move(naming);
}

QCoro::Task<void> AuthRepository::setPassword(QString password) const {
  QCoro::Task<void> saving = updateUser(withPasswordFlag(password));
  co_await std::move(saving);
}

QCoro::Task<void> AuthRepository::confirmHasPassword() const {
  QCoro::Task<void> saving = updateUser(hasPasswordFlagOnly());
  co_await std::move(saving);
}

QCoro::Task<void> AuthRepository::skipGateForThisSession() const {
  const auto session = client_->auth().currentSession();
  // Signed out means an empty token here; when no session id comes out of the token, nothing is
  // written.
  const auto id = sessionIdOf(session ? session->accessToken : QString());
  if (!id) co_return;
  QJsonObject data;
  // The mark is the session's id and not a plain yes, so it does not match a later session with
  // another id.
  data.insert(QLatin1String("gate_skip_session"), *id);
  QCoro::Task<void> saving = updateUser({.data = data});
  co_await std::move(saving);
}

QCoro::Task<void> AuthRepository::startPhoneChange(QString phone) const {
  // First half of a phone change: the number is put forward here and confirmed by
  // verifyPhoneChange with the code.
  QCoro::Task<void> saving = updateUser({.phone = phone});
  co_await std::move(saving);
}

QCoro::Task<void> AuthRepository::verifyPhoneChange(QString phone, QString code) const {
  // The phoneChange type ties the code to a change begun with startPhoneChange; a sign-in code
  // uses the sms type in verifyPhoneOtp.
  pobi::VerifyOtpParams params{.type = pobi::OtpType::phoneChange, .token = code, .phone = phone};
  QCoro::Task<pobi::AuthResponse> verifying = client_->auth().verifyOtp(std::move(params));
  co_await std::move(verifying);
}

QCoro::Task<void> AuthRepository::signOut() const {
  // Finishes before the sign-out begins, so if it raises, the session is still in place.
  co_await MediaCache::clear();
  pobi::BackendClient* client = client_;
  auto report = [](std::exception_ptr e) {
    // Having no connection is an ordinary way for the server call to fail, so it is not reported.
    if (!looksOffline(e)) CrashReporting::report(QString::fromLatin1("sign_out_server"), e);
  };
  auto serverSignOut = [client]() -> QCoro::Task<void> {
    QCoro::Task<void> leaving = client->auth().signOut();
    co_await std::move(leaving);
  };
  // Asks the client at each call instead of keeping an earlier answer, so it tells whether a
  // session is left after the server was tried.
  auto stillHeld = [client] { return client->auth().currentSession().has_value(); };
  QCoro::Task<void> settling = signOutSettles(report, serverSignOut, stillHeld);
  co_await std::move(settling);
}

}  // namespace app
