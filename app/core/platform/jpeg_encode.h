#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <optional>

namespace app {

inline constexpr int kJpegQuality = 80;
inline constexpr qint64 kJpegEncodeLimitMs = 10'000;

// JPEG bytes from the host's "pobi/jpeg" encoder, or none (no native side, a platform failure, a null
// answer, or more than 10 s) so the caller falls back to its own encoder. Other failures pass through.
QCoro::Task<std::optional<QByteArray>> encodeJpeg(QByteArray rgba, int width, int height);

}  // namespace app
