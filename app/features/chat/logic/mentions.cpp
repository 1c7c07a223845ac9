/*
 * Turns the members into lower-cased keys, longest first, and walks the text from "@" to "@" for
 * spans that name one of them; named ids and drawn mention runs both come from that walk, so they
 * agree. "@all" is found apart, by a regular expression, and in drawing gives way to a member's
 * name it overlaps. While a mention is being typed, activeMentionQuery() finds the token before
 * the caret, mentionCandidates() filters by its text, and insertMention() writes the picked token
 * over its offsets, which must therefore belong to the same text.
 */
#include "app/features/chat/logic/mentions.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

// The lookbehind refuses an "@" glued to a word, so "bob@all" has no match. The capture is greedy
// over hyphens, so "@all-hands" yields "all-hands" and is not taken for "all".
const QRegularExpression& mentionPattern() {
  static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_@-])@([A-Za-z0-9_.-]+)"));
  return re;
}

// The \z ties the match to the end of the given text, so the caller cuts the text at the caret
// first. A lone "@" matches with an empty capture.
const QRegularExpression& activeToken() {
  static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_@-])@([^\\s@]*)\\z"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

bool isAsciiWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
         u == u'-';
}

// A character just before an "@" that makes it part of a word (an e-mail address, a doubled "@").
bool gluedBefore(QChar c) { return isAsciiWordChar(c) || c == u'@'; }

bool handleRunsOn(QChar c) { return isAsciiWordChar(c) || c == u'.'; }

// Unicode letters and digits continue a full name, so the code point is read whole.
bool nameRunsOn(const QString& text, qsizetype at) {
  const QChar c = text.at(at);
  if (c == u'_' || c == u'-') return true;
  char32_t cp = c.unicode();
  if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
    cp = QChar::surrogateToUcs4(c, text.at(at + 1));
  }
  return QChar::isLetterOrNumber(cp);
}

// Several members can share one key, so it holds a list of ids. isName picks the rule for where
// the key may end.
struct MentionKey {
  QString key;
  QStringList ids;
  bool isName = false;
};

// Half-open range that starts at the "@"; ids is never empty, because a key is created with its
// first id.
struct MentionSpan {
  qsizetype start = 0;
  qsizetype end = 0;
  QStringList ids;
};

QList<MentionKey> mentionKeys(const QList<Profile>& members) {
  QList<MentionKey> keys;
  QHash<QString, qsizetype> index;
  // Keys that are equal in lower case merge: username "ann" of one member and full name "Ann" of
  // another give one key with both ids, ended by the name rule. The index holds positions, which
  // stay right while the list grows and are of no use after the sort.
  auto add = [&](const QString& raw, const QString& id, bool isName) {
    const QString key = raw.toLower();
    auto it = index.constFind(key);
    if (it == index.cend()) {
      index.insert(key, keys.size());
      keys.append(MentionKey{key, {id}, isName});
      return;
    }
    MentionKey& entry = keys[it.value()];
    if (!entry.ids.contains(id)) entry.ids.append(id);
    entry.isName = entry.isName || isName;
  };
  for (const Profile& m : members) {
    if (m.username() && !m.username()->isEmpty()) add(*m.username(), m.id(), false);
    const QString full = m.fullName().value_or(QString()).trimmed();
    if (!full.isEmpty()) add(full, m.id(), true);
  }
  // Longest first; two keys of one length never both fit at one place.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const MentionKey& a, const MentionKey& b) { return a.key.size() > b.key.size(); });
  return keys;
}

QList<MentionSpan> mentionSpans(const QString& text, const QList<Profile>& members) {
  QList<MentionSpan> spans;
  if (!text.contains(u'@')) return spans;
  const QList<MentionKey> keys = mentionKeys(members);
  const qsizetype n = text.size();
  qsizetype from = 0;
  while (from < n) {
    const qsizetype a = text.indexOf(u'@', from);
    if (a < 0) break;
    const qsizetype c = a + 1;
    // Without a match the search goes on right after this "@"; with one it skips the whole span,
    // so spans never overlap.
    qsizetype next = c;
    if (a == 0 || !gluedBefore(text.at(a - 1))) {
      for (const MentionKey& key : keys) {
        const qsizetype k = key.key.size();
        if (c + k > n || QStringView(text).mid(c, k).toString().toLower() != key.key) continue;
        // A key must end where the word ends. With the names "Ann Lee" and "Ann", "@ann lees"
        // fails the longer key on the "s" and falls back to "ann", span 0 to 4.
        if (c + k < n && (key.isName ? nameRunsOn(text, c + k) : handleRunsOn(text.at(c + k)))) continue;
        spans.append(MentionSpan{a, c + k, key.ids});
        next = c + k;
        break;
      }
    }
    from = next;
  }
  return spans;
}

}  // namespace

bool mentionsEveryone(const QString& text) {
  auto it = mentionPattern().globalMatch(text);
  while (it.hasNext()) {
    if (it.next().captured(1).toLower() == QStringLiteral("all")) return true;
  }
  return false;
}

QStringList mentionedIds(const QString& text, const QList<Profile>& members, bool everyoneAllowed,
                         const QString& myId) {
  QStringList out;
  if (everyoneAllowed && mentionsEveryone(text)) {
    // Members named one by one are in this list already, so the spans need no look.
    for (const Profile& m : members) {
      if (m.id() != myId) out.append(m.id());
    }
    return out;
  }
  for (const MentionSpan& span : mentionSpans(text, members)) {
    for (const QString& id : span.ids) {
      if (!out.contains(id)) out.append(id);
    }
  }
  return out;
}

QList<MentionSegment> mentionSegments(const QString& text, const QList<Profile>& members, bool everyoneAllowed) {
  QList<MentionSpan> spans = mentionSpans(text, members);
  if (everyoneAllowed) {
    // A copy, because spans grows inside the loop while the overlap test reads the named ones.
    const QList<MentionSpan> named = spans;
    auto it = mentionPattern().globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      if (m.captured(1).toLower() != QStringLiteral("all")) continue;
      const qsizetype s = m.capturedStart(0);
      const qsizetype e = m.capturedEnd(0);
      // For a member called "All Smith", "@All Smith" spans 0 to 10 and the "@All" at 0 to 4
      // overlaps it, so the member's mention stays.
      const bool overlaps = std::any_of(named.begin(), named.end(),
                                        [&](const MentionSpan& sp) { return s < sp.end && sp.start < e; });
      if (!overlaps) spans.append(MentionSpan{s, e, {QStringLiteral("*")}});
    }
    // The "@all" spans were appended at the end, and the cursor below needs ascending starts.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const MentionSpan& a, const MentionSpan& b) { return a.start < b.start; });
  }
  QList<MentionSegment> out;
  qsizetype cursor = 0;
  for (const MentionSpan& span : spans) {
    if (span.start > cursor) out.append(MentionSegment{text.mid(cursor, span.start - cursor), std::nullopt});
    out.append(MentionSegment{text.mid(span.start, span.end - span.start), span.ids.first()});
    cursor = span.end;
  }
  if (cursor < text.size()) out.append(MentionSegment{text.mid(cursor), std::nullopt});
  return out;
}

std::optional<MentionQuery> activeMentionQuery(const MentionFieldValue& value) {
  const qsizetype p = value.selectionBase;
  // Refuses an unset selection (-1), a selected range, and a caret past the end of the text, whose
  // offset insertMention() could not use.
  if (p < 0 || value.selectionExtent < 0 || p != value.selectionExtent || p > value.text.size()) {
    return std::nullopt;
  }
  const QRegularExpressionMatch m = activeToken().match(value.text.left(p));
  if (!m.hasMatch()) return std::nullopt;
  return MentionQuery{m.capturedStart(0), p, m.captured(1).toLower()};
}

MentionFieldValue insertMention(const MentionFieldValue& value, const MentionQuery& query, const QString& token) {
  const bool spaceFollows = query.end < value.text.size() && value.text.at(query.end) == u' ';
  const QString inserted = QStringLiteral("@") + token + (spaceFollows ? QString() : QStringLiteral(" "));
  QString text = value.text;
  text.replace(query.start, query.end - query.start, inserted);
  // For "hi @an there" with query 3 to 6 and token "ann", the existing space is reused and the
  // caret lands on 3 + 4 + 1 = 8. At the end of the text the space is part of the insertion: 3 + 5
  // = 8.
  const qsizetype caret = query.start + inserted.size() + (spaceFollows ? 1 : 0);
  return MentionFieldValue{text, caret, caret};
}

// Gives the same username or trimmed full name that mentionKeys() indexes, so an inserted token is
// found again later.
std::optional<QString> mentionTokenFor(const Profile& member) {
  if (member.username() && !member.username()->isEmpty()) return *member.username();
  const QString full = member.fullName().value_or(QString()).trimmed();
  if (!full.isEmpty()) return full;
  return std::nullopt;
}

QList<Profile> mentionCandidates(const QString& query, const QList<Profile>& members) {
  const QString q = query.toLower();
  QList<Profile> out;
  for (const Profile& m : members) {
    const std::optional<QString> token = mentionTokenFor(m);
    if (!token) continue;
    // An empty query keeps everyone who has a token; otherwise the token or the name may contain
    // it.
    if (!q.isEmpty() && !token->toLower().contains(q) && !m.name().value_or(QString()).toLower().contains(q)) {
      continue;
    }
    out.append(m);
  }
  std::stable_sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) {
    return a.name().value_or(QString()).toLower() < b.name().value_or(QString()).toLower();
  });
  return out;
}

}  // namespace app
