/*
 * Turns a release row into a ReleaseConfig, throwing on a missing or mistyped required field, and
 * turns link texts into URLs that may be opened. The link functions answer none instead of
 * throwing, so a bad link costs only the link and not the whole configuration.
 */
#include "app/core/update/release_config.h"

#include "app/core/env/app_config.h"

#include <cmath>

namespace app {

namespace {

int wholeNumber(const QJsonObject& row, const char* key) {
  // A missing key reads as undefined and fails isDouble. JSON numbers are doubles, so 12.0 passes
  // and 12.5 throws.
  const QJsonValue v = row.value(QLatin1String(key));
  if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()))
    throw ReleaseConfigFormatError(std::string("release config: ") + key + " is not a whole number");
  return v.toInt();
}

std::optional<QString> optionalText(const QJsonObject& row, const char* key) {
  const QJsonValue v = row.value(QLatin1String(key));
  // Absent and null both mean none; an empty text stays a present value.
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isString()) throw ReleaseConfigFormatError(std::string("release config: ") + key + " is not text");
  return v.toString();
}

}  // namespace

ReleaseConfig ReleaseConfig::fromRow(const QJsonObject& row) {
  ReleaseConfig c;
  // Both numbers must be whole, but only the minimum is kept; the other is read just for the
  // check.
  c.minSupportedBuild = wholeNumber(row, "min_supported_build");
  (void)wholeNumber(row, "latest_build");
  const QJsonValue store = row.value(QLatin1String("store_url"));
  if (!store.isString()) throw ReleaseConfigFormatError("release config: store_url is not text");
  c.storeUrl = store.toString();
  c.apkUrl = optionalText(row, "apk_url");
  c.message = optionalText(row, "message");
  return c;
}

std::optional<QUrl> apkLinkFrom(const std::optional<QString>& apkUrl, const std::optional<QString>& ownHost) {
  if (!apkUrl || !ownHost || ownHost->isEmpty()) return std::nullopt;
  const QUrl url(apkUrl->trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  if (url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()) return std::nullopt;
  // The whole host must match, without regard to case; a subdomain of the own host is refused.
  if (url.host().toLower() != ownHost->toLower()) return std::nullopt;
  return url;
}

std::optional<QUrl> storeLinkFrom(const QString& storeUrl) {
  const QUrl url(storeUrl.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  return url;
}

std::optional<QString> ownBackendHost() {
  // The built-in address serves only while no configuration is loaded; a loaded address that does
  // not parse gives none.
  const QString address = AppConfig::current ? AppConfig::current->backendUrl : QStringLiteral(POBI_BUILD_BACKEND_URL);
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url.host();
}

}  // namespace app
