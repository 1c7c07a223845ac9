#pragma once
// "@" mentions in chat texts: which members a text names, its runs for drawing, the token being typed
// at the caret, putting a picked member in its place, and the picker's candidates. Offsets are UTF-16
// code units, as the text field counts them.
#include "app/core/auth/profile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The "@" token being typed: from the "@" to the caret, and what follows the "@", lower-cased.
struct MentionQuery {
  qsizetype start = 0;
  qsizetype end = 0;
  QString query;
  bool operator==(const MentionQuery&) const = default;
};

// One run of a message text; a mention run carries its first member's id, or "*" for "@all".
struct MentionSegment {
  QString text;
  std::optional<QString> memberId;
  bool operator==(const MentionSegment&) const = default;
};

// A text field's text and selection; the caret is a collapsed selection.
struct MentionFieldValue {
  QString text;
  qsizetype selectionBase = -1;
  qsizetype selectionExtent = -1;
  bool operator==(const MentionFieldValue&) const = default;
};

[[nodiscard]] bool mentionsEveryone(const QString& text);
// The ids stored with a sent message; "@all" (when allowed) names every listed member but me.
[[nodiscard]] QStringList mentionedIds(const QString& text, const QList<Profile>& members, bool everyoneAllowed,
                                       const QString& myId);
// Plain and mention runs that join back into the whole text; no empty plain run.
[[nodiscard]] QList<MentionSegment> mentionSegments(const QString& text, const QList<Profile>& members,
                                                    bool everyoneAllowed);
[[nodiscard]] std::optional<MentionQuery> activeMentionQuery(const MentionFieldValue& value);
// "@" and the token in place of the typed one, the caret after the following space.
[[nodiscard]] MentionFieldValue insertMention(const MentionFieldValue& value, const MentionQuery& query,
                                              const QString& token);
// The username, else the trimmed full name, else none. The picker's "everyone" entry inserts "all".
[[nodiscard]] std::optional<QString> mentionTokenFor(const Profile& member);
[[nodiscard]] QList<Profile> mentionCandidates(const QString& query, const QList<Profile>& members);

}  // namespace app
