// The index: what a valid one holds, what fails it, who sees what, and the search ranking; then the
// shipped index and bodies, in every language.
#include "app/features/help/data/help_index.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Only English is filled in, so a search in another language has to fall back to it.
QJsonObject texts(const char* en) { return {{"en", en}}; }

// A complete, valid article whose title is its own id; a test passes in extra just the fields it
// cares about.
QJsonObject article(const char* id, QJsonObject extra = {}) {
  QJsonObject a{{"id", id},          {"category", "c1"}, {"glyph", "clock"},  {"roles", QJsonArray{"worker", "manager", "admin"}},
                {"screens", QJsonArray{}}, {"order", 1}, {"start_here", 0}, {"related", QJsonArray{}},
                {"title", texts(id)},  {"line", texts("")}, {"keywords", QJsonObject{}}};
  // Inserting under a key that exists replaces its value. A null QJsonValue keeps the key with
  // null in it, so the "no order" case has an order field that is null, not an absent one.
  for (auto it = extra.begin(); it != extra.end(); ++it) a.insert(it.key(), it.value());
  return a;
}

// The single category matches the "c1" that every article names by default, and it is open to
// workers only.
HelpIndex indexOf(QJsonArray articles) {
  const QJsonObject cat{{"id", "c1"}, {"glyph", "broom"}, {"roles", QJsonArray{"worker"}}, {"order", 1},
                        {"groups", QJsonArray{}}, {"title", texts("Cleaning")}, {"line", texts("")}};
  return HelpIndex::fromJson({{"categories", QJsonArray{cat}}, {"articles", articles}});
}

// Order and duplicates are kept, so comparing these lists also checks sorting and repeats.
QStringList ids(const QList<HelpArticle>& list) {
  QStringList out;
  for (const HelpArticle& a : list) out << a.id;
  return out;
}

QStringList hitIds(const QList<HelpHit>& hits) {
  QStringList out;
  for (const HelpHit& h : hits) out << h.article.id;
  return out;
}

TEST(HelpIndexRead, AViolationFailsTheWholeIndex) {
  struct Case {
    const char* what;
    QJsonObject change;
  };
  // Each row spoils one field of an otherwise valid article, so the throw can be put down to that
  // field.
  const std::vector<Case> cases = {
      {"a role of its own", {{"roles", QJsonArray{"owner"}}}},
      {"a glyph outside the set", {{"glyph", "unicorn"}}},
      {"no order", {{"order", QJsonValue()}}},
      {"a start-here of 1.5", {{"start_here", 1.5}}},
      {"a title that is not a map", {{"title", "Clock"}}},
      {"related that is not a list", {{"related", "x"}}},
  };
  for (const Case& c : cases) EXPECT_THROW((void)indexOf({article("a", c.change)}), HelpIndexError) << c.what;
  EXPECT_THROW((void)HelpIndex::fromJson({{"categories", QJsonArray{}}}), HelpIndexError) << "no articles";
  // The counterpart to the rows above: these two fields may be null, and the default article,
  // which leaves them out, is accepted as well.
  EXPECT_NO_THROW((void)indexOf({article("a", {{"group", QJsonValue()}, {"shot", QJsonValue()}})}));
}

TEST(HelpIndexRead, WhoSeesWhatAndRelatedArticles) {
  // The numbers set up a tie and a reversal. "m" and "all" share 2, so index order decides between
  // them; "w" has 1 and comes before "all" for a worker although it stands later in the index. "z"
  // has 0, which keeps it out of every start-here list.
  const HelpIndex idx = indexOf({article("m", {{"roles", QJsonArray{"manager"}}, {"start_here", 2}}),
                                 article("all", {{"start_here", 2}, {"related", QJsonArray{"m", "nope", "all", "w", "w"}}}),
                                 article("w", {{"roles", QJsonArray{"worker"}}, {"start_here", 1}}),
                                 article("z", {{"start_here", 0}})});
  EXPECT_EQ(ids(idx.startHere(HelpRole::manager)), QStringList({"m", "all"})) << "equal numbers keep index order";
  EXPECT_EQ(ids(idx.startHere(HelpRole::worker)), QStringList({"w", "all"}));
  EXPECT_EQ(ids(idx.startHere(HelpRole::admin)), QStringList({"all"})) << "a manager-only article is not an admin's";
  // Of m, nope, all, w, w, the first is dropped because a worker may not see it and the second
  // because no article has that id. The article's link to itself and the repeated "w" stay, as
  // nothing filters them.
  EXPECT_EQ(ids(idx.relatedOf(*idx.byId("all"), HelpRole::worker)), QStringList({"all", "w", "w"}));
  // Articles are filtered by their own roles, not by the category's: an admin gets two from "c1"
  // here, though the next check shows that the category is not listed for admins.
  EXPECT_EQ(ids(idx.inCategory("c1", HelpRole::admin)), QStringList({"all", "z"}));
  EXPECT_TRUE(idx.categoriesFor(HelpRole::admin).isEmpty()) << "the category is the workers'";
  EXPECT_EQ(helpRoleOf(std::nullopt), HelpRole::worker);
}

TEST(HelpSearch, TiersThenStartHereThenIndexOrder) {
  // Apart from "untitled" and "office", each article is meant to match "clock" in a different
  // place or with a different start-here number. "office" has it in the title but is for managers,
  // so it must be missing from the worker's results.
  const HelpIndex idx = indexOf({
      article("plain-title", {{"title", texts("Clock basics")}}),
      article("start-title", {{"title", QJsonObject{{"en", "The clock"}, {"de", "Die Uhr"}}}, {"start_here", 1}}),
      article("keyword", {{"keywords", QJsonObject{{"en", QJsonArray{"Clocking"}}, {"de", QJsonArray{}}}}}),
      article("line", {{"line", texts("About the clock")}}),
      article("body", {}),
      article("ninety-nine", {{"title", texts("Clock 99")}, {"start_here", 99}}),
      article("untitled", {{"title", QJsonObject{}}}),
      article("office", {{"title", texts("Clock for managers")}, {"roles", QJsonArray{"manager"}}}),
  });
  // The word stands only in the front matter of "body", so that hit proves the raw text is
  // searched. "plain-title" matches in its body too, yet is listed once, at the rank of its title.
  const QHash<QString, QString> bodies{{"body", "---\nclock: front matter\n---\nNothing else"}, {"plain-title", "clock"}};
  struct Case {
    const char* what;
    const char* language;
    const char* query;
    QStringList ids;
  };
  // The query is trimmed and compared without regard to case, so "  CLOCK " finds what "clock"
  // finds. Keywords fall back differently from titles: an empty German list counts as an answer
  // and stops the English "Clocking" from matching.
  const std::vector<Case> cases = {
      {"every tier, start-here first, 99 ties with plain", "en", "  CLOCK ",
       {"start-title", "plain-title", "ninety-nine", "keyword", "line", "body"}},
      {"spaces only", "en", "   ", {}},
      {"spaces inside match as spaces", "en", "the clock", {"start-title", "line"}},
      {"an empty keyword list in the language hides the English one", "de", "clocking", {}},
      {"titled by its id", "en", "untitled", {"untitled"}},
      {"another language falls back to English titles", "fr", "basics", {"plain-title"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hitIds(searchHelp(idx, bodies, c.language, c.query, HelpRole::worker)), c.ids) << c.what;
  const QList<HelpHit> hits = searchHelp(idx, bodies, "en", "clock", HelpRole::worker);
  // In "The clock" the match begins at index 4 and ends before index 9, so end is exclusive.
  EXPECT_EQ(hits[0].start, 4);
  EXPECT_EQ(hits[0].end, 9);
  // The fourth hit is "keyword", whose title does not hold the query, so there is no range to mark
  // and start is -1.
  EXPECT_EQ(hits[3].start, -1);
  EXPECT_EQ(hitIds(searchHelp(idx, {}, "en", "front matter", HelpRole::worker)), QStringList{})
      << "a body not loaded yet gives no match";
  EXPECT_EQ(hitIds(searchHelp(idx, bodies, "en", "front matter", HelpRole::worker)), QStringList{"body"});
}

// The articles that ship: a valid index, a body in every language, and a search per language.
TEST(HelpShipped, EveryArticleInEveryLanguageAndASearchInEach) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(help::assetText(QStringLiteral("assets/help/index.json")).toUtf8(), &error);
  // Nothing below means anything without a parsed index, so the test stops here.
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  const HelpIndex idx = HelpIndex::fromJson(doc.object());
  ASSERT_GE(idx.articles.size(), 8);
  // These codes are both the keys of the text maps and the folder names of the bodies; a new
  // language is checked only once it is added here.
  const QStringList languages{"ar", "de", "en", "es", "fr", "it", "pt"};
  for (const HelpArticle& a : idx.articles) {
    EXPECT_TRUE(idx.categoryOf(a.category).has_value()) << a.id.toStdString();
    for (const QString& l : languages) {
      // This asks only that the key is there; an empty text or keyword list passes.
      EXPECT_TRUE(a.title.contains(l) && a.line.contains(l) && a.keywords.contains(l)) << a.id.toStdString() << " " << l.toStdString();
      EXPECT_NO_THROW((void)help::assetText(QStringLiteral("assets/help/%1/%2.md").arg(l, a.id))) << a.id.toStdString() << " " << l.toStdString();
    }
    // relatedOf leaves out unknown ids silently, so a mistyped one would show up nowhere but here.
    for (const QString& r : a.related) EXPECT_TRUE(idx.byId(r).has_value()) << a.id.toStdString() << " -> " << r.toStdString();
  }
  // German speaks to the member as "du", as the rest of the app does: no formal "Sie" or "Ihr"
  // inside a sentence of an article, a title or a line.
  static const QRegularExpression formal(QStringLiteral(R"((?<=[\w,] )(Sie|Ihnen|Ihre?[mnrs]?)\b)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  // The pattern needs a word character or comma and a space before the pronoun, so "wenn Sie" is
  // caught while a "Sie" that opens a sentence, where it may mean "she" or "they", passes.
  QStringList german;
  for (const HelpCategory& c : idx.categories) german << c.title.value("de") << c.line.value("de");
  for (const HelpArticle& a : idx.articles)
    german << a.title.value("de") << a.line.value("de") << help::assetText(QStringLiteral("assets/help/de/%1.md").arg(a.id));
  for (const QString& text : german) EXPECT_FALSE(formal.match(text).hasMatch()) << text.toStdString();
  struct Case {
    const char* language;
    const char* query;
    const char* first;
  };
  const std::vector<Case> cases = {
      {"en", "clock", "time-clock"},        {"de", "stempel", "time-clock"},   {"es", "fichaje", "time-clock"},
      {"fr", "pointeuse", "time-clock"},    {"it", "timbratura", "time-clock"}, {"pt", "ponto", "time-clock"},
      {"ar", "ساعة الدوام", "time-clock"},  {"de", "fundsachen", "stock-lost-found"}, {"en", "lost", "stock-lost-found"},
  };
  for (const Case& c : cases) {
    // No bodies are passed, so the hit has to come from the index alone.
    const QList<HelpHit> hits = searchHelp(idx, {}, QString::fromLatin1(c.language), QString::fromUtf8(c.query), HelpRole::worker);
    // An assertion rather than an expectation, because the next line reads the first hit.
    ASSERT_FALSE(hits.isEmpty()) << c.language << " " << c.query;
    EXPECT_EQ(hits[0].article.id.toStdString(), c.first) << c.language << " " << c.query;
  }
  EXPECT_FALSE(hitIds(searchHelp(idx, {}, "en", "day list", HelpRole::worker)).contains("day-list")) << "the office's article";
  // The same query finds the article for a manager, which shows that the worker misses it because
  // of the role and not the words.
  EXPECT_TRUE(hitIds(searchHelp(idx, {}, "en", "day list", HelpRole::manager)).contains("day-list"));
}

}  // namespace
