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

// What a capped text field keeps of an edit from `before` to `after`: an edit that makes the text
// longer than it was and longer than the limit is cut to its first 4000 code points, never inside a
// surrogate pair; any other edit (a deletion from a text already over the limit) stays as it is.
[[nodiscard]] inline QString capChatBody(const QString& before, const QString& after) {
  const auto points = [](const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
      if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    return n;
  };
  const qsizetype now = points(after);
  if (now <= kChatTextMaxCodePoints || now <= points(before)) return after;
  qsizetype units = 0;
  for (int kept = 0; kept < kChatTextMaxCodePoints && units < after.size(); ++kept)
    units += (after.at(units).isHighSurrogate() && units + 1 < after.size() && after.at(units + 1).isLowSurrogate()) ? 2 : 1;
  return after.left(units);
}

}  // namespace app
