#pragma once
// Search text folding for the in-chat search: letter case, Arabic letter variants and vowel marks are
// ignored, so a search finds what users type inconsistently. Offsets are UTF-16 code units.
#include "platform/backend/instant.h"

#include <QList>
#include <QPair>
#include <QString>

namespace app {

struct SearchHit {
  pobi::Instant at;  // the message's creation instant
  QString id;
  bool operator==(const SearchHit&) const = default;
};

[[nodiscard]] QString normalForSearch(const QString& text);
// Ranges over the unfolded text (start, end exclusive) of every occurrence, without overlaps; a
// range covers any dropped marks between its first and last matched letters.
[[nodiscard]] QList<QPair<qsizetype, qsizetype>> matchRanges(const QString& text, const QString& query);
// Each message once (the server's copy wins), newest first.
[[nodiscard]] QList<SearchHit> mergeHits(const QList<SearchHit>& local, const QList<SearchHit>& server);
// For the server's case-insensitive "like" filter: the query's own "%", "_" and "\" match themselves.
[[nodiscard]] QString ilikePattern(const QString& query);

}  // namespace app
