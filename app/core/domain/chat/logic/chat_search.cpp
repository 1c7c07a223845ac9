#include "app/core/domain/chat/logic/chat_search.h"

#include <QHash>

#include <algorithm>

namespace app {

namespace {

// Tatweel, the Arabic vowel and other marks, superscript alef.
bool droppedForSearch(char16_t u) { return u == 0x0640 || (u >= 0x064B && u <= 0x065F) || u == 0x0670; }

char16_t foldedLetter(char16_t u) {
  switch (u) {
    case 0x0623:
    case 0x0625:
    case 0x0622:
      return 0x0627;
    case 0x0649:
      return 0x064A;
    case 0x0629:
      return 0x0647;
    default:
      return u;
  }
}

// The folded text, and for each of its units the offset of the unit it came from.
QString foldWithMap(const QString& text, QList<qsizetype>* from) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    if (droppedForSearch(u)) continue;
    const QString letter(QChar(foldedLetter(u)));
    const QString lower = letter.toLower();
    out.append(lower.size() == 1 ? lower : letter);
    if (from) from->append(i);
  }
  return out;
}

}  // namespace

QString normalForSearch(const QString& text) { return foldWithMap(text, nullptr); }

QList<QPair<qsizetype, qsizetype>> matchRanges(const QString& text, const QString& query) {
  QList<QPair<qsizetype, qsizetype>> ranges;
  const QString q = normalForSearch(query.trimmed());
  if (q.isEmpty()) return ranges;
  QList<qsizetype> from;
  const QString folded = foldWithMap(text, &from);
  qsizetype a = folded.indexOf(q);
  while (a >= 0) {
    ranges.append({from[a], from[a + q.size() - 1] + 1});
    a = folded.indexOf(q, a + q.size());
  }
  return ranges;
}

QList<SearchHit> mergeHits(const QList<SearchHit>& local, const QList<SearchHit>& server) {
  QHash<QString, SearchHit> byId;
  for (const SearchHit& hit : local) byId.insert(hit.id, hit);
  for (const SearchHit& hit : server) byId.insert(hit.id, hit);
  QList<SearchHit> out = byId.values();
  // Equal instants fall back to the id, so the order is the same on every run.
  std::sort(out.begin(), out.end(), [](const SearchHit& a, const SearchHit& b) {
    return a.at != b.at ? b.at < a.at : a.id < b.id;
  });
  return out;
}

QString ilikePattern(const QString& query) {
  QString escaped = query.trimmed();
  escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  escaped.replace(QStringLiteral("%"), QStringLiteral("\\%"));
  escaped.replace(QStringLiteral("_"), QStringLiteral("\\_"));
  return QStringLiteral("%") + escaped + QStringLiteral("%");
}

}  // namespace app
