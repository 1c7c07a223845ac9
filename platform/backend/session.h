#pragma once
// The signed-in state of the authentication service: user, session, token claims, and the PKCE
// helpers. Plain values; the AuthClient owns the live one.
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace pobi {

class AuthUser {
 public:
  AuthUser() = default;
  explicit AuthUser(QJsonObject json) : json_(std::move(json)) {}

  [[nodiscard]] QString id() const { return json_.value(QLatin1String("id")).toString(); }
  [[nodiscard]] std::optional<QString> email() const { return optionalText(QStringLiteral("email")); }
  [[nodiscard]] std::optional<QString> phone() const { return optionalText(QStringLiteral("phone")); }
  [[nodiscard]] std::optional<QString> phoneConfirmedAt() const { return optionalText(QStringLiteral("phone_confirmed_at")); }
  [[nodiscard]] std::optional<QString> emailConfirmedAt() const { return optionalText(QStringLiteral("email_confirmed_at")); }
  [[nodiscard]] QJsonObject userMetadata() const { return json_.value(QLatin1String("user_metadata")).toObject(); }
  [[nodiscard]] QJsonObject appMetadata() const { return json_.value(QLatin1String("app_metadata")).toObject(); }
  [[nodiscard]] QJsonArray identities() const;
  [[nodiscard]] const QJsonObject& toJson() const { return json_; }

 private:
  [[nodiscard]] std::optional<QString> optionalText(const QString& key) const;
  QJsonObject json_;
};

struct Session {
  QString accessToken;
  QString refreshToken;
  QString tokenType = QStringLiteral("bearer");
  qint64 expiresIn = 0;  // seconds
  qint64 expiresAt = 0;  // epoch seconds
  std::optional<QString> providerToken;
  std::optional<QString> providerRefreshToken;
  AuthUser user;

  // From the service's token answer; expires_at is worked out from nowSecs when missing.
  [[nodiscard]] static std::optional<Session> fromJson(const QJsonObject& json, qint64 nowSecs);
  [[nodiscard]] QJsonObject toJson() const;
  [[nodiscard]] bool expiresWithin(qint64 seconds, qint64 nowSecs) const { return expiresAt - nowSecs < seconds; }
};

// The claims of a JWT (the second dot-separated part, base64url with or without padding);
// none when the token cannot be read.
[[nodiscard]] std::optional<QJsonObject> decodeJwtClaims(const QString& token);

// PKCE (S256): a fresh verifier and its challenge.
[[nodiscard]] QString generatePkceVerifier();
[[nodiscard]] QString pkceChallengeFor(const QString& verifier);
// A random nonce for identity-token sign-in (the provider gets its SHA-256 digest).
[[nodiscard]] QString generateRawNonce();

}  // namespace pobi

Q_DECLARE_METATYPE(pobi::Session)
