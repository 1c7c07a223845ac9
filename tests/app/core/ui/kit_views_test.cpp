/*
 * Exercises the shared Qt widgets of the kit by building them from option structs, showing them,
 * and checking what they report or where their parts stand. A typical case lays a widget out in a
 * small window, runs the event loop so that pending layout takes effect, then reads geometry or
 * sends clicks and keys. Callbacks write into local vectors or counters, which the expectations
 * compare afterwards. Small helpers find views by object name, click them and count haptic ticks.
 * The haptic sink, the reduced-motion switch and the text-cut listener are shared by the whole
 * process, so tests that set them put them back.
 */
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/behaviour/focus_reveal.h"
#include "app/core/ui/behaviour/foot_clear.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/dark_glass_pill.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/datetime/date_wheels.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/datetime/time_dial.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/drag_proxies.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/glass_select_box.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/core/ui/workday/not_done_pieces.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/event_wait.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace app {
namespace {

// The assertion needs a function returning void, and it leaves this helper, not the calling test.
// A missing view is therefore recorded as a failure and the test goes on to its next line. The
// point is in the widget's own coordinates, so the click lands in its middle wherever it stands in
// the window.
void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The search goes down through all descendants and matches both the object name and the type. A
// view with the right name but another class comes back as null, so a text has to be asked for as
// byKey<StyledText>, while pressable parts use the default type.
template <typename T = PressFeedback>
T* byKey(QWidget* root, const QString& key) {
  return root->findChild<T*>(key);
}

// Counts the haptic ticks while it lives.
struct TickCount {
  int ticks = 0;
  TickCount() {
    // The sink holds this object's address, so a TickCount has to stay where it was built. It
    // counts from construction on: a test that creates it after showing a widget leaves out
    // anything that happened before.
    AppHaptics::setSink([this](HapticKind k) {
      if (k == HapticKind::tick) ++ticks;
    });
  }
  // An empty sink takes the place of the one above; otherwise a later haptic would write to a
  // counter that no longer exists.
  ~TickCount() { AppHaptics::setSink({}); }
};

// ---- month grid

struct GridRig {
  // The layout makes the grid a child of this window, so the window deletes it and the raw pointer
  // needs no delete of its own.
  QWidget window;
  GlassMonthGrid* grid;
  std::vector<QDate> picks, months;
  explicit GridRig(MonthGridOptions o, Qt::LayoutDirection dir = Qt::LeftToRight) {
    // The options come in by value, so the caller's copy keeps its own callbacks while this copy
    // gets the recording ones. They capture the rig's address, which means a rig must not be
    // copied or moved once built. They are set before the grid is constructed from the options.
    o.onPick = [this](QDate d) { picks.push_back(d); };
    o.onMonth = [this](QDate d) { months.push_back(d); };
    window.setLayoutDirection(dir);
    grid = new GlassMonthGrid(o);
    auto* l = new QVBoxLayout(&window);
    l->addWidget(grid);
    window.resize(360, 420);
    window.show();
    // Runs the pending show and layout work, so that cell positions are real by the time a test
    // reads them or clicks.
    QCoreApplication::processEvents();
  }
};

// Base options with both bounds inside May: 5 and 27 are the outermost days on offer, 4 and 28 the
// nearest ones outside. The month is given as the 14th, yet the title reads "May 2026", so a day
// within the month is enough to name it. The prefix goes in front of the object names, as in
// "picker-prev" and "picker-day-4".
MonthGridOptions mayGrid() {
  MonthGridOptions o;
  o.month = QDate(2026, 5, 14);
  o.first = QDate(2026, 5, 5);
  o.last = QDate(2026, 5, 27);
  o.today = QDate(2026, 5, 12);
  o.arrows = true;
  o.keyPrefix = QStringLiteral("picker-");
  return o;
}

TEST(MonthGridViewTest, BoundsMakeDaysAndArrowsInert) {
  GridRig rig(mayGrid());
  // Both bounds lie in the shown month: neither arrow does anything.
  EXPECT_FALSE(byKey(rig.grid, "picker-prev")->isActive());
  EXPECT_FALSE(byKey(rig.grid, "picker-next")->isActive());
  click(byKey(rig.grid, "picker-day-4"));   // before first
  click(byKey(rig.grid, "picker-day-28"));  // after last
  EXPECT_TRUE(rig.picks.empty());
  // The look of a day out of bounds can still be read: the 4th has a cell, it is just not offered.
  // This checks the drawn state as well as the missing callback.
  EXPECT_FALSE(rig.grid->lookOf(QDate(2026, 5, 4))->offered);
  click(byKey(rig.grid, "picker-day-5"));
  EXPECT_EQ(rig.picks, std::vector<QDate>{QDate(2026, 5, 5)});
  EXPECT_EQ(byKey<StyledText>(rig.grid, "picker-month")->text(), QStringLiteral("May 2026"));

  MonthGridOptions wide = mayGrid();
  wide.first = QDate(2026, 1, 1);
  wide.last = QDate(2026, 12, 31);
  GridRig open(wide);
  // The grid reports the wanted month and leaves it to its owner to show it. The rig records the
  // month without handing it back, so both clicks count from May: back gives 1 April, then forward
  // gives 1 June, not 1 May.
  click(byKey(open.grid, "picker-prev"));
  click(byKey(open.grid, "picker-next"));
  EXPECT_EQ(open.months, (std::vector<QDate>{QDate(2026, 4, 1), QDate(2026, 6, 1)}));
}

TEST(MonthGridViewTest, MarksAndBands) {
  MonthGridOptions o = mayGrid();
  o.arrows = false;
  o.keyPrefix = QStringLiteral("range-2026-5-");
  o.now = QDate(2026, 5, 12);
  o.picked = QDate(2026, 5, 12);
  // English weeks begin on Monday: 10 May is the last column, 11 May the first of the next row.
  o.rangeStart = QDate(2026, 5, 8);
  // The range runs from Friday the 8th to Wednesday the 13th, so its band is broken by the week's
  // end: 8 to 10 in one row, 11 to 13 in the next. Each piece gets its own rounded ends, which is
  // why the 10th has an end cap and the 11th a start cap although neither is an end of the range.
  o.rangeEnd = QDate(2026, 5, 13);
  GridRig rig(o);
  EXPECT_NE(byKey<StyledText>(rig.grid, "range-2026-5-month"), nullptr);
  // The 12th is today, now, picked and inside the range at once; the marks have to add up instead
  // of one hiding another.
  const DayCellLook both = *rig.grid->lookOf(QDate(2026, 5, 12));
  EXPECT_TRUE(both.filled && both.isNow && both.isToday);
  const DayCellLook rowEnd = *rig.grid->lookOf(QDate(2026, 5, 10));
  const DayCellLook rowStart = *rig.grid->lookOf(QDate(2026, 5, 11));
  EXPECT_TRUE(rowEnd.inBand && rowEnd.bandEndCap && !rowEnd.bandStartCap);
  EXPECT_TRUE(rowStart.inBand && rowStart.bandStartCap && !rowStart.bandEndCap);
  EXPECT_TRUE(rig.grid->lookOf(QDate(2026, 5, 8))->bandStartCap);
  EXPECT_FALSE(rig.grid->lookOf(QDate(2026, 5, 7))->inBand);

  // Ends on one day: one filled day, no band.
  o.rangeStart = o.rangeEnd = QDate(2026, 5, 20);
  // This is the test's own copy of the options, without the rig's recording callbacks. That does
  // no harm here, since nothing is clicked after the change.
  rig.grid->setOptions(o);
  EXPECT_TRUE(rig.grid->lookOf(QDate(2026, 5, 20))->filled);
  EXPECT_FALSE(rig.grid->lookOf(QDate(2026, 5, 20))->inBand);
}

TEST(MonthGridViewTest, RightToLeftStartsAtTheRight) {
  GridRig ltr(mayGrid());
  GridRig rtl(mayGrid(), Qt::RightToLeft);
  // 4 May 2026 is a Monday: the first column, on the start side.
  const int w = rtl.grid->width();
  // A cell is a seventh of the grid's width. With a grid 350 wide, the first column starts below
  // 50 from left to right and beyond 298 from right to left; the 2 leaves room for rounding. Both
  // rigs have windows of one size, so one width serves for both.
  EXPECT_LT(ltr.grid->cellOf(QDate(2026, 5, 4))->x(), w / 7);
  EXPECT_GT(rtl.grid->cellOf(QDate(2026, 5, 4))->x(), w - w / 7 - 2);
  // The back arrow stands at the start side too.
  EXPECT_GT(byKey(rtl.grid, "picker-prev")->mapTo(rtl.grid, QPoint()).x(), w / 2);
}

// ---- frame lists

TEST(FrameListTest, HairlinesHeaderAndAddPill) {
  // Makes a new pair of rows for each call, because a widget can have just one parent: the two
  // cards cannot share their rows.
  auto rowsOf = [] {
    FrameRow::Options a, b;
    a.title = QStringLiteral("One");
    b.title = QStringLiteral("Two");
    return std::vector<QWidget*>{new FrameRow(a), new FrameRow(b)};
  };
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  auto* bare = new FrameListCard({rowsOf()});
  auto* trailing = new QLabel(QStringLiteral("ignored"));
  FrameListCard::Options titled;
  titled.rows = rowsOf();
  titled.title = QStringLiteral("Rooms");
  titled.onAdd = [] {};
  titled.addKey = QStringLiteral("rooms-add");
  titled.trailing = trailing;
  auto* headed = new FrameListCard(titled);
  l->addWidget(bare);
  l->addWidget(headed);
  window.resize(360, 600);
  window.show();
  QCoreApplication::processEvents();
  // The rule count is one less than the rows without a header: two rows give one line between
  // them. A header adds the line beneath itself, so the same two rows give two.
  EXPECT_EQ(bare->ruleTops().size(), 1u);    // none above the first row
  EXPECT_EQ(headed->ruleTops().size(), 2u);  // one under the header
  EXPECT_NE(byKey(headed, "rooms-add"), nullptr);
  // With both an add button and a trailing view given, the button wins. The label is looked for by
  // type, so this relies on the card drawing its own words with something other than QLabel.
  // Waiting allows the card to delete the view later from the event loop; the pointer must not be
  // used after this.
  EXPECT_TRUE(pobitest::waitUntil([&] { return !headed->findChild<QLabel*>(); }, 1000));  // trailing dropped
}

TEST(FrameListTest, ALoneTitleStandsInTheMiddleOfItsRowAndOfItsHeadersPill) {
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  FrameMenuRow::Options menu;
  menu.title = QStringLiteral("Time Clock");
  menu.trailing = new QWidget;
  // The trailing views have fixed sizes, so the row is taller than its single line of words needs.
  // Without that spare height, words at the top and words in the middle would be hard to tell
  // apart.
  menu.trailing->setFixedSize(50, 30);
  auto* menuRow = new FrameMenuRow(menu);
  auto* pill = new QWidget;
  pill->setFixedSize(80, 44);
  FrameListCard::Options headed;
  headed.title = QStringLiteral("Details");
  headed.trailing = pill;
  auto* card = new FrameListCard(headed);
  l->addWidget(menuRow);
  l->addWidget(card);
  window.resize(390, 400);
  window.show();
  QCoreApplication::processEvents();
  // Positions are mapped to the window before they are compared, because the words and the view
  // beside them can have different parents.
  const auto middle = [&](const QWidget* w) { return w->mapTo(&window, QPoint(0, 0)).y() + w->height() / 2.0; };
  // A text view paints its lines from its top: the words' middle is half their own height down.
  const auto wordsMiddle = [&](const QWidget* w) {
    // The widget's own height will not do here: a layout may stretch a text view beyond its words,
    // and its middle would then be right while the words stood too high. The height for its
    // present width is what the lines take up.
    return w->mapTo(&window, QPoint(0, 0)).y() + w->heightForWidth(w->width()) / 2.0;
  };
  const auto text = [](const QWidget* in, const QString& words) -> const QWidget* {
    for (const StyledText* t : in->findChildren<StyledText*>())
      if (t->text() == words) return t;
    return nullptr;
  };
  struct Case {
    const char* name;
    const QWidget* words;
    const QWidget* beside;
  };
  // The menu row's title is measured against the row itself, the card's title against the pill in
  // its header. The 1.5 tolerance takes in halves lost when heights are rounded to whole pixels.
  for (const Case& c : {Case{"menu row", text(menuRow, menu.title), menuRow},
                        Case{"card header", text(card, *headed.title), pill}}) {
    ASSERT_NE(c.words, nullptr) << c.name;
    EXPECT_NEAR(wordsMiddle(c.words), middle(c.beside), 1.5) << c.name;
  }
}

TEST(FrameListTest, RowPaddingSitsAtTheStartAndEndInBothDirections) {
  struct Case {
    const char* name;
    bool leading;
    bool rtl;
    bool flipLater;  // built in the other direction, then switched
  };
  const Case cases[] = {{"plain, left to right", false, false, false}, {"plain, right to left", false, true, false},
                        {"with a leading well, right to left", true, true, false},
                        {"turned right to left after it was built", false, true, true}};
  for (const Case& c : cases) {
    QWidget window;
    // The two flags are compared to get the direction to build in. For rtl and flipLater both true
    // the window starts left to right and is turned after it is shown; with flipLater false it
    // starts in its final direction.
    window.setLayoutDirection(c.rtl != c.flipLater ? Qt::RightToLeft : Qt::LeftToRight);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    FrameRow::Options o;
    o.title = QStringLiteral("Storage");
    o.trailing = new QWidget;
    o.trailing->setFixedSize(20, 20);
    if (c.leading) o.leading = new FrameGlyphWell(LumoGlyph::book);
    auto* row = new FrameRow(o);
    l->addWidget(new FrameListCard({{row}, QStringLiteral("Header")}));
    window.resize(320, 200);
    window.show();
    // Turned after the window is shown, so the row already has its pads for the other direction
    // and has to swap them, not just choose them once when built.
    if (c.flipLater) window.setLayoutDirection(c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QCoreApplication::processEvents();
    const int w = row->width();
    // Distance of a child from the row's start and end edges, in the row's own direction.
    const auto fromStart = [&](QWidget* child) {
      const QRect r(child->mapTo(row, QPoint()), child->size());
      // QRect::right() is the last column inside the rectangle, hence the 1. In a row 100 wide, a
      // child from 76 with width 20 has its right at 95, and 100 - 1 - 95 gives the 4 free columns
      // beside it.
      return c.rtl ? w - 1 - r.right() : r.left();
    };
    const auto fromEnd = [&](QWidget* child) {
      const QRect r(child->mapTo(row, QPoint()), child->size());
      return c.rtl ? r.left() : w - 1 - r.right();
    };
    auto* title = row->findChild<StyledText*>(QStringLiteral("frame-row-title"));
    ASSERT_NE(title, nullptr) << c.name;
    if (c.leading)
      EXPECT_EQ(fromStart(row->findChild<FrameGlyphWell*>()), 8) << c.name;
    else
      EXPECT_EQ(fromStart(title), 16) << c.name;
    EXPECT_EQ(fromEnd(o.trailing), 4) << c.name;
  }
}

// Where each child sits, as its distances from the view's start and end edges.
std::vector<std::pair<int, int>> startEndPlaces(QWidget* view) {
  // Nested children are included, each mapped to the view, in the order the search finds them. Two
  // results can be compared entry by entry as long as the same builder made both views.
  std::vector<std::pair<int, int>> places;
  const bool rtl = view->layoutDirection() == Qt::RightToLeft;
  for (QWidget* child : view->findChildren<QWidget*>()) {
    const QRect r(child->mapTo(view, QPoint()), child->size());
    const int left = r.left(), right = view->width() - 1 - r.right();
    places.emplace_back(rtl ? right : left, rtl ? left : right);
  }
  return places;
}

TEST(SidePadsTest, KitViewsKeepTheirPaddingAtTheStartInBothDirections) {
  struct Case {
    const char* name;
    // A function and not a widget, because a view goes away with its window and each case is built
    // four times: once for the reference and once for each of the three comparisons.
    std::function<QWidget*()> build;
  };
  const Case cases[] = {
      {"door row with an error",
       [] {
         return new GlassDoorRow({.glyph = LumoGlyph::book, .title = QStringLiteral("Storage"),
                                  .error = QStringLiteral("Pick a room")});
       }},
      {"error line", [] { return new FieldErrorLine(QStringLiteral("Pick a room")); }},
      {"choice row", [] { return new GlassChoiceRow({.title = QStringLiteral("Daily"), .line = QStringLiteral("Each day")}); }},
      {"select box", [] { return new GlassSelectBox({.label = QStringLiteral("Room"), .value = QStringLiteral("Hall")}); }},
      {"full destination card",
       [] {
         return new GlassDestinationCard(
             {.label = QStringLiteral("Edit"), .line = QStringLiteral("Flats"), .glyph = LumoGlyph::book});
       }},
      {"short destination card",
       [] { return new GlassDestinationCard({.label = QStringLiteral("Pin"), .glyph = LumoGlyph::book}); }},
      {"sheet header with a glyph",
       [] {
         return new GlassSheetHeader(
             {.title = QStringLiteral("Rooms"), .subtitle = QStringLiteral("Two"), .glyph = LumoGlyph::book});
       }},
      {"person header", [] { return new PersonHeader({.name = QStringLiteral("Ana Lopez")}); }},
      {"not-done row",
       [] {
         return new NotDoneRow({.personName = QStringLiteral("Ana"), .title = QStringLiteral("Flat 1"),
                                .metaLine = QStringLiteral("10:00"), .nudged = true});
       }},
      {"request tag", [] { return new RequestTag(QStringLiteral("Linen"), LumoGlyph::book); }},
  };
  // Built in a window of direction `built`, then switched to `shown`.
  const auto placesOf = [](const Case& c, Qt::LayoutDirection built, Qt::LayoutDirection shown) {
    QWidget window;
    window.setLayoutDirection(built);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    QWidget* view = c.build();
    l->addWidget(view);
    l->addStretch(1);
    window.resize(360, 400);
    window.show();
    // When both directions are the same this changes nothing, so one helper serves the plain and
    // the turned cases. Otherwise the change arrives after construction and show, which is when
    // pads fixed once in a constructor would stay on the wrong side.
    window.setLayoutDirection(shown);
    QCoreApplication::processEvents();
    return startEndPlaces(view);
  };
  for (const Case& c : cases) {
    const auto ltr = placesOf(c, Qt::LeftToRight, Qt::LeftToRight);
    // Two empty lists would compare equal and prove nothing, so a view without child widgets has
    // to stop the test here.
    ASSERT_FALSE(ltr.empty()) << c.name;
    EXPECT_EQ(placesOf(c, Qt::RightToLeft, Qt::RightToLeft), ltr) << c.name << ", right to left";
    EXPECT_EQ(placesOf(c, Qt::LeftToRight, Qt::RightToLeft), ltr) << c.name << ", turned right to left";
    // Distances are from start and end, not left and right, so a correctly mirrored view gives the
    // very numbers of the left-to-right reference. Pads that stay put when the view turns show up
    // as swapped pairs.
    EXPECT_EQ(placesOf(c, Qt::RightToLeft, Qt::LeftToRight), ltr) << c.name << ", turned back left to right";
  }
}

TEST(SidePadsTest, SettingAgainReplacesThePads) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* row = new QHBoxLayout(&host);
  // The margins are given as start, top, end, bottom. From right to left, start is the right side,
  // so 10, 1, 2, 3 turns into left 2 and right 10.
  setStartEndMargins(&host, row, QMargins(10, 1, 2, 3));
  EXPECT_EQ(row->contentsMargins(), QMargins(2, 1, 10, 3));
  setStartEndMargins(&host, row, QMargins(20, 1, 4, 3));
  EXPECT_EQ(row->contentsMargins(), QMargins(4, 1, 20, 3));
  // The pads follow the change of direction by themselves, and within this call, since no event
  // loop runs before the check. The result has to come from the second set: a follower left over
  // from the first call would bring back 10 and 2 in place of 20 and 4.
  host.setLayoutDirection(Qt::LeftToRight);
  EXPECT_EQ(row->contentsMargins(), QMargins(20, 1, 4, 3));
}

TEST(FrameListTest, RowsAndMenuRows) {
  FrameRow::Options emptyLine;
  emptyLine.title = QStringLiteral("A");
  emptyLine.line = QString();
  EXPECT_FALSE(FrameRow(emptyLine).showsLine());
  EXPECT_EQ(FrameRow(emptyLine).press(), nullptr);  // inert without callbacks
  FrameRow::Options viewWins = emptyLine;
  viewWins.line = QStringLiteral("ignored");
  viewWins.lineView = new QLabel(QStringLiteral("shown"));
  FrameRow withView(viewWins);
  EXPECT_TRUE(withView.showsLine());
  EXPECT_EQ(withView.findChildren<StyledText*>().size(), 1);  // only the title: the line text is not drawn
  FrameRow::Options longOnly = emptyLine;
  int longPresses = 0;
  longOnly.onLongPress = [&] { ++longPresses; };
  FrameRow onlyLong(longOnly);
  ASSERT_NE(onlyLong.press(), nullptr);
  EXPECT_TRUE(onlyLong.press()->isActive());

  FrameMenuRow::Options menu;
  menu.title = QStringLiteral("Settings");
  // A menu row keeps its press view even with nothing to call, so being inert shows in isActive().
  // A plain frame row without callbacks has no press view at all, as checked above.
  FrameMenuRow inert(menu);
  EXPECT_FALSE(inert.press()->isActive());
  EXPECT_EQ(inert.findChild<FrameCountBadge*>(), nullptr);  // count 0: no badge
  const int glyphsWithout = int(inert.findChildren<LumoIcon*>().size());
  menu.onTap = [] {};
  menu.count = 3;
  FrameMenuRow live(menu);
  // The icons are compared with the inert row's count, not with a fixed number, so other glyphs in
  // the row do not matter: being tappable adds exactly one.
  EXPECT_EQ(int(live.findChildren<LumoIcon*>().size()), glyphsWithout + 1);  // the chevron
  EXPECT_NE(live.findChild<FrameCountBadge*>(), nullptr);
  FrameCountBadge wide(123);
  // 22 is both the height and the least width. A single digit fits in a 22 by 22 badge, while 123
  // widens it and leaves the height alone.
  EXPECT_GT(wide.sizeHint().width(), 22);
  EXPECT_EQ(wide.sizeHint().height(), 22);
  EXPECT_EQ(FrameCountBadge(1).sizeHint().width(), 22);
}

// ---- segmented controls and choices

// A dropdown's value stands in the middle of its box's height.
TEST(SelectBoxTest, ValueCentredInTheBox) {
  GlassSelectBox select({.label = QStringLiteral("Currency"), .value = QStringLiteral("Pound sterling"), .valueSet = true});
  // No layout sizes this box, so it gets the height it asks for itself.
  select.resize(360, select.sizeHint().height());
  select.show();
  QCoreApplication::processEvents();
  auto* value = select.findChild<StyledText*>(QStringLiteral("glass-select-value"));
  ASSERT_NE(value, nullptr);
  QWidget* box = value->parentWidget();
  // Guards the check below: a value view stretched to the full height of the box would have its
  // middle in the right place even with its words at the top.
  EXPECT_LT(value->height(), box->height());
  EXPECT_NEAR(value->geometry().center().y(), box->height() / 2.0, 1);
}

// A button gets the width its label needs at full size before it would shrink it: beside another in
// a row of equal stretch (an invite's two buttons, in German), alone in an empty state's centre, and
// as a sheet's main button beside its text button.
TEST(SheetButtonTest, ButtonsGrowForTheirLabelsInsteadOfShrinkingThem) {
  const auto button = [](const char* label, std::optional<LumoGlyph> glyph = {}, bool danger = false) {
    return new GlassSheetButton({.label = QString::fromUtf8(label), .onPressed = [] {}, .danger = danger, .glyph = glyph});
  };
  struct Case {
    const char* what;
    // Returns the root, which owns everything, and lists in the vector the buttons to measure.
    // Those pointers last just as long as the root does.
    std::function<QWidget*(std::vector<GlassSheetButton*>&)> build;
    int width;
  };
  const Case cases[] = {
      {"two of equal stretch", [&](std::vector<GlassSheetButton*>& made) {
         auto* row = new QWidget;
         auto* h = new QHBoxLayout(row);
         h->setContentsMargins(0, 0, 0, 0);
         h->setSpacing(8);
         // Split equally, 326 less the gap of 8 would give each button 159. A layout honours
         // minimum widths before stretch factors, so the button with the longer label can hold on
         // to more than that, at the cost of the shorter one.
         made = {button("Teilen", LumoGlyph::shareUpTray), button("Einladung stornieren")};
         h->addWidget(made[0], 1);
         h->addWidget(made[1], 1);
         return row;
       }, 326},
      {"centred in an empty state", [&](std::vector<GlassSheetButton*>& made) {
         made = {button("Ersten Lagerartikel hinzufügen", LumoGlyph::plus)};
         return new AppEmptyState(QStringLiteral("Noch keine Artikel"), std::nullopt, LumoGlyph::stockBox, made[0]);
       }, 390},
      {"beside a text button", [&](std::vector<GlassSheetButton*>& made) {
         auto* row = new QWidget;
         auto* h = new QHBoxLayout(row);
         h->setContentsMargins(0, 0, 0, 0);
         h->setSpacing(8);
         h->addWidget(sheetTextButton(QStringLiteral("Abbrechen"), [] {}, QStringLiteral("cancel")));
         made = {button("Endgültig entfernen", LumoGlyph::trashBin, true)};
         h->addWidget(made[0], 1);
         return row;
       }, 342},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<GlassSheetButton*> made;
    std::unique_ptr<QWidget> w(c.build(made));
    w->resize(c.width, 400);
    w->show();
    QCoreApplication::processEvents();
    // The scale is compared exactly: 1.0 means no shrinking took place, and even a slight
    // reduction counts as a failure.
    for (GlassSheetButton* b : made) EXPECT_EQ(b->labelScale(), 1.0) << b->options().label.toStdString() << " at " << b->width();
  }
}

// A field reached by Tab in a scrolled column with a foot of buttons over its end stands clear of
// the foot, not 50 points in from the viewport's edge beneath it; back up by Shift+Tab, clear of the top.
TEST(FootClearTest, AFieldTakenByTabStandsClearOfTheFoot) {
  FootClear::install();
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  std::vector<QLineEdit*> fields;
  // Twelve fields of 60 make 720 before any spacing, well over the window's 500, so the column has
  // to scroll for the later ones.
  for (int i = 0; i < 12; ++i) {
    auto* f = new QLineEdit(QStringLiteral("Field %1").arg(i));
    f->setFixedHeight(60);
    col->addWidget(f);
    fields.push_back(f);
  }
  scroll->setWidget(column);
  outer->addWidget(scroll);
  FootReserve::set(column, 120);
  window.resize(360, 500);
  window.show();
  // QApplication::focusWidget() is null unless a window of the application is active, and the key
  // clicks below are sent to what it returns.
  QApplication::setActiveWindow(&window);
  fields[0]->setFocus();
  QCoreApplication::processEvents();
  // Measured against the viewport, not the column, so the value changes as the area scrolls.
  const auto shownTop = [&](QWidget* f) { return f->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
  for (int i = 1; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The second pass gives work set off by the first, such as a scroll that follows the focus
    // change, its turn before positions are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), fields[size_t(i)]);
    // The field's bottom edge has to stay 20 above the reserved 120. With a viewport 500 high the
    // limit is 500 - 120 - 20, plus 1 for rounding, which makes 361.
    EXPECT_LE(shownTop(fields[size_t(i)]) + 60, scroll->viewport()->height() - 120 - 20 + 1) << "field " << i;
  }
  // Focus is on field 7 when the first loop ends, so the first step back reaches field 6. Field 0
  // is left out: it has nothing but the column's margin above it, so scrolling cannot give it more
  // room than that.
  for (int i = 6; i >= 1; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(shownTop(fields[size_t(i)]), 20 - 1) << "field " << i;
  }
}

// Two text boxes side by side (a status's emoji and its words): only the one being typed in is
// ringed in the accent colour.
TEST(TextBoxTest, OnlyTheFocusedBoxIsRinged) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* emoji = new GlassTextBox({.maxLength = 2, .hint = storedWords(QStringLiteral("E")),
                                  .fieldKey = QStringLiteral("emoji")});
  auto* words = new GlassTextBox({.hint = storedWords(QStringLiteral("Words")),
                                  .autofocus = true, .fieldKey = QStringLiteral("words")});
  row->addWidget(emoji);
  row->addWidget(words, 1);
  window.resize(360, 90);
  window.show();
  // Autofocus may take effect some time after the window is shown, hence the wait. The window's
  // own focus widget is asked, which is known even when the window is not the active one.
  ASSERT_TRUE(pobitest::waitUntil([&] { return window.focusWidget() == words->entry(); }, 2000));
  QCoreApplication::processEvents();
  const auto accentPixels = [](QWidget* box) {
    // Counts the pixels of the painted box that come close to the accent colour. Those with alpha
    // of 200 or less, or with a channel 12 or more away, are left out, so blended edges do not
    // count and neither do faint tints. The zero expected of the other box covers its whole
    // picture, not just its border.
    const QImage img = box->grab().toImage();
    const QColor accent = AppTheme::colors().accent;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.alpha() > 200 && std::abs(c.red() - accent.red()) < 12 && std::abs(c.green() - accent.green()) < 12 &&
            std::abs(c.blue() - accent.blue()) < 12)
          ++n;
      }
    return n;
  };
  EXPECT_GT(accentPixels(words), 100) << "the focused box";
  EXPECT_EQ(accentPixels(emoji), 0) << "the other box";
  // Moving the focus by hand checks the other half: the ring must leave the first box as well as
  // appear on the second.
  emoji->entry()->setFocus();
  QCoreApplication::processEvents();
  EXPECT_GT(accentPixels(emoji), 50);
  EXPECT_EQ(accentPixels(words), 0);
}

// A switch row's text stands centred against its toggle, with or without a line under the title.
TEST(SwitchRowTest, TextCentredAgainstTheToggle) {
  for (const QString& line : {QString(), QStringLiteral("Cleans flats and ticks checklists.")}) {
    GlassSwitchRow row({.title = QStringLiteral("Housekeeper"), .line = line, .onChanged = [](bool) {}});
    row.resize(360, row.sizeHint().height());
    row.show();
    QCoreApplication::processEvents();
    auto* toggle = row.findChild<GlassToggle*>();
    ASSERT_NE(toggle, nullptr);
    // Grows into the rectangle around the visible texts: joining a null rectangle with another
    // gives the other one. Hidden texts are skipped, since an unused line view would pull the
    // middle away from the title.
    QRect text;
    for (StyledText* t : row.findChildren<StyledText*>())
      if (t->isVisible()) text |= QRect(t->mapTo(&row, QPoint(0, 0)), t->size());
    const QRect knob(toggle->mapTo(&row, QPoint(0, 0)), toggle->size());
    EXPECT_NEAR(text.center().y(), knob.center().y(), 1) << line.toStdString();
  }
}

// A control whose labels fit their equal shares keeps equal segments at full size. Otherwise the
// segments take room by what their labels need, still at full size while the row holds them all;
// only a row too narrow for that shrinks every label, by one scale, the short one with the long one.
TEST(SegmentedTest, LabelsTakeRoomByNeedBeforeAnyShrinksAndThenShareOneSize) {
  const QString longer = QStringLiteral("Several people at once");
  struct Row {
    // Owns the control; the pointer below is the same object seen as a segment row, and is valid
    // while this lives.
    std::unique_ptr<QWidget> owner;
    SegmentRow* row;
  };
  auto make = [](QStringList labels, bool glass, int width) {
    std::vector<int> values;
    // The values are the labels' indexes, so the track's label function can look a value up
    // directly in the list.
    for (int i = 0; i < labels.size(); ++i) values.push_back(i);
    // The two builders return different pointer types, so one branch is cast to QWidget* to give
    // the conditional a common type. The cast back to SegmentRow below depends on both controls
    // being derived from it.
    QWidget* control = glass ? static_cast<QWidget*>(makeGlassSegmented<int>(values, labels, 0,
                                                                            [](const int& v) { return QString::number(v); }, {}))
                             : makeSegmentTrack<int>(values, 0, [labels](const int& v) { return labels[v]; },
                                                     [](const int& v) { return QString::number(v); }, [](const int&) {});
    Row out{std::unique_ptr<QWidget>(control), static_cast<SegmentRow*>(control)};
    control->resize(width, 52);
    control->show();
    QCoreApplication::processEvents();
    return out;
  };
  for (const bool glass : {false, true}) {
    SCOPED_TRACE(glass ? "glass" : "track");
    const Row even = make({QStringLiteral("One"), QStringLiteral("Two")}, glass, 300);
    EXPECT_EQ(even.row->sharedScale(), 1.0);
    EXPECT_EQ(even.row->segment(0)->width(), even.row->segment(1)->width());
    const Row roomy = make({QStringLiteral("One"), longer}, glass, 300);
    EXPECT_EQ(roomy.row->sharedScale(), 1.0) << "the short label gives up room before anything shrinks";
    EXPECT_GT(roomy.row->segment(1)->width(), roomy.row->segment(0)->width());
    const Row narrow = make({QStringLiteral("One"), longer}, glass, 200);
    EXPECT_LT(narrow.row->sharedScale(), 1.0);
    // Both labels are one line in the same font, so equal box heights mean that one scale was used
    // for both. Had just the long label been shrunk, its box would be the lower one.
    EXPECT_NEAR(narrow.row->contentBox(0).height(), narrow.row->contentBox(1).height(), 0.01) << "one size for both";
    // Scale alone would not show a label that spills over, so the boxes are also checked to lie
    // within their segments, both where the room is shared unevenly and where the labels shrink.
    for (const Row* r : {&roomy, &narrow})
      for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(QRectF(r->row->segment(i)->geometry()).contains(r->row->contentBox(i))) << i;
  }
}

// Wherever the row holds every label at full size beside its segment's pads, no label shrinks: not
// where the labels would just fit equal shares without their pads, nor anywhere wider.
TEST(SegmentedTest, NoLabelShrinksAtAWidthWhereEveryLabelFits) {
  const struct Case {
    QStringList labels;
    int from, to;  // the widths tried, every 2 points
  } cases[] = {
      {{QStringLiteral("One"), QStringLiteral("Several people at once")}, 300, 460},
      {{QStringLiteral("Storage"), QStringLiteral("Flat or building"), QStringLiteral("Map link")}, 340, 520},
  };
  for (const Case& c : cases) {
    std::vector<int> values;
    for (int i = 0; i < c.labels.size(); ++i) values.push_back(i);
    const QStringList labels = c.labels;
    for (const bool glass : {false, true}) {
      QWidget* control =
          glass ? static_cast<QWidget*>(makeGlassSegmented<int>(values, labels, 0, [](const int& v) { return QString::number(v); }, {}))
                : makeSegmentTrack<int>(values, 0, [labels](const int& v) { return labels[v]; },
                                        [](const int& v) { return QString::number(v); }, [](const int&) {});
      std::unique_ptr<QWidget> owner(control);
      auto* row = static_cast<SegmentRow*>(control);
      control->show();
      // One control goes through the widths, 300 to 460 in steps of 2 being 81 of them, instead of
      // a new one for each. A scale or segment width kept from the width before would therefore
      // show as well.
      for (int width = c.from; width <= c.to; width += 2) {
        SCOPED_TRACE(labels.join('|').toStdString() + (glass ? " glass at " : " track at ") + std::to_string(width));
        control->resize(width, 52);
        QCoreApplication::processEvents();
        EXPECT_EQ(row->sharedScale(), 1.0);
        for (int i = 0; i < labels.size(); ++i)
          EXPECT_TRUE(QRectF(row->segment(i)->geometry()).contains(row->contentBox(i))) << labels[i].toStdString();
      }
    }
  }
}

// The rows whose labels of two words took two lines beside neighbours with room to spare, at a
// phone's width in German and Arabic: each label on one line, inside its segment and uncut.
TEST(SegmentedTest, LabelsOfSeveralWordsStandOnOneLine) {
  const struct Case {
    const char* what;
    const char* language;
    // The labels are taken from the app's own translations when the case runs, so a changed
    // translation is measured here too.
    std::function<QStringList(const AppLocalizations&)> labels;
    int width;  // what the screen gives the control at 390
    bool glass;
  } cases[] = {
      {"the person editor's pay", "de",
       [](const AppLocalizations& t) {
         return QStringList{t.payBasisHourly(), t.payBasisPerFlat(), t.payBasisPerDay(), t.payBasisSalary()};
       },
       342, true},
      {"the lost-and-found form", "de",
       [](const AppLocalizations& t) { return QStringList{t.lostFoundLeftStorage(), t.lostFoundLeftPlace(), t.lostFoundLeftLink()}; },
       350, false},
      {"my schedule", "ar",
       [](const AppLocalizations& t) { return QStringList{t.schedTabMine(), t.schedOpenShifts(), t.availTitle()}; }, 358, false},
      {"the stock hub", "ar",
       [](const AppLocalizations& t) { return QStringList{t.stockCountTitle(), t.stockUseTitle(), t.linenPlanTitle()}; }, 358,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<AppLocalizations> t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(c.language)));
    const QStringList labels = c.labels(*t);
    std::vector<int> values;
    for (int i = 0; i < labels.size(); ++i) values.push_back(i);
    QWidget* control =
        c.glass ? static_cast<QWidget*>(makeGlassSegmented<int>(values, labels, 0, [](const int& v) { return QString::number(v); }, {}))
                : makeSegmentTrack<int>(values, 0, [labels](const int& v) { return labels[v]; },
                                        [](const int& v) { return QString::number(v); }, [](const int&) {});
    std::unique_ptr<QWidget> owner(control);
    auto* row = static_cast<SegmentRow*>(control);
    // Only the strings come from the chosen language; the direction of the control has to be set
    // separately.
    if (QLatin1String(c.language) == QLatin1String("ar")) control->setLayoutDirection(Qt::RightToLeft);
    control->resize(c.width, 52);
    control->show();
    QCoreApplication::processEvents();
    // The weight, size and line height have to agree with what the segments draw with, or the
    // one-line limit below is measured with the wrong font. Glass and track use different values,
    // hence the choices.
    const TextStyle style = AppType::style(c.glass ? 600 : 650, c.glass ? 15 : 14.5, {}, 1.2);
    for (int i = 0; i < labels.size(); ++i) {
      const QRectF box = row->contentBox(i);
      // The line height is scaled by what the row applied, so a shrunken label is held to its own
      // smaller line. A second line would about double the box, far more than the half point
      // allowed.
      EXPECT_LE(box.height(), style.lineHeight() * row->sharedScale() + 0.5) << labels[i].toStdString() << ": one line";
      EXPECT_TRUE(QRectF(row->segment(i)->geometry()).contains(box)) << labels[i].toStdString();
    }
    EXPECT_GE(row->labelSize(), AppType::kSmallestSize);
    QStringList cut;
    // Cut text is reported while painting, so the listener has to be in place before the grab,
    // which paints the control at once.
    setTextCutListener([&cut](const QWidget*, const QString& text, const QString& why) { cut << text + QStringLiteral(": ") + why; });
    (void)control->grab();
    // The listener holds a reference to the local list, so it is taken away before the list goes
    // out of scope and before other widgets paint.
    setTextCutListener({});
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
  }
}

// Long Arabic labels at phone width: one size for all, never below the type scale's smallest; a label
// that still does not fit takes a second line.
TEST(SegmentedTest, LabelsNeverGoBelowTheSmallestTypeSize) {
  QStringList week;
  // 1 January 2024 was a Monday, so days 1 to 7 give the short names from Monday to Sunday in
  // order.
  for (int d = 1; d <= 7; ++d) week << formatWallPattern(WallTime(2024, 1, d), QStringLiteral("EEE"), QStringLiteral("ar"));
  const struct {
    const char* what;
    QStringList labels;
    int width;
    bool glass, compact;
  } cases[] = {
      {"my schedule", {QStringLiteral("\u0648\u0631\u062f\u064a\u0651\u0627\u062a\u064a"),
                       QStringLiteral("\u0627\u0644\u0648\u0631\u062f\u064a\u0627\u062a \u0627\u0644\u0645\u0641\u062a\u0648\u062d\u0629"),
                       QStringLiteral("\u0627\u0644\u062a\u0648\u0641\u0631")}, 350, false, false},
      {"week start", week, 350, false, true},
      {"stock count", {QStringLiteral("\u0645\u0627 \u0644\u0645 \u064a\u064f\u0639\u062f\u0651 \u0628\u0639\u062f"),
                       QStringLiteral("\u0645\u0627 \u0639\u064f\u062f\u0651 \u0627\u0644\u064a\u0648\u0645"),
                       QStringLiteral("\u0627\u0644\u0643\u0644")}, 230, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> values;
    for (int i = 0; i < c.labels.size(); ++i) values.push_back(i);
    const QStringList labels = c.labels;
    QWidget* control =
        c.glass ? static_cast<QWidget*>(makeGlassSegmented<int>(values, labels, 0, [](const int& v) { return QString::number(v); }, {}))
                : makeSegmentTrack<int>(values, 0, [labels](const int& v) { return labels[v]; },
                                        [](const int& v) { return QString::number(v); }, [](const int&) {}, {}, c.compact);
    std::unique_ptr<QWidget> owner(control);
    // All three sets of labels are Arabic, so the direction is set without a condition.
    control->setLayoutDirection(Qt::RightToLeft);
    control->resize(c.width, 52);
    control->show();
    QCoreApplication::processEvents();
    // The floor is on the final type size, not the scale. Unlike the test before, nothing here
    // limits the box to one line; the check that no text was cut is what shows that a label still
    // fits.
    EXPECT_GE(static_cast<SegmentRow*>(control)->labelSize(), AppType::kSmallestSize);
    QStringList cut;
    setTextCutListener([&cut](const QWidget*, const QString& text, const QString& why) { cut << text + QStringLiteral(": ") + why; });
    (void)control->grab();
    setTextCutListener({});
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
  }
}

// The week-start choice on a phone, in every language: each day's label inside its own segment and
// 3.5 clear of its edges (so 7 from its neighbour's), at the type scale's smallest size or larger.
TEST(SegmentedTest, EveryLanguagesWeekFitsAPhone) {
  for (const char* language : {"en", "de", "es", "fr", "it", "pt", "ar"}) {
    SCOPED_TRACE(language);
    QStringList week;
    for (int d = 1; d <= 7; ++d)
      week << formatWallPattern(WallTime(2024, 1, d), QStringLiteral("EEE"), QString::fromLatin1(language));
    std::vector<int> values{0, 1, 2, 3, 4, 5, 6};
    // The settings block's room at 390: the page's and the block's 16 at each side.
    QWidget holder;
    auto* l = new QVBoxLayout(&holder);
    // Leaves the track 390 - 64 = 326 of the holder's width for seven segments.
    l->setContentsMargins(32, 0, 32, 0);
    auto* track = makeSegmentTrack<int>(values, 0, [week](const int& v) { return week[v]; },
                                        [](const int& v) { return QString::number(v); }, [](const int&) {}, {}, true);
    l->addWidget(track);
    if (QLatin1String(language) == QLatin1String("ar")) holder.setLayoutDirection(Qt::RightToLeft);
    holder.resize(390, 80);
    holder.show();
    QCoreApplication::processEvents();
    EXPECT_GE(track->labelSize(), AppType::kSmallestSize);
    // Days too long for equal shares take room by their names and shrink only as far as the row
    // needs: the segments fill the track.
    if (track->segment(0)->width() != track->segment(3)->width() || track->labelSize() < 13.5) {
      // Reached when the first and fourth segments differ in width or the type is smaller than
      // 13.5. Equal shares are left out because whole pixels need not add up: of 326 - 8 = 318,
      // seven segments of 45 take just 315.
      int filled = 0;
      for (int i = 0; i < 7; ++i) filled += track->segment(i)->width();
      EXPECT_EQ(filled, track->width() - 8);
    }
    for (int i = 0; i < 7; ++i) {
      const QRectF label = track->contentBox(i);
      // Takes the clear space of 3.5 off both sides of the segment. The check that follows gives
      // half a point back for rounding, so a label is accepted from 3 inside the edge.
      const QRectF segment = QRectF(track->segment(i)->geometry()).adjusted(3.5, 0, -3.5, 0);
      EXPECT_TRUE(segment.adjusted(-0.5, 0, 0.5, 0).contains(label))
          << week[i].toStdString() << ": " << label.left() << ".." << label.right() << " in " << segment.left() << ".."
          << segment.right();
    }
  }
}

// Around the width where single words start to share the row equally, the room between the
// segments counts: on either side of it every label stays inside its segment, clear of the edges.
TEST(SegmentedTest, ARowAtTheWidthWhereSegmentsTurnEqualCountsTheirSpacing) {
  const QStringList labels{QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Fortnight"),
                           QStringLiteral("Month"), QStringLiteral("Year")};
  const std::vector<int> values{0, 1, 2, 3, 4};
  std::unique_ptr<GlassSegmented> row(
      makeGlassSegmented<int>(values, labels, 0, [](const int& v) { return QString::number(v); }, {}));
  row->show();
  // Several passes, so that layout work set off by the resize has settled before widths are read.
  const auto at = [&](int width) {
    row->resize(width, 44);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  // Widths may differ by one pixel and still count as equal, since a row width that five does not
  // divide leaves some segments a pixel wider.
  const auto equal = [&] {
    for (int i = 1; i < 5; ++i)
      if (std::abs(row->segment(i)->width() - row->segment(0)->width()) > 1) return false;
    return true;
  };
  // The narrowest width at which the segments share the row equally.
  int boundary = 0;
  // Goes down from 480 and stops at the first width where the segments are unequal; the one before
  // it is the answer. If 401 is equal and 400 is not, the boundary is 401. If the segments stay
  // equal down to 200 it remains 0, and the assertion after the loop ends the test.
  for (int width = 480; width >= 200 && !boundary; --width) {
    at(width);
    if (!equal()) boundary = width + 1;
  }
  ASSERT_GT(boundary, 0);
  // Tries 12 points on both sides of the boundary, 25 widths in all, because the row changes from
  // one way of sharing to the other within this span.
  for (int width = boundary - 12; width <= boundary + 12; ++width) {
    at(width);
    for (int i = 0; i < 5; ++i) {
      // A glass segment keeps 8 beside its content.
      const QRectF inner = QRectF(row->segment(i)->geometry()).adjusted(8, 0, -8, 0);
      const QRectF label = row->contentBox(i);
      EXPECT_TRUE(inner.adjusted(-0.25, 0, 0.25, 0).contains(label))
          << "at " << width << ", " << labels[i].toStdString() << ": " << label.left() << ".." << label.right()
          << " in " << inner.left() << ".." << inner.right();
    }
  }
}

TEST(SegmentedTest, SameValueReachesCallerWithoutTick) {
  enum class Tab { open, done, all };
  std::vector<Tab> changes;
  // The second function names the segments: the enum values 0, 1 and 2 give the object names
  // "tab-0" to "tab-2" used for the clicks. The last one supplies a count for each tab, 4 for the
  // first and 0 for the others.
  auto* track = makeSegmentTrack<Tab>(
      {Tab::open, Tab::done, Tab::all}, Tab::open, [](const Tab& t) { return QString::number(int(t)); },
      [](const Tab& t) { return QStringLiteral("tab-%1").arg(int(t)); }, [&](const Tab& t) { changes.push_back(t); },
      [](const Tab& t) { return t == Tab::open ? std::optional<int>(4) : std::optional<int>(0); });
  std::unique_ptr<QWidget> owner(track);
  track->resize(300, 46);
  track->show();
  TickCount ticks;
  // This tab is the current one. The tap still reaches the callback, so the owner can react to it,
  // but gives no tick because nothing changes; the tap on another tab does both.
  click(byKey(track, "tab-0"));
  EXPECT_EQ(ticks.ticks, 0);
  click(byKey(track, "tab-2"));
  EXPECT_EQ(ticks.ticks, 1);
  EXPECT_EQ(changes, (std::vector<Tab>{Tab::open, Tab::all}));

  // Without a change callback the segments are inactive, so the tap below must leave the tick
  // count at 1.
  auto* inert = makeGlassSegmented<int>({1, 2}, {QStringLiteral("Flat"), QStringLiteral("Building")}, 1,
                                        [](const int& v) { return QStringLiteral("kind-%1").arg(v); }, {});
  std::unique_ptr<QWidget> owner2(inert);
  inert->resize(300, 52);
  inert->show();
  EXPECT_FALSE(byKey(inert, "kind-2")->isActive());
  click(byKey(inert, "kind-2"));
  EXPECT_EQ(ticks.ticks, 1);
}

TEST(ChoicesTest, MarksAndChipGlyphs) {
  GlassChoiceRow::Options row;
  row.title = QStringLiteral("Clean");
  row.line = QStringLiteral("Ready for guests");
  EXPECT_EQ(GlassChoiceRow(row).findChild<QWidget*>(QStringLiteral("choice-mark")), nullptr);
  // Leaving the choice unset and setting it to false are two different things: unset means a row
  // without a mark, false a row with an empty one.
  row.chosen = false;
  EXPECT_NE(GlassChoiceRow(row).findChild<QWidget*>(QStringLiteral("choice-mark")), nullptr);

  GlassChoiceChip::Options chip;
  chip.label = QStringLiteral("Weekly");
  chip.glyph = LumoGlyph::calendar;
  GlassChoiceChip a(chip);
  EXPECT_EQ(a.shownGlyph(), LumoGlyph::calendar);
  a.setSelected(true);
  EXPECT_EQ(a.shownGlyph(), LumoGlyph::tickBold);
  chip.glyph.reset();
  // The tick stands in for a glyph the chip already has. A chip built without one shows none even
  // when selected.
  chip.selected = true;
  EXPECT_EQ(GlassChoiceChip(chip).shownGlyph(), std::nullopt);
}

// ---- day navigator

TEST(DayNavigatorTest, StepsWithinTheLatestDay) {
  const QDate today(2026, 3, 28);
  std::vector<int> steps;
  QWidget phone;
  phone.resize(390, 120);
  // The last date is the latest day allowed, 30 days ahead. The shown day is 29 ahead, so there is
  // exactly one step forward left.
  DayNavigatorOptions o{today.addDays(29), today, [&](int d) { steps.push_back(d); }, [] {}, today.addDays(30)};
  auto* nav = new DayNavigator(o, &phone);
  nav->resize(390, 60);
  phone.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(nav->desktopLook());
  EXPECT_EQ(nav->relativeText(), QStringLiteral("In 29 days"));
  EXPECT_TRUE(nav->nextButton()->isActive());
  click(nav->nextButton());
  click(nav->previousButton());
  // The callback gets the step, 1 or -1, and not a date; working out the new day and handing it
  // back through setOptions is the owner's part.
  EXPECT_EQ(steps, (std::vector<int>{1, -1}));
  // 30 is the limit itself and 40 lies beyond it. The forward button has to be inactive in both
  // cases, while going back stays possible.
  for (int after : {30, 40}) {
    o.day = today.addDays(after);
    nav->setOptions(o);
    EXPECT_FALSE(nav->nextButton()->isActive()) << after;
    EXPECT_TRUE(nav->previousButton()->isActive());
  }
  o.day = today;
  nav->setOptions(o);
  EXPECT_EQ(nav->relativeText(), QStringLiteral("Today"));
  EXPECT_EQ(nav->dateLine(), QStringLiteral("Sat 28 Mar"));

  QWidget desktop;
  desktop.resize(1280, 800);
  // Takes the same options as the phone's last state, so the different look has to come from the
  // room around it.
  auto* wide = new DayNavigator(o, &desktop);
  desktop.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(wide->desktopLook());
  EXPECT_NE(wide->findChild<QWidget*>(QStringLiteral("day-navigator-bar")), nullptr);
}

// ---- dark pill, drag proxies, focus reveal

TEST(DarkGlassPillTest, BusyIgnoresTaps) {
  int taps = 0;
  // The fourth value starts the pill busy; it is released further down with setBusy(false).
  DarkGlassPill pill({LumoGlyph::stopwatch, QStringLiteral("Clock in"), [&] { ++taps; }, true, QStringLiteral("clock-in-pill")});
  pill.resize(160, 40);
  pill.show();
  click(pill.press());
  EXPECT_EQ(taps, 0);
  EXPECT_NE(pill.findChild<BusySpinner*>(), nullptr);
  EXPECT_TRUE(pill.findChild<BusySpinner*>()->isVisible());
  pill.setBusy(false);
  click(pill.press());
  EXPECT_EQ(taps, 1);
  // The spinner is hidden, not removed, when the work ends. A test for its presence would not tell
  // busy from ready, so visibility is checked.
  EXPECT_FALSE(pill.findChild<BusySpinner*>()->isVisible());
  EXPECT_NE(pill.findChild<QWidget*>(QStringLiteral("dark-glass-highlight")), nullptr);
}

TEST(DragProxyTest, LiftCurveAndTicks) {
  EXPECT_NEAR(snapCurve(0.25), 0.389, 0.001);
  EXPECT_NEAR(snapCurve(0.5), 0.761, 0.001);
  EXPECT_NEAR(snapCurve(0.75), 0.934, 0.001);
  EXPECT_EQ(snapCurve(1), 1.0);
  EXPECT_EQ(snapCurve(0), 0.0);
  // Settling back runs the flipped curve: it drops quickly at first.
  EXPECT_NEAR(liftAmount(0.75, true), 1 - snapCurve(0.25), 1e-12);
  // With three quarters of the lift left on the way back, the amount is 1 - 0.389 = 0.611, already
  // below the 0.75 a straight line would give.
  EXPECT_LT(liftAmount(0.75, true), 0.75);

  TickCount ticks;
  QWidget item;
  item.resize(200, 56);
  QVariantAnimation lift;
  lift.setStartValue(0.0);
  lift.setEndValue(1.0);
  lift.setDuration(1000);
  lift.start();  // already running forward when the proxy appears
  // Sets the animation's clock directly, so the halfway point is exact and needs no waiting.
  lift.setCurrentTime(500);
  std::unique_ptr<LiftedProxy> proxy(rowDragProxy(&item, 3, &lift));
  // The animation had started before the proxy existed, so no start signal could reach it. The
  // lift tick therefore has to come from the proxy finding the animation under way.
  EXPECT_EQ(ticks.ticks, 1);
  // Halfway through, the curve gives 0.761, so the scale is 1 + 0.03 * 0.761, about 1.023. At the
  // end it reaches the full 1.03.
  EXPECT_NEAR(proxy->scale(), 1 + 0.03 * snapCurve(0.5), 1e-9);
  lift.stop();
  lift.start();  // a second forward run does not tick again
  EXPECT_EQ(ticks.ticks, 1);
  lift.setCurrentTime(1000);
  EXPECT_NEAR(proxy->scale(), 1.03, 1e-9);
  // The direction is set before the start, so the run begins at the end value and goes down, which
  // counts as the drop.
  lift.setDirection(QAbstractAnimation::Backward);
  lift.start();
  EXPECT_EQ(ticks.ticks, 2);  // the drop
  EXPECT_EQ(proxy->ticks(), 2);
}

TEST(FocusRevealTest, RingHoldsThenFadesAndScrolls) {
  EXPECT_EQ(FocusReveal::ringOpacityAt(0.5, 3000), 1.0);
  EXPECT_NEAR(FocusReveal::ringOpacityAt(6.0 / 7.0, 3000), 1.0, 1e-9);
  // The first argument is a share of the whole run, and 3000 is the hold. A full ring up to 6/7
  // means 3000 of 3500, which leaves 500 for the fade. 13/14 is 3250 of 3500, halfway through that
  // fade, hence 0.5.
  EXPECT_NEAR(FocusReveal::ringOpacityAt(13.0 / 14.0, 3000), 0.5, 1e-9);
  EXPECT_EQ(FocusReveal::ringOpacityAt(1.0, 3000), 0.0);

  PobiMotion::setReduced(true);  // the item jumps into view
  QScrollArea area;
  auto* content = new QWidget;
  content->setFixedSize(300, 3000);
  auto* item = new QWidget;
  item->setFixedSize(300, 60);
  auto* reveal = new FocusReveal(item, 14, 3000, content);
  reveal->move(0, 2000);
  reveal->resize(300, 60);
  area.setWidget(content);
  area.resize(320, 400);
  EXPECT_EQ(reveal->ringOpacity(), 0.0);  // before its first frame: no ring
  area.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return reveal->revealed(); }, 2000));
  // Motion is switched back on as soon as the jump is done, since the setting also affects widgets
  // in later tests.
  PobiMotion::setReduced(false);
  // The item ends up 15 percent of the viewport's height below its top. With a viewport 400 high
  // that is 60, so the bar stands at 1940.
  EXPECT_EQ(area.verticalScrollBar()->value(), 2000 - int(0.15 * area.viewport()->height()));
  EXPECT_EQ(reveal->ringOpacity(), 1.0);
  delete reveal;  // removed while the ring runs
  // Deleting the view must also end its animation and pending calls: this pass would run into the
  // dead object if anything were still queued for it.
  QCoreApplication::processEvents();
}

// ---- date wheels and the dial

TEST(DateWheelsViewTest, WheelsHoldTheDayInItsMonthAndTheBounds) {
  std::vector<QDate> reported;
  // The four values are the starting day, the first and last day allowed, and the callback. A
  // start outside the bounds is moved to the nearer one, here from 2030 back to 15 June 2026.
  DateWheels late({QDate(2030, 1, 1), QDate(1950, 1, 1), QDate(2026, 6, 15), {}});
  EXPECT_EQ(late.picked(), QDate(2026, 6, 15));
  DateWheels early({QDate(1900, 1, 1), QDate(1950, 3, 1), QDate(2026, 6, 15), {}});
  EXPECT_EQ(early.picked(), QDate(1950, 3, 1));

  DateWheels wheels({QDate(2024, 1, 31), QDate(1950, 1, 1), QDate(2026, 6, 15), [&](QDate d) { reported.push_back(d); }});
  wheels.resize(330, 220);
  wheels.show();
  wheels.monthWheel()->animateTo(1);  // January to February of a leap year
  ASSERT_TRUE(pobitest::waitUntil([&] { return !reported.empty(); }, 2000));
  // February 2024 has no 31st, so the day drops to the last one there is, the 29th. The day wheel
  // is rebuilt with 29 rows, and row 28 is under the band because rows count from 0.
  EXPECT_EQ(reported.back(), QDate(2024, 2, 29));
  EXPECT_EQ(wheels.dayWheel()->count(), 29);
  EXPECT_EQ(wheels.dayWheel()->underBand(), 28);
  EXPECT_EQ(wheels.monthWheel()->labelAt(0), QStringLiteral("January"));

  // A day past the last one reports the last day; the wheels keep the turned-to month.
  reported.clear();
  DateWheels near({QDate(2026, 5, 20), QDate(1950, 1, 1), QDate(2026, 6, 15), [&](QDate d) { reported.push_back(d); }});
  near.show();
  near.monthWheel()->animateTo(7);
  // Waits for the wheel to arrive as well as for a report, since a report could come while it is
  // still turning. Row 7 is August; 20 August lies past the last day, so 15 June is reported
  // although the wheel stays on August.
  ASSERT_TRUE(pobitest::waitUntil([&] { return near.monthWheel()->underBand() == 7 && !reported.empty(); }, 2000));
  EXPECT_EQ(reported.back(), QDate(2026, 6, 15));
  EXPECT_EQ(near.picked(), QDate(2026, 6, 15));
  DateWheels oneYear({QDate(2026, 3, 1), QDate(2026, 1, 1), QDate(2026, 12, 31), {}});
  // The year wheel holds just the years between the bounds, which here is a single one.
  EXPECT_EQ(oneYear.yearWheel()->count(), 1);
}

TEST(TimeDialViewTest, TapsHandValues) {
  std::vector<int> hours, minutes;
  TimeDial dial(true, [&](int h) { hours.push_back(h); }, [&](int m) { minutes.push_back(m); });
  // Hours are shown first, with both 12 and 00 on the dial in separate rings, so a tap on 00 has
  // to give 0 and not 12.
  dial.setTime(false, 12, 0);
  dial.show();
  ASSERT_NE(dial.entryView(QStringLiteral("00")), nullptr);
  // The rectangle is converted to floating point because the centre of a QRect is rounded to whole
  // pixels and would be off by a half for an even height.
  EXPECT_EQ(QRectF(dial.entryView(QStringLiteral("12"))->geometry()).center().y(), 24);  // top of the outer ring
  EXPECT_EQ(QRectF(dial.entryView(QStringLiteral("00"))->geometry()).center().y(), 58);  // top of the inner ring
  click(dial.entryView(QStringLiteral("00")));
  EXPECT_EQ(hours, std::vector<int>{0});
  dial.setTime(true, 14, 37);
  // 37 has no entry of its own on the minute ring, so nothing is marked and there is no hand tip.
  // Tapping the entry for 35 still reports its own value.
  EXPECT_EQ(dial.selected(), std::nullopt);
  EXPECT_EQ(dial.handTip(), std::nullopt);
  click(dial.entryView(QStringLiteral("35")));
  EXPECT_EQ(minutes, std::vector<int>{35});
}

}  // namespace
}  // namespace app

// A picture put down in bands looks exactly as one put down whole: no seam where two bands meet, at
// one and two device pixels to the point.
TEST(PaintHelpers, APictureInBandsMatchesItPutDownWhole) {
  for (const qreal dpr : {1.0, 2.0}) {
    // 301 is odd, so bands of an even height leave a shorter piece at the end, and that piece is
    // compared too.
    QImage source(QSize(60, 301) * dpr, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
      // The painter lives in its own block, so it has finished with the image before the pixmap is
      // made from it.
      QPainter p(&source);
      QLinearGradient g(0, 0, 0, source.height());
      // The colours are translucent, so a row drawn by two bands would be blended twice and stand
      // out: alpha 200 covers about 78 percent once, but about 95 percent twice. A gap would show
      // as white canvas.
      g.setColorAt(0, QColor(200, 120, 40, 200));
      g.setColorAt(1, QColor(20, 60, 220, 120));
      p.fillRect(source.rect(), g);
      p.setPen(QPen(Qt::black, 3));
      // The diagonal crosses the whole height, so a band moved sideways or taken from the wrong
      // rows breaks the line.
      p.drawLine(0, 0, source.width(), source.height());
    }
    QPixmap pixmap = QPixmap::fromImage(source);
    pixmap.setDevicePixelRatio(dpr);
    auto put = [&](bool bands) {
      QImage canvas(QSize(80, 340) * dpr, QImage::Format_ARGB32_Premultiplied);
      canvas.setDevicePixelRatio(dpr);
      canvas.fill(Qt::white);
      QPainter p(&canvas);
      // The target is in points and the source rectangle in pixels. At two pixels to the point the
      // pixmap is 120 by 602, and the division brings it back to 60 by 301 points.
      const QRectF target(QPointF(7, 13), QSizeF(pixmap.size()) / dpr);
      if (bands)
        app::drawPixmapInBands(p, target, pixmap, QRectF(pixmap.rect()));
      else
        p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
      return canvas;
    };
    // Images compare pixel by pixel with no tolerance, so a single differing pixel at a band's
    // edge fails the test.
    EXPECT_EQ(put(true), put(false)) << dpr;
  }
}
