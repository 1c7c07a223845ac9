// Sheets and menus as people see them, over the shells: PNG files under the build folder's
// screenshots/ for every size, mode and direction.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/datetime/time_picker_rules.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/pickers/country_sheet.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/shell/render_lite.h"
#include "platform/state/provider.h"
#include "tests/app/core/ui/gallery.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace sheetshots {
// The value type of the menu entries below. In a named namespace it has external linkage, which a
// type in the unnamed one would not.
enum class Pick { edit, pin, remove };
}

namespace {

using sheetshots::Pick;

// A window whose navigator stands over the shell of its size, lightened as every routed page is.
QWidget* windowFor(const pobitest::ShotVariant& v) {
  // The window comes back without a parent, so whoever receives it has to delete it; the navigator
  // goes with it as its child.
  auto* window = new QWidget;
  // From 1024 wide the desktop shell is used, below that the phone shell, so a 1280 window gets
  // the first and a 390 one the second.
  QWidget* shell = v.size.width() >= 1024 ? gallery::desktopShell(7) : gallery::phoneShell(5);
  auto* nav = new pobi::Navigator(shell);
  auto* l = new QVBoxLayout(window);
  // Without margins the navigator fills the window, and the picture has no empty border.
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  app::RenderLite::mark(nav, 1, false);
  return window;
}

// Gives the first navigator found below the window, or null if there is none. The callers use it
// unchecked, so each window must be built with one.
pobi::Navigator* navOf(QWidget* window) { return window->findChild<pobi::Navigator*>(); }

// The order matters: the sheet must be opened before there is motion to finish, and the view
// settles last, so that the picture shows the sheet at rest and not part of the way in.
void openAndSettle(QWidget* window, const std::function<void(QWidget*)>& open) {
  pobi::Navigator* nav = navOf(window);
  open(nav->basePage());
  sheettest::finishMotion(nav);
  pobitest::settleView();
}

// Checks that a file loads, has the right size and is not blank. An assertion that fails here
// leaves only this function, so the loops that call it go on to the next picture.
void expectPainted(const QString& path) {
  QImage img(path);
  ASSERT_FALSE(img.isNull()) << path.toStdString();
  // The expected size is read from the file name: names with 1280x800 are desktop shots and all
  // others must be 390x844. A further size needs its own case here.
  EXPECT_EQ(img.size(), QFileInfo(path).fileName().contains("1280x800") ? QSize(1280, 800) : QSize(390, 844));
  QSet<QRgb> colours;
  // A sparse grid is enough to tell a drawn page from an empty one: on 390x844 it reads 30 columns
  // by 50 rows, 1500 pixels. A window filled with one plain colour yields a single entry, well
  // short of the nine needed.
  for (int y = 0; y < img.height(); y += 17)
    for (int x = 0; x < img.width(); x += 13) colours.insert(img.pixel(x, y));
  EXPECT_GT(colours.size(), 8) << path.toStdString();
}

// A sheet shot in a window of the test's own, outside the app's low-cost scope, is drawn as the app
// draws it: solid cream, no frosted glass. A window that asks for glass, which the app never does,
// fails the shot.
TEST(SheetScreenshots, ShotsDrawTheSolidSheetAndRefuseTheFullGlass) {
  // Unlike windowFor, this leaves out the RenderLite mark and the shell, so what is drawn depends
  // on the defaults alone.
  const auto bareWindow = [] {
    auto* window = new QWidget;
    auto* l = new QVBoxLayout(window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new QWidget));
    return window;
  };
  // Used for both windows, so the two halves of the test differ only in the mark set on the second
  // one.
  const auto openConfirm = [](QWidget* window) {
    openAndSettle(window, [](QWidget* at) {
      sheettest::watchTask(app::showSheetConfirm(at, {.title = QStringLiteral("Remove Flat 4?"),
                                                     .message = QStringLiteral("This can't be undone."),
                                                     .confirmLabel = QStringLiteral("Remove"), .cancelLabel = {},
                                                     .danger = true, .dismissible = true, .glyph = {}}));
    });
  };
  std::unique_ptr<QWidget> bare(bareWindow());
  bare->resize(390, 844);
  // The window is sized and shown before the sheet opens, so the sheet is laid out against the
  // final 390x844.
  bare->show();
  openConfirm(bare.get());
  ASSERT_TRUE(pobitest::saveScreenshot(bare.get(), QStringLiteral("shot-helper-solid-sheet-390x844-en"), QSize(390, 844)));
  auto* glass = bare->findChild<app::SheetGlass*>();
  // Stops here if no glass was found, as the pointer is used from the next line on.
  ASSERT_TRUE(glass);
  EXPECT_EQ(glass->solidAmount(), 1.0);
  const QImage shot(pobitest::screenshotDir() + QStringLiteral("/shot-helper-solid-sheet-390x844-en.png"));
  // The shape is in the glass widget's own coordinates. Its corner is mapped to the window, so
  // that box can be used directly as pixel positions in the shot.
  const QRect box(glass->mapTo(bare.get(), glass->shape().toRect().topLeft()), glass->shape().toRect().size());
  // Inside the sheet, beside its content: the solid colour, not the page frosted through glass.
  const QColor inside = shot.pixelColor(box.left() + 10, box.center().y());
  // The colour comes from the theme and is not written out here, so a change of palette does not
  // break the test.
  const QColor solid = app::AppTheme::colors().glassCream;
  // Adds up the differences in red, green and blue and allows 6 in total, for example 2 in each
  // channel, which leaves room for rounding in the drawing.
  EXPECT_LE(std::abs(inside.red() - solid.red()) + std::abs(inside.green() - solid.green()) +
                std::abs(inside.blue() - solid.blue()),
            6)
      << inside.name().toStdString() << " for " << solid.name().toStdString();

  std::unique_ptr<QWidget> glassy(bareWindow());
  // This mark is the one that asks for full glass. It is set on the window before it is shown and
  // before the sheet is opened, so the sheet is under it from its first paint.
  app::RenderLite::mark(glassy.get(), 0, true);
  glassy->resize(390, 844);
  glassy->show();
  openConfirm(glassy.get());
  // Drawing is what brings the complaint about, so the grab runs inside the callback; its picture
  // is not needed and is dropped. The messages are joined to search them at once and to print them
  // all if the search fails.
  const QStringList cuts = pobitest::cutsIn(glassy.get(), [&] { (void)glassy->grab(); });
  EXPECT_TRUE(cuts.join(QLatin1Char('\n')).contains(QStringLiteral("full glass"))) << cuts.join(QLatin1Char('\n')).toStdString();
}

TEST(SheetScreenshots, ConfirmationAndPromptOpen) {
  // Passed on as a function, so that the sheet can be opened afresh in the window of each variant.
  auto confirm = [](QWidget* window) {
    openAndSettle(window, [](QWidget* at) {
      sheettest::watchTask(app::showSheetConfirm(
          at, {.title = QStringLiteral("Remove Flat 4?"),
               .message = QStringLiteral("Its checklist, notes and photos go for everyone on the team. This can't be undone."),
               .confirmLabel = QStringLiteral("Remove"), .cancelLabel = {}, .danger = true, .dismissible = true,
               .glyph = {}}));
    });
  };
  // Takes the recipe for a window and the one for its content, and returns the paths of the files
  // written, each of which is then checked.
  for (const QString& p : pobitest::shootVariants("sheet-confirm", windowFor, confirm)) expectPainted(p);

  auto prompt = [](QWidget* window) {
    openAndSettle(window, [](QWidget* at) {
      app::SheetPromptAsk ask;
      ask.title = QStringLiteral("Rename the round");
      ask.eyebrow = QStringLiteral("Morning round");
      ask.body = QStringLiteral("Everyone on the round sees the new name.");
      ask.label = QStringLiteral("Name");
      // Returns the words of the error, or nullopt to accept the text. No starting text is set in
      // ask, so the save pressed further down meets the empty case and brings up this message.
      ask.validate = [](const QString& t) -> std::optional<QString> {
        if (t.isEmpty()) return QStringLiteral("Give the round a name.");
        return std::nullopt;
      };
      sheettest::watchTask(app::showSheetPrompt(at, ask));
    });
    // A refused save, to show the error line.
    if (auto* save = window->findChild<app::GlassSheetButton*>(QStringLiteral("sheet-prompt-save")))
      save->options().onPressed();
  };
  for (const QString& p : pobitest::shootVariants("sheet-prompt", windowFor, prompt)) expectPainted(p);
}

TEST(SheetScreenshots, MenuAsCardsOnAPhoneAndAPopoverOnADesktop) {
  auto menu = [](QWidget* window) {
    // Listening has to begin before the click below, or there would be no recorded tap for the
    // popover to stand beside. The click lands 120 right of the middle: x is 760 in a window 1280
    // wide and 315 in one 390 wide.
    app::RecentTap::ensureListening();
    pobi::Navigator* nav = navOf(window);
    // The click that opens the menu: on a desktop-size window the popover stands beside it.
    QTest::mouseClick(nav->basePage(), Qt::LeftButton, {}, QPoint(nav->width() / 2 + 120, 260));
    openAndSettle(window, [](QWidget* at) {
      // The three entries cover different looks: a glyph with a second line, a glyph with the
      // label alone, and a dangerous entry with neither.
      std::vector<app::SheetMenuEntry<Pick>> entries{
          {.value = Pick::edit, .label = QStringLiteral("Edit the round"), .glyph = app::LumoGlyph::pencil, .icon = {},
           .line = QStringLiteral("Flats, times and people"), .danger = false, .selected = false, .wrap = false,
           .key = QStringLiteral("menu-edit")},
          {.value = Pick::pin, .label = QStringLiteral("Pin for today"), .glyph = app::LumoGlyph::pushPin, .icon = {},
           .line = {}, .danger = false, .selected = false, .wrap = false, .key = QStringLiteral("menu-pin")},
          {.value = Pick::remove, .label = QStringLiteral("Remove"), .glyph = {}, .icon = {}, .line = {},
           .danger = true, .selected = false, .wrap = false, .key = QStringLiteral("menu-remove")},
      };
      sheettest::watchTask(app::showSheetMenu(at, entries));
    });
  };
  for (const QString& p : pobitest::shootVariants("sheet-menu", windowFor, menu)) expectPainted(p);
}

TEST(SheetScreenshots, FullSheetWithRowsAndFields) {
  auto full = [](QWidget* window) {
    openAndSettle(window, [](QWidget* at) {
      // Every widget of the sheet is made inside the callback, because a widget can have only one
      // parent and each variant opens the sheet in a window of its own.
      auto* rows = new QWidget;
      auto* rl = new QVBoxLayout(rows);
      rl->setContentsMargins(0, 2, 0, 2);
      rl->setSpacing(0);
      // A row that is filled in: required, with its value set.
      app::GlassDoorRow::Options day;
      day.glyph = app::LumoGlyph::calendar;
      day.title = QStringLiteral("Day");
      day.value = QStringLiteral("Tue 17 Dec");
      day.valueSet = true;
      day.required = true;
      day.onTap = [] {};
      rl->addWidget(new app::GlassDoorRow(day));
      rl->addWidget(new app::GlassRule);
      // The contrasting row: no value, an error under it and a plus at its end. The save button's
      // reason below speaks of the same missing people.
      app::GlassDoorRow::Options who;
      who.glyph = app::LumoGlyph::peopleTwo;
      who.title = QStringLiteral("People");
      who.line = QStringLiteral("Who works this shift");
      who.error = QStringLiteral("Pick at least one person.");
      who.trailing = app::GlassDoorTrailing::plus;
      who.onTap = [] {};
      rl->addWidget(new app::GlassDoorRow(who));
      rl->addWidget(new app::GlassRule);
      rl->addWidget(new app::GlassSwitchRow({.title = QStringLiteral("Remind them"),
                                             .line = QStringLiteral("The evening before, at 18:00"),
                                             .value = true, .onChanged = [](bool) {}, .tapKey = {}}));
      rl->addWidget(new app::GlassRule);
      // This switch has no onChanged, unlike the one above, and its second line says why it can't
      // be changed.
      rl->addWidget(new app::GlassSwitchRow({.title = QStringLiteral("Repeat weekly"),
                                             .line = QStringLiteral("Not while the plan is a draft"),
                                             .value = false, .onChanged = {}, .tapKey = {}}));
      app::GlassPlainField::Options note;
      note.hint = app::storedWords(QStringLiteral("Note for the team"));
      note.lines = 3;
      // Despite its name this is the save button, placed at the foot of the sheet. It has no
      // onPressed and carries a reason instead, so the shots show a button that can't be used yet
      // together with its explanation.
      auto* reason = new app::GlassSheetButton({.label = QStringLiteral("Save shift"), .onPressed = {}, .primary = true,
                                                .danger = false, .glyph = app::LumoGlyph::tick, .glyphAfter = false,
                                                .busy = {}, .doneLabel = {},
                                                .reason = QStringLiteral("Pick at least one person first."),
                                                .key = QStringLiteral("save")});
      auto* sheet = new app::GlassFullSheet(
          {.header = new app::GlassSheetHeader({.title = QStringLiteral("New shift"), .eyebrow = {},
                                                .subtitle = QStringLiteral("Morning round"),
                                                .glyph = app::LumoGlyph::clock, .closeKey = {}, .onClose = {}}),
           .children = {new app::GlassSectionLabel(QStringLiteral("When and who")), new app::GlassPanel(rows),
                        new app::GlassSectionLabel(QStringLiteral("Note")), new app::GlassPlainField(note),
                        new app::GlassLinkRow(app::LumoGlyph::plus, QStringLiteral("Add a task"), [] {})},
           .foot = reason,
           .listKey = QStringLiteral("shift-list")});
      sheettest::watchTask(app::showLiquidGlassSheetResult(at, sheet));
    });
  };
  for (const QString& p : pobitest::shootVariants("sheet-full", windowFor, full)) expectPainted(p);
}

TEST(SheetScreenshots, DayPickerMonthGrid) {
  auto day = [](QWidget* window) {
    // All dates are fixed, so the grid doesn't depend on the day the test runs. The first day,
    // today, now and the initial day are the 4th, 10th, 12th and 18th of March, so no two of them
    // share a cell.
    openAndSettle(window, [](QWidget* at) {
      sheettest::watchTask(app::showGlassDayPicker(
          at, {.eyebrow = QStringLiteral("Maintenance job"), .first = QDate(2026, 3, 4), .last = QDate(2026, 6, 30),
               .title = QStringLiteral("Move the job"), .today = QDate(2026, 3, 10), .initial = QDate(2026, 3, 18),
               .now = QDate(2026, 3, 12), .typeInstead = true}));
    });
  };
  for (const QString& p : pobitest::shootVariants("picker-day", windowFor, day)) expectPainted(p);
}

TEST(SheetScreenshots, TimePickerTwelveAndTwentyFourHours) {
  for (const bool clock24 : {false, true}) {
    // Set before any window is built, as the picker is opened inside the shots. An afternoon time
    // tells the two clocks apart: 14:35 is 2:35 in the twelve-hour one.
    app::setUses24HourClockOverride(clock24);
    auto time = [](QWidget* window) {
      openAndSettle(window, [](QWidget* at) {
        sheettest::watchTask(app::showGlassTimePicker(at, QStringLiteral("Task"), QTime(14, 35),
                                                      QStringLiteral("Due time"), QStringLiteral("Kitchen deep clean")));
      });
    };
    // Each clock has its own name, otherwise the second round would write over the pictures of the
    // first.
    const QString name = clock24 ? QStringLiteral("picker-time-24h") : QStringLiteral("picker-time-12h");
    for (const QString& p : pobitest::shootVariants(name, windowFor, time)) expectPainted(p);
  }
  // The override outlives the loop, so it is cleared here to keep it from reaching the tests that
  // run after this one.
  app::setUses24HourClockOverride(std::nullopt);
}

TEST(SheetScreenshots, CountrySheet) {
  auto country = [](QWidget* window) {
    openAndSettle(window, [](QWidget* at) {
      // DE is passed on its own and also stands in the list of three, so the shots cover a country
      // that appears in both.
      sheettest::watchTask(app::showCountrySheet(at, QStringLiteral("DE"),
                                                 {QStringLiteral("GB"), QStringLiteral("DE"), QStringLiteral("FR")}));
    });
  };
  for (const QString& p : pobitest::shootVariants("picker-country", windowFor, country)) expectPainted(p);
}

TEST(SheetScreenshots, LanguageSheet) {
  // The profile is overridden with nothing, so the sheet is drawn as for someone without one and
  // no session has to be set up.
  pobi::ProviderContainer c({.overrides = {app::profileProvider.overrideWithValue(std::nullopt)}});
  // The container is captured by reference and shared by all the variants, so it must outlive
  // every shot; that is why it is disposed only after the loop.
  auto languages = [&c](QWidget* window) {
    openAndSettle(window, [&c](QWidget* at) { sheettest::watchVoid(app::showLanguageSheet(at, c)); });
  };
  for (const QString& p : pobitest::shootVariants("sheet-language", windowFor, languages)) expectPainted(p);
  c.dispose();
}

}  // namespace
