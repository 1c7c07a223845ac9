#pragma once
// Client of the authentication service (/auth/v1/): sign-in in all the app's ways, the session kept
// in a SessionStore and refreshed before it runs out, and a signal for every sign-in state change.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/clock.h"
#include "platform/async/stream.h"
#include "platform/backend/http_transport.h"
#include "platform/backend/session.h"

namespace pobi {

// Holds one text value: the session as JSON. The app backs it with the preferences store.
class SessionStore {
 public:
  virtual ~SessionStore() = default;
  virtual std::optional<QString> get() = 0;
  virtual void set(const QString& value) = 0;
  virtual void remove() = 0;
};

class MemorySessionStore : public SessionStore {
 public:
  std::optional<QString> get() override { return value_; }
  void set(const QString& value) override { value_ = value; }
  void remove() override { value_.reset(); }

 private:
  std::optional<QString> value_;
};

enum class AuthChangeEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery };

// Why a session ended: the member asked, the service refused the stored refresh token, or the
// stored session lacked what it needs.
enum class SignOutReason { userAsked, refreshTokenRefused, sessionMissingData };

struct AuthState {
  AuthChangeEvent event = AuthChangeEvent::initialSession;
  std::optional<Session> session;
  // Set on signedOut events.
  std::optional<SignOutReason> signOutReason{};
};

enum class AuthFlowType { implicit, pkce };
enum class OtpType { sms, phoneChange, signup, invite, magiclink, recovery, emailChange, email };
enum class SignOutScope { global, local, others };

[[nodiscard]] QString otpTypeName(OtpType type);

struct SignUpParams {
  std::optional<QString> email{};
  std::optional<QString> phone{};
  QString password{};
  QJsonObject data{};
  QString emailRedirectTo{};
};

struct PasswordCredentials {
  std::optional<QString> email{};
  std::optional<QString> phone{};
  QString password{};
};

struct OtpParams {
  std::optional<QString> email{};
  std::optional<QString> phone{};
  bool shouldCreateUser = true;
  QJsonObject data{};
  QString emailRedirectTo{};
  QString channel = QStringLiteral("sms");
};

struct VerifyOtpParams {
  OtpType type = OtpType::email;
  QString token{};
  std::optional<QString> email{};
  std::optional<QString> phone{};
  std::optional<QString> tokenHash{};
  QString redirectTo{};
};

// Only the attributes that are set are sent.
struct UserAttributes {
  std::optional<QString> email{};
  std::optional<QString> phone{};
  std::optional<QString> password{};
  std::optional<QString> nonce{};
  std::optional<QJsonObject> data{};
};

struct IdTokenCredentials {
  QString provider{};  // "google", "apple"
  QString idToken{};
  std::optional<QString> nonce{};
  std::optional<QString> accessToken{};
};

struct AuthResponse {
  std::optional<Session> session{};
  std::optional<AuthUser> user{};
};

struct AuthOptions {
  AuthFlowType flowType = AuthFlowType::pkce;
  std::shared_ptr<SessionStore> sessionStore{};  // none: the session lives in memory only
  std::shared_ptr<SessionStore> verifierStore{};  // where a PKCE verifier waits for its code
  bool autoRefreshToken = true;
  Clock* clock = nullptr;  // none: Clock::instance()
};

class AuthClient : public QObject {
  Q_OBJECT

 public:
  // A session with less time left than this is refreshed, by the timer or before a request.
  static constexpr qint64 kRefreshMarginSecs = 60;
  static constexpr int kAutoRefreshTickMs = 10'000;

  AuthClient(QUrl authUrl, QByteArray apiKey, std::shared_ptr<HttpTransport> transport, AuthOptions options,
             QObject* parent = nullptr);
  ~AuthClient() override;

  // Restores the stored session (refreshing it when it has run out) and emits initialSession.
  QCoro::Task<void> initialize();

  QCoro::Task<AuthResponse> signUp(SignUpParams params);
  QCoro::Task<AuthResponse> signInWithPassword(PasswordCredentials credentials);
  QCoro::Task<void> signInWithOtp(OtpParams params);
  QCoro::Task<AuthResponse> verifyOtp(VerifyOtpParams params);
  QCoro::Task<void> resetPasswordForEmail(QString email, QString redirectTo = {});
  QCoro::Task<AuthResponse> exchangeCodeForSession(QString authCode);
  QCoro::Task<AuthResponse> signInWithIdToken(IdTokenCredentials credentials);
  // Adds the identity to the signed-in user.
  QCoro::Task<AuthResponse> linkIdentityWithIdToken(IdTokenCredentials credentials);
  // The user as the service has it now (jwt: another token than the session's).
  QCoro::Task<AuthUser> getUser(std::optional<QString> jwt = std::nullopt);
  QCoro::Task<AuthUser> updateUser(UserAttributes attributes, QString emailRedirectTo = {});
  QCoro::Task<AuthResponse> refreshSession(std::optional<QString> refreshToken = std::nullopt);
  // The local session goes first (except for scope "others"), so the member is signed out on this
  // device even when the service cannot be told; the service's failure still reaches the caller.
  QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::local);

  [[nodiscard]] std::optional<Session> currentSession() const { return session_; }
  [[nodiscard]] std::optional<AuthUser> currentUser() const;
  // Claims of the current access token ("amr", "session_id", "aal", ...).
  [[nodiscard]] std::optional<QJsonObject> currentClaims() const;

  // The access token to send with a request, refreshed first when it is about to run out;
  // empty when signed out.
  QCoro::Task<QString> accessTokenForRequest();

  // Every sign-in state change. A new listener first gets the latest event (on a later turn of the
  // event loop) unless a newer one reached it already, so late subscribers learn the current state.
  [[nodiscard]] Stream<AuthState> onAuthStateChange() const;

  // One pass of the refresh timer.
  void autoRefreshTick();
  void startAutoRefresh();
  void stopAutoRefresh();

  [[nodiscard]] static QString newRawNonce() { return generateRawNonce(); }

 signals:
  void authStateChanged(const pobi::AuthState& state);
  void refreshSettled();

 private:
  QCoro::Task<QJsonValue> call(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                               std::optional<QJsonObject> body, std::optional<QString> bearer);
  QCoro::Task<Session> refreshWith(QString refreshToken);
  QCoro::Task<Session> fetchRefreshed(QString refreshToken);
  void setSession(const Session& session, AuthChangeEvent event);
  void dropSession(bool notify, SignOutReason reason = SignOutReason::userAsked);
  void emitState(AuthChangeEvent event, std::optional<SignOutReason> reason = std::nullopt);
  [[nodiscard]] qint64 nowSecs() const;
  [[nodiscard]] Clock& clock() const;
  [[nodiscard]] Session requireSession(const QJsonValue& json) const;
  // PKCE: a new verifier kept for the coming code; gives the challenge fields of the request.
  QJsonObject beginPkce(bool recovery);

  QUrl authUrl_;
  QByteArray apiKey_;
  std::shared_ptr<HttpTransport> transport_;
  AuthOptions options_;
  std::optional<Session> session_;
  std::optional<QString> verifier_;
  bool refreshing_ = false;
  std::exception_ptr refreshError_;
  Timer refreshTimer_;
  std::unique_ptr<StreamController<AuthState>> changes_;
  std::optional<AuthState> lastState_;
};

}  // namespace pobi

Q_DECLARE_METATYPE(pobi::AuthState)
