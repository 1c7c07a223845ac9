/*
 * Maps a document's asset path to its web address by exact match in a fixed table, and reads its
 * text from the resources built into the app.
 */
#include "app/core/legal/legal_docs.h"

#include <QFile>

namespace app {

std::optional<QUrl> legalWebUrl(const QString& asset) {
  static const std::pair<const char*, const char*> kPaths[] = {
      {kTermsAsset, "/terms"}, {kPrivacyAsset, "/privacy"}, {kDpaAsset, "/dpa"}, {kCopyrightAsset, "/copyright"}};
  for (const auto& [a, path] : kPaths)
    if (asset == QLatin1String(a)) return QUrl(QStringLiteral(POBI_LEGAL_SITE) + QLatin1String(path));
  return std::nullopt;
}

std::optional<QString> loadLegalAsset(const QString& asset) {
  // "assets/legal/terms.md" becomes ":/assets/legal/terms.md", a Qt resource path.
  QFile file(QStringLiteral(":/") + asset);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

}  // namespace app
