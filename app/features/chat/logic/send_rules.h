#pragma once
// The length limit of a text message, counted in code points after trimming.
#include <QString>

namespace app {

inline constexpr int kChatTextMaxCodePoints = 4000;

[[nodiscard]] inline bool bodyTooLong(const QString& text) {
  const QString trimmed = text.trimmed();
  // Counting code points: a character outside the Basic Multilingual Plane counts once.
  qsizetype points = trimmed.size();
  for (qsizetype i = 0; i + 1 < trimmed.size(); ++i) {
    if (trimmed.at(i).isHighSurrogate() && trimmed.at(i + 1).isLowSurrogate()) {
      --points;
      ++i;
    }
  }
  return points > kChatTextMaxCodePoints;
}

}  // namespace app
