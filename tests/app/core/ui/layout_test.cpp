/*
 * Checks the sizes, places and pixels of the page, bar, row, shadow and scrolling pieces against
 * exact expected numbers. Static helpers are called with plain values; widgets are put in a window
 * of a chosen size, shown, and measured after their layout has run. The window's width decides
 * much of what is expected, since it selects phone or desktop rules, and several checks run in
 * both text directions. Within a test the order matters: caps and marks are set before the
 * geometry change that makes a page place its column by them.
 */
#include "app/core/auth/profile.h"
#include "app/core/widgets/tasks/widgets/task_detail_pieces.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/balanced_rows.h"
#include "app/core/ui/behaviour/beside_or_under.h"
#include "app/core/ui/behaviour/scroll_place.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace app {
namespace {

// A child with a fixed natural size.
class Box : public QWidget {
 public:
  Box(int w, int h) : w_(w), h_(h) {}
  // Only the preferred size is given. The minimum stays at QWidget's default, which is none, so a
  // layout may squeeze a Box below this size; the bar test with a wide pill depends on that.
  QSize sizeHint() const override { return {w_, h_}; }

 private:
  int w_, h_;
};

// Without a mark the cap comes from the window: 900 on a phone-size one, none on a desktop one.
// widthOf() is the smaller of window and cap, so 375 stays 375 while 1000, still phone-size, gives
// 900.
TEST(PageWidthTest, CapsByWindowAndMark) {
  QWidget phone, desktop;
  phone.resize(375, 800);
  desktop.resize(1400, 800);
  EXPECT_EQ(PageCap::of(&phone), 900);
  EXPECT_TRUE(std::isinf(PageCap::of(&desktop)));
  EXPECT_EQ(PageWidth::widthOf(&phone), 375);
  QWidget mid;
  mid.resize(1000, 800);
  EXPECT_EQ(PageWidth::widthOf(&mid), 900);
  // A cap set on a widget holds for the widgets inside it and replaces the window's own rule, on
  // the phone and the desktop alike.
  for (QWidget* w : {&phone, &desktop}) {
    auto* inner = new QWidget(w);
    PageCap::set(w, 320, false);
    EXPECT_EQ(PageCap::of(inner), 320);
    EXPECT_FALSE(PageCap::centredOf(inner));
  }
  EXPECT_EQ(FootReserve::of(&phone), 0);
  // The plain padding is 20 on all four sides. A reserve of 64 is added to the bottom only: 20 +
  // 64 = 84.
  EXPECT_EQ(FootReserve::scrollPaddingOf(&phone), QMargins(20, 20, 20, 20));
  FootReserve::set(&phone, 64);
  EXPECT_EQ(FootReserve::scrollPaddingOf(&phone), QMargins(20, 20, 20, 84));
  // Margins handed to withFoot() come back as they were here, although the reserve of 64 is still
  // set on the widget.
  EXPECT_EQ(withFoot(&phone, QMargins(1, 2, 3, 4)), QMargins(1, 2, 3, 4));
}

// Expected x is half the room left over: (699 - 520) / 2 gives 89, (700 - 420) / 2 gives 140,
// (1000 - 900) / 2 gives 50. Only a fitted column is centred in height too, at (600 - 200) / 2 =
// 200; the others fill all 600.
TEST(PageWidthTest, PlacementOfTheContentColumn) {
  const struct {
    int window;
    std::optional<double> fitted;
    bool centredCap;
    int width, x;
    int y, height;  // of a child 200 high by nature
  } cases[] = {
      {699, 520.0, false, 520, 89, 200, 200},  // a fitted page keeps its own width on narrow windows
      {700, 520.0, false, 420, 140, 200, 200},  // and narrows to 420 from 700; centred both ways
      {600, std::nullopt, false, 600, 0, 0, 600},
      {1000, std::nullopt, false, 900, 50, 0, 600},   // phone-size: capped at 900, centred, full height
      {1400, std::nullopt, false, 1400, 0, 0, 600},   // desktop without a cap: the whole width, from the top
  };
  for (const auto& c : cases) {
    QWidget window;
    window.resize(c.window, 600);
    // A plain widget has no natural height, so only its width and x are checked. The Box further
    // down, 200 high by nature, shows whether the column keeps that height or is stretched.
    auto* child = new QWidget;
    auto* page = new PageWidth(child, c.fitted, false, &window);
    page->setGeometry(window.rect());
    window.show();
    EXPECT_EQ(child->width(), c.width) << c.window;
    EXPECT_EQ(child->x(), c.x) << c.window;
    auto* tall = new Box(100, 200);
    auto* placed = new PageWidth(tall, c.fitted, false, &window);
    placed->setGeometry(window.rect());
    // The window is already on screen, and a child added to a visible parent stays hidden until it
    // is shown itself.
    placed->show();
    EXPECT_EQ(tall->geometry(), QRect(c.x, c.y, c.width, c.height)) << c.window;
  }
  // Inside a centred pane cap on the desktop the column is centred again.
  QWidget window;
  window.resize(1400, 600);
  auto* pane = new QWidget(&window);
  pane->setGeometry(0, 0, 1000, 600);
  // The window is desktop-size, so the column's limit comes from this mark alone. Centred in the
  // pane of 1000, it starts at (1000 - 680) / 2 = 160.
  PageCap::set(pane, 680, true);
  auto* child = new QWidget;
  auto* page = new PageWidth(child, {}, false, pane);
  page->setGeometry(pane->rect());
  window.show();
  EXPECT_EQ(child->geometry(), QRect(160, 0, 680, 600));
  // A pane that asks for no cap (a pane's root page) gets the full width, from the start edge.
  PageCap::set(pane, PageCap::kUnbounded, false);
  // Setting the same rectangle again sends no resize event. Going to 999 and back makes the page
  // place its column anew, now with the changed cap.
  page->setGeometry(QRect(0, 0, 999, 600));
  page->setGeometry(pane->rect());
  EXPECT_EQ(child->geometry(), QRect(0, 0, 1000, 600));
  // A cap that is not centred puts the column at the start edge, the right one in right-to-left.
  PageCap::set(pane, 680, false);
  // With the cap at the start edge the left-over 1000 - 680 = 320 lies after the column, so in
  // right-to-left it becomes the column's x.
  for (const auto& [direction, x] : {std::pair{Qt::LeftToRight, 0}, std::pair{Qt::RightToLeft, 320}}) {
    page->setLayoutDirection(direction);
    page->setGeometry(QRect(0, 0, 999, 600));
    page->setGeometry(pane->rect());
    EXPECT_EQ(child->geometry(), QRect(x, 0, 680, 600)) << int(direction);
  }
}

// A desktop card lays out for a desktop on any window: without a cap of its own the column takes the
// card's whole width from the top, where a phone-size window would cap it at 900 and centre it.
TEST(PageWidthTest, InsideADesktopCardTheColumnIsNotLimited) {
  QWidget window;
  window.resize(1000, 700);
  auto* card = new QWidget(&window);
  card->setGeometry(20, 50, 960, 600);
  // The mark outranks the window's width: 1000 counts as phone-size, yet the column gets the
  // card's full 960.
  pobi::Desktop::markCard(card);
  auto* child = new Box(100, 200);
  auto* page = new PageWidth(child, std::nullopt, false, card);
  page->setGeometry(card->rect());
  window.show();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 960, 600));
  // The control half of the test: without the mark the window's cap of 900 is back, and the column
  // starts at (960 - 900) / 2 = 30. The resize to 959 and back is again what makes the page lay
  // out anew.
  pobi::Desktop::markCard(card, false);
  page->setGeometry(QRect(0, 0, 959, 600));
  page->setGeometry(card->rect());
  EXPECT_EQ(child->geometry(), QRect(30, 0, 900, 600));
}

// A fitted column stands in the middle both ways, also when its page hugs it and is given more height
// (a scroll area taller than the column, a layout that stretches the page).
TEST(PageWidthTest, AFittedColumnIsCentredBothWays) {
  for (const bool hug : {false, true}) {
    for (const int window : {699, 700}) {
      QScrollArea area;
      // Makes the scroll area stretch the page to its viewport, which gives a hugging page more
      // height than its column needs. The frame is turned off below because its border would
      // narrow the viewport and shift the expected x.
      area.setWidgetResizable(true);
      area.setFrameShape(QFrame::NoFrame);
      area.resize(window, 600);
      auto* box = new Box(100, 200);
      area.setWidget(new PageWidth(box, 520.0, hug));
      area.show();
      QCoreApplication::processEvents();
      // From 700 on the fitted width of 520 drops to 420. The widths 699 and 700 stand on either
      // side of that limit; the column's y stays (600 - 200) / 2 = 200 in both.
      const int w = window >= 700 ? 420 : 520;
      EXPECT_EQ(box->geometry(), QRect((window - w) / 2, 200, w, 200)) << hug << " " << window;
    }
  }
}

// A row left under a pinned foot is cut at the band's edge, never shown paled through it.
TEST(FootBandTest, WhatLiesBeneathIsHiddenWholeBehindAHairline) {
  // The page is plain red, a colour the band does not use, so anything showing through the band,
  // even faintly, changes a pixel's colour.
  QWidget page;
  page.resize(300, 200);
  page.setAutoFillBackground(true);
  QPalette red = page.palette();
  red.setColor(QPalette::Window, Qt::red);
  page.setPalette(red);
  auto* band = new FootBand(&page);
  band->setGeometry(0, 120, 300, 80);
  page.show();
  QCoreApplication::processEvents();
  const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // A grab is measured in device pixels. At a ratio of 2 the band's top, 120 in widget units, is
  // row 240 of the image.
  const qreal dpr = shot.devicePixelRatio();
  const QColor ground = AppTheme::colors().page, edge = AppTheme::colors().hairline;
  int edgeRows = 0;
  // From the band's top to the bottom, a row must be of one colour, either the page's ground or
  // the hairline. Every 37th pixel is compared with the row's first: nine samples over a width of
  // 300.
  for (int y = int(120 * dpr); y < shot.height(); ++y) {
    const QColor first = shot.pixelColor(0, y);
    EXPECT_TRUE(first.rgb() == ground.rgb() || first.rgb() == edge.rgb()) << "row " << y << " " << first.name().toStdString();
    if (first.rgb() == edge.rgb()) ++edgeRows;
    // ASSERT ends the test at the first differing pixel; going on could report the same fault for
    // thousands of them.
    for (int x = 0; x < shot.width(); x += 37) ASSERT_EQ(shot.pixelColor(x, y).rgb(), first.rgb()) << x << "," << y;
  }
  // At least one row and not exactly one, as a thin line may cover several device rows on a dense
  // screen.
  EXPECT_GE(edgeRows, 1) << "the band's edge is drawn";
  EXPECT_EQ(shot.pixelColor(0, int(120 * dpr) - 1).rgb(), QColor(Qt::red).rgb()) << "above the band the row shows as it is";
}

TEST(BesideOrUnderTest, FitsWithinTheAllowanceAndGoesUnderOtherwise) {
  const struct {
    double width;
    bool beside;
  } cases[] = {{208, true}, {207.995, true}, {207.98, false}};
  for (const auto& c : cases) {
    BesideOrUnder b(new Box(100, 20), new Box(100, 40));
    EXPECT_EQ(b.fitsBeside(c.width), c.beside) << c.width;
  }
  BesideOrUnder beside(new Box(100, 20), new Box(100, 40));
  // There is room to spare at 300, so the trailing box goes to the far edge, 300 - 100 = 200, and
  // the lead sits at (40 - 20) / 2 = 10.
  beside.layoutFor(300);
  EXPECT_EQ(beside.leadRect(), QRectF(0, 10, 100, 20)) << "the shorter one is centred in the taller's height";
  EXPECT_EQ(beside.trailRect(), QRectF(200, 0, 100, 40));
  EXPECT_EQ(beside.heightForWidth(300), 40);

  // At 150 the pair cannot stand beside each other. The trailing box goes under the lead at 20 + 6
  // = 26, and its `end` is x = 150 - 100 = 50 in left-to-right but 0 in right-to-left.
  const struct {
    UnderSide side;
    Qt::LayoutDirection dir;
    double trailX;
  } under[] = {{UnderSide::end, Qt::LeftToRight, 50},
               {UnderSide::start, Qt::LeftToRight, 0},
               {UnderSide::end, Qt::RightToLeft, 0},
               {UnderSide::start, Qt::RightToLeft, 50}};
  for (const auto& u : under) {
    BesideOrUnder b(new Box(100, 20), new Box(100, 40), u.side);
    b.setLayoutDirection(u.dir);
    b.layoutFor(150);
    EXPECT_EQ(b.trailRect(), QRectF(u.trailX, 26, 100, 40));
    EXPECT_EQ(b.heightForWidth(150), 20 + 6 + 40);
  }
}

TEST(BottomBarGeometryTest, SlotsHighlightAndHinge) {
  // The expected heights follow 39.9 + 12.1 times the scale, with the scale held at 1.6: 1.0 gives
  // 52, 0.5 gives 45.95, and both 1.6 and 2.0 give 59.26.
  const struct {
    double scale, height;
  } scales[] = {{1.0, 52}, {2.0, 59.26}, {1.6, 59.26}, {0.8, 49.58}, {0.5, 45.95}};  // clamped above only
  for (const auto& s : scales) EXPECT_NEAR(PobiBottomBar::slotHeight(s.scale), s.height, 1e-9) << s.scale;
  const auto rects = PobiBottomBar::slotRects(5, 330, 52);
  for (const QRectF& r : rects) EXPECT_DOUBLE_EQ(r.width(), 66);
  const QRectF rest = PobiBottomBar::highlightRect(rects, 0, 1, 330, 52);
  EXPECT_EQ(rest, QRectF(0, 0, 66, 52));
  // Halfway between slots 0 and 1 the highlight is centred on 66, between their centres at 33 and
  // 99. It is stretched meanwhile: 66 * 1.45 = 95.7 wide and 52 * 0.88 = 45.76 high.
  const QRectF half = PobiBottomBar::highlightRect(rects, 0.5, 0.5, 330, 52);
  EXPECT_NEAR(half.width(), 95.7, 1e-9);
  EXPECT_NEAR(half.height(), 45.76, 1e-9);
  EXPECT_NEAR(half.center().x(), 66, 1e-9) << "centred between the two rects";
  // A single slot has no neighbour to move towards; its highlight must still be centred, at 330 /
  // 2 = 165.
  const QRectF one = PobiBottomBar::highlightRect(PobiBottomBar::slotRects(1, 330, 52), 0, 1, 330, 52);
  EXPECT_DOUBLE_EQ(one.center().x(), 165);

  // The slots are split two and two around the hinge, with 12 kept clear on either side: the left
  // pair ends at 290 - 12 = 278 and the right pair starts at 310 + 12 = 322.
  const auto hinged = PobiBottomBar::slotRects(4, 600, 52, std::make_pair(290.0, 310.0));
  EXPECT_DOUBLE_EQ(hinged[0].left(), 0);
  EXPECT_DOUBLE_EQ(hinged[1].right(), 278);
  EXPECT_DOUBLE_EQ(hinged[2].left(), 322);
  EXPECT_DOUBLE_EQ(hinged[3].right(), 600);
  // A hinge with every slot on one side changes nothing.
  EXPECT_EQ(PobiBottomBar::slotRects(4, 600, 52, std::make_pair(590.0, 599.0)), PobiBottomBar::slotRects(4, 600, 52));

  // The frame keeps 16 at the sides, so 390 - 32 = 358, and 8 below its height of 64. With 34 as
  // the second argument the gap below is 20, so the two amounts are not simply added.
  EXPECT_EQ(PobiBottomBar::frameIn(QRectF(0, 0, 390, 844)), QRectF(16, 844 - 8 - 64, 358, 64));
  EXPECT_DOUBLE_EQ(PobiBottomBar::frameIn(QRectF(0, 0, 390, 844), 34).bottom(), 844 - 20);
}

TEST(BottomBarGeometryTest, TapsAndTheSpringingHighlight) {
  std::vector<int> taps;
  PobiBottomBar bar({{0, LumoGlyph::home, "Today"}, {2, LumoGlyph::flat, "Flats"}, {0, LumoGlyph::chat, "Chat"}}, 0,
                    [&](int i) { taps.push_back(i); });
  bar.resize(362, int(bar.barHeight()));
  bar.show();
  // Changing the index of a visible bar starts the spring; the highlight does not jump.
  bar.setIndex(2);
  EXPECT_TRUE(bar.animating());
  // The highlight's place means nothing until the spring has come to rest, so the test stops here
  // if that takes over two seconds.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !bar.animating(); }, 2000));
  // The slots share 350 of the 362, with 6 left at either end. The centre of the third of three
  // slots lies at 5/6 of that: 6 + 291.67 = 297.67.
  EXPECT_NEAR(bar.highlight().center().x(), 6 + 350.0 * 5 / 6, 0.5);
  EXPECT_FALSE(bar.animating()) << "nothing runs once the spring has settled";
}

TEST(GlassAppBarTest, RowCollapsesWithTheScrollOffset) {
  QWidget phone;
  phone.resize(390, 844);
  PobiGlassAppBar::Options o;
  o.title = namedTitle(QStringLiteral("Today"));
  o.tracksScroll = true;
  auto* bar = new PobiGlassAppBar(o, &phone);
  EXPECT_DOUBLE_EQ(PobiGlassAppBar::rowHeightOf(bar), 56);
  // A text scale of 2.0 gives 56 * 1.6 = 89.6, the tallest the row can get, so the scale is capped
  // here too.
  EXPECT_DOUBLE_EQ(PobiGlassAppBar::rowHeightOf(bar, 2.0), 89.6);
  // Scrolling by 30 takes 30 off the row of 56 and leaves 26. The opacity follows the share still
  // visible, 26 / 56, through the ease-in curve.
  bar->setScrollOffset(30);
  EXPECT_DOUBLE_EQ(bar->visibleRow(), 26);
  EXPECT_NEAR(bar->rowOpacity(), Curves::easeIn().valueForProgress(26.0 / 56), 1e-9);
  bar->setScrollOffset(200);
  // The stored offset stops at 89.6, the row's greatest height, and not at the 56 it has now. The
  // visible row stops at 0 and does not go negative.
  EXPECT_DOUBLE_EQ(bar->scrollOffset(), 89.6);
  EXPECT_DOUBLE_EQ(bar->visibleRow(), 0);
  EXPECT_DOUBLE_EQ(bar->preferredHeight(), 56) << "the space taken never changes";
  QWidget desktop;
  desktop.resize(1280, 800);
  auto* wide = new PobiGlassAppBar(o, &desktop);
  EXPECT_DOUBLE_EQ(wide->rowHeight(), 72);

  const auto colours = PobiGlassAppBar::dissolveColors(QColor(250, 248, 243));
  ASSERT_EQ(colours.size(), 9u);
  EXPECT_NEAR(colours.front().alphaF(), 0.3, 0.005);
  EXPECT_EQ(colours.back().alpha(), 0);
  // Opacity may stay level or fall from one stop to the next but not rise, which would show as a
  // band in the fade.
  for (size_t i = 1; i < colours.size(); ++i) EXPECT_LE(colours[i].alpha(), colours[i - 1].alpha());
  EXPECT_DOUBLE_EQ(PobiGlassAppBar::dissolveStops()[4], 0.5);
}

// The expected columns are the count shared over the fewest rows that can hold it, rounded up.
// Seven with at most six need two rows, so 4 columns: 4 and 3 in place of 6 and 1.
TEST(BalancedRowsTest, WrappedRowsEvenOutAndNoItemStandsAlone) {
  const struct {
    int count, most, columns;
  } grids[] = {{6, 4, 3}, {6, 6, 6}, {6, 8, 6}, {7, 6, 4}, {5, 4, 3}, {8, 4, 4}, {1, 4, 1}, {3, 1, 1}};
  for (const auto& g : grids) EXPECT_EQ(balancedColumns(g.count, g.most), g.columns) << g.count << " in " << g.most;
  const struct {
    const char* what;
    QList<int> widths;
    int room;
    QList<int> rows;
  } flows[] = {
      {"seven weekdays two short of one row", {44, 44, 44, 44, 44, 44, 44}, 342, {0, 0, 0, 0, 1, 1, 1}},
      {"all on one row", {44, 44, 44}, 342, {0, 0, 0}},
      {"a long last pill", {40, 120, 90, 100}, 300, {0, 0, 1, 1}},
      {"wider than the room", {400, 20}, 300, {0, 1}},
      {"none", {}, 300, {}},
  };
  // Gaps of 6 count towards the room: seven days need 7 * 44 + 6 * 6 = 344, over 342, and split 4
  // and 3. For the long last pill, the first three would fit in 262 but leave the fourth alone, so
  // the rows become two and two. An item wider than the room gets a row to itself.
  for (const auto& f : flows) EXPECT_EQ(balancedRows(f.widths, f.room, 6), f.rows) << f.what;

  // The wrapping row of chips the task editor and detail use.
  WrapRow row(6);
  for (int i = 0; i < 7; ++i) row.add(new Box(44, 36));
  // The row's height depends on how its chips wrap, so it is asked for at the very width the row
  // is given.
  row.resize(342, row.heightForWidth(342));
  row.show();
  pobitest::settleView();
  // Keyed by the chip's y and sorted by it, so first() is the upper row and last() the lower one.
  QMap<int, int> perRow;
  for (QWidget* chip : row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) ++perRow[chip->y()];
  ASSERT_EQ(perRow.size(), 2);
  EXPECT_EQ(perRow.first(), 4);
  EXPECT_EQ(perRow.last(), 3);
}

// The shells' phone bar: the title scaled to fit, then the organisation's name pill and round buttons.
TEST(GlassAppBarTest, AScaledTitleKeepsItsRoomBesideAPillThatCanShrink) {
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    QWidget window;
    window.setLayoutDirection(dir);
    window.resize(390, 844);
    PobiGlassAppBar::Options o;
    o.title = namedTitle(QStringLiteral("My work"));
    o.tracksScroll = true;
    auto* pill = new Box(260, 36);
    o.actions = {pill};
    for (int i = 0; i < 3; ++i) {
      auto* round = new QWidget;
      round->setFixedSize(44, 44);
      o.actions.push_back(round);
    }
    auto* bar = new PobiGlassAppBar(o, &window);
    auto* title = bar->findChild<StyledText*>(QStringLiteral("pobi-top-title"));
    ASSERT_NE(title, nullptr);
    title->setShrinkToFit(true);
    bar->setGeometry(0, 0, 390, int(bar->preferredHeight()));
    window.show();
    pobitest::settleView();
    // The actions want far more than the 390 offers. The title must still get its natural width,
    // give or take one pixel of rounding, while the pill of 260 is squeezed.
    EXPECT_GE(title->width(), title->sizeHint().width() - 1) << "the pill gives way first";
    EXPECT_GT(pill->width(), 0);
    bar->resize(200, bar->height());
    pobitest::settleView();
    EXPECT_GT(title->width(), 0);
    // At 200 the margins, the three round buttons and a gap leave 200 - 16 - 16 - 144 - 4 = 20.
    // The title is owed 60 % of that, 12, less one for rounding, so at least 11.
    EXPECT_GE(title->width(), (200 - 16 - 16 - 3 * 48 - 4) * 6 / 10 - 1) << "at most 60 % once room is short";
  }
}

// The rows of `image` holding ink.
int inkHeight(const QImage& image) {
  // Measures from the first inked row to the last, blank rows between them included, so two lines
  // of text count as one height: ink in rows 5 to 24 gives 20. Faint edge pixels, alpha 60 or
  // less, do not count, and an image without ink gives 0.
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 60) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

// At 400 wide the text keeps its full size. At 30 and at 20 wide it may not shrink below the
// floor, so both share the same bounds. With 40 of height at 30 wide there is room for a second
// line, hence the taller ink.
TEST(StyledTextTest, ScaledToFitWithAFloorItStopsThere) {
  const struct {
    int width, height;
    int least, most;  // ink height: "My" from the cap to the descender, or two lines of it
  } cases[] = {{400, 40, 19, 26}, {30, 20, 8, 14}, {20, 20, 8, 14}, {30, 40, 18, 30}};
  for (const auto& c : cases) {
    StyledText text(QStringLiteral("My work"), [] { return AppType::style(600, 24, QColor(Qt::black), 1.25); });
    text.setShrinkToFit(true);
    text.setShrinkFloor(AppType::kSmallestSize);  // as a bar's title has it
    text.resize(c.width, c.height);
    QImage image(text.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background. With the background drawn, inkHeight()
    // would count all rows of the image as ink.
    text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int ink = inkHeight(image);
    EXPECT_GE(ink, c.least) << c.width << "x" << c.height;
    EXPECT_LE(ink, c.most) << c.width << "x" << c.height;
  }
}

TEST(GlassAppBarTest, LeadingButtonAndTitleSpacingByPlace) {
  const struct {
    const char* what;
    bool firstInPane;
    bool givenLeading;
    std::optional<double> spacing;
    bool lead;
    int titleStart;  // from the bar's start edge
  } cases[] = {
      {"pushed page: back, then the default spacing", false, false, {}, true, 56 + 16},
      {"pushed page with its own spacing", false, false, 20.0, true, 56 + 20},
      {"a given leading button", false, true, {}, true, 56 + 16},
      {"a given leading button and no spacing: the title right after it", false, true, 0.0, true, 56},
      {"first in a pane: no back, 24", true, false, {}, false, 24},
      {"first in a pane: the given spacing gives way", true, false, 20.0, false, 24},
      {"first in a pane: no given leading either", true, true, {}, false, 24},
  };
  for (const auto& c : cases) {
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
      QWidget window;
      window.setLayoutDirection(dir);
      window.resize(390, 844);
      // A first-in-pane case is set up in two places: the DetailPane here and the pane's route
      // name given with the push below.
      if (c.firstInPane) new DetailPane(&window, nullptr, true);
      auto* nav = new pobi::Navigator(new QWidget, &window);
      nav->setGeometry(window.rect());
      window.show();
      PobiGlassAppBar::Options o;
      o.title = namedTitle(QStringLiteral("Terms"));
      o.titleSpacing = c.spacing;
      auto* leading = c.givenLeading ? new QWidget : nullptr;
      if (leading) leading->setFixedSize(44, 44);
      o.leading = leading;
      auto* page = new QWidget;
      auto* bar = new PobiGlassAppBar(o, page);
      // The page is not in the navigator yet. Whether it is a pushed page or the first in a pane
      // can be told only after pushRoute(), so the title and button are measured after that.
      bar->setGeometry(0, 0, 390, int(bar->preferredHeight()));
      pobi::RouteOptions route;
      if (c.firstInPane) route.name = QString::fromLatin1(DetailPane::kPaneRouteName);
      nav->pushRoute(page, route);
      pobitest::settleView();
      const std::string what = std::string(c.what) + (dir == Qt::RightToLeft ? ", right to left" : "");
      auto* title = bar->findChild<QWidget*>(QStringLiteral("pobi-top-title"));
      ASSERT_NE(title, nullptr);
      const QRect at(title->mapTo(bar, QPoint()), title->size());
      // Distance from the bar's start edge. QRect::right() is the last pixel inside, hence the
      // extra 1: in right-to-left a title whose last pixel is 317 in a bar of 390 starts at 390 -
      // 1 - 317 = 72.
      EXPECT_EQ(dir == Qt::RightToLeft ? bar->width() - 1 - at.right() : at.left(), c.titleStart) << what;
      auto* lead = c.givenLeading ? leading : bar->findChild<QWidget*>(QStringLiteral("pobi-top-back"));
      // The button must exist even where it is not wanted: first in a pane it is hidden, not left
      // out, and a leading button given by the page is hidden as well.
      ASSERT_NE(lead, nullptr);
      EXPECT_EQ(lead->isVisible(), c.lead) << what;
      if (c.lead) {
        const QRect l(lead->mapTo(bar, QPoint()), lead->size());
        const int start = dir == Qt::RightToLeft ? bar->width() - 1 - l.right() : l.left();
        EXPECT_EQ(start, (56 - 44) / 2) << what << ": centred in its slot";
      }
    }
  }
}

// Only shadows with a blur fade. At 0.5 the blurred one goes from 0.1 to 0.05 opacity with its
// blur still 14, and at 1 it is dropped from the list; the sharp one stays unchanged throughout.
TEST(SoftShadowTest, FadingByAmount) {
  const BoxShadow blurred{QColor::fromRgbF(0, 0, 0, 0.1f), {0, 4}, 14, 0};
  const BoxShadow sharp{QColor::fromRgbF(0, 0, 0, 0.2f), {0, 1}, 0, 0};
  const Shadows both{blurred, sharp};
  EXPECT_EQ(fadeShadows(both, 0), both);
  const Shadows half = fadeShadows(both, 0.5);
  ASSERT_EQ(half.size(), 2u);
  EXPECT_NEAR(half[0].color.alphaF(), 0.05, 0.004);
  EXPECT_EQ(half[0].blur, 14);
  EXPECT_EQ(half[1], sharp);
  EXPECT_EQ(fadeShadows(both, 1), Shadows{sharp});
  EXPECT_TRUE(fadeShadows({blurred}, 1).empty());
  QWidget outside;
  EXPECT_TRUE(softShadow(&outside, {}).empty());
}

// A saved order is used only when it names exactly the items there are. With one missing, one
// unknown or an id used twice, the items keep the order they came in, so none is lost or shown
// twice.
TEST(SmallRulesTest, IdOrderReorderAndNudges) {
  auto id = [](const QString& s) { return s; };
  const std::vector<QString> items{"a", "b", "c"};
  const struct {
    std::optional<QStringList> order;
    std::vector<QString> shown;
  } cases[] = {
      {std::nullopt, {"a", "b", "c"}},
      {QStringList{"c", "a", "b"}, {"c", "a", "b"}},
      {QStringList{"c", "a"}, {"a", "b", "c"}},       // names fewer items
      {QStringList{"c", "a", "x"}, {"a", "b", "c"}},  // names another item
  };
  for (const auto& c : cases) EXPECT_EQ(applyIdOrder(items, c.order, id), c.shown);
  // Two items with one id: the id count no longer matches, so the owner's order stands.
  EXPECT_EQ(applyIdOrder(std::vector<QString>{"a", "a", "b"}, QStringList{"b", "a", "a"}, id),
            (std::vector<QString>{"a", "a", "b"}));

  int saves = 0;
  // This save finishes without waiting, so by the time move() returns it is already over and the
  // temporary order is gone.
  OptimisticReorder reorder([&](QStringList) -> QCoro::Task<void> {
    ++saves;
    co_return;
  });
  reorder.setItems({"a", "b", "c"});
  // Dropping an item where it already stands must not save anything.
  reorder.move(1, 1);
  EXPECT_EQ(saves, 0);
  reorder.move(0, 2);
  EXPECT_EQ(saves, 1);
  // The list passed to setItems() was never replaced by a new one, so once the save ends the old
  // order returns. An owner has to hand in the new order for the move to last.
  EXPECT_EQ(reorder.shownIds(), (QStringList{"a", "b", "c"})) << "the save finished: the owner's order shows again";

  EXPECT_DOUBLE_EQ(InkPillMetrics::widthOf(nullptr, QString()), 58);
  EXPECT_FALSE(canBeNudged(nullptr, "me"));
}

TEST(SmallRulesTest, RoutePointsWithoutANavigator) {
  QWidget window;
  window.resize(500, 400);
  auto* inner = new QWidget(&window);
  // Without a navigator there is no route box. The helpers then fall back: a rectangle comes back
  // unchanged, and the size is that of the window, 500 by 400.
  EXPECT_FALSE(routeBoxOf(inner).has_value());
  EXPECT_EQ(inRouteOf(inner, QRect(10, 20, 30, 40)), QRect(10, 20, 30, 40));
  EXPECT_EQ(routeSizeOf(inner), QSize(500, 400));
}

// The row in the middle of the view stays where it stood when what is above it in its card moves
// while the page keeps its length: rows above it change height, or the card is made again and its
// rows settle only after the page has its length back.
TEST(ScrollPlaceTest, TheRowLookedAtStaysWhenRowsAboveItMoveAndThePageKeepsItsLength) {
  const auto block = [](int h, const QString& name = QString()) {
    auto* w = new QWidget;
    w->setFixedHeight(h);
    w->setObjectName(name);
    return w;
  };
  // A card of three rows: 100 above the row, the row, 300 below.
  struct Card {
    // `above` and `below` are kept so that their heights can be changed later; the card's layout
    // owns them, so they must not be used after the card is deleted.
    QWidget* card;
    QWidget* above;
    QWidget* below;
  };
  const auto card = [&] {
    auto* c = new QWidget;
    auto* rows = new QVBoxLayout(c);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    Card made{c, block(100), block(300)};
    rows->addWidget(made.above);
    rows->addWidget(block(100, QStringLiteral("row")));
    rows->addWidget(made.below);
    return made;
  };
  const struct {
    const char* what;
    bool madeAgain;
  } cases[] = {{"the rows above grow as the ones below shrink", false}, {"the card made again settles late", true}};
  for (const auto& k : cases) {
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(300, 400);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* slot = new QWidget;  // stands through the rebuild
    auto* slotRows = new QVBoxLayout(slot);
    slotRows->setContentsMargins(0, 0, 0, 0);
    Card shown = card();
    slotRows->addWidget(shown.card);
    column->addWidget(block(600));
    column->addWidget(slot);
    column->addWidget(block(600));
    area.setWidget(page);
    ScrollPlace::keep(&area);
    area.show();
    QCursor::setPos(area.viewport()->mapToGlobal(area.viewport()->rect().center()));
    // Looked up afresh at each call, because a card made again brings a new row. The visibility
    // check passes over the row of the old card, which is hidden but may not be deleted yet.
    const auto row = [&] {
      for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("row")))
        if (w->isVisibleTo(page)) return w;
      return static_cast<QWidget*>(nullptr);
    };
    pobi::test::settle();
    // The row starts at 600 + 100 = 700 in the page, so scrolling to 550 puts its top at 150,
    // about the middle of a view some 400 high.
    area.verticalScrollBar()->setValue(row()->mapTo(page, QPoint()).y() - 150);  // the row in the middle
    pobi::test::settle();
    const int before = row()->mapTo(area.viewport(), QPoint()).y();
    ASSERT_EQ(before, 150) << k.what;

    if (k.madeAgain) {
      // deleteLater() waits for the event loop. Hiding the old card first takes it out of the
      // layout at once, so the page does not hold two cards for a while.
      shown.card->hide();
      shown.card->deleteLater();
      shown = card();
      slotRows->addWidget(shown.card);
      pobi::test::settle();  // shown, the page as long as before
    }
    // 237 + 163 equals the former 100 + 300, so the page's length and scroll range do not change
    // and give no hint of the move. The row drops by 137 in the page, so the scroll value has to
    // go from 550 to 687 to keep it at 150.
    shown.above->setFixedHeight(237);
    shown.below->setFixedHeight(163);
    pobi::test::settle();
    ASSERT_NE(row(), nullptr) << k.what;
    EXPECT_EQ(row()->mapTo(area.viewport(), QPoint()).y(), before) << k.what;
  }
}

}  // namespace
}  // namespace app
