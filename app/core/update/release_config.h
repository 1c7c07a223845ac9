#pragma once
// The release configuration row of this platform: the lowest build that may still be used and where
// to get a newer one.

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace app {

inline constexpr const char* kReleasePlatform = "macos";

class ReleaseConfigFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReleaseConfig {
  int minSupportedBuild = 0;
  QString storeUrl;
  std::optional<QString> apkUrl;
  std::optional<QString> message;

  // Raises ReleaseConfigFormatError without "min_supported_build", "latest_build" or "store_url",
  // or with a value of another type.
  [[nodiscard]] static ReleaseConfig fromRow(const QJsonObject& row);
  bool operator==(const ReleaseConfig&) const = default;
};

// A direct download is offered only over https, without user information, on the backend's own host.
[[nodiscard]] std::optional<QUrl> apkLinkFrom(const std::optional<QString>& apkUrl,
                                              const std::optional<QString>& ownHost);

// The store page the wall opens: only an https link is opened.
[[nodiscard]] std::optional<QUrl> storeLinkFrom(const QString& storeUrl);

// The host of the loaded configuration's backend address, else of the built-in one; none when
// neither parses.
[[nodiscard]] std::optional<QString> ownBackendHost();

}  // namespace app
