// Every routed page and every kit sheet, in a phone-size and a desktop-size window: no scrollbar
// takes room from its content or shows arrow buttons, and no focus ring is painted until the
// keyboard moves the focus (opening a page or a sheet, and a click, never show one).
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/core/widgets/legal/legal_doc_screen.h"
#include "app/core/legal/legal_docs.h"
#include "app/core/session/intro_done.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/datetime/date_wheels.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/range_picker.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/core/ui/pickers/country_sheet.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/auth/ui/welcome_intro_screen.h"
#include "app/features/auth/ui/welcome_screen.h"
#include "app/features/splash/ui/splash_screen.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"
#include "tests/support/screenshots.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/app/core/ui/sheet_test_support.h"

#include <utility>

using namespace app;

namespace {

// A phone-wide and a desktop-wide window. Both tests below loop over these, so adding a size here
// adds a walk for each page and each sheet.
const QSize kSizes[] = {QSize(390, 844), QSize(1280, 800)};

// The members depend on one another in the order they stand: `prefs` is opened on the folder of
// `dir`, and `container` is given the address of `prefs`. Destruction runs backwards, so the
// container goes before the prefs it points at, and the prefs before the folder. Keep that order
// when adding a member.
struct Session {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::ProviderContainer> container = std::make_unique<pobi::ProviderContainer>(
      pobi::ProviderContainer::Options{.overrides = {sharedPreferencesProvider.overrideWithValue(&prefs)}});
};

// The rings painted since the last look, with the view that painted each and its box there.
struct Rings {
  // `inside` is worked out while the view paints, because the view may have been resized or
  // deleted by the time the test reads the list. `view` is the object name alone and is empty for
  // a view without one.
  struct Ring {
    QString view;
    bool inside;
  };
  std::vector<Ring> seen;
  // The observer captures `this`, so a Rings must stay where it was built, neither copied nor
  // moved. The destructor hands over an empty observer, which keeps a later paint from writing
  // into a dead object.
  Rings() {
    FocusRing::setObserver([this](const QWidget* view, const QRectF& ring) {
      seen.push_back({view->objectName(), QRectF(view->rect()).contains(ring)});
    });
  }
  ~Rings() { FocusRing::setObserver({}); }
};

// Names a widget by its chain of parents, outermost first, for the failure messages. Prepending
// while climbing gives that order, and an unnamed widget stands under its class name, as in
// `QWidget/LoginScreen/field`. A null widget gives an empty string.
QString path(const QWidget* w) {
  QStringList names;
  for (; w; w = w->parentWidget()) names.prepend(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
  return names.join(QLatin1Char('/'));
}

// Every scrollbar on show lies over its content: the viewport runs under it, it is a thin strip,
// and it has no arrow buttons.
void expectOverlayScrollbars(QWidget* root, const std::string& where) {
  for (QScrollBar* bar : root->findChildren<QScrollBar*>()) {
    // A hidden bar takes no room and may hold stale geometry, so it is left out. A view with no
    // bar on show passes this check without testing anything.
    if (!bar->isVisible()) continue;
    // Climbs to the nearest scroll area, since Qt puts an area's bars inside a container widget
    // and the direct parent is then not the area. A bar that belongs to no scroll area is skipped
    // below.
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = bar->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area || !area->isVisible()) continue;
    // Puts the bar into the area's coordinates. The viewport is a child of the area, so its
    // geometry is already in them and the two can be compared directly.
    const QRect onArea(bar->mapTo(area, QPoint(0, 0)), bar->size());
    const QRect viewport = area->viewport()->geometry();
    const bool vertical = bar->orientation() == Qt::Vertical;
    // Only the axis across the bar matters. In an area 390 wide, a viewport covering columns 0 to
    // 389 runs under a bar on 384 to 389 and passes; a viewport that ends at 383 has given up room
    // to the bar and fails.
    EXPECT_TRUE(vertical ? (viewport.left() <= onArea.left() && viewport.right() >= onArea.right())
                         : (viewport.top() <= onArea.top() && viewport.bottom() >= onArea.bottom()))
        << where << ": the scrollbar takes room beside the content of " << path(area).toStdString();
    EXPECT_LE(vertical ? bar->width() : bar->height(), AppMetrics::kScrollStrip) << where << " " << path(bar).toStdString();
    // The option is filled by hand because QScrollBar's own `initStyleOption` is protected. Range,
    // page step and position are copied as well, so that the style lays out this bar as it stands
    // and not a default one.
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.pageStep = bar->pageStep();
    o.sliderPosition = bar->sliderPosition();
    // An empty rectangle is how the style says that it has no such button, so both arrow parts
    // must come back empty.
    for (auto sub : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
      EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, sub, bar).isEmpty())
          << where << ": arrow buttons on " << path(bar).toStdString();
  }
}

// Paints what `window` shows now and hands back the rings that painting drew.
std::vector<Rings::Ring> paintedRings(QWidget* window, Rings& rings) {
  // Showing a window or settling it can paint too, and those rings would be counted for this look.
  // Clearing first leaves just what the grab draws; `grab` paints the window and its children
  // before it returns, so the observer has been called by then.
  rings.seen.clear();
  (void)window->grab();
  // Moves the list out and leaves `seen` empty for the next look.
  return std::exchange(rings.seen, {});
}

// The walk for one view on show: opening, a click and then the keyboard.
// The kit's shared looks: no glass lets the page run through it, and a disabled ink pill is pale.
void expectKitLooks(QWidget* root, const std::string& where) {
  for (GlassSurface* glass : root->findChildren<GlassSurface*>()) {
    if (!glass->isVisible()) continue;
    // Alpha 255 is fully opaque; anything lower would let the page behind show through.
    EXPECT_EQ(glass->shownColor().alpha(), 255) << where << " " << path(glass).toStdString();
  }
  for (InkPillButton* pill : root->findChildren<InkPillButton*>()) {
    // Only a pill that is on show, disabled and not busy is held to the pale fill. An enabled or a
    // busy one may have another colour.
    if (!pill->isVisible() || pill->enabledButton() || pill->busyView()) continue;
    EXPECT_EQ(pill->fillColor(), AppTheme::colors().disabledFill) << where << " " << path(pill).toStdString();
  }
  // A fitted column stands in the middle of its page's height when it is shorter.
  for (PageWidth* page : root->findChildren<PageWidth*>()) {
    // A column as tall as its page or taller has no room to be centred in, so it is not measured.
    if (!page->isVisible() || !page->fitted() || page->child()->height() >= page->height()) continue;
    const QRect c = page->child()->geometry();
    // Compares the gap above with the gap below. `QRect::bottom()` is the last row inside the
    // rectangle, hence the extra 1. A column 301 high in a page of 800 leaves 499: with its top at
    // 249 its bottom is 549, and the gaps are 249 and 250. The tolerance of 1 allows for such an
    // odd remainder.
    EXPECT_NEAR(c.top(), page->height() - c.bottom() - 1, 1) << where << " " << path(page).toStdString();
  }
  // A strip of chips shows its chosen one whole.
  for (ChipStrip* strip : root->findChildren<ChipStrip*>()) {
    if (!strip->isVisible() || !strip->chosen()) continue;
    QWidget* view = strip->area()->viewport();
    // The chip is mapped into the viewport's coordinates, so scrolling counts: a chosen chip that
    // is scrolled partly out has an edge beyond the viewport's rectangle and fails. `contains`
    // asks for the whole chip, not just an overlap.
    const QRect chip(strip->chosen()->mapTo(view, QPoint(0, 0)), strip->chosen()->size());
    EXPECT_TRUE(view->rect().contains(chip)) << where << " " << path(strip->chosen()).toStdString();
  }
}

// The order is part of the test. The checks on the opening come before any input, because a Tab
// turns the ring on, and the click at the end turns it off again. `FocusRing::shown()` is asked
// without naming a widget, so a state left on here would fail the opening check of the next walk.
// `keyboardRings` adds up over all walks of a test and is judged by the caller, since a single
// view may have nothing that paints a ring.
void walk(QWidget* window, const std::string& where, Rings& rings, int& keyboardRings) {
  expectOverlayScrollbars(window, where);
  expectKitLooks(window, where);
  EXPECT_FALSE(FocusRing::shown()) << where << ": opening counts as keyboard use";
  EXPECT_TRUE(paintedRings(window, rings).empty()) << where << ": a ring on the focus given at opening";
  // A click into the field that has the focus (a click on a button would press it).
  if (QWidget* focused = QApplication::focusWidget();
      focused && window->isAncestorOf(focused) && KeyboardDismiss::isEditableText(focused)) {
    // Clicking the field that already has the focus keeps the focus where it is, so a ring seen
    // afterwards can only come from treating the click as keyboard use.
    QTest::mouseClick(focused, Qt::LeftButton, {}, QPoint(1, 1));
    pobitest::settleView();
    EXPECT_TRUE(paintedRings(window, rings).empty()) << where << ": a ring after a click on " << path(focused).toStdString();
  }
  for (int i = 0; i < 4; ++i) {
    // The focus is looked up again on each round because the Tab before has moved it. When nothing
    // has the focus, or it lies outside this window, the key goes to the window itself.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target && window->isAncestorOf(target) ? target : window, Qt::Key_Tab);
    pobitest::settleView();
    EXPECT_TRUE(FocusRing::shown()) << where << ": Tab shows the focus";
    // No ring at all is accepted here, as a Tab may land on a view that paints none. What is
    // painted must stay inside its view, because a widget's painting is clipped to its own box and
    // an outer ring would lose its sides.
    for (const auto& ring : paintedRings(window, rings)) {
      ++keyboardRings;
      EXPECT_TRUE(ring.inside) << where << ": a ring beyond the box of " << ring.view.toStdString();
    }
  }
  // A click takes the keyboard look away again.
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(FocusRing::shown()) << where;
}

// Resizing before showing gives the page its final size at the first layout. It must also be the
// active window, or `QApplication::focusWidget()` would not report a field in it. The same pointer
// comes back and ownership stays with the caller: one test wraps it in a `unique_ptr`, another
// passes a window on the stack.
QWidget* framed(QWidget* page, QSize size) {
  page->resize(size);
  page->show();
  page->activateWindow();
  QApplication::setActiveWindow(page);
  pobitest::settleView();
  return page;
}

struct Page {
  const char* name;
  // Gets the session before any page exists, so it can fill the prefs or replace the container
  // first. It returns a new widget that the caller must delete.
  std::function<QWidget*(Session&)> make;
};

TEST(LookWalk, EveryRoutedPage) {
  // The style is installed before the first widget is built, so the pages are created and laid out
  // with it.
  KitStyle::install();
  Rings rings;
  int keyboardRings = 0;
  const std::vector<Page> pages{
      {"splash", [](Session& s) -> QWidget* {
         // No member behind it: the splash waits on its logo alone.
         s.container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
             .overrides = {sharedPreferencesProvider.overrideWithValue(&s.prefs),
                           profileProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<ProfileValue> { co_return std::nullopt; })}});
         // Must follow the replacement of the container, since the notifier belongs to the
         // container it is asked from; finishing the intro on the old one would be lost with it.
         s.container->notifier(introDoneProvider).finish();
         return new SplashScreen(*s.container);
       }},
      {"login intro", [](Session& s) -> QWidget* { return new WelcomeIntroScreen(*s.container, [] {}, [] {}); }},
      {"login sign-in", [](Session& s) -> QWidget* { return new LoginScreen(*s.container); }},
      {"login by username", [](Session& s) -> QWidget* {
         auto* screen = new LoginScreen(*s.container);
         // The mode is switched before the page is shown, so the opening checks in `walk` already
         // meet the switched form.
         screen->switchMode();
         return screen;
       }},
      {"login welcome back", [](Session& s) -> QWidget* {
         // The sign-in is stored before the screen is built, in the same prefs that the session's
         // container hands out, so the screen can find it from its first moment.
         rememberSignedIn(s.prefs);
         rememberLastSignIn(s.prefs, {"Ann", SignInWay::password, "+447700900123", true}, "u-1");
         return new LoginScreen(*s.container);
       }},
      {"password", [](Session& s) -> QWidget* {
         return new PasswordPage(*s.container, {LoginIdKind::phone, "+447700900123"}, "+44 7700 900123");
       }},
      {"code", [](Session& s) -> QWidget* {
         return new CodePage(*s.container, {.create = true, .firstTime = true, .identifier = "+447700900123", .isPhone = true});
       }},
      {"forgot by number", [](Session& s) -> QWidget* {
         return new ForgotPasswordPage(*s.container, {LoginIdKind::phone, "+447700900123"});
       }},
      {"forgot by address", [](Session& s) -> QWidget* {
         return new ForgotPasswordPage(*s.container, {LoginIdKind::email, "ann@x.org"});
       }},
      {"new password", [](Session& s) -> QWidget* { return new NewPasswordScreen(*s.container); }},
      {"welcome", [](Session& s) -> QWidget* { return new WelcomeScreen(*s.container); }},
      {"legal document", [](Session&) -> QWidget* { return new LegalDocScreen(namedTitle(QStringLiteral("Terms of Service")), kTermsAsset); }},
  };
  for (const Page& page : pages) {
    for (QSize size : kSizes) {
      const std::string where = std::string(page.name) + " at " + std::to_string(size.width());
      // A new session for each size keeps anything one run stores out of the next. The page is
      // declared after the session and is therefore deleted first, while the container it was
      // given still exists.
      Session s;
      std::unique_ptr<QWidget> w(framed(page.make(s), size));
      walk(w.get(), where, rings, keyboardRings);
    }
  }
  // Guards against an empty pass: the check that rings stay inside runs only on rings that were
  // painted, so without this a kit that paints none would go unnoticed there.
  EXPECT_GT(keyboardRings, 0) << "Tab showed no ring anywhere";
}

struct Sheet {
  const char* name;
  // Returns nothing: the sheet's answer is left to the `sheettest` watch helpers, and the walk
  // looks only at what is on show.
  std::function<void(QWidget* at)> open;
};

TEST(LookWalk, EveryKitSheet) {
  KitStyle::install();
  Rings rings;
  int keyboardRings = 0;
  // Makes n rows with ids from 0 and labels from 1, so `entries(40)` runs from id `0`, `Flat 1` to
  // id `39`, `Flat 40`. Long lists matter here: a list that fits shows no scrollbar, and the
  // scrollbar check then has nothing to test.
  auto entries = [](int n) {
    std::vector<ListPickEntry> out;
    for (int i = 0; i < n; ++i) out.push_back({QString::number(i), QStringLiteral("Flat %1").arg(i + 1), QStringLiteral("Rose Court"), {}});
    return out;
  };
  // A fixed day keeps the pickers the same whenever the test runs.
  const QDate today(2026, 3, 10);
  const std::vector<Sheet> sheets{
      {"confirm", [](QWidget* at) {
         sheettest::watchTask(showSheetConfirm(at, {.title = QStringLiteral("Remove Flat 4?"),
                                                    .message = QStringLiteral("This can't be undone."),
                                                    .confirmLabel = QStringLiteral("Remove"), .cancelLabel = {},
                                                    .danger = true, .dismissible = true, .glyph = {}}));
       }},
      {"notice", [](QWidget* at) {
         sheettest::watchVoid(showSheetNotice(at, {QStringLiteral("Saved"), QStringLiteral("Everyone sees it now.")}));
       }},
      {"prompt", [](QWidget* at) {
         SheetPromptAsk ask;
         ask.title = QStringLiteral("Rename the round");
         sheettest::watchTask(showSheetPrompt(at, ask));
       }},
      {"menu", [](QWidget* at) {
         std::vector<MenuRow> rows;
         for (int i = 0; i < 12; ++i) rows.push_back({.label = QStringLiteral("Choice %1").arg(i + 1)});
         sheettest::watchTask(showSheetMenuRows(at, rows));
       }},
      {"list picker", [entries](QWidget* at) {
         sheettest::watchTask(showListPickerEntries(at, QStringLiteral("Round"), entries(40), QStringLiteral("Pick a flat"),
                                                    QStringLiteral("Search"), std::nullopt));
       }},
      {"list picker of several", [entries](QWidget* at) {
         sheettest::watchTask(showListPickerEntriesMulti(at, QStringLiteral("Round"), entries(40), QStringLiteral("Search"),
                                                         QStringLiteral("Pick flats"), {}));
       }},
      {"search picker", [](QWidget* at) {
         SearchPickerOptions o;
         o.title = QStringLiteral("Who");
         for (int i = 0; i < 40; ++i) o.items.push_back({QString::number(i), QStringLiteral("Person %1").arg(i + 1), {}});
         sheettest::watchTask(showSearchPickerEntries(at, o));
       }},
      {"frame pick", [](QWidget* at) {
         std::vector<FramePickItem> items;
         for (int i = 0; i < 20; ++i)
           items.push_back({QString::number(i), QStringLiteral("Option %1").arg(i + 1), QStringLiteral("pick-%1").arg(i), {}, nullptr});
         sheettest::watchTask(showFramePickSheet(at, items, QStringLiteral("Pick one")));
       }},
      {"day picker", [today](QWidget* at) {
         // Counted from 10 March 2026, the days run from 4 March to 18 June and the picker starts
         // on 18 March.
         sheettest::watchTask(showGlassDayPicker(at, {.eyebrow = QStringLiteral("Job"), .first = today.addDays(-6),
                                                      .last = today.addDays(100), .title = QStringLiteral("Move the job"),
                                                      .today = today, .initial = today.addDays(8), .now = today,
                                                      .typeInstead = true}));
       }},
      {"range picker", [today](QWidget* at) {
         sheettest::watchTask(showGlassRangePicker(at, QStringLiteral("Leave"), today.addDays(-30), today.addDays(3), today,
                                                   today.addDays(300), today));
       }},
      {"time picker", [](QWidget* at) {
         sheettest::watchTask(showGlassTimePicker(at, QStringLiteral("Task"), QTime(14, 35), QStringLiteral("Due time"),
                                                  QStringLiteral("Kitchen")));
       }},
      {"date wheels", [today](QWidget* at) {
         sheettest::watchTask(showGlassDateWheels(at, today.addYears(-3), today.addDays(-40), today, std::nullopt,
                                                  QStringLiteral("Started on")));
       }},
      {"country", [](QWidget* at) {
         sheettest::watchTask(showCountrySheet(at, QStringLiteral("DE"), {QStringLiteral("GB"), QStringLiteral("DE")}));
       }},
  };
  for (const Sheet& sheet : sheets) {
    for (QSize size : kSizes) {
      const std::string where = std::string(sheet.name) + " sheet at " + std::to_string(size.width());
      sheettest::Window w(size.width(), size.height());
      // The window is made active before the sheet opens, so that focus given at opening is real
      // focus and the first checks of `walk` can judge it.
      w.window.activateWindow();
      QApplication::setActiveWindow(&w.window);
      sheet.open(w.nav->basePage());
      // The motion has to end first; a sheet still moving would be measured and clicked at a
      // passing position.
      sheettest::finishMotion(w.nav);
      pobitest::settleView();
      // The walk takes the whole window, so the page under the sheet is held to the same rules.
      walk(&w.window, where, rings, keyboardRings);
    }
  }
  EXPECT_GT(keyboardRings, 0) << "Tab showed no ring in any sheet";
}

// A focused view's ring: only after a navigation key, and drawn inside the view's own box so
// that all four sides show (not only the corners).
TEST(FocusRingLook, ShowsAfterKeysOnlyAndStaysInsideTheBox) {
  class Ringed : public QWidget {
   public:
    Ringed() {
      // Strong focus accepts both Tab and a click, and the steps below use both.
      setFocusPolicy(Qt::StrongFocus);
      setFixedSize(120, 44);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      // Asks for a ring 6 pixels outside each side, 132 by 56 around a box of 120 by 44. Drawn as
      // asked, its straight sides would be clipped away, so the test passes only if `paint` brings
      // the ring inside.
      FocusRing::paint(p, this, QRectF(rect()).adjusted(-6, -6, 6, 6), 12);  // asks beyond its box
    }
  };
  KitStyle::install();
  QWidget window;
  auto* first = new Ringed;
  auto* second = new Ringed;
  auto* l = new QVBoxLayout(&window);
  // Adding the views to the layout makes them children of `window`, which deletes them. With just
  // two views, Tab and Backtab each lead to the other one.
  l->addWidget(first);
  l->addWidget(second);
  framed(&window, QSize(200, 200));
  // Ink on the middle of the left and top edges, where the box's inside is bare.
  auto edgeInk = [](QWidget* w) {
    const QImage img = w->grab().toImage();
    // The centre pixel stands for the bare inside. In a view of 120 by 44 it is (60, 22), compared
    // with (1, 22) on the left side and (60, 1) on the top. Both must differ, so ink in the
    // corners alone does not count.
    const QColor bare = img.pixelColor(img.width() / 2, img.height() / 2);
    return img.pixelColor(1, img.height() / 2) != bare && img.pixelColor(img.width() / 2, 1) != bare;
  };
  // The steps run in order and each starts from the focus the one before left. Tab moves from
  // `first` to `second`, which then gets the arrow key; the click returns to `first` and drops the
  // ring, and Backtab brings it back.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool ring;
  } steps[] = {
      {"focus given by the page", [&] { first->setFocus(Qt::OtherFocusReason); }, false},
      {"Tab", [&] { QTest::keyClick(first, Qt::Key_Tab); }, true},
      {"an arrow key", [&] { QTest::keyClick(second, Qt::Key_Up); }, true},
      {"a click", [&] { QTest::mouseClick(first, Qt::LeftButton); }, false},
      {"Backtab", [&] { QTest::keyClick(first, Qt::Key_Backtab); }, true},
      {"focus handed on when the focused view is disabled", [&] {
         // Backtab left the focus on the other view with the ring on. The click brings it back to
         // `first` without a ring; otherwise disabling `first` would hand on no focus.
         QTest::mouseClick(first, Qt::LeftButton);
         // Qt passes the focus of a disabled widget to the next one in the Tab order, though no
         // key was pressed, so the ring must not appear there.
         first->setEnabled(false);
       }, false},
  };
  for (const auto& step : steps) {
    step.act();
    pobitest::settleView();
    QWidget* focused = QApplication::focusWidget();
    // Stops the test here, because `edgeInk` below would dereference a null widget.
    ASSERT_TRUE(focused == first || focused == second) << step.what;
    EXPECT_EQ(FocusRing::showsOn(focused), step.ring) << step.what;
    // Checks the pixels as well as the answer of `showsOn`, since a ring can be due and still be
    // clipped or not drawn.
    EXPECT_EQ(edgeInk(focused), step.ring) << step.what << ": the ring's straight sides";
  }
}

}  // namespace
