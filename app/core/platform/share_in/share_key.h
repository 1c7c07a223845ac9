#pragma once
// Whether the share account the phone side keeps ("user/session/saved at", seconds since 1970 UTC) is
// this member's, for this session, and saved less than 30 days ago; else a fresh key is minted.

#include <QString>

#include <optional>

namespace app {

inline constexpr qint64 kShareKeyFreshSeconds = 2'592'000;  // 30 days

[[nodiscard]] bool shareKeyHolds(const std::optional<QString>& account, const QString& userId,
                                 const std::optional<QString>& sessionId, qint64 nowSeconds);

}  // namespace app
