#pragma once
// The tiny picture a chat media message carries in its own row, so its bubble paints a blurred
// placeholder before the real thumbnail arrives: Base64 of a PNG at most 20 pixels on its longer
// side, never longer than 4,000 characters.
#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace app {

inline constexpr int kMicroPreviewSide = 20;
inline constexpr int kMicroPreviewMaxChars = 4000;
inline constexpr int kMicroPreviewMemo = 300;

// None for empty or undecodable bytes, or when the text would be too long.
QCoro::Task<std::optional<QString>> microPreviewOf(QByteArray bytes);
// The PNG bytes of a preview, memoised (the oldest of 300 entries goes first); none for an absent,
// too long or malformed text.
[[nodiscard]] std::optional<QByteArray> microPreviewBytes(const std::optional<QString>& text);
// Whether the memo holds the text (tests).
[[nodiscard]] bool microPreviewRemembered(const QString& text);

}  // namespace app
