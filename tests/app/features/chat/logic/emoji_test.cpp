/*
 * Pins the emoji helpers with fixed inputs: the catalogue's size and order, the ranking of search
 * hits, the texts accepted as reactions, the recent list and the count of emoji in emoji-only
 * messages. The tests share no state and call plain functions, so they can run in any order.
 * Catalogue and ranking checks read the real catalogue, so a change to its data can fail them
 * without a change in logic.
 */
#include "app/features/chat/logic/big_emoji.h"
#include "app/features/chat/logic/emoji_catalog.h"
#include "app/features/chat/logic/emoji_rules.h"

#include "platform/backend/errors.h"

#include <gtest/gtest.h>

namespace emoji_test {

QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(ChatEmoji, CatalogueShape) {
  const QList<app::EmojiEntry>& all = app::emojiCatalog();
  ASSERT_EQ(all.size(), 1812);
  EXPECT_EQ(all[0].emoji, u8("😀"));
  EXPECT_EQ(all[0].name, "grinning face");
  EXPECT_EQ(all[1].name, "grinning face with big eyes");
  QSet<QString> seen;
  for (qsizetype i = 0; i < all.size(); ++i) {
    // Group numbers may repeat but not fall, so the entries of one group stand together. The first
    // entry has no predecessor to compare with.
    if (i > 0) EXPECT_LE(static_cast<int>(all[i - 1].group), static_cast<int>(all[i].group)) << i;
    EXPECT_FALSE(seen.contains(all[i].emoji)) << all[i].name.toStdString();
    seen.insert(all[i].emoji);
    EXPECT_FALSE(all[i].name.contains("skin tone")) << all[i].name.toStdString();
  }
  EXPECT_EQ(all.last().group, app::EmojiGroup::flags);
}

TEST(ChatEmoji, SearchRanksExactThenPrefixThenWord) {
  EXPECT_TRUE(app::searchEmojis("   ").isEmpty());
  const QList<app::EmojiEntry> both = app::searchEmojis("face smiling");
  // The name holds "face with smiling", not "face smiling", so the typed words must be matched
  // separately and not as one phrase.
  EXPECT_TRUE(std::any_of(both.begin(), both.end(),
                          [](const app::EmojiEntry& e) { return e.name == "grinning face with smiling eyes"; }));
  const QList<app::EmojiEntry> grinning = app::searchEmojis(" Grinning Face ");
  ASSERT_GE(grinning.size(), 2);
  EXPECT_EQ(grinning[0].name, "grinning face");
  EXPECT_EQ(grinning[1].name, "grinning face with big eyes");
  // "cat" begins "cat" and "cat face" (1) before "grinning cat" (2) before "black cat"... all hold it.
  const QList<app::EmojiEntry> cats = app::searchEmojis("cat");
  ASSERT_FALSE(cats.isEmpty());
  EXPECT_EQ(cats[0].name, "cat");  // exact
  // The -1 means none found. If every hit began with "cat", firstWordMatch would stay -1 and the
  // comparison below would fail, so the search must also return a name with "cat" further in.
  qsizetype firstWordMatch = -1;
  qsizetype lastPrefix = -1;
  for (qsizetype i = 0; i < cats.size(); ++i) {
    if (cats[i].name.startsWith("cat")) lastPrefix = i;
    if (firstWordMatch < 0 && !cats[i].name.startsWith("cat")) firstWordMatch = i;
  }
  EXPECT_LT(lastPrefix, firstWordMatch);
}

TEST(ChatEmoji, ReactionTexts) {
  struct Case {
    QString text;
    bool allowed;
  };
  // The last two rows straddle the length limit: one more of the same emoji turns an allowed text
  // into a refused one. A trailing space is enough to refuse an emoji.
  const Case cases[] = {
      {u8("👍"), true},
      {u8("👨‍👩‍👧‍👦"), true},  // seven code points joined
      {u8("❤️"), true},
      {"ok", false},
      {"+1", false},
      {u8("👍 "), false},
      {"", false},
      {u8("😀😀😀😀😀😀😀😀😀😀😀😀"), true},
      {u8("😀😀😀😀😀😀😀😀😀😀😀😀😀"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(app::isReactionEmojiAllowed(c.text), c.allowed) << c.text.toStdString();

  EXPECT_TRUE(app::isCheckViolation(std::make_exception_ptr(pobi::PostgrestException("bad", QStringLiteral("23514")))));
  EXPECT_FALSE(app::isCheckViolation(std::make_exception_ptr(pobi::PostgrestException("dup", QStringLiteral("23505")))));
  // The code counts only when a PostgrestException carries it; the same digits as another
  // exception's message do not.
  EXPECT_FALSE(app::isCheckViolation(std::make_exception_ptr(std::runtime_error("23514"))));
  EXPECT_FALSE(app::isCheckViolation(nullptr));
}

TEST(ChatEmoji, RecentList) {
  EXPECT_EQ(app::rememberRecentEmoji({"a", "b", "c"}, "b"), (QStringList{"b", "a", "c"}));
  QStringList full;
  // Fills the list with "0" to "13". Adding a new entry pushes out the oldest, "13", so "12"
  // becomes the last.
  for (int i = 0; i < 14; ++i) full.append(QString::number(i));
  const QStringList next = app::rememberRecentEmoji(full, "new");
  EXPECT_EQ(next.size(), 14);
  EXPECT_EQ(next.first(), "new");
  EXPECT_EQ(next.last(), "12");
}

TEST(ChatEmoji, BigEmojiCount) {
  struct Case {
    QString text;
    std::optional<int> want;
  };
  // Joined sequences, skin tones and flags count as one emoji, and spaces are skipped. Nothing to
  // count gives nullopt rather than 0, as do a seventh emoji and any ordinary text beside one.
  const Case cases[] = {
      {u8("👍"), 1},
      {u8(" 👍 👍 "), 2},
      {u8("🇬🇧"), 1},
      {u8("👍🏽👨‍👩‍👧"), 2},
      {u8("🏴󠁧󠁢󠁳󠁣󠁴󠁿"), 1},  // a tag sequence flag
      {u8("😀😀😀😀😀😀"), 6},
      {u8("😀😀😀😀😀😀😀"), std::nullopt},
      {u8("👍 yes"), std::nullopt},
      {u8("1️⃣"), std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(app::bigEmojiCount(c.text), c.want) << c.text.toStdString();
}

}  // namespace emoji_test
