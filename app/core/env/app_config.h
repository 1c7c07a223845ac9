#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

namespace app {

// Where the app finds its backend and services. Built once at start-up.
struct AppConfig {
  QString backendUrl;
  QString backendKey;
  std::optional<QString> mapTileKey;
  std::optional<QString> reportAddress;
  // More gateways of the same backend, tried in turn when the one in use stops answering.
  QStringList otherBackendUrls = {};

  // Every gateway's address, the first one first, as the backend client takes them.
  [[nodiscard]] QString backendAddresses() const;

  // The configuration main() loaded; none before that, never changed after.
  static std::optional<AppConfig> current;
};

// Points the developer build at another file than "env/dev.json" in the working folder.
inline constexpr const char* kEnvFileVariable = "POBI_ENV_FILE";

// The build's own values, or in a developer build the file "env/dev.json".
// Never fails: anything wrong gives none.
QCoro::Task<std::optional<AppConfig>> loadAppConfig();

// Whether this build reads its configuration from the developer file.
[[nodiscard]] bool usesDevConfigFile();
// $POBI_ENV_FILE, else "env/dev.json" under the working folder.
[[nodiscard]] QString devConfigPath();
// Reads the developer file: a JSON object with text values under "SUPABASE_URL",
// "SUPABASE_ANON_KEY", "MAPTILER_KEY" and "SENTRY_DSN". "SUPABASE_URL" may list several gateways of
// one backend, comma-separated.
[[nodiscard]] std::optional<AppConfig> readDevConfig(const QString& path);
[[nodiscard]] std::optional<AppConfig> parseDevConfig(const QByteArray& json);

}  // namespace app
