/*
 * Builds the app's configuration from one of two sources, chosen at compile time by
 * POBI_DEV_CONFIG: values compiled into the build, or a JSON file read from disk. In a developer
 * build the path goes from devConfigPath() to readDevConfig(), which hands the bytes to
 * parseDevConfig(). Both sources give none when the backend address or key is missing, while the
 * map tile key and report address may be absent. loadAppConfig() returns its result and leaves
 * AppConfig::current for the caller to set.
 */
#include "app/core/env/app_config.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace app {

std::optional<AppConfig> AppConfig::current;

// With "a" as the first address and "b", "c" as the others this gives "a,b,c"; with no others it
// is "a" alone, without a trailing comma.
QString AppConfig::backendAddresses() const { return (QStringList{backendUrl} + otherBackendUrls).join(QLatin1Char(',')); }

namespace {

// Absent or null is "no value"; anything present that is not text spoils the file.
struct DevText {
  bool ok = true;
  std::optional<QString> value;
};

DevText devText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isString()) return {false, std::nullopt};
  return {true, v.toString()};
}

// Makes an empty text the same as an absent one, so callers need to test the optional only.
std::optional<QString> devNonEmpty(std::optional<QString> s) {
  if (s && s->isEmpty()) return std::nullopt;
  return s;
}

#ifndef POBI_DEV_CONFIG
std::optional<AppConfig> builtInConfig() {
  AppConfig c{QStringLiteral(POBI_BUILD_BACKEND_URL), QStringLiteral(POBI_BUILD_BACKEND_KEY),
              devNonEmpty(QStringLiteral(POBI_BUILD_MAP_TILE_KEY)), devNonEmpty(QStringLiteral(POBI_BUILD_REPORT_ADDRESS))};
  // A build made without its backend values can't reach anything: show the
  // configuration screen rather than fail on every request.
  if (c.backendUrl.isEmpty() || c.backendKey.isEmpty()) return std::nullopt;
  return c;
}
#endif

}  // namespace

bool usesDevConfigFile() {
#ifdef POBI_DEV_CONFIG
  return true;
#else
  return false;
#endif
}

QString devConfigPath() {
  const QString fromEnv = qEnvironmentVariable(kEnvFileVariable);
  // A variable that is set but empty counts as unset.
  if (!fromEnv.isEmpty()) return fromEnv;
  return QDir::current().filePath(QStringLiteral("env/dev.json"));
}

std::optional<AppConfig> parseDevConfig(const QByteArray& json) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();

  const DevText url = devText(o, "SUPABASE_URL");
  const DevText key = devText(o, "SUPABASE_ANON_KEY");
  if (!url.ok || !key.ok) return std::nullopt;
  if (!url.value || url.value->isEmpty() || !key.value || key.value->isEmpty()) return std::nullopt;

  const DevText tiles = devText(o, "MAPTILER_KEY");
  const DevText reports = devText(o, "SENTRY_DSN");
  // These two may be missing, but a number or an object under either key still rejects the whole
  // file.
  if (!tiles.ok || !reports.ok) return std::nullopt;

  QStringList urls;
  for (const QString& part : url.value->split(QLatin1Char(','))) {
    if (!part.trimmed().isEmpty()) urls.append(part.trimmed());
  }
  // A value such as " , " passes the emptiness test above yet holds no address, and takeFirst()
  // must not run on an empty list.
  if (urls.isEmpty()) return std::nullopt;
  const QString first = urls.takeFirst();
  // "a, ,b" arrives here as first "a" and urls holding "b": blanks are trimmed and empty parts
  // dropped.
  return AppConfig{first, *key.value, devNonEmpty(tiles.value), devNonEmpty(reports.value), urls};
}

std::optional<AppConfig> readDevConfig(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return parseDevConfig(file.readAll());
}

QCoro::Task<std::optional<AppConfig>> loadAppConfig() {
#ifdef POBI_DEV_CONFIG
  co_return readDevConfig(devConfigPath());
#else
  co_return builtInConfig();
#endif
}

}  // namespace app
