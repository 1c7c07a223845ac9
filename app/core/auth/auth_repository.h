#pragma once
// The one place where the app talks to the authentication service for the member: sign-in steps,
// codes, passwords, identity tokens, the member's user metadata, the username claim and rename,
// the own name, the phone change and sign-out. Stateless: every answer comes from the client's
// session or from the service.
#include "app/core/session/app_providers.h"
#include "app/core/auth/login_id.h"
#include "app/core/auth/social_tokens.h"
#include "platform/backend/auth_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

enum class SignInStep { password, code, slowDown, newAccount };

class AuthRepository {
 public:
  static constexpr qint64 kSignInStepLimitMs = 12'000;

  AuthRepository(pobi::BackendClient* client, SocialTokens tokens) : client_(client), tokens_(tokens) {}

  QCoro::Task<SignInStep> signInStep(LoginId id) const;
  QCoro::Task<void> sendPhoneOtp(QString phone, bool create = true) const;
  QCoro::Task<void> sendEmailOtp(QString email, bool create) const;
  QCoro::Task<void> verifyPhoneOtp(QString phone, QString code) const;
  QCoro::Task<void> verifyEmailOtp(QString email, QString code) const;
  QCoro::Task<void> signInWith(LoginId id, QString password) const;
  QCoro::Task<void> signInWithGoogle() const;
  QCoro::Task<void> signInWithApple() const;
  QCoro::Task<void> saveName(QString name) const;

  [[nodiscard]] std::optional<QString> nameHint() const;
  [[nodiscard]] std::optional<QString> photoUrlHint() const;
  [[nodiscard]] bool hasPassword() const;
  [[nodiscard]] std::optional<QString> currentPhone() const;

  QCoro::Task<bool> usernameAvailable(QString username) const;
  QCoro::Task<void> claimUsername(QString username, std::optional<QString> password) const;
  QCoro::Task<void> renameUsername(QString username) const;
  QCoro::Task<void> setOwnName(QString name) const;
  QCoro::Task<void> setPassword(QString password) const;
  QCoro::Task<void> confirmHasPassword() const;
  QCoro::Task<void> skipGateForThisSession() const;
  QCoro::Task<void> startPhoneChange(QString phone) const;
  QCoro::Task<void> verifyPhoneChange(QString phone, QString code) const;
  QCoro::Task<void> signOut() const;

  [[nodiscard]] pobi::BackendClient* client() const { return client_; }

 private:
  [[nodiscard]] QJsonObject metadata() const;
  QCoro::Task<void> updateUser(pobi::UserAttributes attributes) const;
  // The one caller of "claim-username": a known refusal becomes ClaimUsernameException.
  QCoro::Task<void> account(QString label, QJsonObject body, bool refresh) const;

  pobi::BackendClient* client_;
  SocialTokens tokens_;
};

// "apple name save": Apple's given and family names joined, or empty.
[[nodiscard]] QString joinedAppleName(const std::optional<QString>& given, const std::optional<QString>& family);
// The metadata's photo address when it is text beginning "https://" ("avatar_url", else "picture").
[[nodiscard]] std::optional<QString> photoHintOf(const QJsonObject& metadata);
// The phone with a "+" in front; none when empty.
[[nodiscard]] std::optional<QString> withPlus(const std::optional<QString>& phone);

inline const pobi::Provider<AuthRepository> authRepositoryProvider{
    QStringLiteral("authRepositoryProvider"), [](pobi::Ref& ref) {
      return AuthRepository(ref.watch(supabaseClientProvider), ref.watch(socialTokensProvider));
    }};

}  // namespace app
