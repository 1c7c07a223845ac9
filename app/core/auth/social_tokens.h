#pragma once
// Identity tokens from the operating system's Google and Apple sign-in sheets, and linking such an
// identity to the signed-in account. This desktop has no such sheets: asking answers SocialUnavailable,
// which the screens treat as "not available".

#include "app/core/session/app_providers.h"
#include "platform/device/device.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

// The member closed the sheet; screens show nothing.
class SocialCancelled : public std::runtime_error {
 public:
  SocialCancelled() : std::runtime_error("SocialCancelled") {}
};

// The sheet cannot be shown on this device.
class SocialUnavailable : public std::runtime_error {
 public:
  SocialUnavailable() : std::runtime_error("SocialUnavailable") {}
};

struct IdTokenResult {
  QString idToken;
  std::optional<QString> rawNonce;
};

struct AppleSignIn {
  pobi::AppleCredential credential;
  IdTokenResult token;
};

// Raises SocialCancelled or SocialUnavailable for the sheets' known failures, else the failure itself.
[[noreturn]] void classifyGoogleFailure(const pobi::GoogleSignInFailure& failure);
[[noreturn]] void classifyAppleFailure(const pobi::AppleAuthorizationFailure& failure);

class SocialTokens {
 public:
  explicit SocialTokens(pobi::IdentitySheets& sheets) : sheets_(&sheets) {}

  QCoro::Task<IdTokenResult> google();
  QCoro::Task<AppleSignIn> apple();
  QCoro::Task<QString> appleAuthorizationCode();

  // How many times the Google client was set up in this run (once at most).
  [[nodiscard]] static int googleInitialisations();

 private:
  pobi::IdentitySheets* sheets_;
};

enum class LinkFailure { cancelled, unavailable, alreadyUsed, notEnabled, other };

[[nodiscard]] LinkFailure linkFailureOf(std::exception_ptr error);

// (provider, identity token, nonce) -> adds the identity to the signed-in user.
using LinkIdentity = std::function<QCoro::Task<void>(QString, QString, std::optional<QString>)>;

class AccountLinking {
 public:
  AccountLinking(SocialTokens tokens, LinkIdentity link) : tokens_(tokens), link_(std::move(link)) {}
  QCoro::Task<void> connectGoogle();
  QCoro::Task<void> connectApple();

 private:
  SocialTokens tokens_;
  LinkIdentity link_;
};

inline const pobi::Provider<SocialTokens> socialTokensProvider{
    QStringLiteral("socialTokensProvider"),
    [](pobi::Ref&) { return SocialTokens(pobi::Device::instance().identitySheets()); }};

AccountLinking makeAccountLinking(pobi::Ref& ref);
inline const pobi::Provider<AccountLinking> accountLinkingProvider{QStringLiteral("accountLinkingProvider"),
                                                                   makeAccountLinking};

}  // namespace app
