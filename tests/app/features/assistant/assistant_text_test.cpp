// The assistant's written answers: the Markdown subset while streaming and finished, the day report
// outline, the source chips, the stored time of day and the tile's shadow.
#include "app/core/domain/assistant/data/assistant_models.h"
#include "app/features/assistant/ui/ai_consent.h"
#include "app/features/assistant/ui/answer_text.h"
#include "app/features/assistant/ui/assistant_canvas.h"
#include "app/features/assistant/ui/memory_screen.h"
#include "app/features/assistant/ui/proposal_card.h"
#include "app/features/assistant/ui/message_bubble.h"
#include "app/features/assistant/ui/report_summary.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <gtest/gtest.h>

namespace assistant_text {

using app::AnswerBlock;
using app::AnswerSpan;
using K = AnswerBlock::Kind;

// Spans become one string that can be compared at a glance: S: marks strong, E: marks emphasis,
// and | separates runs. Strong is tested first, so a span with both flags prints as S: alone, and
// the ***all*** case below cannot tell whether emphasis was set too.
QString describe(const QList<AnswerSpan>& spans) {
  QStringList out;
  // The brackets around the conditional are needed: + binds tighter than ?:, so without them the
  // text would join only the last branch and marked runs would lose it.
  for (const AnswerSpan& s : spans) out << (s.strong ? "S:" : s.emphasis ? "E:" : "") + s.text;
  return out.join(QLatin1Char('|'));
}

// Gives each kind of block its own tag and joins blocks with " / ", so one string shows kind,
// order and content together. An empty list gives an empty string, which is what the single-column
// table case expects.
QString describe(const QList<AnswerBlock>& blocks) {
  QStringList out;
  for (const AnswerBlock& b : blocks) {
    switch (b.kind) {
      case K::para: out << "p:" + b.text; break;
      case K::heading: out << QStringLiteral("h%1:").arg(b.level) + b.text; break;
      case K::bullet: out << "b:" + b.text; break;
      case K::numbered: out << "n" + b.number + ":" + b.text; break;
      case K::rule: out << "rule"; break;
      // Cells are joined by commas and rows by semicolons, as in t[Flat,Who]A,Hannah;B,;C,Harry. A
      // table with no header prints t[], and a row padded with an empty cell shows up as a
      // trailing comma.
      case K::table:
        // This variable is declared straight inside the last case. A case added after it would
        // jump past its initialisation, which C++ rejects unless this one gets its own braces.
        QStringList rows;
        for (const QStringList& r : b.rows) rows << r.join(QLatin1Char(','));
        out << "t[" + b.header.join(QLatin1Char(',')) + "]" + rows.join(QLatin1Char(';'));
        break;
    }
  }
  return out.join(QLatin1String(" / "));
}

TEST(AnswerText, InlineRuns) {
  struct Case {
    const char* text;
    bool streaming;
    const char* runs;
  };
  // Marks inside a word (snake_case_name, 2*3*4) or with spaces around them (a * b * c) stay as
  // typed. The last two rows take the same unclosed ** through both modes: it is hidden while
  // streaming, since its partner may still arrive, and kept as plain text once the answer is
  // finished.
  const Case cases[] = {
      {"We did **12** flats", false, "We did |S:12| flats"},
      {"***all*** of them", false, "S:all| of them"},
      {"a *soft* and _quiet_ word", false, "a |E:soft| and |E:quiet| word"},
      {"snake_case_name and 2*3*4 and a * b * c", false, "snake_case_name and 2*3*4 and a * b * c"},
      {"Still **writ", true, "Still writ"},
      {"Still **writ", false, "Still **writ"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(app::answerSpans(QString::fromUtf8(c.text), c.streaming)), QString::fromUtf8(c.runs)) << c.text;
}

TEST(AnswerText, Blocks) {
  struct Case {
    const char* text;
    bool streaming;
    const char* blocks;
  };
  // Four hashes or a missing space make no heading, so those two lines run together as one
  // paragraph. Four digits make no list number. Rows follow the header's width: "B" is padded to
  // "B," and "extra" is dropped. Without a dashed row the table has no header, and one column
  // alone yields no block. While streaming, a header waits for its dashed row, a table row waits
  // for its line to end, and a bare ## or - at the end is held back.
  const Case cases[] = {
      {"# One\n## Two\n### Three\n#### Four\n#Five", false, "h1:One / h2:Two / h3:Three / p:#### Four #Five"},
      {"1) first\n1234. not a list", false, "n1:first / p:1234. not a list"},
      {"---\n***\n- - -", false, "rule / rule / b:- -"},
      {"one line\nand the next\n\nanother", false, "p:one line and the next / p:another"},
      {"| Flat | Who |\n|---|---|\n| A | Hannah |\n| B |\n| C | Harry | extra |", false,
       "t[Flat,Who]A,Hannah;B,;C,Harry"},
      {"| A | 1 |\n| B | 2 |", false, "t[]A,1;B,2"},
      {"| A |\n| B |", false, ""},
      {"Before\n| Flat | Who |", true, "p:Before"},
      {"Before\n| Flat | Who |\n|---|---|\n| A | Han", true, "p:Before / t[Flat,Who]"},
      {"Before\n| Flat | Who |\n|---|---|\n| A | Hannah |\n", true, "p:Before / t[Flat,Who]A,Hannah"},
      {"Text\n##", true, "p:Text"},
      {"Text\n-", true, "p:Text"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(app::answerBlocks(QString::fromUtf8(c.text), c.streaming)), QString::fromUtf8(c.blocks)) << c.text;
  // The list goes whether it is cut off mid-string or complete, along with the line break before
  // it. Brackets inside a sentence stay.
  EXPECT_EQ(app::withoutTrailingBareList(QStringLiteral("All done.\n[\"Who is la")), QStringLiteral("All done."));
  EXPECT_EQ(app::withoutTrailingBareList(QStringLiteral("All done.\n[\"One\", \"Two\"]")), QStringLiteral("All done."));
  EXPECT_EQ(app::withoutTrailingBareList(QStringLiteral("See [this] list")), QStringLiteral("See [this] list"));
}

TEST(AnswerText, TableFiguresAndForm) {
  // A figure may carry a currency sign, a short unit, a star or bold marks, and a lone dash counts
  // as one too.
  for (const char* figure : {"12", "£12.50", "40 min", "★ 4.5", "—", "**3**"})
    EXPECT_TRUE(app::AnswerTableCard::isFigure(QString::fromUtf8(figure))) << figure;
  // A number followed by an ordinary word is text, as is a word that ends in a number or an empty
  // cell.
  for (const char* word : {"12 apples", "Harbour 2", ""}) EXPECT_FALSE(app::AnswerTableCard::isFigure(QString::fromUtf8(word))) << word;
  AnswerBlock narrow{.kind = K::table, .header = {"Flat", "Who"}, .rows = {{"A", "Hannah"}}};
  EXPECT_TRUE(app::AnswerTableCard::asGrid(narrow));
  AnswerBlock wide = narrow;
  // The limit for this cell lies between 22 and 23 characters. The next value is 26 characters
  // long with its marks but 22 without them, and still fits.
  wide.rows[0][1] = QString(23, QLatin1Char('x'));
  EXPECT_FALSE(app::AnswerTableCard::asGrid(wide));
  wide.rows[0][1] = QStringLiteral("**") + QString(22, QLatin1Char('x')) + QStringLiteral("**");
  EXPECT_TRUE(app::AnswerTableCard::asGrid(wide)) << "marks are not counted";
  // Each cell is a single character, so here it is the four columns that rule out the grid, not
  // the width.
  AnswerBlock four{.kind = K::table, .header = {"a", "b", "c", "d"}, .rows = {{"1", "2", "3", "4"}}};
  EXPECT_FALSE(app::AnswerTableCard::asGrid(four));
}

// A note's day and a proposal's day caption read in the order of the interface's language.
TEST(AssistantDates, DaysFollowTheLanguagesOrder) {
  // Noon UTC is still 28 December in zones from UTC-12 to just short of UTC+12, so a conversion to
  // local time there would not move the expected day.
  const pobi::Instant noon = pobi::Instant::fromDateTime(QDateTime(QDate(2025, 12, 28), QTime(12, 0), Qt::UTC));
  const struct {
    const char* language;
    QString note;
    QString caption;
  } cases[] = {
      {"en", "28 Dec", "Sun, 28 Dec"},
      {"de", "28. Dez.", "So., 28. Dez."},
      {"fr", "28 déc.", "dim. 28 déc."},
  };
  // The current localisation is shared by the whole process, so it is kept here and put back after
  // the loop. The loop uses EXPECT rather than ASSERT, which would return early and leave later
  // tests in another language.
  const auto current = app::AppLocalizations::current();
  for (const auto& c : cases) {
    // dayCaption is given no language, so the current localisation has to be switched before it is
    // called; dateText gets the language as an argument.
    app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale(QString::fromLatin1(c.language))));
    EXPECT_EQ(app::MemoryScreen::dateText(noon, QString::fromLatin1(c.language)), c.note) << c.language;
    EXPECT_EQ(app::ProposalCard::dayCaption(QStringLiteral("2025-12-28")), c.caption) << c.language;
  }
  app::AppLocalizations::setCurrent(current);
  // A day that is not an ISO date comes back unchanged instead of as an empty caption.
  EXPECT_EQ(app::ProposalCard::dayCaption(QStringLiteral("Tuesday")), QStringLiteral("Tuesday"));
}

TEST(ReportSummary, TheOutlineOrNothing) {
  // Text between the title and the first section is dropped. The markers -, * and • are stripped
  // from items, while a number such as "1." stays part of the text.
  const auto two = app::parseReport(QStringLiteral("# Tuesday\nintro dropped\n## Done\n- Rose 4\n\n## Late\n* Harry\n## Next\n"
                                                   "1. keeps its number\n• dot"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->title, QStringLiteral("Tuesday"));
  // This has to be an ASSERT, because the lines below index into the list.
  ASSERT_EQ(two->sections.size(), 3);
  EXPECT_EQ(two->sections[0], (app::ReportSection{QStringLiteral("Done"), {QStringLiteral("Rose 4")}}));
  EXPECT_EQ(two->sections[1].items, QStringList{QStringLiteral("Harry")});
  EXPECT_EQ(two->sections[2].items, (QStringList{QStringLiteral("1. keeps its number"), QStringLiteral("dot")}));
  // A blank title still makes an outline, only without a title, and sections may have no items.
  const auto untitled = app::parseReport(QStringLiteral("# \n## A\n## B"));
  ASSERT_TRUE(untitled);
  EXPECT_FALSE(untitled->title);
  EXPECT_TRUE(untitled->sections[0].items.isEmpty());
  // One section is too few for an outline. In the next case there are two, but "#Day" lacks the
  // space after the hash, so the whole text is refused.
  EXPECT_FALSE(app::parseReport(QStringLiteral("# Day\n## Only one\n- item")));
  EXPECT_FALSE(app::parseReport(QStringLiteral("#Day\n## A\n## B")));
}

TEST(MessageBubble, SourceChipsShareALabel) {
  const auto t = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
  // Six keys are expected to give four chips, because keys with the same label share one. The last
  // key differs from ai_tasks only by a capital and comes out as its raw name with the star glyph.
  const auto chips = app::MessageBubble::sourceChips(
      *t, {QStringLiteral("ai_today_board"), QStringLiteral("ai_unfinished_flats"), QStringLiteral("ai_tasks"),
           QStringLiteral("ai_cleaning_times"), QStringLiteral("ai_person_profile"), QStringLiteral("ai_Tasks")});
  ASSERT_EQ(chips.size(), 4);
  EXPECT_EQ(chips[0], std::make_pair(QStringLiteral("the board"), app::LumoGlyph::route));
  EXPECT_EQ(chips[1], std::make_pair(QStringLiteral("tasks"), app::LumoGlyph::listTicks));
  EXPECT_EQ(chips[2], std::make_pair(QStringLiteral("cleaning times"), app::LumoGlyph::star4));
  EXPECT_EQ(chips[3], std::make_pair(QStringLiteral("ai_Tasks"), app::LumoGlyph::star4)) << "keys compare exactly";
}

TEST(AssistantPieces, TimeOfDayTileAndConsentKey) {
  EXPECT_EQ(app::hhmm(9, 5), QStringLiteral("09:05:00"));
  EXPECT_EQ(app::hhmm(0, 0), QStringLiteral("00:00:00"));
  EXPECT_EQ(app::hhmm(23, 59), QStringLiteral("23:59:00"));
  // The larger shadow starts strictly above 40, so a tile of exactly 40 keeps the small one.
  EXPECT_FALSE(app::AssistantTile(40).largeShadow());
  EXPECT_TRUE(app::AssistantTile(40.5).largeShadow());
  // Both ids end the key in argument order, so each pair has its own entry. Changing the fixed
  // part of the key would leave answers stored under the old one unread.
  EXPECT_EQ(app::aiConsentPrefKey(QStringLiteral("o1"), QStringLiteral("u1")),
            QStringLiteral("pobi_ai_consent_2026-10-13_o1_u1"));
}

}  // namespace assistant_text
