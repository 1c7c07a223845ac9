/*
 * Reads the platform's release row and the installed build number and compares the two. A row that
 * is missing or unreadable yields no configuration and so no wall, while a build text that does
 * not parse counts as build 0.
 */
#include "app/core/update/update_providers.h"

#include "app/core/session/app_providers.h"

#include <QDebug>

namespace app {

QString appBuildNumberText() { return QStringLiteral(POBI_BUILD_NUMBER); }

int parseBuildNumber(const QString& text) {
  if (text.isEmpty()) return 0;
  // Checked by hand because toInt also accepts a sign and surrounding spaces: "+12" gives 0 here.
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  bool ok = false;
  const int n = text.toInt(&ok);
  // Digits beyond the range of int, such as "99999999999", give 0 as well.
  return ok ? n : 0;
}

QCoro::Task<std::optional<ReleaseConfig>> readReleaseConfig(pobi::Ref& ref) {
  try {
    pobi::BackendClient* client = ref.read(supabaseClientProvider);
    const auto row = co_await client->from(QStringLiteral("app_release_config"))
                         .select(QStringLiteral("*"))
                         .eq(QStringLiteral("platform"), QString::fromLatin1(kReleasePlatform))
                         .maybeSingle();
    if (!row) co_return std::nullopt;
    // A format error thrown here lands in the catch below and ends as none.
    co_return ReleaseConfig::fromRow(*row);
  } catch (const std::exception& e) {
    qDebug().noquote() << "release config unreadable, gate stays open: " + QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << "release config unreadable, gate stays open: unknown failure";
  }
  co_return std::nullopt;
}

std::optional<ReleaseConfig> updateRequired(const pobi::AsyncValue<std::optional<ReleaseConfig>>& config,
                                            const pobi::AsyncValue<int>& build) {
  const auto* c = config.valueOrNull();
  const int* b = build.valueOrNull();
  // `c` is null without a value; `*c` is empty when the value holds no configuration.
  if (!c || !*c || !b) return std::nullopt;
  // With a minimum of 40, build 39 gets the configuration and build 40 none.
  if (*b < (*c)->minSupportedBuild) return *c;
  return std::nullopt;
}

std::optional<ReleaseConfig> updateRequiredFrom(pobi::WatchScope& scope) {
  return updateRequired(scope.watch(releaseConfigProvider), scope.watch(currentBuildProvider));
}

}  // namespace app
