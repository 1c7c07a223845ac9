/*
 * Fetches identity tokens through the system sheets and hands them on to be linked to the account.
 * Each request in SocialTokens first checks that sheets are available, then awaits a helper that
 * turns known sheet failures into SocialCancelled or SocialUnavailable. AccountLinking passes the
 * resulting token to its link function, which makeAccountLinking binds to the container's current
 * client. linkFailureOf sorts whatever was raised along that path into a value for the caller.
 */
#include "app/core/auth/social_tokens.h"

#include "platform/backend/auth_client.h"
#include "platform/backend/errors.h"

#include <QCryptographicHash>

#include <atomic>

namespace app {

namespace {

// Goes from 0 to 1 and stays there; shared by all SocialTokens objects in the process.
std::atomic<int> googleInits{0};

// The sheets' own failures, sorted; awaited whole so the caller's frame holds only the result.
QCoro::Task<std::optional<QString>> askGoogle(pobi::IdentitySheets* sheets) {
  try {
    co_return co_await sheets->googleIdToken();
  } catch (const pobi::GoogleSignInFailure& f) {
    // Does not return, so no path leaves this coroutine without a result or an exception.
    classifyGoogleFailure(f);
  }
}

// With classify off, a cancelled sheet still becomes SocialCancelled, but other failures keep
// their own type, "error 1000" included.
QCoro::Task<pobi::AppleCredential> askApple(pobi::IdentitySheets* sheets, QStringList scopes,
                                            std::optional<QString> nonce, bool classify) {
  try {
    co_return co_await sheets->appleCredential(std::move(scopes), std::move(nonce));
  } catch (const pobi::AppleAuthorizationFailure& f) {
    if (classify) classifyAppleFailure(f);
    if (f.code == QLatin1String(pobi::AppleAuthorizationFailure::kCanceled)) throw SocialCancelled();
    throw;
  }
}

void ensureGoogle(pobi::IdentitySheets& sheets) {
  int expected = 0;
  // Just the caller that swaps 0 for 1 runs the setup, even when two threads arrive together.
  if (googleInits.compare_exchange_strong(expected, 1)) sheets.initializeGoogle();
}

}  // namespace

void classifyGoogleFailure(const pobi::GoogleSignInFailure& failure) {
  if (failure.code == QLatin1String(pobi::GoogleSignInFailure::kCanceled)) throw SocialCancelled();
  // This case is recognised by its description text, so a change of wording would let it through
  // as a plain failure.
  if (failure.description.contains(QLatin1String("Unable to open Safari"))) throw SocialUnavailable();
  throw failure;
}

void classifyAppleFailure(const pobi::AppleAuthorizationFailure& failure) {
  if (failure.code == QLatin1String(pobi::AppleAuthorizationFailure::kCanceled)) throw SocialCancelled();
  // Both must hold: an unknown failure with another message is raised as it is.
  if (failure.code == QLatin1String(pobi::AppleAuthorizationFailure::kUnknown) &&
      failure.message.contains(QLatin1String("error 1000")))
    throw SocialUnavailable();
  throw failure;
}

int SocialTokens::googleInitialisations() { return googleInits.load(); }

QCoro::Task<IdTokenResult> SocialTokens::google() {
  if (!sheets_->isAvailable()) throw SocialUnavailable();
  // Set up before the first token request, and not at all where sheets are unavailable.
  ensureGoogle(*sheets_);
  const std::optional<QString> token = co_await askGoogle(sheets_);
  if (!token || token->isEmpty()) throw pobi::AuthException(QStringLiteral("Google returned no identity token."));
  co_return IdTokenResult{*token, std::nullopt};
}

QCoro::Task<AppleSignIn> SocialTokens::apple() {
  if (!sheets_->isAvailable()) throw SocialUnavailable();
  // The sheet receives the SHA-256 of the nonce as 64 hex digits, while the raw value travels with
  // the token. Whoever checks the token can hash the raw value and compare; swapping the two would
  // break that match.
  const QString rawNonce = pobi::AuthClient::newRawNonce();
  const QString hashed =
      QString::fromLatin1(QCryptographicHash::hash(rawNonce.toUtf8(), QCryptographicHash::Sha256).toHex());
  const QStringList scopes{QStringLiteral("email"), QStringLiteral("fullName")};
  const pobi::AppleCredential credential = co_await askApple(sheets_, scopes, hashed, true);
  if (!credential.identityToken || credential.identityToken->isEmpty())
    throw pobi::AuthException(QStringLiteral("Apple returned no identity token."));
  co_return AppleSignIn{credential, IdTokenResult{*credential.identityToken, rawNonce}};
}

QCoro::Task<QString> SocialTokens::appleAuthorizationCode() {
  if (!sheets_->isAvailable()) throw SocialUnavailable();
  // Asks for no scopes and no nonce, since just the authorization code is used; a missing code
  // gives an empty string.
  const pobi::AppleCredential credential = co_await askApple(sheets_, QStringList(), std::nullopt, false);
  co_return credential.authorizationCode.value_or(QString());
}

// The error must not be null, because rethrowing a null exception_ptr is undefined.
LinkFailure linkFailureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SocialCancelled&) {
    return LinkFailure::cancelled;
  } catch (const SocialUnavailable&) {
    return LinkFailure::unavailable;
  } catch (const pobi::AuthException& e) {
    const QString code = e.code.value_or(QString());
    const QString msg = e.message.toLower();
    // Either the code or the text is enough. A message "Identity is Already Linked" without a code
    // is lower-cased, contains "already linked" and gives alreadyUsed.
    if (code == QLatin1String("identity_already_exists") || msg.contains(QLatin1String("already linked")))
      return LinkFailure::alreadyUsed;
    if (code == QLatin1String("manual_linking_disabled") || msg.contains(QLatin1String("manual linking")))
      return LinkFailure::notEnabled;
    return LinkFailure::other;
  } catch (...) {
    return LinkFailure::other;
  }
}

QCoro::Task<void> AccountLinking::connectGoogle() {
  const IdTokenResult token = co_await tokens_.google();
  // Uses link_ after a suspension, so this object must live until the task ends.
  co_await link_(QStringLiteral("google"), token.idToken, std::nullopt);
}

QCoro::Task<void> AccountLinking::connectApple() {
  const AppleSignIn signIn = co_await tokens_.apple();
  // Sends the raw nonce, not the hash the sheet was given.
  co_await link_(QStringLiteral("apple"), signIn.token.idToken, signIn.token.rawNonce);
}

AccountLinking makeAccountLinking(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return AccountLinking(ref.watch(socialTokensProvider),
                        [core](QString provider, QString idToken, std::optional<QString> nonce) -> QCoro::Task<void> {
                          // Locked at each call: the link function may outlive the container, and
                          // a disposed one has no client to read. The lock is then held until
                          // linking ends.
                          auto c = core.lock();
                          if (!c || c->disposed || !c->owner) throw pobi::StateError("the session has ended");
                          pobi::BackendClient* client = c->owner->read(supabaseClientProvider);
                          const pobi::IdTokenCredentials credentials{provider, idToken, nonce, std::nullopt};
                          co_await client->auth().linkIdentityWithIdToken(credentials);
                        });
}

}  // namespace app
