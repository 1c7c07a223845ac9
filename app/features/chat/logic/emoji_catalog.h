#pragma once
// The emoji sheet's built-in catalogue, by group and searchable by English name.
#include <QList>
#include <QString>

namespace app {

enum class EmojiGroup { smileys, people, animals, food, travel, activities, objects, symbols, flags };

struct EmojiEntry {
  QString emoji;  // one or more code points
  QString name;   // the English short name, "grinning face", "flag: United Kingdom"
  EmojiGroup group;
};

// 1812 entries, each emoji once without skin-tone variants, group after group in the order above.
[[nodiscard]] const QList<EmojiEntry>& emojiCatalog();
// Entries whose name holds every word of the query, best first: the exact name, then names that
// start with it, then names with a word that starts with it. Empty for a blank query.
[[nodiscard]] QList<EmojiEntry> searchEmojis(const QString& query);

}  // namespace app
