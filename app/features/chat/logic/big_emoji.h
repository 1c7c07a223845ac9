#pragma once
// A message made of a few emojis and nothing else is drawn in large type.
#include <QString>

#include <optional>

namespace app {

inline constexpr int kBigEmojiMax = 6;

// The number of emojis (1 to 6) when the trimmed body is only emojis and white space, else none.
[[nodiscard]] std::optional<int> bigEmojiCount(const QString& text);

}  // namespace app
