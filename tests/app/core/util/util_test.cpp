// Identifiers, hashes, natural order, name matching and the sensitive clipboard.
#include "app/core/util/bidi_isolate.h"
#include "app/core/util/closest_name.h"
#include "app/core/util/copy_sensitive.h"
#include "app/core/util/fnv_hash.h"
#include "app/core/util/natural_order.h"
#include "app/core/util/search_match.h"
#include "app/core/util/uuid.h"
#include "platform/device/device.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace app;

namespace {

TEST(NewUuid, VersionFourTextThatNeverRepeats) {
  // The third group must begin with 4, the version, and the fourth with 8, 9, a or b, the variant
  // bits. Capitals are not accepted.
  static const QRegularExpression shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  QSet<QString> seen;
  for (int i = 0; i < 2000; ++i) {
    const QString id = newUuid();
    ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeated identifier would leave fewer than 2000 entries.
  EXPECT_EQ(seen.size(), 2000);
}

TEST(FnvHashHex, StableAcrossRunsAndCountsUtf16Units) {
  const std::pair<QString, const char*> cases[] = {
      {"", "811c9dc5dacd7450"},
      {"abc", "1a47e90b55bf6e90"},
      {"a", "e40c292ca26de923"},
  };
  // The expected values are fixed texts, so a change to the algorithm shows up here even if the
  // hash still agrees with itself within one run.
  for (const auto& [text, hash] : cases) EXPECT_EQ(fnvHashHex(text), QString(hash)) << text.toStdString();
  // One step per UTF-16 unit: a character outside the basic plane is two steps, not four bytes.
  EXPECT_NE(fnvHashHex(QString::fromUtf8("\xF0\x9F\x98\x80")), fnvHashHex(QString::fromUtf8("\xC3\xA9")));
  // The result is 16 hex digits whatever the length of the text.
  EXPECT_EQ(fnvHashHex("x").size(), 16);
}

TEST(NaturalCompare, NumbersByValueTextIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Flat 2", "Flat 10", -1}, {"9", "10", -1},       {"a01", "A1", 0},  {"b", "b2", -1},
      {"1a", "a1", -1},          {"Flat 10", "flat 11", -1}, {"", "", 0},   {"", "a", -1},
      // Too long for a 64-bit number: compared as text.
      {"99999999999999999999", "100000000000000000000", 1},
      {"x-1", "x-2", -1},
  };
  // Only the sign of the comparison is promised, so the result is reduced to -1, 0 or 1 before it
  // is compared.
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  // "a01" equals "A1", because digits count by value and case is ignored. The two very long
  // numbers fall back to text, where "9" sorts after "1", so the smaller number comes last.
  for (const auto& c : cases) {
    EXPECT_EQ(sign(naturalCompare(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    // Swapping the sides must flip the sign; a comparison that broke this rule would not be fit
    // for std::sort.
    EXPECT_EQ(sign(naturalCompare(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
  QStringList flats{"flat 11", "Flat 10", "Flat 2", "Flat 1"};
  std::sort(flats.begin(), flats.end(), [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
  EXPECT_EQ(flats, (QStringList{"Flat 1", "Flat 2", "Flat 10", "flat 11"}));
}

TEST(ClosestName, SuggestsOnlyWhenNothingMatches) {
  struct Case {
    const char* query;
    QStringList names;
    std::optional<QString> answer;
  } cases[] = {
      {"ann", {"Anna", "Bob"}, std::nullopt},  // a real match: no suggestion
      {"maira", {"Maria Lopez", "Tom"}, QString("Maria Lopez")},
      {"ma", {"Mo"}, std::nullopt},  // too short
      {"bpb", {"Bob"}, QString("Bob")},
      {"bpp", {"Bob"}, std::nullopt},  // two edits for three letters
      {"jonh", {"Jon Smith", "John"}, QString("Jon Smith")},  // ties keep the earlier name
      {"  SMTIH ", {"Sarah Smith"}, QString("Sarah Smith")},
      {"xyzzy", {"Anna", "Bob"}, std::nullopt},
      {"abc", {}, std::nullopt},
  };
  // The query is trimmed, compared without case and measured against single words of a name, while
  // the answer is the whole name: "smtih" is close to "Smith" and gives "Sarah Smith". One wrong
  // letter in three is accepted, two are not.
  for (const auto& c : cases) EXPECT_EQ(closestName(c.query, c.names), c.answer) << c.query;
}

TEST(SearchMatches, TrimmedCaseFreeContainment) {
  struct Case {
    const char* query;
    std::vector<std::optional<QString>> texts;
    bool match;
  } cases[] = {
      {"   ", {std::nullopt}, true},
      {"bob", {QString("Ann"), QString("Bobby")}, true},
      {"bob", {std::nullopt, std::nullopt}, false},
      {" BoB ", {QString("jim bob")}, true},
      {"bob", {}, false},
  };
  // A blank query matches even when there is no text to search. Otherwise one containing text is
  // enough, and missing texts are passed over.
  for (const auto& c : cases) EXPECT_EQ(searchMatches(c.query, c.texts), c.match) << c.query;
}

// The desktop clipboard stands in for the system's.
class MemoryClipboard : public pobi::Clipboard {
 public:
  void setText(const QString& t) override { text_ = t; }
  [[nodiscard]] QString text() const override { return text_; }

 private:
  QString text_;
};

class SensitiveCopy : public ::testing::Test {
 protected:
  SensitiveCopy() : scoped(clock) { pobi::Device::instance().setClipboard(board); }
  // SensitiveClipboard is a single instance that outlives the fixture. Running the clock well past
  // the delay and then returning to the front finishes any clearing still due, while the fake
  // clock and the test clipboard are still in place.
  ~SensitiveCopy() override {
    clock.advance(10 * SensitiveClipboard::kClearAfterMs);
    SensitiveClipboard::instance().didChangeAppLifecycleState(Qt::ApplicationActive);
    pobi::Device::instance().setClipboard(nullptr);
  }
  // Declared before scoped, which is built from it and must be destroyed first.
  pobi::FakeClock clock;
  pobi::ScopedClock scoped;
  std::shared_ptr<MemoryClipboard> board = std::make_shared<MemoryClipboard>();
  SensitiveClipboard& sc = SensitiveClipboard::instance();
};

TEST_F(SensitiveCopy, ClearedAfterAMinuteInFrontUnlessReplaced) {
  sc.didChangeAppLifecycleState(Qt::ApplicationActive);
  copySensitive("temp-pass-1");
  EXPECT_EQ(board->text(), "temp-pass-1");
  // The text must last through 59,999 ms and be gone at exactly 60,000.
  clock.advance(59'999);
  EXPECT_EQ(board->text(), "temp-pass-1");
  clock.advance(1);
  EXPECT_EQ(board->text(), "");
  EXPECT_FALSE(sc.isArmed());

  copySensitive("temp-pass-2");
  board->setText("something else");
  // The clipboard now holds something the user copied elsewhere, and the end of the minute must
  // not wipe it.
  clock.advance(60'000);
  EXPECT_EQ(board->text(), "something else");

  // A second copy restarts the minute.
  copySensitive("a");
  clock.advance(30'000);
  copySensitive("b");
  // A full minute has passed since "a" but only 30 seconds since "b", so the first copy's deadline
  // must no longer count.
  clock.advance(30'000);
  EXPECT_EQ(board->text(), "b");
  clock.advance(30'000);
  EXPECT_EQ(board->text(), "");
}

TEST_F(SensitiveCopy, LeavingTheAppKeepsTheText) {
  sc.didChangeAppLifecycleState(Qt::ApplicationActive);
  copySensitive("code-1");
  // Leaving after the copy usually means pasting into another app, so the text stays, even once
  // the app is back in front and the minute is over.
  sc.didChangeAppLifecycleState(Qt::ApplicationInactive);
  sc.didChangeAppLifecycleState(Qt::ApplicationActive);
  clock.advance(60'000);
  EXPECT_EQ(board->text(), "code-1");
  EXPECT_FALSE(sc.isArmed());

  // Not in front when the minute ends, though never left since the copy: cleared on return.
  sc.didChangeAppLifecycleState(Qt::ApplicationInactive);
  // Copied while the app is already out of front, so no departure follows the copy. The clearing
  // falls due after the minute but waits until the app is active again.
  copySensitive("code-2");
  clock.advance(60'000);
  EXPECT_EQ(board->text(), "code-2");
  sc.didChangeAppLifecycleState(Qt::ApplicationActive);
  EXPECT_EQ(board->text(), "");
}

}  // namespace

TEST(BidiIsolate, RunsInsideArabicLinesAreSetApartAndOtherLanguagesStayPlain) {
  // The Unicode first-strong isolate and its closing mark: the text between them takes its own
  // direction and does not disturb the line around it.
  const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
  struct Case {
    const char* lang;
    QStringList parts;
    QString joined;
  } cases[] = {
      {"ar", {"12 Mill Lane"}, fsi + "12 Mill Lane" + pdi},
      {"ar", {"Hannah Housekeeper", QString::fromUtf8("18 ديسمبر، 00:38")},
       fsi + "Hannah Housekeeper" + pdi + QString::fromUtf8(" \u00b7 ") + fsi + QString::fromUtf8("18 ديسمبر، 00:38") + pdi},
      {"ar_EG", {"4 Dock Road"}, fsi + "4 Dock Road" + pdi},
      {"en", {"Hannah Housekeeper", "18 Dec, 00:38"}, QString::fromUtf8("Hannah Housekeeper \u00b7 18 Dec, 00:38")},
      {"de", {"12 Mill Lane"}, "12 Mill Lane"},
  };
  // The parts are isolated one by one, with the dot between them left outside. A region suffix
  // such as "ar_EG" still counts as Arabic, and the English and German lines gain no hidden marks.
  for (const Case& c : cases) EXPECT_EQ(app::joinIsolated(QString::fromLatin1(c.lang), c.parts), c.joined) << c.lang;
  EXPECT_TRUE(app::isRightToLeftLanguage(u"ar"));
  // The language code is compared as a whole, so another code that merely begins with "ar" is not
  // taken for Arabic.
  EXPECT_FALSE(app::isRightToLeftLanguage(u"arn"));
}

// Beside Arabic letters a plain space takes the Arabic face's narrow one and glues " · " to a count.
TEST(BidiIsolate, TheDotBetweenArabicWordsAndCountsKeepsItsRoom) {
  const struct {
    QString text, shown;
  } cases[] = {
      {QString::fromUtf8("الشقق · 1 مخططة"), QString::fromUtf8("الشقق\u2002·\u20021 مخططة")},
      {QString::fromUtf8("مناطق التخزين · 2 · Rose"), QString::fromUtf8("مناطق التخزين\u2002·\u20022\u2002·\u2002Rose")},
      {QStringLiteral("Flats \u00b7 1 planned"), QStringLiteral("Flats \u00b7 1 planned")},
      {QString::fromUtf8("الشقق"), QString::fromUtf8("الشقق")},
  };
  // In a line with Arabic letters the spaces on both sides of a dot become en spaces (U+2002),
  // even between "2" and "Rose". Other spaces, lines without a dot and purely Latin lines stay as
  // they were.
  for (const auto& c : cases) EXPECT_EQ(app::spacedSeparators(c.text), c.shown) << c.text.toStdString();
}
