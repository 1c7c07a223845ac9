// The day report's pieces: the bars' shares and how they paint, the section card's cut, empty line,
// fold line and count colour, the verdict bar, the unassigned mark, the tile rows, the people chips;
// the by-person order, the listed sets and what they come to. Screenshots of the pieces together.
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/reports/logic/day_report.h"
#include "app/features/reports/ui/report_pieces.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

QString textOf(QWidget* in, const QString& key) {
  auto* s = in->findChild<StyledText*>(key);
  return s ? s->text() : QStringLiteral("<none>");
}

// The keys row-0, row-1 and so on are the names shownRows looks up, so the two have to change
// together. The rows have an empty tap action, as no test here presses them.
QList<QWidget*> rowsOf(int n) {
  QList<QWidget*> rows;
  for (int i = 0; i < n; ++i) {
    auto* row = reportRow(QStringLiteral("row-%1").arg(i), QStringLiteral("Flat %1").arg(i), {}, nullptr, [] {});
    rows << row;
  }
  return rows;
}

// Counts the rows that exist beneath the card, visible or not. A row past the cut must therefore
// not be in the card's tree at all, hiding it would not be enough.
int shownRows(QWidget* card, int of) {
  int n = 0;
  for (int i = 0; i < of; ++i) n += card->findChild<PressFeedback*>(QStringLiteral("row-%1").arg(i)) != nullptr;
  return n;
}

// The colour at `x` along the middle of a bar track laid out `width` wide.
QColor trackColour(QWidget* bar, const char* track, int width, int x, bool rtl) {
  // The direction is set before resizing and settling, so the layout that is measured is already
  // the mirrored one.
  bar->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  bar->resize(width, bar->sizeHint().height());
  pobitest::settleView();
  auto* t = bar->findChild<QWidget*>(QString::fromLatin1(track));
  if (!t) return {};
  // Gives the track the full width whatever margins the bar put around it, so `x` can be worked
  // out from the bar's share: two thirds of 300 is 200.
  t->resize(width, t->height());
  QImage img(t->size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is filled first. A spot the track leaves unpainted
  // then reads as white, which no case expects.
  img.fill(Qt::white);
  t->render(&img);
  // `x` counts from the left edge in both directions, so a right-to-left case has to mirror its
  // own position. The 4 must stay within the track's height.
  return img.pixelColor(x, 4);
}

// The over bar shows usual / took, kept between 0.05 and 1; the short bar shows took / usual, kept
// between 0.02 and 1. A usual time of 0 is the exception and gives the short bar no fill at all,
// not the 2 % minimum.
TEST(ReportPieces, BarShares) {
  // Each pair goes through both functions, including the one that would not suit it: 30 usual and
  // 45 taken fills the short bar completely.
  struct Case {
    int usual, took;
    double over, shortFill;
  } const cases[] = {
      {30, 45, 2.0 / 3, 1.0},  // over: usual is two thirds
      {1, 100, 0.05, 1.0},     // over: never thinner than 5 %
      {30, 0, 1.0, 0.02},      // nothing taken: the whole over bar is usual; the short fill keeps 2 %
      {40, 10, 1.0, 0.25},     // short: a quarter
      {0, 10, 0.05, 0.0},      // no usual time: no short fill
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ReportOverBar::usualShare(c.usual, c.took), c.over, 1e-9) << c.usual << "/" << c.took;
    EXPECT_NEAR(ReportShortBar::tookShare(c.usual, c.took), c.shortFill, 1e-9) << c.usual << "/" << c.took;
  }
}

// Samples single pixels on a 300-wide track. For 30 of 45 the tan part is 200 wide with the ink
// marker at its end, so 199 is ink from left to right. Mirrored, tan runs from 100 to 300 and 199
// is plain tan. For 10 of 40 the red fill is 75 wide, which from the right covers 225 to 300 and
// so includes 269.
TEST(ReportPieces, BarsPaintFromTheStartEdge) {
  const QColor tan = report_tint::usualTan(), red = AppTheme::colors().danger, ink = AppTheme::colors().inkText;
  struct Case {
    bool shortBar;
    int usual, took;
    bool rtl;
    int x;
    QColor want;
  } const cases[] = {
      {false, 30, 45, false, 100, tan}, {false, 30, 45, false, 250, red}, {false, 30, 45, false, 199, ink},
      {false, 30, 45, true, 199, tan},  {false, 30, 45, true, 40, red},
      {false, 30, 0, false, 150, tan},  {false, 30, 0, false, 299, ink},  // the marker ends flush with the bar
      {true, 40, 10, false, 30, red},   {true, 40, 10, false, 150, tan},  {true, 40, 10, false, 299, ink},
      {true, 40, 10, true, 269, red},   {true, 0, 10, false, 3, tan},
  };
  for (const Case& c : cases) {
    // The bars have no parent, so the pointer owns them. The cast gives both branches a common
    // type, as the two bar classes do not convert to each other.
    std::unique_ptr<QWidget> bar(c.shortBar ? static_cast<QWidget*>(new ReportShortBar(c.usual, c.took, QStringLiteral("x")))
                                            : new ReportOverBar(c.usual, c.took, QStringLiteral("u"), QStringLiteral("o")));
    const QColor got = trackColour(bar.get(), c.shortBar ? "report-short-track" : "report-over-track", 300, c.x, c.rtl);
    // The message names bar, minutes, direction and the colour found, since a failure in this
    // table would otherwise show two bare numbers.
    EXPECT_EQ(got.rgb(), c.want.rgb()) << (c.shortBar ? "short " : "over ") << c.usual << "/" << c.took
                                       << (c.rtl ? " rtl" : " ltr") << " at " << c.x << ": " << got.name().toStdString();
  }
}

TEST(ReportPieces, CardCutsEmptyLineFoldLineAndCount) {
  const AppLocalizations& t = uiTexts();
  // The cut at the limit, and the show-all row that counts every row.
  struct Cut {
    int rows;
    bool showingAll;
    int shown;
    bool showAll;
  } const cuts[] = {{5, false, 5, false}, {6, false, 5, true}, {6, true, 6, false}};
  // Five rows fit, so there is no show-all row. With six, five are shown and the show-all row says
  // 6, not the 1 left out. Once everything is shown, that row is gone.
  for (const Cut& c : cuts) {
    ReportCard card(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .rows = rowsOf(c.rows),
                        .showingAll = c.showingAll});
    EXPECT_EQ(shownRows(&card, c.rows), c.shown) << c.rows;
    auto* more = card.findChild<PressFeedback*>(QStringLiteral("report-show-all-s"));
    EXPECT_EQ(more != nullptr, c.showAll) << c.rows;
    if (more) EXPECT_EQ(more->findChild<StyledText*>()->text(), t.reportShowAll(c.rows));
  }

  // The empty line stands alone; a lead piece keeps it away.
  {
    ReportCard card(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .emptyLine = QStringLiteral("All good")});
    EXPECT_NE(card.findChild<ReportTickLine*>(), nullptr);
    // The same card with one lead piece. It still has no rows, so the lead alone must be what
    // removes the empty line.
    ReportCard withLead(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"),
                            .lead = {new ReportInnerLabel(QStringLiteral("lead"))}, .emptyLine = QStringLiteral("All good")});
    EXPECT_EQ(withLead.findChild<ReportTickLine*>(), nullptr);
  }

  // Folded without a subtitle reads "Folded"; open, the line is gone.
  {
    ReportCard folded(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .open = false});
    EXPECT_EQ(textOf(&folded, QStringLiteral("report-subtitle-s")), t.reportFolded());
    // `open` is left at its default here, which has to mean unfolded: the subtitle widget is then
    // missing, not merely blank.
    ReportCard open(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S")});
    EXPECT_EQ(textOf(&open, QStringLiteral("report-subtitle-s")), QStringLiteral("<none>"));
  }

  // The count: red only when alerting and above zero; none without a count.
  struct Count {
    // No count and a count of 0 are different: 0 still puts a grey number in the header, while no
    // value leaves the number out.
    std::optional<int> count;
    bool alert;
    std::optional<QColor> colour;
  } const counts[] = {{0, true, AppTheme::colors().darkGrey}, {3, true, AppTheme::colors().danger},
                      {3, false, AppTheme::colors().darkGrey}, {std::nullopt, true, std::nullopt}};
  for (const Count& c : counts) {
    ReportCard card(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .count = c.count, .countAlert = c.alert});
    auto* n = card.findChild<StyledText*>(QStringLiteral("report-count-s"));
    ASSERT_EQ(n != nullptr, c.colour.has_value());
    // Reads the colour from the widget's property, so nothing has to be laid out or painted. The
    // -1 is just for the message when there is no count.
    if (n) EXPECT_EQ(n->property("colour").value<QColor>(), *c.colour) << c.count.value_or(-1);
  }

  // Just folded or opened, the body slides from the other state; otherwise it stands as it is.
  for (const bool open : {true, false}) {
    ReportCard sliding(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .rows = rowsOf(2),
                           .open = open, .animate = true});
    auto* body = sliding.findChild<FoldBody*>(QStringLiteral("report-body-s"));
    ASSERT_NE(body, nullptr);
    // Has to be checked before the view settles. The body starts in the opposite state, and the
    // slide to the wanted one runs once events are processed.
    EXPECT_EQ(body->isOpen(), !open);
    pobitest::settleView();
    EXPECT_EQ(body->isOpen(), open);
    // Holds for folding as well: the rows are still in the card after it has closed, so there is
    // something to slide.
    EXPECT_EQ(shownRows(&sliding, 2), 2) << "the rows slide with the body";
  }
  // Without `animate` the card has no folding body at all, so a plain rebuild of the report cannot
  // start a slide.
  EXPECT_EQ(ReportCard(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .rows = rowsOf(2)})
                .findChild<FoldBody*>(),
            nullptr);

  // The header folds through the screen's action.
  bool toggled = false;
  // The callback captures `toggled` by reference, so the flag is declared before the card and
  // outlives it.
  ReportCard card(t, {.sectionKey = QStringLiteral("s"), .title = QStringLiteral("S"), .onToggle = [&] { toggled = true; }});
  card.findChild<PressFeedback*>(QStringLiteral("report-fold-s"))->activate();
  EXPECT_TRUE(toggled);
}

TEST(ReportPieces, VerdictBarWhoTilesAndChips) {
  const AppLocalizations& t = uiTexts();
  // 0 of 0 must give an empty bar, not a division by zero, and keeps the accent colour as an
  // unfinished day does. The ink colour is for a day with flats that are all ready, such as 12 of
  // 12; 11 of 12 stays accent.
  struct Hero {
    int ready, total;
    double fill;
    QColor colour;
  } const heroes[] = {{0, 0, 0, AppTheme::colors().accent}, {12, 12, 1, AppTheme::colors().ink},
                      {11, 12, 11.0 / 12, AppTheme::colors().accent}};
  for (const Hero& h : heroes) {
    ReportHero hero(t, {.ready = h.ready, .total = h.total});
    auto* bar = hero.findChild<QWidget*>(QStringLiteral("report-hero-bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->property("fraction").toDouble(), h.fill, 1e-9);
    EXPECT_EQ(bar->property("fill").value<QColor>(), h.colour) << h.ready << "/" << h.total;
  }

  // Two ways of having no name: an empty optional, and an optional that holds a null string. Both
  // must read as unassigned.
  for (const std::optional<QString>& none : {std::optional<QString>(), std::optional(QString())}) {
    ReportWho who(t, none);
    EXPECT_TRUE(who.unassigned());
    EXPECT_NE(who.findChild<QWidget*>(QStringLiteral("report-who-ring")), nullptr);
    EXPECT_EQ(who.line(), t.maintUnassigned());
  }
  ReportWho named(t, QStringLiteral("Hannah Reed"), QStringLiteral("yesterday"), true);
  EXPECT_FALSE(named.unassigned());
  // Name and extra text are joined by a middle dot with two spaces on each side.
  EXPECT_EQ(named.line(), QStringLiteral("Hannah Reed  \u00b7  yesterday"));

  // Five tiles make three rows, the last alone; a long label makes its row's labels as tall.
  QList<ReportTileData> tiles;
  // The third tile alone has a long label. It sits in the second row, so that row can be compared
  // with the first, where both labels are short.
  for (int i = 0; i < 5; ++i)
    tiles.append({QStringLiteral("k%1").arg(i), LumoGlyph::flat, i, i == 2 ? QStringLiteral("A label long enough to take three whole lines in a narrow tile") : QStringLiteral("Short"), false});
  ReportTileGrid grid(tiles, {});
  // 350 is narrow enough for two tiles side by side to make the long label wrap, which the height
  // checks below depend on.
  grid.resize(350, 600);
  grid.show();
  // Positions and heights mean something only after the layout has run, so the grid is shown and
  // settled before any are read.
  pobitest::settleView();
  auto tileAt = [&](int i) { return grid.findChild<QWidget*>(QStringLiteral("report-tile-k%1").arg(i)); };
  // Equal y means the same row: tiles 0 and 1, then 2 and 3, then 4 below them by itself.
  EXPECT_EQ(tileAt(0)->y(), tileAt(1)->y());
  EXPECT_LT(tileAt(1)->y(), tileAt(2)->y());
  EXPECT_EQ(tileAt(2)->y(), tileAt(3)->y());
  EXPECT_LT(tileAt(3)->y(), tileAt(4)->y());
  auto labelAt = [&](int i) { return grid.findChild<StyledText*>(QStringLiteral("report-tile-label-k%1").arg(i)); };
  // Label 2 wraps and grows. Label 3 is as short as label 0 but stands beside label 2, so it must
  // take on the greater height, and the two tiles stay level.
  EXPECT_GT(labelAt(2)->height(), labelAt(0)->height());
  EXPECT_EQ(labelAt(2)->height(), labelAt(3)->height());
  EXPECT_EQ(tileAt(2)->height(), tileAt(3)->height());

  // Every name gets a chip: no cap.
  QStringList names;
  for (int i = 0; i < 14; ++i) names << QStringLiteral("Person %1").arg(i);
  ReportPeopleChips chips(QStringLiteral("On a break now"), names);
  // All chips share one object name, so findChildren counts them. The number in the header must
  // agree with the chips shown.
  EXPECT_EQ(chips.findChildren<QWidget*>(QStringLiteral("report-person-chip")).size(), 14);
  EXPECT_EQ(textOf(&chips, QStringLiteral("report-chips-count")), QStringLiteral("14"));
}

TEST(ReportPieces, ByPersonSetsAndWhatTheyComeTo) {
  // Unfinished first, a finished person whose name sorts first comes after.
  const QHash<QString, QString> names{{"a", "Anna"}, {"b", "Bea"}, {"c", "Cal"}, {"d", "Dan"}};
  // The two numbers are total and then done. Bea (0 of 2) and Dan (1 of 4) are unfinished and come
  // first, by name. Anna (3 of 3) and Cal (0 of 0) follow, because having nothing to do counts as
  // finished.
  const QList<PersonProgress> ordered =
      byPersonOrder({{"a", 3, 3}, {"d", 4, 1}, {"c", 0, 0}, {"b", 2, 0}}, [&](const QString& id) { return names.value(id); });
  QStringList ids;
  for (const PersonProgress& p : ordered) ids << p.personId;
  EXPECT_EQ(ids, QStringList({"b", "d", "a", "c"}));

  // The org's set order first, then any other counted set.
  EXPECT_EQ(linenSetOrder({{"s3", 1}, {"x", 2}, {"s1", 4}}, {"s1", "s2", "s3"}), QStringList({"s1", "s3", "x"}));

  // Sets times their items, summed per item, by the items' order; a removed item is named as unknown.
  const QHash<QString, QList<LinenSetItem>> contents{
      {"double", {{"1", "double", "sheet", 1}, {"2", "double", "pillow", 2}}},
      {"single", {{"3", "single", "sheet", 1}, {"4", "single", "gone", 1}}}};
  // The sort orders put Pillowcase (1) before Sheet (2), the reverse of their order inside the
  // sets, so the expected lines cannot come from reading order.
  StockItem sheet, pillow;
  sheet.id = "sheet";
  sheet.name = "Sheet";
  sheet.sortOrder = 2;
  pillow.id = "pillow";
  pillow.name = "Pillowcase";
  pillow.sortOrder = 1;
  // Sheets are 3 x 1 from the double sets plus 2 x 1 from the single ones, which is 5; pillowcases
  // are 3 x 2, which is 6. The item "gone" is not in the stock list, so its 2 appear under the
  // fallback name, last. The set "empty" is counted 5 times but has no contents and adds no line.
  const QList<TotalLine> lines =
      reportItemLines({{"double", 3}, {"single", 2}, {"empty", 5}}, contents, {{"sheet", sheet}, {"pillow", pillow}},
                      QStringLiteral("Unknown item"));
  EXPECT_EQ(lines, (QList<TotalLine>{{"Pillowcase", 6}, {"Sheet", 5}, {"Unknown item", 2}}));
}

// The pieces as the report stacks them, for people to look at.
QWidget* gallery(bool people) {
  const AppLocalizations& t = uiTexts();
  // Returned without a parent, so whoever calls this takes over the page and, through it,
  // everything inside.
  auto* page = new QScrollArea;
  // Lets the content follow the width of the page, so the cards wrap and stretch as the page is
  // resized instead of keeping their own size.
  page->setWidgetResizable(true);
  page->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(20, 12, 20, 20);
  col->setSpacing(12);
  // The pieces are split over two pages: the flats' bars, quotes and verdict on one, people,
  // progress and linen on the other.
  if (!people) {
  // The numbers agree with each other, 3 ready + 2 in progress + 4 not started = 9, so the picture
  // reads like a real day with its bar a third full.
  col->addWidget(new ReportHero(t, {.ready = 3, .total = 9, .inProgress = 2, .notStarted = 4,
                                    .note = t.reportBuildingsLine(1, 2), .allClear = false}));
  col->addWidget(new ReportGroupLabel(t.checklistTargetFlats()));
  // One card carries three different kinds of row for comparison: an over bar (60 of 95, about 63
  // % usual), a short bar (12 of 60, a fifth filled) for an unassigned flat, and a quoted note.
  col->addWidget(new ReportCard(
      t, {.sectionKey = QStringLiteral("over-time"), .glyph = LumoGlyph::clock, .title = t.reportOverTime(),
          .rows = {reportRow(QStringLiteral("o1"), QStringLiteral("Harbour 3"),
                             {new ReportWho(t, QStringLiteral("Hannah Reed")),
                              new ReportOverBar(60, 95, t.reportUsual(QStringLiteral("1h")), t.reportTookOver(QStringLiteral("1h 35m"), QStringLiteral("35m")))},
                             new ReportOccupancyChip(QStringLiteral("Out \u2192 In")), [] {}),
                   reportRow(QStringLiteral("q1"), QStringLiteral("Harbour 4"),
                             {new ReportWho(t, std::nullopt, t.reportDaysAgo(2), true),
                              new ReportShortBar(60, 12, t.reportOverTimeLine(QStringLiteral("1h"), QStringLiteral("12m")))},
                             new ReportOccupancyChip(QStringLiteral("In")), [] {}),
                   reportRow(QStringLiteral("a1"), QStringLiteral("Harbour 5"),
                             {new ReportQuote(QStringLiteral("The shower drain is slow"))},
                             new ReportOccupancyChip(QStringLiteral("Out")), [] {})},
          .count = 3, .accent = AppTheme::colors().danger, .countAlert = true}));
  } else {
  // Made of lead pieces alone, without rows. The progress line's fraction is passed in separately
  // from its text, so 1.0 / 3 has to be kept in step with the 1 and 3 in the label.
  col->addWidget(new ReportCard(
      t, {.sectionKey = QStringLiteral("people"), .glyph = LumoGlyph::peopleGroup, .title = t.reportPeople(),
          .lead = {new ReportTickLine(t.reportNobodyLate(), QMargins(14, 14, 14, 14)),
                   new ReportPeopleChips(t.reportUnplanned(), {QStringLiteral("Harry Cole"), QStringLiteral("Hannah Reed"),
                                                               QStringLiteral("Max Field")}),
                   new ReportProgressLine(t.reportJobsLine(1, 3), t.reportJobsOpenN(2), 1.0 / 3)}}));
  // The rows are handed over already in order, the unfinished 2 of 7 before the finished 3 of 3,
  // to match the label above them.
  col->addWidget(new ReportCard(
      t, {.sectionKey = QStringLiteral("by-person"), .glyph = LumoGlyph::peopleGroup, .title = t.reportByPerson(),
          .rows = {new PersonProgressRow(QStringLiteral("p1"), QStringLiteral("Hannah Reed"), 2, 7, [] {}),
                   new PersonProgressRow(QStringLiteral("p2"), QStringLiteral("Harry Cole"), 3, 3, [] {})},
          .lead = {new ReportInnerLabel(t.reportUnfinishedFirst())},
          .subtitle = t.reportByPersonSub()}));
  // The count is the sum of the two ledgers, 3 + 2 = 5. The inset shows what those sets come to,
  // the same 6 pillowcases and 5 sheets as worked out in the item test above.
  col->addWidget(new ReportCard(
      t, {.sectionKey = QStringLiteral("linen"), .glyph = LumoGlyph::stock, .title = t.reportLinen(),
          .lead = {new ReportInnerLabel(t.reportBeds()), new ReportLedger(QStringLiteral("Double set"), 3, false),
                   new ReportLedger(QStringLiteral("Single set"), 2, false),
                   new ReportInset({new ReportInnerLabel(t.listComesTo(), QMargins(10, 12, 10, 2)),
                                    new ReportLedger(QStringLiteral("Pillowcase"), 6, true),
                                    new ReportLedger(QStringLiteral("Sheet"), 5, true)})},
          .count = 5, .subtitle = t.reportBedsSub()}));
  }
  // Takes up the height left over, so the cards keep their natural height at the top instead of
  // being spread down the page.
  col->addStretch(1);
  // The scroll area takes ownership of the content here. The content already has its layout by
  // then, which QScrollArea needs in order to show it properly.
  page->setWidget(content);
  return page;
}

// Checks no values itself. Each call hands over a function that builds the page, and the variant
// is ignored there, so the same content is drawn whatever the variant.
TEST(ReportPieces, Screenshots) {
  pobitest::shootVariants(QStringLiteral("day-report-pieces-flats"), [](const pobitest::ShotVariant&) { return gallery(false); });
  pobitest::shootVariants(QStringLiteral("day-report-pieces-people"), [](const pobitest::ShotVariant&) { return gallery(true); });
}

}  // namespace
