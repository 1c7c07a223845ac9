/*
 * Compares names run by run: both are cut into digit and other runs, paired numbers compare by
 * value, and other pairs as lower-case text.
 */
#include "app/core/util/natural_order.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace app {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Maximal runs of ASCII digits and of everything else, in order.
std::vector<QStringView> chunksOf(const QString& s) {
  std::vector<QStringView> chunks;
  qsizetype start = 0;
  for (qsizetype i = 1; i <= s.size(); ++i) {
    // The end test comes first, so `s[i]` is not read past the text. "Flat 10" gives "Flat " and
    // "10"; an empty text gives no runs.
    if (i == s.size() || isAsciiDigit(s[i]) != isAsciiDigit(s[start])) {
      chunks.push_back(QStringView(s).mid(start, i - start));
      start = i;
    }
  }
  return chunks;
}

std::optional<qint64> wholeNumber(QStringView chunk) {
  if (chunk.isEmpty() || !isAsciiDigit(chunk.front())) return std::nullopt;
  bool ok = false;
  const qint64 v = chunk.toLongLong(&ok);
  // Digits too large for qint64 give none, and that pair is compared as text.
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

}  // namespace

int naturalCompare(const QString& a, const QString& b) {
  const auto ca = chunksOf(a);
  const auto cb = chunksOf(b);
  const size_t n = std::min(ca.size(), cb.size());
  for (size_t i = 0; i < n; ++i) {
    const auto na = wholeNumber(ca[i]);
    const auto nb = wholeNumber(cb[i]);
    if (na && nb) {
      if (*na != *nb) return *na < *nb ? -1 : 1;
      continue;
    }
    const int c = ca[i].toString().toLower().compare(cb[i].toString().toLower());
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (ca.size() == cb.size()) return 0;
  // With all shared runs equal, the name with fewer comes first: "A" before "A1".
  return ca.size() < cb.size() ? -1 : 1;
}

}  // namespace app
