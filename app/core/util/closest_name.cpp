/*
 * Finds the name nearest to a query by edit distance, trying each lower-cased name whole and then
 * word by word, and gives up as soon as a name contains the query.
 */
#include "app/core/util/closest_name.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace app {

namespace {

// Levenshtein distance in two rows: `prev` holds the distances from the part of `a` read so far to
// every prefix of `b`. "ana" and "anna" give 1.
int editDistance(const QString& a, const QString& b) {
  std::vector<int> prev(size_t(b.size()) + 1), cur(size_t(b.size()) + 1);
  for (qsizetype j = 0; j <= b.size(); ++j) prev[size_t(j)] = int(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    cur[0] = int(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int replace = prev[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[size_t(j)] = std::min({prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1, replace});
    }
    std::swap(prev, cur);
  }
  return prev[size_t(b.size())];
}

}  // namespace

std::optional<QString> closestName(const QString& query, const QStringList& names) {
  const QString q = query.trimmed().toLower();
  const qsizetype n = q.size();
  if (n < 3) return std::nullopt;
  // Three characters give (3 + 2) / 3 = 1 edit, four give 2, and longer queries are held at 2.
  const int allowed = std::clamp(int((n + 2) / 3), 1, 2);
  int best = allowed + 1;
  std::optional<QString> bestName;
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  for (const QString& name : names) {
    const QString s = name.toLower();
    // Ends the whole search, even if an earlier name was already near.
    if (s.contains(q)) return std::nullopt;
    QStringList candidates{s};
    for (const QString& word : s.split(kSpaces))
      if (!candidates.contains(word)) candidates << word;
    for (QString c : candidates) {
      if (c.isEmpty()) continue;
      // Long candidates cost no more than short ones: only their first n characters count.
      if (c.size() > n + 2) c.truncate(n);
      const int d = editDistance(q, c);
      // Strictly less, so the earlier name wins a tie.
      if (d < best) {
        best = d;
        bestName = name;
      }
    }
  }
  return best <= allowed ? bestName : std::nullopt;
}

}  // namespace app
