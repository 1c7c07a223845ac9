/*
 * Searches the emoji catalogue by filtering and then ranking: an entry must contain each query
 * word somewhere in its name, and emojiSearchScore then compares the name with the whole query.
 */
#include "app/features/chat/logic/emoji_catalog.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

// Lower is better, and both texts must already be lower-case. For "flag: united kingdom", "flag"
// scores 1, "king" 2 and "ing" 3.
int emojiSearchScore(const QString& name, const QString& query) {
  static const QRegularExpression wordGaps(QStringLiteral("[\\s:,-]+"));
  if (name == query) return 0;
  if (name.startsWith(query)) return 1;
  const QStringList words = name.split(wordGaps, Qt::SkipEmptyParts);
  const bool wordStarts =
      std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(query); });
  return wordStarts ? 2 : 3;
}

}  // namespace

QList<EmojiEntry> searchEmojis(const QString& query) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return {};
  const QStringList words = q.split(spaces, Qt::SkipEmptyParts);
  QList<QPair<int, EmojiEntry>> scored;
  for (const EmojiEntry& entry : emojiCatalog()) {
    const QString name = entry.name.toLower();
    // Word order does not matter here, so "kingdom united" still finds the flag, but it scores 3
    // because the whole phrase starts nothing.
    if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); })) {
      scored.append({emojiSearchScore(name, q), entry});
    }
  }
  // Stable, so equal scores keep the catalogue's order.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<EmojiEntry> out;
  out.reserve(scored.size());
  for (const auto& s : scored) out.append(s.second);
  return out;
}

}  // namespace app
