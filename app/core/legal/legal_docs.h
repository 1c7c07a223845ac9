#pragma once
// The legal documents that are part of the app, their versions in force, and their web addresses.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace app {

inline constexpr const char* kTermsAsset = "assets/legal/terms.md";
inline constexpr const char* kPrivacyAsset = "assets/legal/privacy.md";
inline constexpr const char* kDpaAsset = "assets/legal/dpa.md";
inline constexpr const char* kCopyrightAsset = "assets/legal/copyright.md";

inline constexpr const char* kTermsVersion = "2026-11-16";
inline constexpr const char* kPrivacyVersion = "2026-11-16";
inline constexpr const char* kDpaVersion = "2026-10-13";
inline constexpr const char* kTrackingNoticeVersion = "2026-11-16";

class AppLocalizations;

// A document handed to the acceptance screens; its label is asked in the language shown.
struct LegalDocItem {
  QString asset;
  std::function<QString(const AppLocalizations&)> label;
};

// The document's address on the public web site, for the four documents of the app only.
[[nodiscard]] std::optional<QUrl> legalWebUrl(const QString& asset);

// The text of one of the app's documents, or none when it cannot be read.
[[nodiscard]] std::optional<QString> loadLegalAsset(const QString& asset);

}  // namespace app
