/*
 * Drives the desktop shell, its sidebar, split pages, the lazy tab stack and the light rendering
 * mode as real widgets, and checks what a user would see: widths, positions, titles, badges and
 * visibility. Most shell and split page tests build a window of a chosen width, since width
 * decides between phone, rail and full sidebar forms, then act on it and call settle() before
 * measuring. Two fixtures carry the common setup: ShellFixture for a shell with three destinations
 * and SplitFixture for a list beside a detail card. Many widgets are looked up by object name, so
 * those names are part of what is tested. Right-to-left cases mirror the measurement and expect
 * the same distances as left-to-right.
 */
#include "app/core/session/app_providers.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/shell/desktop_shell.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/shell_chrome.h"
#include "app/core/ui/shell/shown_tab.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/support/event_wait.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <limits>

#include <gtest/gtest.h>

namespace app {
namespace {

// Lets the event loop catch up before a test measures. The condition is always false, so the wait
// runs its full 30 and layouts, posted events and short timers get their turn. The second call
// then flushes deferred deletes, so a widget dropped with deleteLater() is really gone when a test
// expects findChild() to return null.
void settle() {
  pobitest::waitUntil([] { return false; }, 30);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Nothing moves and nothing ticks in an idle window.
int running(QWidget* top) {
  // Each comparison adds 0 or 1. findChildren() searches the whole tree below top, so a timer deep
  // inside a tile counts too, but one without a parent in this window does not.
  int n = 0;
  for (auto* a : top->findChildren<QAbstractAnimation*>()) n += a->state() == QAbstractAnimation::Running;
  for (auto* t : top->findChildren<QTimer*>()) n += t->isActive();
  return n;
}

// A window holding a shell with destinations a, b and c. The rows are chosen to differ: a stands
// at the top level, b and c sit inside the group "team", "lang" has an action of its own, and the
// group "empty" has no rows. The callback captures this, so a fixture must stay where it was
// built. Prefs passed in are used by pointer and must outlive it.
struct ShellFixture {
  QWidget window;
  // The ids the shell reported, in order. Choosing the destination that is already selected must
  // add nothing here.
  QStringList chosen;
  DesktopShell* shell = nullptr;
  explicit ShellFixture(int width, pobi::Prefs* prefs = nullptr, QString selected = QStringLiteral("a")) {
    window.resize(width, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The flags at the end of each entry differ on purpose: the tests count on b keeping its pages
    // while another destination is selected, and on c being dropped and starting over.
    std::vector<ShellDestination> destinations{
        {QStringLiteral("a"), namedTitle(QStringLiteral("A")), [] { return new QWidget; }, true, false},
        {QStringLiteral("b"), namedTitle(QStringLiteral("B")), [] { return new QWidget; }, true, true},
        {QStringLiteral("c"), namedTitle(QStringLiteral("C")), [] { return new QWidget; }, false, false},
    };
    // An empty action in the last field leaves the row to select the destination with its id.
    // "lang" has an action instead and matches no destination.
    std::vector<SidebarRow> rows{{QStringLiteral("a"), LumoGlyph::home, QStringLiteral("A"), 0, {}},
                                 {QStringLiteral("lang"), LumoGlyph::globe, QStringLiteral("Language"), 0, [] {}}};
    // The badges 2 and 3 add up to the 5 that the closed group's heading must show.
    std::vector<SidebarGroup> groups{{QStringLiteral("team"), QStringLiteral("Team"),
                                      {{QStringLiteral("b"), LumoGlyph::flat, QStringLiteral("B"), 2, {}},
                                       {QStringLiteral("c"), LumoGlyph::chat, QStringLiteral("C"), 3, {}}}},
                                     {QStringLiteral("empty"), QStringLiteral("Empty"), {}}};
    // The shell only reports a choice; it is this callback that applies it with setSelected(). The
    // callback reads the shell member when it runs, not when it is created, so it is fine that the
    // pointer is still null while the constructor's arguments are put together.
    shell = new DesktopShell(rows, groups, destinations, selected, [this](QString id) {
      chosen << id;
      shell->setSelected(id);
    }, nullptr, nullptr, prefs);
    layout->addWidget(shell);
    window.show();
    settle();
  }
  // Runs the tile's tap action directly, without a mouse event, then settles. The assertion
  // returns from tap() alone: with an unknown id the failure is recorded and the calling test goes
  // on.
  void tap(const QString& tileId) {
    SidebarTile* tile = shell->sidebar()->tile(tileId);
    ASSERT_TRUE(tile) << tileId.toStdString();
    tile->setup().onTap();
    settle();
  }
};

// The two widths sit on either side of the limit: 1279 still gives the rail of 72, 1280 is the
// first width with the full sidebar of 260.
TEST(DesktopShellTest, RailAndFullSidebarWidths) {
  ShellFixture rail(1279);
  EXPECT_EQ(rail.window.findChild<QWidget*>(QStringLiteral("sidebar-width-box"))->width(), 72);
  EXPECT_TRUE(rail.shell->sidebar()->rail());
  ShellFixture full(1280);
  EXPECT_EQ(full.window.findChild<QWidget*>(QStringLiteral("sidebar-width-box"))->width(), 260);
}

// Depth counts the pages above the base page, so two pushes make 2 and going back to the root
// makes 0. Tapping the selected destination unwinds its navigator and reports nothing; tapping
// another one reports its id exactly once.
TEST(DesktopShellTest, ChoosingAgainGoesBackToTheRootAndOthersReportOnce) {
  ShellFixture f(1280);
  pobi::Navigator* nav = f.shell->navigatorOf(QStringLiteral("a"));
  nav->pushPage(new QWidget);
  nav->pushPage(new QWidget);
  f.tap(QStringLiteral("a"));
  EXPECT_EQ(nav->depth(), 0);
  EXPECT_TRUE(f.chosen.isEmpty());
  f.tap(QStringLiteral("b"));
  EXPECT_EQ(f.chosen, QStringList{QStringLiteral("b")});
  EXPECT_NE(f.window.findChild<QWidget*>(QStringLiteral("desktop-content-b")), nullptr);
}

// Both b and c get one pushed page before a is chosen. On return b still has depth 1, while c has
// been forgotten, so visited() is false and its new navigator begins at depth 0.
TEST(DesktopShellTest, KeptDestinationsKeepTheirPagesOthersStartOver) {
  ShellFixture f(1280);
  f.tap(QStringLiteral("b"));
  f.shell->navigatorOf(QStringLiteral("b"))->pushPage(new QWidget);
  f.tap(QStringLiteral("c"));
  f.shell->navigatorOf(QStringLiteral("c"))->pushPage(new QWidget);
  f.tap(QStringLiteral("a"));
  EXPECT_FALSE(f.shell->visited(QStringLiteral("c")));
  f.tap(QStringLiteral("c"));
  EXPECT_EQ(f.shell->navigatorOf(QStringLiteral("c"))->depth(), 0);
  f.tap(QStringLiteral("b"));
  EXPECT_EQ(f.shell->navigatorOf(QStringLiteral("b"))->depth(), 1);
}

TEST(DesktopShellTest, OnlyTheSelectedDestinationReadsShownAndAPageOverTheShellHidesIt) {
  QWidget window;
  window.resize(1280, 800);
  // The navigator is not in a layout, so it needs its size by hand. The shell becomes its base
  // page, which lets a later push cover the whole shell and not just one destination.
  auto* root = new pobi::Navigator(nullptr, &window);
  root->resize(window.size());
  std::vector<ShellDestination> d{{QStringLiteral("a"), namedTitle(QStringLiteral("A")), [] { return new QWidget; }, true, true},
                                  {QStringLiteral("b"), namedTitle(QStringLiteral("B")), [] { return new QWidget; }, true, true}};
  // The callback needs the shell's pointer, but has to be passed to the constructor that makes it.
  // The shared holder closes that loop: it is empty during construction and filled right after.
  auto holder = std::make_shared<DesktopShell*>(nullptr);
  auto* shell = new DesktopShell({}, {}, d, QStringLiteral("a"), [holder](QString id) { (*holder)->setSelected(id); });
  *holder = shell;
  root->setBasePage(shell);
  window.show();
  settle();
  // Going to b and back makes sure both destinations have been built, so that b can be asked for
  // its state while it is hidden.
  shell->setSelected(QStringLiteral("b"));
  shell->setSelected(QStringLiteral("a"));
  settle();
  auto shownOf = [&](const char* id) { return ShownTab::of(shell->navigatorOf(QString::fromLatin1(id))); };
  EXPECT_TRUE(shownOf("a"));
  EXPECT_FALSE(shownOf("b"));
  // A page over the shell hides even the selected destination, though the selection itself has not
  // changed. Popping it must make a read as shown again without a new selection.
  root->pushPage(new QWidget);
  settle();
  EXPECT_FALSE(shownOf("a"));
  root->pop();
  settle();
  EXPECT_TRUE(shownOf("a"));
}

TEST(DesktopShellTest, SwitchingFadesAndThenNothingRuns) {
  ShellFixture f(1280);
  // Showing the window may start animations of its own. They have to end first, or the later
  // counts would mix them with the fade.
  pobitest::waitUntil([&] { return running(&f.window) == 0; }, 1000);
  EXPECT_EQ(running(&f.window), 0) << "an idle shell has no running animation or timer";
  f.tap(QStringLiteral("b"));
  // tap() has already settled for 30, so the fade must last longer than that for its cover to be
  // found here.
  EXPECT_NE(f.window.findChild<QWidget*>(QStringLiteral("fade-cover")), nullptr);
  // The cover must be deleted, not just hidden, by the time the last animation or timer stops,
  // since the next check looks for the object itself.
  EXPECT_TRUE(pobitest::waitUntil([&] { return running(&f.window) == 0; }, 2000));
  EXPECT_EQ(f.window.findChild<QWidget*>(QStringLiteral("fade-cover")), nullptr);
  f.shell->setSelected(QStringLiteral("b"));  // the same selection again
  EXPECT_EQ(f.window.findChild<QWidget*>(QStringLiteral("fade-cover")), nullptr);
}

// The inner block destroys the first fixture before the second is built, so the open state can
// reach the second one through prefs alone.
TEST(SidebarTest, GroupsBadgesAndTheRememberedOpenState) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  {
    ShellFixture f(1280, &prefs);
    // This pointer is used again after the group opens, so the test also relies on the heading
    // tile staying the same object when its rows appear.
    SidebarTile* team = f.shell->sidebar()->tile(QStringLiteral("group-team"));
    EXPECT_EQ(team->setup().count, 5) << "a closed group shows the sum of its rows' badges";
    EXPECT_NE(f.window.findChild<QWidget*>(QStringLiteral("sidebar-group-team-count")), nullptr);
    // A group without rows has no first row to lend it a glyph, and its heading shows the three
    // dots here.
    EXPECT_EQ(f.shell->sidebar()->tile(QStringLiteral("group-empty"))->setup().glyph, LumoGlyph::moreDots);
    f.tap(QStringLiteral("group-team"));
    EXPECT_TRUE(f.shell->sidebar()->isOpen(QStringLiteral("team")));
    // Once the group is open its rows show their own badges, so the heading's sum drops from 5 to
    // 0.
    EXPECT_EQ(team->setup().count, 0);
    EXPECT_EQ(prefs.getBool(PobiSidebar::prefKey(QStringLiteral("team"))), true);
    // A row with its own action never looks selected.
    EXPECT_FALSE(f.shell->sidebar()->tile(QStringLiteral("lang"))->setup().selected);
  }
  ShellFixture again(1280, &prefs);
  EXPECT_TRUE(again.shell->sidebar()->isOpen(QStringLiteral("team")));
}

// A tap on the heading is a choice to remember; a group opened because the selection lies inside
// it is not. The stored value must therefore be absent, which has_value() tells apart from a
// stored false. The second fixture has no prefs at all and starts with b selected, so the opening
// there comes from the first selection.
TEST(SidebarTest, SelectingInsideAClosedGroupOpensItWithoutStoringIt) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  ShellFixture f(1280, &prefs);
  EXPECT_FALSE(f.shell->sidebar()->isOpen(QStringLiteral("team")));
  f.tap(QStringLiteral("c"));
  EXPECT_TRUE(f.shell->sidebar()->isOpen(QStringLiteral("team")));
  EXPECT_FALSE(prefs.getBool(PobiSidebar::prefKey(QStringLiteral("team"))).has_value());
  ShellFixture opened(1280, nullptr, QStringLiteral("b"));
  EXPECT_TRUE(opened.shell->sidebar()->isOpen(QStringLiteral("team")));
}

TEST(SidebarTest, RailShowsDotsAndAHoverTag) {
  ShellFixture f(1100);
  // The rail has no room for a number, so a closed group with badges shows a dot named after its
  // tile id.
  EXPECT_NE(f.window.findChild<QWidget*>(QStringLiteral("sidebar-dot-group-team")), nullptr);
  SidebarTile* a = f.shell->sidebar()->tile(QStringLiteral("a"));
  a->setHover(true);
  EXPECT_NE(f.window.findChild<QWidget*>(QStringLiteral("sidebar-hover-tag")), nullptr);
  a->setHover(false);
  // Without this the tag could still be waiting for its deferred delete and be found by the next
  // line.
  settle();
  EXPECT_EQ(f.window.findChild<QWidget*>(QStringLiteral("sidebar-hover-tag")), nullptr);
  // A rail rebuilt under the pointer (the window widened) takes the hovered tile's tag with it.
  f.shell->sidebar()->tile(QStringLiteral("a"))->setHover(true);
  // Changes the form directly, without resizing the window. The tiles are rebuilt, so the pointer
  // a from above is not used after this.
  f.shell->sidebar()->setRail(false);
  settle();
  EXPECT_EQ(f.window.findChild<QWidget*>(QStringLiteral("sidebar-hover-tag")), nullptr);
}

// A closed group's chevron points to the end side (right in left-to-right text, left in right to
// left); an open one points down in both.
TEST(SidebarTest, AGroupsChevronPointsToTheEndSideAndDownWhenOpen) {
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(dir == Qt::RightToLeft ? "right to left" : "left to right");
    ShellFixture f(1280);
    f.window.setLayoutDirection(dir);
    settle();
    SidebarTile* heading = f.shell->sidebar()->tile(QStringLiteral("group-team"));
    ASSERT_NE(heading, nullptr);
    // Where the chevron's strokes reach farthest on each side, in its box at the end of the tile.
    const auto reach = [&] {
      // Drawn afresh on each call, so the same lambda measures the chevron before and after the
      // turn.
      const QImage face = heading->grab().toImage();
      // The box of 16 stands 10 in from the tile's end, and 2 more are taken on each side, which
      // gives the 20 columns scanned below. In a tile 240 wide that is x from 212 to 231 left to
      // right, and from 8 to 27 right to left.
      const int x0 = dir == Qt::LeftToRight ? heading->width() - 10 - 16 - 2 : 10 - 2;
      // Starts as a null rectangle, and joining a pixel to that gives just the pixel. If nothing
      // darker than gray 200 is found it stays empty, which the assertion after the first call
      // catches.
      QRect ink;
      for (int y = 12; y < 32; ++y)
        for (int x = std::max(0, x0); x < std::min(face.width(), x0 + 20); ++x)
          if (qGray(face.pixel(x, y)) < 200) ink |= QRect(x, y, 1, 1);
      return ink;
    };
    const auto apexAt = [&](const QRect& ink) {
      // The row where the strokes meet is the one farthest along the way it points.
      const QImage face = heading->grab().toImage();
      // Starts at the lowest int because right to left the compared values are negative, so a
      // start at 0 would never be beaten.
      int best = std::numeric_limits<int>::min(), bestY = 0;
      for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
          if (qGray(face.pixel(x, y)) < 200) {
            // Turns "farthest to the left" into "largest" for right to left: x = 9 gives -9, which
            // beats -20 from x = 20. With equal values the strict comparison keeps the upper row.
            const int along = dir == Qt::LeftToRight ? x : -x;
            if (along > best) best = along, bestY = y;
          }
      return bestY;
    };
    const QRect closed = reach();
    ASSERT_FALSE(closed.isEmpty());
    const int apex = apexAt(closed);
    // A chevron pointing sideways has its tip half way down its box, so the tip's row must lie
    // near the middle. One pointing down would have its outermost pixels at the top of its arms.
    EXPECT_NEAR(apex, closed.center().y(), 2) << "the strokes meet at the end side, half way down";
    heading->setup().onTap();
    // Waits for the exact end value of the turn. Measured half way, the chevron would be slanted
    // and its width and height would say little.
    pobitest::waitUntil([&] { return heading->chevronTurn() == 1.0; }, 2000);
    settle();
    const QRect open = reach();
    EXPECT_GT(open.width(), open.height()) << "an open group's chevron lies flat, pointing down";
  }
}

// A list row inside a DetailHost, which is the base page of a navigator filling the window.
// Details are opened from row, as a tap in the list would do, and the window's width decides
// whether they land in nav or in the host's own detail navigator.
struct SplitFixture {
  QWidget window;
  pobi::Navigator* nav;
  DetailHost* host;
  QWidget* row;
  explicit SplitFixture(int width) {
    window.resize(width, 800);
    row = new QWidget;
    host = new DetailHost(row, LumoGlyph::flat, QStringLiteral("Choose a flat"));
    nav = new pobi::Navigator(host, &window);
    // No layout holds the navigator, so without this it would not take the window's size, and the
    // host would judge its form by the wrong width.
    nav->resize(window.size());
    window.show();
    settle();
  }
};

// The same call has two outcomes. At 900 the page goes on the window's navigator. At 1300 that one
// stays at depth 0, the card's navigator gets the page and the host remembers "1" as selected. The
// list is 380 wide there and 320 at 1100.
TEST(SplitPageTest, PhonePushesFullPagesDesktopOpensInTheCard) {
  SplitFixture phone(900);
  pushDetail(phone.row, new QWidget, QStringLiteral("1"));
  EXPECT_EQ(phone.nav->depth(), 1);
  SplitFixture desk(1300);
  pushDetail(desk.row, new QWidget, QStringLiteral("1"));
  EXPECT_EQ(desk.nav->depth(), 0);
  EXPECT_EQ(desk.host->detailNavigator()->depth(), 1);
  EXPECT_EQ(desk.host->selection(), QVariant(QStringLiteral("1")));
  EXPECT_EQ(desk.host->listPane()->width(), 380);
  SplitFixture rail(1100);
  EXPECT_EQ(rail.host->listPane()->width(), 320);
}

// Where a push starts decides what it does. From a widget inside the card it stacks, from the list
// it replaces whatever the card holds, including an open aside.
TEST(SplitPageTest, ASecondDetailReplacesTheFirstAndOwnsTheSelection) {
  SplitFixture f(1300);
  pushDetail(f.row, new QWidget, QStringLiteral("1"));
  QWidget* inCard = f.host->detailNavigator()->top()->content();
  pushDetail(inCard, new QWidget);  // deeper: stacks inside the card, keeps the selection
  pushDetail(inCard, new QWidget);
  f.host->openAside(new QWidget);
  // One detail from the list and two from inside the card make 3; the aside is kept apart and does
  // not add to the depth.
  EXPECT_EQ(f.host->detailNavigator()->depth(), 3);
  EXPECT_EQ(f.host->selection(), QVariant(QStringLiteral("1")));
  pushDetail(f.row, new QWidget, QStringLiteral("2"));
  settle();
  EXPECT_EQ(f.host->detailNavigator()->depth(), 1);
  EXPECT_EQ(f.host->aside(), nullptr);
  EXPECT_EQ(f.host->selection(), QVariant(QStringLiteral("2")));
  f.host->detailNavigator()->pop();
  // Popping the last detail empties the card, and the selection goes with it. It is waited for,
  // not expected within the same call.
  pobitest::waitUntil([&] { return !f.host->selection().isValid(); }, 500);
  EXPECT_FALSE(f.host->selection().isValid());
  // pushPage from the list clears the selection; from inside the card it stacks and keeps it.
  pushDetail(f.row, new QWidget, QStringLiteral("3"));
  pushPage(f.host->detailNavigator()->top()->content(), new QWidget, namedTitle(QStringLiteral("More")));
  EXPECT_EQ(f.host->selection(), QVariant(QStringLiteral("3")));
  pushPage(f.row, new QWidget, namedTitle(QStringLiteral("Other")));
  EXPECT_FALSE(f.host->selection().isValid());
}

// Both bases are needed: the widget is the page's content, and PaneRootScreen marks it as a screen
// that draws its own title when it stands in a desktop pane.
class OwnTitle : public QWidget, public PaneRootScreen {};

TEST(SplitPageTest, PaneRootsDrawTheirOwnTitleOnTheDesktopOnly) {
  for (const auto& [width, bar] : {std::pair{1100, false}, std::pair{900, true}}) {
    QWidget window;
    window.resize(width, 700);
    auto* page = new PushedPage(namedTitle(QStringLiteral("Day list")), new OwnTitle, &window);
    page->resize(window.size());
    window.show();
    settle();
    EXPECT_EQ(page->hasTitleBar(), bar) << width;
  }
}

// A pane root that is a split page (the handyman's jobs) shows its own title and no pane title.
class OwnTitleSplit : public QWidget, public PaneRootScreen {
 public:
  OwnTitleSplit() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new DetailHost(new QWidget, LumoGlyph::maintenance, QStringLiteral("Choose a job")));
  }
};

TEST(SplitPageTest, ASplitPaneRootShowsItsTitleOnce) {
  struct Case {
    // The pane title is expected in neither form: at 1100 the screen draws its own title, at 900
    // the page's bar carries it. A pane title on top of either would show the title twice.
    int width;
    bool bar, paneTitle;
  } cases[] = {{1100, false, false}, {900, true, false}};
  for (const Case& c : cases) {
    QWidget window;
    window.resize(c.width, 700);
    auto* page = new PushedPage(namedTitle(QStringLiteral("My jobs")), new OwnTitleSplit, &window);
    page->resize(window.size());
    window.show();
    settle();
    EXPECT_EQ(page->hasTitleBar(), c.bar) << c.width;
    auto* title = page->findChild<QWidget*>(QStringLiteral("pane-title-row"));
    // A row that was never made and one that exists but is hidden both pass as "no pane title".
    EXPECT_EQ(title && title->isVisible(), c.paneTitle) << c.width;
  }
}

class WithActions : public QWidget, public PushedPageActions {
 public:
  // Makes a new widget without a parent on each call, so whoever asks has to take it into a layout
  // or parent.
  std::vector<QWidget*> titleActions() override {
    auto* a = new QWidget;
    a->setObjectName(QStringLiteral("the-action"));
    a->setFixedSize(44, 44);
    return {a};
  }
};

// The title row's spaces, measured from the row's start edge in both directions: the title runs to the
// end edge when there are no actions; actions keep 16 from it.
TEST(SplitPageTest, TitleRowSpacesFromBothEdges) {
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (const bool actions : {false, true}) {
      QWidget window;
      window.setLayoutDirection(dir);
      window.resize(390, 700);
      auto* page = new PushedPage(namedTitle(QStringLiteral("Storage")), actions ? static_cast<QWidget*>(new WithActions) : new QWidget, &window);
      page->resize(window.size());
      window.show();
      settle();
      auto* row = page->findChild<QWidget*>(QStringLiteral("pobi-top-row"));
      auto* title = page->findChild<QWidget*>(QStringLiteral("pobi-top-title"));
      ASSERT_TRUE(row && title);
      // The distance from a widget's end edge to the row's. QRect::right() is the last column
      // inside the rectangle, hence the extra 1: in a row 390 wide, a widget of 44 at x = 330 has
      // right() = 373, and 390 - 373 - 1 = 16. Right to left the end edge is x = 0, so the left
      // side is the distance.
      auto fromEnd = [&](QWidget* w) {
        const QRect r(w->mapTo(row, QPoint(0, 0)), w->size());
        return dir == Qt::LeftToRight ? row->width() - r.right() - 1 : r.left();
      };
      if (actions) EXPECT_EQ(fromEnd(page->findChild<QWidget*>(QStringLiteral("the-action"))), 16) << dir;
      else EXPECT_EQ(fromEnd(title), 0) << "no trailing space after a lone title, direction " << dir;
    }
  }
}

// The title keeps its spacing from the bar's start edge as pages are built: 24 on the first page of a
// detail pane, else the given spacing, 16 when none is given; in both directions.
TEST(SplitPageTest, TheTitleKeepsItsSpacingWhereverTheBarStands) {
  // A page that builds its own bar with the given spacing, or with none, in which case the bar
  // falls back to its default.
  const auto barWith = [](std::optional<double> spacing) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    PobiGlassAppBar::Options o;
    o.title = namedTitle(QStringLiteral("Storage"));
    o.titleSpacing = spacing;
    o.tracksScroll = true;  // no back button of its own
    l->addWidget(new PobiGlassAppBar(o));
    l->addStretch(1);
    return page;
  };
  // start is both the expected distance and the key that picks the setup below: 16, 24 and 12 each
  // lead to their own branch. A new case with another number would land in the last branch and get
  // a spacing of 12.
  const struct {
    const char* what;
    int start;
  } cases[] = {{"a plain page, no spacing given", 16}, {"the first page of a pane", 24}, {"a pushed page given 12", 12}};
  for (const auto& c : cases) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
      const std::string what = std::string(c.what) + (dir == Qt::RightToLeft ? ", right to left" : "");
      // Only the first page of a pane needs the desktop width, since at 390 the same push would
      // open a full page and not a card.
      SplitFixture f(c.start == 24 ? 1300 : 390);
      f.window.setLayoutDirection(dir);
      if (c.start == 16) {
        auto* page = new PushedPage(namedTitle(QStringLiteral("Storage")), new QWidget, f.row);
        page->resize(390, 700);
        page->show();
      } else if (c.start == 24) {
        pushDetail(f.row, new PushedPage(namedTitle(QStringLiteral("Storage")), new QWidget), QStringLiteral("1"));
      } else {
        (void)f.nav->pushPage(barWith(12.0));
      }
      settle();
      // A page lower in the stack may keep a bar of its own, hidden, so the search takes one that
      // is visible.
      PobiGlassAppBar* bar = nullptr;
      for (auto* b : f.window.findChildren<PobiGlassAppBar*>())
        if (b->isVisible()) bar = b;
      ASSERT_NE(bar, nullptr) << what;
      auto* title = bar->findChild<QWidget*>(QStringLiteral("pobi-top-title"));
      const QRect at(title->mapTo(bar, QPoint()), title->size());
      EXPECT_EQ(dir == Qt::RightToLeft ? bar->width() - 1 - at.right() : at.left(), c.start) << what;
    }
  }
}

// A wide page with actions in its pane title, as the people list is: however often the window
// resizes, its actions are made for the bar and the pane once each, and none is left without a parent.
class WideWithActions : public QWidget, public PushedPageActions, public DesktopWidePage {
 public:
  WideWithActions() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new DetailHost(new QWidget, LumoGlyph::flat, QStringLiteral("Choose one")));
  }
  std::vector<QWidget*> titleActions() override {
    auto* a = new QWidget;
    a->setObjectName(QStringLiteral("wide-action"));
    a->setFixedSize(44, 44);
    made << a;
    return {a};
  }
  // Each QPointer turns null when its widget is deleted, so the list tells how many were made and
  // also whether they are still alive.
  QList<QPointer<QWidget>> made;
};

TEST(SplitPageTest, PaneTitleActionsAreMadeOnceWhateverTheResizes) {
  QWidget window;
  window.resize(1280, 800);
  auto* screen = new WideWithActions;
  auto* page = new PushedPage(namedTitle(QStringLiteral("People")), screen, &window);
  page->resize(window.size());
  window.show();
  settle();
  // The widths go back and forth over 1280, so the full and rail forms are both entered more than
  // once. That is where actions made on each change would pile up.
  for (int width : {1300, 1100, 1280, 1024, 1280}) {
    window.resize(width, 800);
    page->resize(window.size());
    settle();
  }
  EXPECT_EQ(screen->made.size(), 2) << "one set for the bar, one for the pane title";
  // A null pointer means the action was thrown away, and a missing parent means it was taken out
  // of a title and left loose. Neither may happen after the resizes.
  for (const QPointer<QWidget>& a : screen->made) {
    ASSERT_TRUE(a);
    EXPECT_NE(a->parent(), nullptr);
  }
  auto* title = page->findChild<QWidget*>(QStringLiteral("pane-title-row"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->findChildren<QWidget*>(QStringLiteral("wide-action")).size(), 1);
}

// A screen whose title opens something, and a split page whose title stands over its list on a desktop.
class TappedTitle : public QWidget, public PushedPageTitleTap {
 public:
  std::optional<PobiGlassAppBar::TitleTap> titleTap() override {
    return PobiGlassAppBar::TitleTap{QStringLiteral("tapped-title"), [] {}};
  }
};
class SplitScreen : public QWidget {
 public:
  SplitScreen() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new DetailHost(new QWidget, LumoGlyph::flat, QStringLiteral("Choose one")));
  }
};

// The order matters: the new words are set first, then the event is sent, since widgets fetch
// their text while handling it. QWidget passes LanguageChange on to its children, so sending it to
// the window reaches the pages inside. The words are global and outlast the test that set them.
void useLanguage(const char* code, QWidget* window) {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(
      lookupAppLocalizations(L10nLocale(QString::fromLatin1(code)))));
  QEvent changed(QEvent::LanguageChange);
  QCoreApplication::sendEvent(window, &changed);
  settle();
}

// An open page says its title in the new words at once, to the eye and to a screen reader, whatever
// stands where: its bar, its tappable title, the title over its list, a bar a screen makes itself.
TEST(SplitPageTest, APagesTitleTakesTheNewWordsWhenTheLanguageChanges) {
  // A title is a function of the words, not a fixed string, so that it can be worked out again in
  // another language. This one keeps the part after the dot unchanged while the guide's name is
  // translated.
  const PageTitle flatGuide = [](const AppLocalizations& t) { return t.guideTitle() + QStringLiteral(" · Rose 4"); };
  const struct Case {
    const char* what;
    int width;
    PageTitle title;
    // Builds the page around a title. The test keeps its own copy of that title, so it can work
    // out the expected text from the same function.
    std::function<QWidget*(PageTitle)> make;
    QString bar;  // the bar that shows the title
  } cases[] = {
      {"a pushed page", 390, &AppLocalizations::prideMyMonths,
       [](PageTitle t) { return new PushedPage(std::move(t), new QWidget); }, QStringLiteral("pobi-top-glass")},
      {"words around a name", 390, flatGuide, [](PageTitle t) { return new PushedPage(std::move(t), new QWidget); },
       QStringLiteral("pobi-top-glass")},
      {"a title that opens something", 390, &AppLocalizations::helpTitle,
       [](PageTitle t) { return new PushedPage(std::move(t), new TappedTitle); }, QStringLiteral("pobi-top-glass")},
      {"a split page on a desktop", 1280, &AppLocalizations::prideMyMonths,
       [](PageTitle t) { return new PushedPage(std::move(t), new SplitScreen); }, QStringLiteral("pane-title-row")},
      {"a screen's own bar", 390, &AppLocalizations::helpTitle,
       [](PageTitle t) {
         auto* bar = new PobiGlassAppBar({.title = std::move(t)});
         bar->setObjectName(QStringLiteral("own-bar"));
         return bar;
       },
       QStringLiteral("own-bar")},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.resize(c.width, 700);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* page = c.make(c.title);
    layout->addWidget(page);
    window.show();
    settle();
    // Two changes in a row show that a title can follow more than once. Ending with "en" also
    // leaves the later tests with English words.
    for (const char* language : {"de", "en"}) {
      useLanguage(language, &window);
      const AppLocalizations& t = *AppLocalizations::current();
      const std::string expected = c.title(t).toStdString();
      // At 1280 the split page's title stands in the pane row over its list, and otherwise in the
      // page's bar, so each case names the bar to look in. Finding some bar would not prove that
      // the title is the one on show.
      auto* bar = window.findChild<PobiGlassAppBar*>(c.bar);
      ASSERT_TRUE(bar && bar->isVisible()) << c.what;
      auto* text = bar->findChild<StyledText*>(QStringLiteral("pobi-top-title"));
      ASSERT_NE(text, nullptr) << c.what;
      EXPECT_EQ(text->text().toStdString(), expected) << c.what << " in " << language;
      EXPECT_EQ(text->accessibleName().toStdString(), expected) << c.what << " in " << language;
      // The tappable title and the back button exist in some of the cases only, so they are
      // checked where found. A tappable title must carry the new words too, as a screen reader
      // reads it and not the text inside.
      if (auto* tap = bar->findChild<QWidget*>(QStringLiteral("tapped-title")))
        EXPECT_EQ(tap->accessibleName().toStdString(), expected) << c.what << " in " << language;
      if (auto* back = bar->findChild<QWidget*>(QStringLiteral("pobi-top-back")))
        EXPECT_EQ(back->accessibleName().toStdString(), t.commonBack().toStdString()) << c.what << " in " << language;
      if (qobject_cast<PushedPage*>(page))
        EXPECT_EQ(page->property("pobiPushedTitle").toString().toStdString(), expected) << c.what << " in " << language;
    }
  }
}

// A destination that is a split page (a worker's flats, tasks or jobs) stands in the shell's whole
// content area: the list at its own width with the title over it, the card filling the rest.
TEST(SplitPageTest, ASplitDestinationTakesTheWholeContentArea) {
  struct Case {
    int width;
    int list;  // 0: a phone-size window shows the list alone under the page's own bar
    // What the sidebar and the list leave over, less the card's inset. At 1280 that is 1280 - 260
    // - 380 = 640 before the inset, and at 1100 it is 1100 - 72 - 320 = 708.
    int card;
  } cases[] = {{1280, 380, 1280 - 260 - 380 - DetailHost::kCardInset},
               {1100, 320, 1100 - 72 - 320 - DetailHost::kCardInset},
               {390, 0, 0}};
  for (const Case& c : cases) {
    QWidget window;
    window.resize(c.width, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    DetailHost* host = nullptr;
    // The shell builds the screen itself, so the host's address comes out through the captured
    // reference. It stays null until the destination is built, which the assertion after settle()
    // checks.
    std::vector<ShellDestination> destinations{{QStringLiteral("flats"), namedTitle(QStringLiteral("Flats")), [&host] {
      auto* screen = new QWidget;
      auto* l = new QVBoxLayout(screen);
      l->setContentsMargins(0, 0, 0, 0);
      host = new DetailHost(new QWidget, LumoGlyph::flat, QStringLiteral("Choose a flat"));
      l->addWidget(host);
      return screen;
    }, false, true}};
    auto* shell = new DesktopShell({{QStringLiteral("flats"), LumoGlyph::flat, QStringLiteral("Flats"), 0, {}}}, {},
                                   destinations, QStringLiteral("flats"), [](QString) {}, nullptr, nullptr, nullptr);
    layout->addWidget(shell);
    window.show();
    settle();
    ASSERT_NE(host, nullptr) << c.width;
    auto* page = window.findChild<PushedPage*>();
    ASSERT_NE(page, nullptr);
    QWidget* content = shell->contentOf(QStringLiteral("flats"));
    // The host must be as wide as the content area: a page kept to a reading width would leave a
    // margin beside the card.
    EXPECT_EQ(host->width(), content->width()) << c.width;
    if (c.list == 0) {
      EXPECT_TRUE(page->hasTitleBar());
      EXPECT_FALSE(host->card()->isVisible());
      continue;
    }
    EXPECT_FALSE(page->hasTitleBar()) << c.width;
    EXPECT_EQ(host->listPane()->width(), c.list) << c.width;
    EXPECT_EQ(host->card()->width(), c.card) << c.width;
    auto* title = host->listPane()->findChild<QWidget*>(QStringLiteral("pane-title-row"));
    ASSERT_NE(title, nullptr) << c.width;
    EXPECT_TRUE(title->isVisible());
  }
}

// Two builds are expected from four builders: tab 0 at the start and tab 2 when it is chosen,
// while 1 and 3 stay unbuilt. A tab reads shown when it is the chosen one and what holds the stack
// is shown too, so hiding the window's mark turns tab 2 off without a change of index.
TEST(ShellPiecesTest, LazyStackBuildsTabsOnFirstShowing) {
  QWidget window;
  ShownTab::mark(&window, true);
  int built = 0;
  std::vector<LazyIndexedStack::Builder> b;
  for (int i = 0; i < 4; ++i) b.push_back([&] { ++built; return new QWidget; });
  auto* stack = new LazyIndexedStack(b, 0, &window);
  window.show();
  stack->setIndex(2);
  EXPECT_EQ(built, 2);
  EXPECT_NE(stack->builtAt(0), nullptr);
  EXPECT_EQ(stack->builtAt(1), nullptr);
  EXPECT_TRUE(ShownTab::of(stack->builtAt(2)));
  EXPECT_FALSE(ShownTab::of(stack->builtAt(0)));
  // Inside a hidden tab nothing reads shown.
  ShownTab::mark(&window, false);
  EXPECT_FALSE(ShownTab::of(stack->builtAt(2)));
  // With no widget to ask, of() answers true, while within() here gives false, the value passed to
  // it.
  EXPECT_TRUE(ShownTab::of(nullptr));
  EXPECT_FALSE(ShownTab::within(nullptr, false));
}

// The place a shell's tabs stand in keeps every page clear of its bar, whatever the page does: a page
// with its own top starts below the bar; a page whose top is a scrolled column keeps the column under
// the bar (its rows pass beneath it) and starts its rows below; a page that shows a placeholder and
// then its column, as the pay tab does, follows; a column under a header leaves the room to the header.
TEST(ShellPiecesTest, ThePlaceOfTheTabsKeepsEveryPageClearOfTheBar) {
  constexpr int kBar = 56;
  // A page whose top is a column from ShellPages, with one row of 40 in it. The names "-scroll"
  // and "-first" let the test measure the scrolling area and its first row apart: the area may
  // pass under the bar, the row may not.
  const auto scrolledPage = [](const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    QWidget* column = ShellPages::scrolledColumn(page, name + QStringLiteral("-scroll"));
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    auto* first = new QWidget;
    first->setObjectName(name + QStringLiteral("-first"));
    first->setFixedHeight(40);
    l->addWidget(first);
    l->addStretch(1);
    return page;
  };
  // A page of a column of views, from the top: a name and height each (0: as tall as it likes).
  const auto plainPage = [](std::vector<std::pair<QString, int>> views, QWidget* last = nullptr) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (const auto& [name, height] : views) {
      auto* view = new QWidget;
      view->setObjectName(name);
      if (height > 0) view->setFixedHeight(height);
      l->addWidget(view);
    }
    // Something has to take the spare height, or the fixed views would be spread down the page and
    // their tops would say nothing about the bar.
    if (last) l->addWidget(last, 1);
    else l->addStretch(1);
    return page;
  };
  std::vector<LazyIndexedStack::Builder> b;
  b.push_back([&] { return plainPage({{QStringLiteral("plain-first"), 40}}); });
  b.push_back([&] { return scrolledPage(QStringLiteral("column")); });
  b.push_back([&] { return plainPage({{QStringLiteral("later-first"), 0}}); });
  b.push_back([&] { return plainPage({{QStringLiteral("headed-first"), 30}}, scrolledPage(QStringLiteral("under"))); });
  QWidget window;
  window.resize(390, 844);
  auto* stack = new LazyIndexedStack(b, 0, &window);
  stack->resize(window.size());
  // Reserves the bar's height on the stack before the first page is shown. The pages themselves
  // are told nothing and have to find it from where they stand.
  TopReserve::set(stack, kBar);
  window.show();
  // A view that is absent or hidden gives -1, which cannot be taken for one of the real results
  // such as 0 or 56.
  const auto topOf = [&](const QString& name) {
    auto* w = window.findChild<QWidget*>(name);
    return w && w->isVisible() ? w->mapTo(&window, QPoint(0, 0)).y() : -1;
  };
  // Visits each tab once so that all four pages are built, and then measures them on a second
  // visit. The room for the bar must hold when a page comes back, not just when it is made.
  for (int i = 0; i < 4; ++i) {
    stack->setIndex(i);
    settle();
  }
  stack->setIndex(0);
  settle();
  EXPECT_EQ(topOf(QStringLiteral("plain-first")), kBar);
  stack->setIndex(1);
  settle();
  EXPECT_EQ(topOf(QStringLiteral("column-first")), kBar);
  EXPECT_EQ(topOf(QStringLiteral("column-scroll")), 0) << "the rows pass under the bar";
  stack->setIndex(2);
  settle();
  EXPECT_EQ(topOf(QStringLiteral("later-first")), kBar);
  // The data arrives: the placeholder gives way to the page's column.
  QWidget* later = stack->builtAt(2);
  // Deleted at once, so the layout drops its item before the column is put in the same place. The
  // page now changes from one that starts below the bar to one that starts at 0 and keeps the room
  // inside its column.
  delete window.findChild<QWidget*>(QStringLiteral("later-first"));
  static_cast<QVBoxLayout*>(later->layout())->insertWidget(0, scrolledPage(QStringLiteral("arrived")), 1);
  settle();
  EXPECT_EQ(topOf(QStringLiteral("arrived-first")), kBar);
  EXPECT_EQ(topOf(QStringLiteral("arrived-scroll")), 0);
  stack->setIndex(3);
  settle();
  EXPECT_EQ(topOf(QStringLiteral("headed-first")), kBar);
  // The header is 30 high and starts at 56, so the column's first row belongs at 86. If the column
  // left room for the bar as well, it would stand at 142.
  EXPECT_EQ(topOf(QStringLiteral("under-first")), kBar + 30) << "no second room under the header";
  // Outside a shell a column leaves no room.
  QWidget alone;
  alone.resize(390, 844);
  auto* page = scrolledPage(QStringLiteral("alone"));
  page->setParent(&alone);
  page->resize(alone.size());
  alone.show();
  settle();
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("alone-first"))->mapTo(&alone, QPoint(0, 0)).y(), 0);
}

// A view that decides its own visibility before a layout takes it in never shows as a window of its
// own, and shows (or stays hidden) as last asked once it is in place.
TEST(ShownWhenPlacedTest, AViewWithoutAParentWaitsForOneToShow) {
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  window.show();
  struct Case {
    const char* name;
    // The requests made before the view has a parent, in order. The last one decides what is
    // shown.
    std::vector<bool> asked;
    bool shown;
  } cases[] = {{"shown", {true}, true}, {"hidden", {false}, false}, {"hidden, then shown", {false, true}, true},
               {"shown, then hidden", {true, false}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* view = new QWidget;
    // A plain setVisible(true) on a widget without a parent would open it as a window, so the wish
    // has to be held back until there is a parent.
    for (bool shown : c.asked) setShownWhenPlaced(view, shown);
    EXPECT_FALSE(view->isVisible()) << "shown as a window of its own";
    EXPECT_FALSE(QApplication::topLevelWidgets().contains(view) && view->windowHandle() && view->windowHandle()->isVisible());
    l->addWidget(view);
    settle();
    EXPECT_EQ(view->isVisible(), c.shown);
    // From here the view has a parent, so the opposite request takes effect within the call and no
    // settle() is needed before the check.
    setShownWhenPlaced(view, !c.shown);
    EXPECT_EQ(view->isVisible(), !c.shown) << "in place, at once";
  }
}

TEST(ShellPiecesTest, ScrollTrackerKeepsAnOffsetPerTab) {
  QWidget window;
  window.resize(390, 844);
  auto* scroll = new QScrollArea(&window);
  scroll->setGeometry(window.rect());
  auto* tall = new QWidget;
  tall->setMinimumHeight(3000);
  scroll->setWidget(tall);
  // Starts 200 down, well below a bar of 56, so its scrolling has nothing to do with the bar.
  auto* below = new QScrollArea(&window);
  below->setGeometry(0, 200, 390, 400);
  below->setWidget(new QWidget);
  window.show();
  settle();
  // Declared after the window, so it is destroyed before the scroll areas it has been given.
  TopBarScrollTracker tracker;
  auto bar = [] { return 56.0; };
  tracker.wrap(0, scroll, bar);
  tracker.onScrolled(0, scroll, 200);
  // The offset stops at 89.6, which is 1.6 times the bar's 56, however far the page is scrolled.
  // At the other end, the pull past the top of -30 counts as 0.
  EXPECT_DOUBLE_EQ(tracker.offset(), 89.6);
  tracker.onScrolled(0, scroll, -30);
  EXPECT_DOUBLE_EQ(tracker.offset(), 0);
  tracker.onScrolled(0, scroll, 40);
  // Each tab has its own offset: tab 1 starts at 0, and going back to tab 0 must give its 40 again
  // without a new scroll.
  tracker.select(1);
  EXPECT_DOUBLE_EQ(tracker.offset(), 0);
  tracker.onScrolled(1, below, 100);  // starts below the bar: changes nothing
  EXPECT_DOUBLE_EQ(tracker.offset(), 0);
  tracker.select(0);
  EXPECT_DOUBLE_EQ(tracker.offset(), 40);
}

TEST(ShellPiecesTest, HidingTheChromeAndGettingItBack) {
  pobi::ProviderContainer container;
  int shownElsewhere = 0;
  {
    HidesShellChrome screen(container);
    // The change is put off until after the build, so the provider still reads false on the next
    // line and turns true after settle().
    screen.syncShellChrome(true, [&] { ++shownElsewhere; });
    EXPECT_FALSE(container.read(shellChromeHiddenProvider)) << "set only after the build";
    settle();
    EXPECT_TRUE(container.read(shellChromeHiddenProvider));
    // Someone else shows the chrome again while the screen is hiding it. The screen must notice,
    // call back once and give up its own claim, so that it can ask again afterwards.
    container.notifier(shellChromeHiddenProvider).set(false);  // a tab change
    EXPECT_EQ(shownElsewhere, 1);
    EXPECT_FALSE(screen.hidesChrome());
    screen.syncShellChrome(true, [&] { ++shownElsewhere; });
    settle();
  }
  settle();
  EXPECT_FALSE(container.read(shellChromeHiddenProvider)) << "a screen that goes shows the chrome again";
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The clock and the prefs are handed over by pointer and declared before the container, so they
// outlive it. The fake clock moves by advance() alone, so the limit is reached without waiting.
TEST(RenderLiteTest, ScopeAsksForTheLightestFormAndTheNotifierSettlesAfterOneSecond) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  pobi::FakeClock clock;
  pobi::ProviderContainer::Options options;
  options.overrides = {sharedPreferencesProvider.overrideWithValue(&prefs)};
  options.clock = &clock;
  pobi::ProviderContainer container(options);
  QWidget outside;
  auto* inside = new QWidget;
  // Widgets within the scope get the lightest form: no glass and the full amount of 1. One outside
  // gets glass and 0, and the empty maybeAmountOf() shows that this 0 is a default and not an
  // answer from a scope.
  RenderLiteScope scope(inside, &container);
  EXPECT_FALSE(RenderLite::glassOf(inside));
  EXPECT_DOUBLE_EQ(RenderLite::amountOf(inside), 1);
  EXPECT_TRUE(RenderLite::glassOf(&outside));
  EXPECT_DOUBLE_EQ(RenderLite::amountOf(&outside), 0);
  EXPECT_FALSE(RenderLite::maybeAmountOf(&outside).has_value());

  EXPECT_FALSE(container.read(renderLiteProvider)) << "a first run without either key";
  // No time has passed on the clock yet, so the setting takes effect at once, and so does turning
  // it off again.
  container.notifier(renderLiteProvider).setLowPower(true);
  EXPECT_TRUE(container.read(renderLiteProvider));
  container.notifier(renderLiteProvider).setLowPower(false);
  clock.advance(1000);
  // After 1000 on the clock the choice is settled. From then on a change is written to prefs, but
  // what is read stays false, so the look does not switch while the app is in use.
  EXPECT_TRUE(scope.settled());
  container.notifier(renderLiteProvider).setLowPower(true);  // two seconds in: stored, not applied
  EXPECT_EQ(prefs.getBool(QString::fromLatin1(RenderLiteNotifier::kLowPowerKey)), true);
  EXPECT_FALSE(container.read(renderLiteProvider));
}

}  // namespace
}  // namespace app

