/*
 * Follows the auth stream and turns its events into calls: a sign-in or token refresh hands the
 * current session to the background recorder, and a sign-out goes to crash reporting. An error on
 * the stream is only stored, so that a later sign-out report can quote it. The refused-token
 * fingerprints and that last error live in statics shared by the listener and the free functions.
 * A sign-in empties the fingerprints but keeps the stored error.
 */
#include "app/core/domain/tracking/data/recorder_session.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_out.h"
#include "app/core/domain/tracking/data/tracking_service.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/util/fnv_hash.h"

#include <QDebug>

#include <stdexcept>

namespace app {

namespace {

// What the report carries: the backend ended the sign-in on its own.
class UnexpectedSignOut : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Built at the first call, so it is ready whatever order the statics of other sources are set up
// in. Callers get the set itself and change it in place.
QSet<QString>& fingerprints() {
  static QSet<QString> held;
  return held;
}

std::optional<QString>& lastAuthError() {
  static std::optional<QString> held;
  return held;
}

// A null client, a missing session and an empty token all come back as none, which leaves the
// caller a single case to check.
std::optional<QString> currentRefreshToken(pobi::BackendClient* client) {
  if (!client) return std::nullopt;
  const std::optional<pobi::Session> session = client->auth().currentSession();
  if (!session || session->refreshToken.isEmpty()) return std::nullopt;
  return session->refreshToken;
}

// An exception_ptr can only be looked into by rethrowing it. Anything not derived from
// std::exception has no text to read and gets the fixed wording.
QString textOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

}  // namespace

QCoro::Task<void> syncTrackingSession(pobi::BackendClient* client) {
  if (!client) co_return;
  const std::optional<pobi::Session> session = client->auth().currentSession();
  if (!session) co_return;
  co_await AndroidBackgroundRecorder::updateSession(session->accessToken, session->expiresAt);
}

// Joins up to three parts. With refreshTokenRefused and a stored error "timeout" it reads: the
// refresh token was rejected (invalid or expired) — last auth error: timeout — the worker has been
// sent to the login screen.
QString describeSignOut(std::optional<pobi::SignOutReason> reason) {
  // Stays in place for an empty reason, which compares unequal to every value below, and for a
  // reason that has no branch.
  QString text = QStringLiteral("no reason was given by the auth client");
  if (reason == pobi::SignOutReason::refreshTokenRefused)
    text = QStringLiteral("the refresh token was rejected (invalid or expired)");
  else if (reason == pobi::SignOutReason::sessionMissingData)
    text = QStringLiteral("the stored session was missing data");
  else if (reason == pobi::SignOutReason::userAsked)
    text = QStringLiteral("the user asked to sign out");
  if (lastAuthError()) text += QStringLiteral(" — last auth error: ") + *lastAuthError();
  return text + QStringLiteral(" — the worker has been sent to the login screen");
}

bool wasRefused(const QString& refreshToken, const QSet<QString>& held) {
  return held.contains(fnvHashHex(refreshToken));
}

// The set in memory is changed before the store is tried, so a missing store or a failed write
// still stops a second report in this run.
void rememberRefusedToken(pobi::Prefs* prefs, const QString& refreshToken) {
  fingerprints().insert(fnvHashHex(refreshToken));
  try {
    // Thrown only to reach the catch below, so that a missing store and a failing one end in the
    // same debug line.
    if (!prefs) throw std::runtime_error("no preferences store");
    QStringList list(fingerprints().begin(), fingerprints().end());
    // A QSet has no fixed order; sorting makes the same set always give the same list.
    list.sort();
    prefs->setStringList(kRefusedRefreshTokensKey, list);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("could not persist a refused token fingerprint: ") + QString::fromUtf8(e.what());
  }
}

void forgetRefusedTokens(pobi::Prefs* prefs) {
  fingerprints().clear();
  try {
    if (!prefs) throw std::runtime_error("no preferences store");
    prefs->remove(kRefusedRefreshTokensKey);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("could not clear refused token fingerprints: ") + QString::fromUtf8(e.what());
  }
}

const QSet<QString>& refusedFingerprints() { return fingerprints(); }

void rememberAuthError(const QString& text) { lastAuthError() = text; }

void resetRecorderSessionForTests() {
  fingerprints().clear();
  lastAuthError().reset();
}

QCoro::Task<void> reportUnexpectedSignOut(pobi::BackendClient* client, pobi::Prefs* prefs,
                                          std::optional<pobi::SignOutReason> reason, bool signingOut) {
  if (signingOut || reason == pobi::SignOutReason::userAsked) co_return;
  // A sign-out without a token left to tell it by is reported each time.
  if (const std::optional<QString> token = currentRefreshToken(client)) {
    // A repeated event for the same token ends here: the first one stores the fingerprint and
    // reports, the second finds it.
    if (wasRefused(*token, fingerprints())) co_return;
    rememberRefusedToken(prefs, *token);
  }
  CrashReporting::report(QStringLiteral("backend signed the app out"),
                         std::make_exception_ptr(UnexpectedSignOut(describeSignOut(reason).toStdString())));
}

std::monostate runTrackingSessionSync(pobi::Ref& ref) {
  pobi::BackendClient* client = nullptr;
  pobi::Prefs* prefs = nullptr;
  // The client is read first. If only the store fails, client is set and prefs stays null, and the
  // listener is still registered.
  try {
    client = ref.read(supabaseClientProvider);
    prefs = ref.read(sharedPreferencesProvider);
  } catch (...) {
    // No backend yet (or no store): the failures of a missing store are only debug lines later.
  }
  if (!client) return {};
  ref.listen(authChangesProvider, [client, prefs](const pobi::AsyncValue<pobi::AuthState>& next) {
    // Errors are taken before the loading check, so their text is kept even when the value is also
    // marked as loading.
    if (next.hasError()) {
      rememberAuthError(textOf(next.error()));
      return;
    }
    // A reload repeats the last event; only new ones count.
    if (next.isLoading()) return;
    const pobi::AuthState* state = next.valueOrNull();
    if (!state) return;
    switch (state->event) {
      case pobi::AuthChangeEvent::signedIn:
        // A new sign-in starts a new count: a token refused after it is reported even if an
        // earlier one already was.
        forgetRefusedTokens(prefs);
        (void)syncTrackingSession(client);
        return;
      case pobi::AuthChangeEvent::tokenRefreshed:
        (void)syncTrackingSession(client);
        return;
      case pobi::AuthChangeEvent::signedOut:
        (void)reportUnexpectedSignOut(client, prefs, state->signOutReason, SigningOut::isSet());
        return;
      default:
        return;
    }
  });
  return {};
}

}  // namespace app
