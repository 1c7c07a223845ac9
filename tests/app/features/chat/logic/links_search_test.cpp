/*
 * Checks the text side of the chat: cutting message text into plain runs and http or https links,
 * folding text for search, locating matches, merging hit lists and building a database search
 * pattern. The tables pair an input with the complete expected result, so order and exact
 * boundaries count as well as content. The search tests build on one another: folding decides
 * which letters are equal, and the ranges then point back into the unfolded text.
 */
#include "app/core/domain/chat/logic/chat_search.h"
#include "app/features/chat/logic/links.h"

#include <gtest/gtest.h>

namespace links_search_test {

using app::TextRun;

TextRun plain(const QString& text) { return TextRun{text, std::nullopt}; }
// The run keeps the text as typed, while its link is the URL parsed from that same text; a run
// without a link holds nullopt instead.
TextRun link(const QString& text) { return TextRun{text, QUrl(text)}; }

TEST(ChatLinks, SplitTable) {
  struct Case {
    const char* name;
    QString text;
    QList<TextRun> want;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"no link", "just words", {plain("just words")}},
      {"two links and a comma", "see http://a.com, https://b.org/x?y=1",
       {plain("see "), link("http://a.com"), plain(", "), link("https://b.org/x?y=1")}},
      {"link at the start", "https://a.com rocks", {link("https://a.com"), plain(" rocks")}},
      {"in parentheses", "(see https://a.com/p).", {plain("(see "), link("https://a.com/p"), plain(").")}},
      {"no host", "go to http:// now", {plain("go to http:// now")}},
      {"upper-case scheme", "HTTPS://A.COM", {link("HTTPS://A.COM")}},
      {"stops at quotes and brackets", "<https://a.com>\"", {plain("<"), link("https://a.com"), plain(">\"")}},
      {"ftp stays plain", "ftp://a.com", {plain("ftp://a.com")}},
      {"letters beyond ASCII", QString::fromUtf8("see https://例え.jp/パス!"),
       {plain("see "), link(QString::fromUtf8("https://例え.jp/パス")), plain("!")}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::splitLinks(c.text), c.want) << c.name;
}

TEST(ChatSearch, FoldingAndRanges) {
  // أحمد with hamza vs. bare alef; with a vowel mark (fatha U+064E) inside.
  const QString hamza = QString::fromUtf8("أحمد");
  const QString bare = QString::fromUtf8("احمد");
  const QString marked = QString::fromUtf8("أَحمد");
  // Folding replaces the hamza form with a bare alef and drops vowel marks, so all three spellings
  // meet in one string.
  EXPECT_EQ(app::normalForSearch(hamza), bare);
  EXPECT_EQ(app::normalForSearch(marked), bare);
  EXPECT_EQ(app::normalForSearch(QString::fromUtf8("مدرسة على")), QString::fromUtf8("مدرسه علي"));
  EXPECT_EQ(app::normalForSearch("HeLLo"), "hello");

  struct Case {
    const char* name;
    QString text;
    QString query;
    QList<QPair<qsizetype, qsizetype>> want;
  };
  // Ranges are start and end offsets into the original text, the end exclusive. In the second case
  // the match starts at 4 and covers five characters, the fatha included, which gives {4, 9}
  // although the folded word has four letters. A query that folds or trims to nothing matches
  // nowhere.
  const Case cases[] = {
      {"case ignored, no overlaps", "Aaaa aa", "aa", {{0, 2}, {2, 4}, {5, 7}}},
      {"bare query finds hamza and marks", QString::fromUtf8("قال أَحمد"), bare, {{4, 9}}},
      {"marked query finds bare", QString::fromUtf8("x احمد"), marked, {{2, 6}}},
      {"marks between letters are covered", QString::fromUtf8("حَمد"), QString::fromUtf8("حمد"), {{0, 4}}},
      {"spaces only", "abc", "   ", {}},
      {"marks only", "abc", QString::fromUtf8("\u064E\u0640"), {}},
      {"query trimmed", "a cat", " cat ", {{2, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::matchRanges(c.text, c.query), c.want) << c.name;
}

TEST(ChatSearch, MergeHitsAndLikePattern) {
  using app::SearchHit;
  const auto at = [](qint64 us) { return pobi::Instant::fromEpochMicros(us); };
  const QList<SearchHit> local{{at(10), "a"}, {at(30), "b"}};
  const QList<SearchHit> server{{at(20), "c"}, {at(31), "b"}};
  // "b" is in both lists, at 30 and at 31: it comes out once, with the later instant, and the
  // result runs newest first.
  EXPECT_EQ(app::mergeHits(local, server), (QList<SearchHit>{{at(31), "b"}, {at(20), "c"}, {at(10), "a"}}));

  EXPECT_EQ(app::ilikePattern("  50% off "), "%50\\% off%");
  EXPECT_EQ(app::ilikePattern("a_b"), "%a\\_b%");
  EXPECT_EQ(app::ilikePattern("c:\\x"), "%c:\\\\x%");
  // The input is a backslash and a percent sign. Each gets a backslash in front, then the
  // unescaped % wildcards go around the whole.
  EXPECT_EQ(app::ilikePattern("\\%"), "%\\\\\\%%");
}

}  // namespace links_search_test
