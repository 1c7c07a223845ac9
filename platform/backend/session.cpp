/*
 * Converts the authentication service's token answers into Session values and back, reads the
 * claims of a JWT, and produces the random and hashed strings used for PKCE and nonces. Reading an
 * answer falls back on the token's own claims when no numeric expiry was sent, so the claim
 * decoder also serves Session. The functions share no state; the current time is passed in by the
 * caller.
 */
#include "platform/backend/session.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace pobi {

namespace {

// The buffer is filled as whole 32-bit words, so count must be a multiple of four. The callers
// here ask for 48 and 32 bytes, which are 12 and 8 words.
QByteArray sessionRandomBytes(int count) {
  QByteArray bytes(count, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data() + count));
  return bytes;
}

QString sessionBase64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QJsonArray AuthUser::identities() const { return json_.value(QLatin1String("identities")).toArray(); }

// A missing key, a JSON null and a non-string value all give nullopt, while an empty string counts
// as present.
std::optional<QString> AuthUser::optionalText(const QString& key) const {
  const QJsonValue v = json_.value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// Only a non-empty access_token is required. Other missing fields keep their defaults or become
// empty.
std::optional<Session> Session::fromJson(const QJsonObject& json, qint64 nowSecs) {
  const QString access = json.value(QLatin1String("access_token")).toString();
  if (access.isEmpty()) return std::nullopt;
  Session s;
  s.accessToken = access;
  s.refreshToken = json.value(QLatin1String("refresh_token")).toString();
  if (json.value(QLatin1String("token_type")).isString()) s.tokenType = json.value(QLatin1String("token_type")).toString();
  s.expiresIn = json.value(QLatin1String("expires_in")).toInteger();
  // The expiry comes from the first source that has it: a numeric expires_at, the token's exp
  // claim, then nowSecs plus expires_in. With nowSecs 1000 and expires_in 3600 the last gives
  // 4600.
  const QJsonValue at = json.value(QLatin1String("expires_at"));
  if (at.isDouble()) {
    s.expiresAt = at.toInteger();
  } else if (auto claims = decodeJwtClaims(access); claims && claims->value(QLatin1String("exp")).isDouble()) {
    s.expiresAt = claims->value(QLatin1String("exp")).toInteger();
  } else {
    s.expiresAt = nowSecs + s.expiresIn;
  }
  // A missing lifetime is derived from the expiry; one already past gives 0, not a negative
  // number.
  if (s.expiresIn == 0) s.expiresIn = std::max<qint64>(0, s.expiresAt - nowSecs);
  if (json.value(QLatin1String("provider_token")).isString()) s.providerToken = json.value(QLatin1String("provider_token")).toString();
  if (json.value(QLatin1String("provider_refresh_token")).isString()) {
    s.providerRefreshToken = json.value(QLatin1String("provider_refresh_token")).toString();
  }
  s.user = AuthUser(json.value(QLatin1String("user")).toObject());
  return s;
}

// Writes the keys that fromJson reads. As expires_at goes out as a number, reading the object back
// later keeps the original expiry whatever nowSecs is then.
QJsonObject Session::toJson() const {
  QJsonObject o{{"access_token", accessToken},
                {"refresh_token", refreshToken},
                {"token_type", tokenType},
                {"expires_in", expiresIn},
                {"expires_at", expiresAt},
                {"user", user.toJson()}};
  if (providerToken) o.insert(QStringLiteral("provider_token"), *providerToken);
  if (providerRefreshToken) o.insert(QStringLiteral("provider_refresh_token"), *providerRefreshToken);
  return o;
}

std::optional<QJsonObject> decodeJwtClaims(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() < 2) return std::nullopt;
  QByteArray payload = parts.at(1).toLatin1();
  // The decoder below uses the standard alphabet, so the URL-safe characters are mapped back and
  // the length padded to a multiple of four: six characters gain two '='.
  payload.replace('-', '+').replace('_', '/');
  while (payload.size() % 4 != 0) payload.append('=');
  const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
  // Valid JSON that is not an object, such as an array, is refused too.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

// 48 bytes encode to 64 characters, within the 43 to 128 that PKCE allows.
QString generatePkceVerifier() { return sessionBase64Url(sessionRandomBytes(48)); }

// The digest is taken over the verifier's text, not over the random bytes behind it; its 32 bytes
// encode to 43 characters.
QString pkceChallengeFor(const QString& verifier) {
  return sessionBase64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString generateRawNonce() { return sessionBase64Url(sessionRandomBytes(32)); }

}  // namespace pobi
