// The ready-made surfaces as people use them: confirmation, menus and popover, notice, prompt and
// its validation, and the button, rows and language sheet they are built from.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/resolve_locale.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/ui/behaviour/foot_clear.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/fields/keyboard_guard.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/motion/cross_fade.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/sheet_drag.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/async/clock.h"
#include "platform/prefs/prefs.h"
#include "tests/app/core/ui/sheet_test_support.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QPointingDevice>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

// Menu values live outside the anonymous namespace: the menu's coroutine frame holds them.
namespace sheetviews {
enum class Action { edit, remove };
}

namespace {

using namespace sheettest;
using app::GlassSheetButton;

// Looks through the whole window, routes included, and gives null when no child of that name and
// type exists. Names are therefore unique among what is on screen at one time.
template <typename T = QWidget>
T* find(const Window& w, const QString& key) {
  return w.window.findChild<T*>(key);
}

// The key goes where the focus is, as it would from the keyboard.
void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
  // A window has to be active before one of its widgets has the focus, so tests that use this call
  // activateWindow first. The assertion ends this helper alone, and the test runs on after it.
  QWidget* target = QApplication::focusWidget();
  ASSERT_TRUE(target);
  QTest::keyClick(target, k, mods);
}

// ---- confirmation

TEST(SheetConfirm, EveryWayOutButConfirmingAnswersFalse) {
  enum Way { yes, cancel, close, escape, barrier, enter };
  struct Case {
    const char* name;
    Way way;
    bool answer;
  };
  // The two rows that confirm, the button and Enter, answer true. The other four ways out answer
  // false, so a caller can treat any exit but a yes as a no.
  const Case cases[] = {{"confirm button", yes, true}, {"cancel", cancel, false}, {"header close", close, false},
                        {"Escape", escape, false},     {"barrier", barrier, false}, {"Enter", enter, true}};
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(size.width()).arg(c.name).toStdString());
      pobi::FakeClock clock;
      pobi::ScopedClock scoped(clock);
      Window w(size.width(), size.height());
      w.window.activateWindow();
      auto answer = watchTask(app::showSheetConfirm(
          w.base, {.title = QStringLiteral("Remove flat?"), .message = QStringLiteral("It goes for everyone."),
                   .confirmLabel = QStringLiteral("Remove"), .cancelLabel = {}, .danger = true, .dismissible = true,
                   .glyph = {}}));
      finishMotion(w.nav);
      QCoreApplication::processEvents();  // the first frame: the sheet takes the focus
      // Past the 300 ms opening guard, which would otherwise swallow the Escape and the barrier
      // click and leave the answer open.
      clock.advance(400);
      switch (c.way) {
        case yes: tap(find(w, "sheet-confirm-yes")); break;
        case cancel: tap(find(w, "sheet-confirm-cancel")); break;
        case close: tap(find(w, "sheet-confirm-close")); break;
        case escape: key(Qt::Key_Escape); break;
        case barrier: tapBarrier(w.nav->top()); break;
        case enter: key(Qt::Key_Return); break;
      }
      ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
      EXPECT_EQ(*answer->value, c.answer);
    }
  }
}

TEST(SheetConfirm, AHeldEnterAnswersOnceAndThePageBelowStays) {
  Window w;
  w.window.activateWindow();
  // The sheet is opened over a pushed page, not over the base, so that a second Enter that got
  // through would have something to close.
  QWidget* page = block(400, QStringLiteral("page"));
  w.nav->pushPage(page);
  auto answer = watchTask(app::showSheetConfirm(page, {.title = QStringLiteral("Leave group?"),
                                                       .message = QStringLiteral("You can be added again."),
                                                       .confirmLabel = QStringLiteral("Leave"),
                                                       .cancelLabel = QStringLiteral("Stay"),
                                                       .danger = false,
                                                       .dismissible = true,
                                                       .glyph = {}}));
  QCoreApplication::processEvents();
  auto* cancel = find<GlassSheetButton>(w, "sheet-confirm-cancel");
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->options().label, QStringLiteral("Stay"));
  // The widget is kept because the focus may move once the first press has closed the sheet. The
  // repeat has to reach the same place as the first key.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  // The number pad's Enter is a different key from Return, so the two presses together also show
  // that either one confirms.
  QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(focused, Qt::Key_Return);  // the key repeats while the sheet leaves
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_TRUE(*answer->value);
  // One route is left, the page. The sheet went with the first key, and the repeat neither
  // answered again nor popped what lies below.
  EXPECT_EQ(w.nav->depth(), 1);
  EXPECT_EQ(w.nav->top()->content(), page);
}

TEST(SheetConfirm, NotDismissibleIgnoresBarrierAndEscape) {
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  Window w(1280, 800);
  w.window.activateWindow();
  auto answer = watchTask(app::showSheetConfirm(
      w.base, {.title = QStringLiteral("Clock out?"), .message = QStringLiteral("Your shift ends now."),
               .confirmLabel = QStringLiteral("Clock out"), .cancelLabel = {}, .danger = false, .dismissible = false,
               .glyph = app::LumoGlyph::clock}));
  finishMotion(w.nav);
  QCoreApplication::processEvents();
  // With the opening guard run out, the refusals below can only come from the sheet not being
  // dismissible.
  clock.advance(400);
  EXPECT_TRUE(find(w, "sheet-confirm-well"));
  EXPECT_FALSE(find(w, "sheet-confirm-close")) << "the glyph form has no header";
  key(Qt::Key_Escape);
  tapBarrier(w.nav->top());
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer->done);
  // The sheet's own Cancel button still works, so a confirmation that ignores outside clicks can
  // be answered with no.
  tap(find(w, "sheet-confirm-cancel"));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_FALSE(*answer->value);
}

TEST(PastDate, OnlyADayBeforeTodayAsks) {
  const QDate today(2024, 12, 17);
  // Without a known today there is nothing to compare with, and the day does not count as past.
  EXPECT_FALSE(app::isPastDay(QDate(2024, 12, 1), std::nullopt));
  EXPECT_FALSE(app::isPastDay(today, today));
  EXPECT_TRUE(app::isPastDay(today.addDays(-1), today));
  EXPECT_FALSE(app::isPastDay(today.addDays(1), today));

  Window w;
  // A day that is not past is approved at once: the answer is true and no sheet comes up, as the
  // depth of 0 shows.
  auto plain = watchTask(app::confirmPastDate(w.base, today, today));
  ASSERT_TRUE(pumpUntil([&] { return plain->done; }));
  EXPECT_TRUE(*plain->value);
  EXPECT_EQ(w.nav->depth(), 0);
  // Two days before the given today. The comparison uses the date handed in, so the test does not
  // depend on the day it runs.
  auto asked = watchTask(app::confirmPastDate(w.base, QDate(2024, 12, 15), today));
  auto* message = find<app::StyledText>(w, "sheet-confirm-message");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(), QStringLiteral("Sun 15 Dec is in the past. Plan it anyway?"));
  EXPECT_EQ(find<GlassSheetButton>(w, "sheet-confirm-yes")->options().label, QStringLiteral("Plan it"));
  tap(find(w, "sheet-confirm-yes"));
  ASSERT_TRUE(pumpUntil([&] { return asked->done; }));
  EXPECT_TRUE(*asked->value);
}

// ---- prompt

TEST(SheetPrompt, SavesTheTrimmedTextWhenTheValidatorAccepts) {
  struct Case {
    const char* name;
    QString typed;
    bool validated;
    std::optional<QString> result;
  };
  // A result of nullopt stands for a save that was refused and left the sheet open. The middle row
  // shows that empty text is a valid answer when there is no validator; QString compares null and
  // empty as equal.
  const Case cases[] = {
      {"spaces around", QStringLiteral("  Flat 4  "), false, QStringLiteral("Flat 4")},
      {"only spaces, no validator", QStringLiteral("   "), false, QString()},
      {"only spaces, validator refuses", QStringLiteral("   "), true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    app::SheetPromptAsk ask;
    ask.title = QStringLiteral("Rename");
    if (c.validated)
      ask.validate = [](const QString& t) -> std::optional<QString> {
        // The validator is handed the trimmed text. Three spaces are not empty as typed, so this
        // refusal happens because they were cut off first.
        if (t.isEmpty()) return QStringLiteral("Give it a name.");
        return std::nullopt;
      };
    auto saved = watchTask(app::showSheetPrompt(w.base, ask));
    auto* field = find<QLineEdit>(w, "sheet-prompt-field");
    ASSERT_TRUE(field);
    field->setText(c.typed);
    tap(find(w, "sheet-prompt-save"));
    QCoreApplication::processEvents();
    // The task is finished exactly when a result is expected. A refused save has to leave it
    // waiting.
    EXPECT_EQ(saved->done, c.result.has_value());
    if (c.result) {
      ASSERT_TRUE(pumpUntil([&] { return saved->done; }));
      EXPECT_EQ(*saved->value, c.result);
    } else {
      EXPECT_EQ(w.nav->depth(), 1) << "a refused save keeps the sheet open";
    }
  }
}

TEST(SheetPrompt, AnErrorStaysUntilTheFieldChangesAndEverySaveChecksAgain) {
  Window w;
  w.window.activateWindow();
  // Counts the calls of the validator, to show that it runs on a save and not on each change of
  // the field.
  int checks = 0;
  app::SheetPromptAsk ask;
  ask.title = QStringLiteral("Minutes");
  ask.initial = QStringLiteral("abc");
  ask.validate = [&checks](const QString& t) -> std::optional<QString> {
    ++checks;
    bool ok = false;
    t.toInt(&ok);
    return ok ? std::nullopt : std::optional<QString>(QStringLiteral("Type a number."));
  };
  auto saved = watchTask(app::showSheetPrompt(w.base, ask));
  QCoreApplication::processEvents();
  auto* field = find<QLineEdit>(w, "sheet-prompt-field");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), QStringLiteral("abc"));
  EXPECT_EQ(find<GlassSheetButton>(w, "sheet-prompt-save")->options().label, QStringLiteral("Save"));
  // The first check: "abc" is no number, so the sheet stays and the validator's own text appears
  // as the error.
  tap(find(w, "sheet-prompt-save"));
  auto* error = find<app::StyledText>(w, "sheet-prompt-error");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->isVisibleTo(&w.window));
  EXPECT_EQ(error->text(), QStringLiteral("Type a number."));
  field->setCursorPosition(1);  // moving the cursor counts as a change of the field
  EXPECT_FALSE(error->isVisibleTo(&w.window));
  field->setText(QStringLiteral("45"));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);  // the submit key saves like the button
  ASSERT_TRUE(pumpUntil([&] { return saved->done; }));
  // One check for the refused "abc" and one for the accepted 45. Setting the text and moving the
  // cursor added none.
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(*saved->value, QStringLiteral("45"));
}

TEST(SheetPrompt, AMultiLinePromptBreaksLinesAndEveryOtherExitGivesNone) {
  enum Way { cancel, close, escape };
  for (const Way way : {cancel, close, escape}) {
    pobi::FakeClock clock;
    pobi::ScopedClock scoped(clock);
    Window w;
    w.window.activateWindow();
    app::SheetPromptAsk ask;
    ask.title = QStringLiteral("Note");
    // More than one line turns the field into a QPlainTextEdit, which is why it is looked up by
    // another type here than in the tests above.
    ask.minLines = 3;
    auto saved = watchTask(app::showSheetPrompt(w.base, ask));
    finishMotion(w.nav);
    QCoreApplication::processEvents();
    // Escape is one of the ways out tried here, and within the first 300 ms it would be ignored.
    clock.advance(400);
    auto* field = find<QPlainTextEdit>(w, "sheet-prompt-field");
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("first"));
    // In a field of several lines Return belongs to the text, so it must not save as it does in
    // the single line.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("second"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(w.nav->depth(), 1);
    switch (way) {
      case cancel: tap(find(w, "sheet-prompt-cancel")); break;
      case close: tap(find(w, "sheet-prompt-close")); break;
      case escape: QTest::keyClick(field, Qt::Key_Escape); break;
    }
    ASSERT_TRUE(pumpUntil([&] { return saved->done; }));
    EXPECT_FALSE(saved->value->has_value()) << "the text typed is not handed back";
  }
}

TEST(SheetNotice, CompletesHoweverItCloses) {
  // The OK button and the header's close disc. The notice gives no value, so its end is all that
  // can be watched.
  for (const char* way : {"sheet-notice-ok", "glass-close-disc"}) {
    Window w;
    auto closed = watchVoid(app::showSheetNotice(w.base, {.title = QStringLiteral("Can't clock in"),
                                                           .message = QStringLiteral("You are not on today's plan.")}));
    EXPECT_EQ(find<GlassSheetButton>(w, "sheet-notice-ok")->options().label, QStringLiteral("OK"));
    QWidget* target = find(w, QString::fromLatin1(way));
    // The disc is a wrapper around the part that takes the press. tap() unwraps sheet buttons by
    // itself but not this type.
    if (auto* disc = qobject_cast<app::GlassCloseDisc*>(target)) target = disc->press();
    tap(target);
    ASSERT_TRUE(pumpUntil([&] { return *closed; }));
  }
}

// ---- menus

TEST(SheetMenu, APopoverOnlyOnADesktopAfterAClickWithoutTitleAndForRowsItDraws) {
  // The base row is one a popover can draw. The copies below each change one thing about it, so
  // that each refusal has a single cause.
  const app::MenuRow plain{QStringLiteral("Edit"), app::LumoGlyph::pencil, {}, {}, false, false, false, {}};
  app::MenuRow selected = plain;
  selected.selected = true;
  app::MenuRow wrapped = plain;
  wrapped.wrap = true;
  app::MenuRow iconOnly = plain;
  // An icon is given but no glyph. A popover draws glyphs, so one such row is enough to send the
  // whole menu to the sheet.
  iconOnly.glyph.reset();
  iconOnly.icon = QIcon();
  struct Case {
    const char* name;
    bool desktop, clicked, titled;
    std::vector<app::MenuRow> rows;
    bool popover;
  };
  // The first row meets all the conditions, and each later one breaks exactly one of them. One row
  // that cannot be drawn decides for the whole list, wherever it stands in it.
  const Case cases[] = {
      {"desktop after a click", true, true, false, {plain, plain}, true},
      {"phone", false, true, false, {plain}, false},
      {"no click yet", true, false, false, {plain}, false},
      {"titled", true, true, true, {plain}, false},
      {"one selected row", true, true, false, {plain, selected}, false},
      {"one wrapped row", true, true, false, {wrapped, plain}, false},
      {"a toolkit icon without glyph", true, true, false, {plain, iconOnly}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::menuUsesPopover(c.desktop, c.clicked, c.titled, c.rows), c.popover);
  }
}

TEST(SheetMenu, ASheetOfCardsGivesTheChosenValueOrNone) {
  using sheetviews::Action;
  Window w;
  // The entries carry values of the caller's own type, and the chosen one comes back as that type
  // and not as a position in the list.
  std::vector<app::SheetMenuEntry<Action>> entries{
      {.value = Action::edit, .label = QStringLiteral("Edit"), .glyph = {}, .icon = {}, .line = QStringLiteral("Name and times"),
       .danger = false, .selected = false, .wrap = false, .key = QStringLiteral("menu-edit")},
      {.value = Action::remove, .label = QStringLiteral("Remove"), .glyph = {}, .icon = {}, .line = {}, .danger = true,
       .selected = false, .wrap = false, .key = QStringLiteral("menu-remove")},
  };
  auto picked = watchTask(app::showSheetMenu(w.base, entries, QStringLiteral("Flat 4")));
  finishMotion(w.nav);
  auto* edit = find<app::GlassDestinationCard>(w, "menu-edit");
  auto* remove = find<app::GlassDestinationCard>(w, "menu-remove");
  ASSERT_TRUE(edit && remove);
  // A card with a second line is a full one, and a card with a label alone is not.
  EXPECT_TRUE(edit->full());
  EXPECT_FALSE(remove->full());
  tap(remove->press());
  ASSERT_TRUE(pumpUntil([&] { return picked->done; }));
  EXPECT_EQ(*picked->value, Action::remove);

  // On a phone the menu is a sheet even without a title, so this one can be popped from outside
  // like any other route.
  auto dismissed = watchTask(app::showSheetMenu(w.base, entries));
  finishMotion(w.nav);
  ASSERT_TRUE(w.nav->top());
  EXPECT_TRUE(w.nav->pop());
  ASSERT_TRUE(pumpUntil([&] { return dismissed->done; }));
  // Popped without a choice the optional is empty, which no entry's value can be mistaken for.
  EXPECT_FALSE(dismissed->value->has_value());
}

TEST(SheetMenu, AMenuTallerThanTheWindowScrollsInItsSheet) {
  Window w(390, 600);
  std::vector<app::SheetMenuEntry<int>> entries;
  // Fourteen cards of at least 60 need 840 or more, while the window is 600 high. Row 2 is
  // selected, row 3 has a line and row 13 is the danger row, so the different looks are all
  // measured.
  for (int i = 0; i < 14; ++i)
    entries.push_back({.value = i, .label = QStringLiteral("Choice %1").arg(i), .glyph = {}, .icon = {},
                       .line = i == 3 ? std::optional<QString>(QStringLiteral("With a line")) : std::nullopt,
                       .danger = i == 13, .selected = i == 2, .wrap = false, .key = {}});
  watchTask(app::showSheetMenu(w.base, entries, QStringLiteral("Group by")));
  finishMotion(w.nav);
  auto* body = top<app::LiquidGlassSheet>(w.nav);
  ASSERT_TRUE(body);
  EXPECT_EQ(w.nav->top()->box()->height(), 600);
  EXPECT_TRUE(body->room()->overflowing()) << "the cards keep their height and scroll";
  // Squeezing the cards to fit would also keep the box at 600, so the height of each card is
  // checked as well.
  for (auto* card : w.window.findChildren<app::GlassDestinationCard*>()) EXPECT_GE(card->height(), 60);
}

// Where a card's title starts, from the card's leading edge.
int titleStart(app::GlassDestinationCard* card) {
  // Takes the first text found in the card as its title and measures it in the card's own
  // coordinates, so the result does not depend on where the card stands.
  auto* title = card->findChild<app::StyledText*>();
  return title->mapTo(card, QPoint(0, 0)).x();
}

TEST(SheetMenu, TitlesLineUpBehindAReservedWellOnlyWhenSomeRowHasOne) {
  Window w;
  using E = app::SheetMenuEntry<int>;
  // Neither of the first two rows has a glyph or is a danger row, so no row asks for a well.
  const E a{.value = 1, .label = QStringLiteral("Day"), .glyph = {}, .icon = {}, .line = {}, .danger = false,
            .selected = true, .wrap = false, .key = QStringLiteral("a")};
  E b = a;
  b.value = 2;
  b.selected = false;
  b.key = QStringLiteral("b");
  watchTask(app::showSheetMenu(w.base, std::vector<E>{a, b}));
  finishMotion(w.nav);
  // Without a well the title starts at 12 + 6 = 18 from the edge.
  EXPECT_EQ(titleStart(find<app::GlassDestinationCard>(w, "a")), 12 + 6);
  EXPECT_TRUE(find(w, "destination-selected"));
  w.nav->pop();
  // The second menu uses the key "a" again. The old card has to be gone before it opens, or the
  // search by name could find that one instead.
  finishMotion(w.nav);  // the first menu leaves
  pobi::test::settle();
  E danger = b;
  danger.key = QStringLiteral("d");
  danger.danger = true;
  watchTask(app::showSheetMenu(w.base, std::vector<E>{a, danger}));
  finishMotion(w.nav);
  // One row with a well moves all titles to 12 + 40 + 13 = 65, also that of the row without a
  // glyph, so that they line up.
  EXPECT_EQ(titleStart(find<app::GlassDestinationCard>(w, "a")), 12 + 40 + 13);
  EXPECT_EQ(titleStart(find<app::GlassDestinationCard>(w, "d")), 12 + 40 + 13) << "the danger row gets the bin";
}

TEST(PopoverPlace, OpensTowardsTheRoomyHalfAndStaysInsideTheArea) {
  const QSizeF area(1280, 800);
  const double h = 170;
  // An anchor of one pixel, like a click. Its far edges lie one beyond the point, which is where
  // the 101 and 1201 in the places below come from.
  auto at = [](double x, double y) { return QRectF(x, y, 1, 1); };
  struct Case {
    const char* name;
    QRectF anchor;
    double top, left;
    int alignX, alignY;
  };
  // Below the anchor the card starts at 101 + 4 = 105. In the right half its right edge meets the
  // anchor's: 1201 - 236 = 965. Near the right border 1279 - 236 = 1043 would leave too little
  // margin, so it becomes 1280 - 10 - 236 = 1034. At 760 it would reach 761 + 4 + 170 = 935,
  // beyond 800, so it opens above at 760 - 4 - 170 = 586.
  const Case cases[] = {
      {"left half: to the right", at(100, 100), 105, 100, -1, -1},
      {"right half: to the left", at(1200, 100), 105, 1201 - 236, 1, -1},
      {"near the right edge", at(1278, 100), 105, 1280 - 10 - 236, 1, -1},
      {"near the left edge", at(2, 100), 105, 10, -1, -1},
      {"near the bottom: above", at(300, 760), 760 - 4 - h, 300, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::PopoverPlace p = app::PopoverPlace::of(c.anchor, 0, 0, area, h);
    EXPECT_DOUBLE_EQ(p.left, c.left);
    EXPECT_DOUBLE_EQ(p.top, c.top);
    // The alignments name the corner that faces the anchor: -1 for left or top, 1 for right or
    // bottom. They follow the half chosen, even when the margin has moved the card.
    EXPECT_EQ(p.alignX, c.alignX);
    EXPECT_EQ(p.alignY, c.alignY);
  }
  // Fits neither below nor above: pushed down to 10 below the top inset.
  EXPECT_DOUBLE_EQ(app::PopoverPlace::of(at(100, 100), 24, 0, QSizeF(400, 160), h).top, 34);
  // Narrower than the card and its margins: the left margin wins.
  EXPECT_DOUBLE_EQ(app::PopoverPlace::of(at(200, 10), 0, 0, QSizeF(240, 800), h).left, 10);
  // One plain row, one with a second line and one danger row, as these are the kinds that the
  // height has to tell apart.
  const std::vector<app::PopoverEntry> rows{{QStringLiteral("a"), {}, {}, false, {}},
                                            {QStringLiteral("b"), {}, QStringLiteral("line"), false, {}},
                                            {QStringLiteral("c"), {}, {}, true, {}}};
  // A row is 52 high, or 62 with a second line, which makes 166 for these three. The card adds 14
  // here, so it is 180 in all.
  EXPECT_EQ(app::popoverHeightFor(rows), 52 + 62 + 52 + 12 + 2);
}

TEST(PopoverMenu, ArrowsMoveTheHighlightEnterChoosesEscapeDismisses) {
  // The keys p0 to p2 name the rows in the window. The answer is the row's position, as the
  // expected 1 for Mute shows.
  const std::vector<app::PopoverEntry> rows{{QStringLiteral("Pin"), app::LumoGlyph::pin, {}, false, QStringLiteral("p0")},
                                            {QStringLiteral("Mute"), app::LumoGlyph::bell, {}, false, QStringLiteral("p1")},
                                            {QStringLiteral("Leave"), {}, {}, true, QStringLiteral("p2")}};
  Window w(1280, 800);
  w.window.activateWindow();
  auto first = watchTask(app::showGlassPopoverMenu(w.base, rows, {.anchor = nullptr, .atGlobal = w.base->mapToGlobal(QPoint(300, 200))}));
  finishMotion(w.nav);
  QCoreApplication::processEvents();
  QWidget* card = find(w, "glass-popover");
  ASSERT_TRUE(card);
  // The click at (300, 200) counts as one pixel, so the card starts at 200 + 1 + 4 = 205. It lies
  // in the left half, so its left edge stays at 300.
  EXPECT_EQ(w.nav->top()->box()->geometry(), QRect(300, 205, 236, int(app::popoverHeightFor(rows))));
  ASSERT_EQ(QApplication::focusWidget(), card);
  // A Return that chose the first row unasked would let a key still held from before pick
  // something by accident.
  key(Qt::Key_Return);
  EXPECT_EQ(w.nav->depth(), 1) << "nothing highlighted yet";
  // With nothing highlighted Up goes to row 2, Down wraps to row 0, and the next Down reaches row
  // 1, which Return then chooses.
  key(Qt::Key_Up);    // the last row
  key(Qt::Key_Down);  // wraps to the first
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return first->done; }));
  EXPECT_EQ(*first->value, 1);

  auto second = watchTask(app::showGlassPopoverMenu(w.base, rows, {.anchor = nullptr, .atGlobal = w.base->mapToGlobal(QPoint(300, 200))}));
  // The motion is not finished here, so Escape has to work on a popover that is still coming in.
  QCoreApplication::processEvents();
  key(Qt::Key_Escape);
  ASSERT_TRUE(pumpUntil([&] { return second->done; }));
  EXPECT_FALSE(second->value->has_value());
}

// The card's deep shadow falls on the page outside the route's box and comes in with the card.
TEST(PopoverMenu, CastsItsShadowOutsideItsBoxAndFadesInWithIt) {
  const std::vector<app::PopoverEntry> rows{{QStringLiteral("Pin"), app::LumoGlyph::pin, {}, false, {}},
                                            {QStringLiteral("Mute"), app::LumoGlyph::bell, {}, false, {}}};
  Window w(1280, 800);
  auto shown = watchTask(app::showGlassPopoverMenu(w.base, rows, {.anchor = nullptr, .atGlobal = w.base->mapToGlobal(QPoint(300, 200))}));
  QCoreApplication::processEvents();
  QWidget* card = find(w, "glass-popover");
  ASSERT_TRUE(card);
  // The shadow is a widget of its own, looked up through the card. It lies outside the box because
  // a widget's painting is clipped to its own area.
  QWidget* shadow = app::ShadowUnderlay::of(card);
  ASSERT_TRUE(shadow);
  QWidget* box = w.nav->top()->box();
  EXPECT_FALSE(box->isAncestorOf(shadow)) << "the shadow lies outside the box";
  // The shadow needs its own effect: the one on the box does not reach a widget outside it, and a
  // full shadow would stand on the page before the card did.
  EXPECT_TRUE(shadow->graphicsEffect()) << "it fades in with the card";
  finishMotion(w.nav);
  EXPECT_FALSE(shadow->graphicsEffect()) << "at rest it is drawn as it is";
  const QImage shot = w.window.grab().toImage();
  // Turns lightness into darkness, so that a larger number means more shadow.
  auto shadeAt = [&](QPoint p) { return 255 - shot.pixelColor(p).lightness(); };
  const QRect r = box->geometry();
  // Compares a point 24 below the middle of the card's lower edge with one far away from it. The
  // margin of 3 keeps rounding from passing for a shadow.
  EXPECT_GT(shadeAt(QPoint(r.center().x(), r.bottom() + 24)), shadeAt(QPoint(1200, 700)) + 3);
}

TEST(PopoverMenu, RightToLeftKeepsThePlaceAndABarrierClickDismisses) {
  const std::vector<app::PopoverEntry> rows{{QStringLiteral("Pin"), app::LumoGlyph::pin, {}, false, {}}};
  // One place for each direction, indexed by the bool, so that the two can be compared after both
  // windows have gone.
  QRect places[2];
  for (const bool rtl : {false, true}) {
    Window w(1280, 800);
    w.window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Close to the lower right corner, so the card has to open to the left and upwards. That is
    // where mirroring the place by mistake would show most.
    auto shown = watchTask(app::showGlassPopoverMenu(w.base, rows, {.anchor = nullptr, .atGlobal = w.base->mapToGlobal(QPoint(1200, 780))}));
    finishMotion(w.nav);
    places[rtl] = w.nav->top()->box()->geometry();
    // The rows inside are still mirrored. Only the place of the card is kept, because it follows
    // the pointer and not the reading direction.
    EXPECT_EQ(w.nav->top()->box()->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    tapBarrier(w.nav->top());
    ASSERT_TRUE(pumpUntil([&] { return shown->done; }));
    EXPECT_FALSE(shown->value->has_value());
  }
  EXPECT_EQ(places[0], places[1]);
  // The click's pixel runs from 1200 to 1201, and a card ending at 1201 has 1200 as its last
  // pixel.
  EXPECT_EQ(places[0].right(), 1200);  // opened to the left of the click, above it
  // The card ends 4 above the click, at 776, so its last pixel row is 775.
  EXPECT_EQ(places[0].bottom(), 780 - 4 - 1);
}

TEST(SheetMenu, ADesktopClickGivesAPopoverThatMapsDangerToTheBin) {
  Window w(1280, 800);
  // The listener must be there before the click. A menu becomes a popover after a recent click,
  // and one that nobody noted would lead to a sheet.
  app::RecentTap::ensureListening();
  QTest::mouseClick(w.base, Qt::LeftButton, {}, QPoint(640, 400));
  std::vector<app::SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("delete"), .label = QStringLiteral("Delete"), .glyph = {}, .icon = {}, .line = {},
       .danger = true, .selected = false, .wrap = false, .key = QStringLiteral("row-delete")}};
  // No title is given, since a titled menu would come up as a sheet even on this wide window.
  auto picked = watchTask(app::showSheetMenu(w.base, entries));
  finishMotion(w.nav);
  ASSERT_TRUE(find(w, "glass-popover"));
  tap(find(w, "row-delete"));
  ASSERT_TRUE(pumpUntil([&] { return picked->done; }));
  // The danger row came without a glyph. It still fits a popover because it is given the bin, and
  // its own value is what comes back.
  EXPECT_EQ(*picked->value, QStringLiteral("delete"));
}

// A popover row leads on with its chevron; "Cancel", which only closes the menu, carries none.
TEST(SheetMenu, APopoversCancelRowCarriesNoChevron) {
  Window w(1280, 800);
  app::RecentTap::ensureListening();
  // The recent click that lets the menu open as a popover, where the chevrons are drawn.
  QTest::mouseClick(w.base, Qt::LeftButton, {}, QPoint(640, 400));
  std::vector<app::SheetMenuEntry<int>> entries{
      {.value = 1, .label = QStringLiteral("Pin"), .glyph = app::LumoGlyph::pin, .key = QStringLiteral("row-pin")},
      {.value = 0, .label = QStringLiteral("Cancel"), .glyph = app::LumoGlyph::close, .dismisses = true,
       .key = QStringLiteral("row-cancel")}};
  auto picked = watchTask(app::showSheetMenu(w.base, entries));
  finishMotion(w.nav);
  ASSERT_TRUE(find(w, "glass-popover"));
  // Marks in the row's end, where the chevron stands: pixels unlike the row's ground there.
  auto marksAtTheEnd = [&](const char* key) {
    QWidget* row = find(w, key);
    const QImage shot = row->grab().toImage();
    // The chevron is 15 wide and stands 12 from the row's end. Two pixels more on either side give
    // a strip 19 wide that starts 29 from the right edge.
    const QRect end(shot.width() - 12 - 15 - 2, 0, 15 + 4, shot.height());
    // The ground is read near the top of the strip, above where a chevron in the middle of the row
    // can reach.
    const QRgb ground = shot.pixel(end.left(), 2);
    // Counts the pixels more than 24 grey levels darker than the ground, so a faint gradient in
    // the row is not taken for a mark.
    int marks = 0;
    for (int y = end.top(); y <= end.bottom(); ++y)
      for (int x = end.left(); x <= end.right(); ++x) marks += qGray(shot.pixel(x, y)) + 24 < qGray(ground) ? 1 : 0;
    return marks;
  };
  EXPECT_GT(marksAtTheEnd("row-pin"), 10) << "a row that leads on shows its chevron";
  EXPECT_EQ(marksAtTheEnd("row-cancel"), 0) << "Cancel leads nowhere";
  tap(find(w, "row-cancel"));
  ASSERT_TRUE(pumpUntil([&] { return picked->done; }));
  // Choosing Cancel still answers with its entry's value, here 0, which is not the same as the
  // empty answer of a menu that was dismissed.
  EXPECT_EQ(*picked->value, 0);
}

// ---- button, rows, fields

TEST(GlassSheetButtonTest, LooksAndTapsFollowWhatTheCallerSays) {
  // The expected fills come from the theme itself, so a change of its colours does not break the
  // table.
  const auto& c = app::AppTheme::colors();
  struct Case {
    const char* name;
    bool primary, danger, action;
    std::optional<app::BusyVerb> busy;
    std::optional<QString> done;
    QColor fill;
    bool dimmed, taps, reasonShown;
  };
  // A missing action, a busy phase and a done label each stop the taps, but they look different.
  // Without an action the primary button changes its fill and the secondary one is dimmed, while
  // busy and done keep the full colour.
  const Case cases[] = {
      {"primary", true, false, true, {}, {}, c.ink, false, true, false},
      {"primary danger", true, true, true, {}, {}, c.danger, false, true, false},
      {"primary without action", true, false, false, {}, {}, c.disabledFill, false, false, true},
      {"secondary without action", false, false, false, {}, {}, QColor::fromRgbF(1, 1, 1, 0.7f), true, false, true},
      {"busy", true, false, true, app::BusyVerb::save, {}, c.ink, false, false, false},
      {"done", true, false, true, {}, QStringLiteral("Saved"), c.ink, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int taps = 0;
    GlassSheetButton::Options o;
    o.label = QStringLiteral("Save");
    o.primary = k.primary;
    o.danger = k.danger;
    // The absence of a handler is what makes a button inactive. There is no separate flag for it.
    if (k.action) o.onPressed = [&taps] { ++taps; };
    o.busy = k.busy;
    o.doneLabel = k.done;
    // Every case is given a reason, so the table shows when the button displays it: in the two
    // rows without an action.
    o.reason = QStringLiteral("Add a question and at least two options.");
    GlassSheetButton b(o);
    b.resize(300, 120);
    b.show();
    EXPECT_EQ(b.fill(), k.fill);
    EXPECT_EQ(b.dimmed(), k.dimmed);
    EXPECT_EQ(b.findChild<QWidget*>(QStringLiteral("button-reason")) != nullptr, k.reasonShown);
    EXPECT_EQ(b.findChild<QWidget*>(QStringLiteral("button-done")) != nullptr, k.done.has_value());
    // The button is 300 wide and its press area 56 high, so this is the middle of it and not of
    // the 120 high widget, which also holds the reason.
    QTest::mouseClick(b.press(), Qt::LeftButton, {}, QPoint(150, 28));
    EXPECT_EQ(taps, k.taps ? 1 : 0);
    EXPECT_EQ(b.press()->height(), 56);
  }
}

TEST(GlassSheetButtonTest, ALongBusyPhaseAsksToKeepTheAppOpenUntilItEnds) {
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  GlassSheetButton::Options o;
  o.label = QStringLiteral("Send");
  o.primary = true;
  o.onPressed = [] {};
  o.busy = app::BusyVerb::send;
  GlassSheetButton b(o);
  b.show();
  // One millisecond short of the limit. The next single step makes it 8000, the first moment the
  // plea shows.
  clock.advance(7999);
  EXPECT_FALSE(b.findChild<QWidget*>(QStringLiteral("busy-keep-open")));
  clock.advance(1);
  EXPECT_TRUE(b.slow());
  EXPECT_TRUE(b.findChild<QWidget*>(QStringLiteral("busy-keep-open")));
  // The end of the busy phase has to remove the plea at once, as there is nothing left to wait
  // for.
  o.busy.reset();
  b.setOptions(o);
  EXPECT_FALSE(b.findChild<QWidget*>(QStringLiteral("busy-keep-open")));
  o.busy = app::BusyVerb::send;
  // The time is counted from the start of each phase. If the first one's 8 seconds carried over,
  // the plea would be there immediately.
  b.setOptions(o);
  EXPECT_FALSE(b.slow()) << "a new busy phase starts without the plea";
  EXPECT_FALSE(b.findChild<QWidget*>(QStringLiteral("busy-keep-open")));
}

TEST(GlassRows, ASwitchRowWithoutActionIsDimAndATapChangeTicksOnce) {
  int ticks = 0;
  // The sink replaces the real haptics and counts ticks alone, so another kind of feedback would
  // not upset the count.
  app::AppHaptics::setSink([&ticks](app::HapticKind k) { ticks += k == app::HapticKind::tick; });
  std::optional<bool> asked;
  app::GlassSwitchRow row({.title = QStringLiteral("Reminders"), .line = QString(), .value = false,
                           .onChanged = [&asked](bool v) { asked = v; }, .tapKey = QStringLiteral("switch")});
  row.resize(360, 70);
  row.show();
  // This tap gives the one tick that the rest of the test expects to stay the only one.
  QTest::mouseClick(row.press(), Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(asked, true);
  EXPECT_TRUE(row.toggle()->value()) << "the switch moves with the tap";
  // A release is noted right before the rebuild, so the change comes as close to a tap as it can.
  // The tick must stay away because the value is the same, not because the tap is long past.
  app::RecentTap::recordRelease();
  row.setOptions({.title = QStringLiteral("Reminders"), .line = QString(), .value = true,
                  .onChanged = [&asked](bool v) { asked = v; }, .tapKey = QStringLiteral("switch")});
  EXPECT_EQ(ticks, 1) << "the caller's rebuild with the same value ticks no more";
  // Lets the noted tap grow old by five frames. The change of value that follows then counts as
  // one that came from data.
  for (int i = 0; i < 5; ++i) app::RecentTap::countFrame();
  // The empty handler takes the row's action away, which is what dims it below and makes it ignore
  // taps.
  row.setOptions({.title = QStringLiteral("Reminders"), .line = QString(), .value = false, .onChanged = {},
                  .tapKey = QStringLiteral("switch")});
  EXPECT_EQ(ticks, 1) << "a change from data is silent";
  // The sink refers to a local counter, so it is taken out before that goes out of scope.
  app::AppHaptics::setSink({});
  row.toggle()->setValue(false);
  asked.reset();
  // The row fades to its dim state over some frames, so the value is waited for instead of read at
  // once.
  ASSERT_TRUE(pumpUntil([&] { return row.opacity() == 0.45; }, 1000));
  QTest::mouseClick(row.press(), Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_FALSE(asked.has_value());
}

// A switch shows what will be saved, whoever holds the value: an owner that only keeps it (and
// rebuilds nothing) sees each tap move the switch and ask for the other value; one that refuses puts
// its own value back; one that rebuilds the row while it answers is safe.
TEST(GlassRows, ASwitchShowsWhatItAskedForWhateverItsOwnerDoes) {
  enum class Owner { keeps, refuses, rebuilds };
  // An owner that refuses sees true asked three times, because the switch goes back to false after
  // each tap. With the other two the switch alternates, so the question does too.
  struct Case {
    Owner owner;
    const char* what;
    std::vector<bool> shown;  // the switch after each of three taps
    std::vector<bool> asked;
  } cases[] = {
      {Owner::keeps, "keeps the value", {true, false, true}, {true, false, true}},
      {Owner::refuses, "refuses", {false, false, false}, {true, true, true}},
      {Owner::rebuilds, "rebuilds the row", {true, false, true}, {true, false, true}},
  };
  for (const Case& c : cases) {
    std::vector<bool> asked;
    bool held = false;  // the owner's value
    // Declared before the options, because the handler inside them reaches for the row when it
    // runs.
    std::unique_ptr<app::GlassSwitchRow> row;
    // A std::function and not a plain lambda, since the handler calls options() again to rebuild
    // the row and so has to be able to name it.
    std::function<app::GlassSwitchRow::Options()> options = [&] {
      return app::GlassSwitchRow::Options{.title = QStringLiteral("Photo or video needed to finish"),
                                          .line = QString(),
                                          .value = held,
                                          .onChanged = [&](bool v) {
                                            asked.push_back(v);
                                            if (c.owner != Owner::refuses) held = v;
                                            // Rebuilds the row from inside its own callback and so
                                            // replaces the handler that is still running. The row
                                            // must not use anything of the old options after this
                                            // call returns.
                                            if (c.owner != Owner::keeps) row->setOptions(options());
                                          }};
    };
    row = std::make_unique<app::GlassSwitchRow>(options());
    row->resize(360, 70);
    row->show();
    std::vector<bool> shown;
    for (int i = 0; i < 3; ++i) {
      // Activates the press directly. What counts here is the order of question, answer and
      // display, not how the pointer arrives.
      row->press()->activate();
      shown.push_back(row->toggle()->value());
    }
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    // Whatever the owner did, switch and owner have to agree at the end, or the user would save
    // something other than what is shown.
    EXPECT_EQ(held, c.shown.back()) << c.what << ": the switch shows what its owner holds";
  }
}

TEST(GlassRows, TheSearchFieldsClearControlReportsOnce) {
  std::vector<QString> changes;
  app::GlassSearchField field({.hint = app::storedWords(QStringLiteral("Search people")),
                               .onChanged = [&changes](const QString& t) { changes.push_back(t); },
                               .fieldKey = QStringLiteral("search"), .autofocus = false, .onPage = false});
  field.show();
  EXPECT_FALSE(field.clearShown());
  // Each key is reported by itself with the whole text so far, so a search can follow the typing.
  QTest::keyClicks(field.entry(), QStringLiteral("an"));
  EXPECT_TRUE(field.clearShown());
  EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("an")}));
  auto* clear = field.findChild<app::PressFeedback*>(QStringLiteral("search-clear"));
  ASSERT_TRUE(clear);
  // One press clears the field and brings the count from 2 to 3. A second report for the same
  // clearing would make the caller search twice.
  QTest::mouseClick(clear, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes.back(), QString());
  EXPECT_FALSE(field.clearShown());
  field.setText(QStringLiteral("x"));  // the caller's reset shows the control, reports nothing
  EXPECT_TRUE(field.clearShown());
  EXPECT_EQ(changes.size(), 3u);
}

TEST(GlassRows, FullSheetHeightFollowsTheAreaWithAFloor) {
  // 700 - 69 = 631, where 69 is what a bottom sheet adds around its content.
  EXPECT_EQ(app::GlassFullSheet::heightFor(700), 631);
  // 200 - 69 = 131 would leave no usable sheet, so the floor of 240 holds.
  EXPECT_EQ(app::GlassFullSheet::heightFor(200), 240);
  Window w(390, 700);
  auto* save = new GlassSheetButton({.label = QStringLiteral("Save"), .onPressed = [] {}, .primary = true, .danger = false,
                                     .glyph = {}, .glyphAfter = false, .busy = {}, .doneLabel = {}, .reason = {},
                                     .key = QStringLiteral("save")});
  std::vector<QWidget*> rows;
  // Twenty rows of 60 make 1200, well over the sheet's 631, so the rows have to scroll and cannot
  // decide the height.
  for (int i = 0; i < 20; ++i) rows.push_back(block(60, QStringLiteral("row-%1").arg(i)));
  auto* sheet = new app::GlassFullSheet({.header = new app::GlassSheetHeader({.title = QStringLiteral("Shift")}),
                                         .children = rows, .foot = save, .listKey = QStringLiteral("shift-list")});
  watchTask(app::showLiquidGlassSheetResult(w.base, sheet));
  finishMotion(w.nav);
  EXPECT_EQ(sheet->height(), 631);
  // 631 of content and 69 of frame fill the window exactly, so the room around the full sheet has
  // nothing left to scroll.
  EXPECT_EQ(w.nav->top()->box()->height(), 700);
  // The foot is the gap above the button and the button's 56. It is measured, so one pixel is
  // allowed for rounding.
  EXPECT_NEAR(sheet->footHeight(), app::FootBand::kAbove + 56, 1) << "measured from the band";
}

// Rows run on under a tall sheet's foot: the band hides them whole from its hairline down, so none
// shows around the button, and a field reached by Tab scrolls up clear of the band.
TEST(GlassRows, NoRowShowsAroundAFullSheetsFootOpenedOrAfterAFieldScrollsIntoView) {
  // Installed for the whole application. It is what scrolls a field that takes the focus out from
  // behind a foot.
  app::FootClear::install();
  Window w(390, 700);
  auto* save = new GlassSheetButton({.label = QStringLiteral("Save"), .onPressed = [] {}, .primary = true, .danger = false,
                                     .glyph = {}, .glyphAfter = false, .busy = {}, .doneLabel = {}, .reason = {},
                                     .key = QStringLiteral("save")});
  std::vector<QWidget*> rows;
  QList<QLineEdit*> fields;
  // Fourteen rows of 60 are 840 high, more than the 631 of the sheet, so some of them must run on
  // under the band.
  for (int i = 0; i < 14; ++i) {
    auto* row = new QLineEdit;
    row->setObjectName(QStringLiteral("row-%1").arg(i));
    row->setFixedHeight(60);
    row->setAutoFillBackground(true);
    QPalette red = row->palette();
    // Both roles are set, so that the field's own ground and the filled background behind it are
    // the same red and any part of a row can be recognised.
    red.setColor(QPalette::Base, Qt::red);
    red.setColor(QPalette::Window, Qt::red);
    row->setPalette(red);
    rows.push_back(row);
    fields << row;
  }
  auto* sheet = new app::GlassFullSheet({.header = new app::GlassSheetHeader({.title = QStringLiteral("Shift")}),
                                         .children = rows, .foot = save, .listKey = QStringLiteral("shift-list")});
  watchTask(app::showLiquidGlassSheetResult(w.base, sheet));
  finishMotion(w.nav);
  auto* band = sheet->findChild<QWidget*>(QStringLiteral("glass-full-sheet-foot"));
  ASSERT_TRUE(band);
  // Taken in the sheet's coordinates, as are the rows below, because band and rows have different
  // parents.
  const QRect bandBox(band->mapTo(sheet, QPoint(0, 0)), band->size());
  // Takes a picture of the whole sheet and looks for the rows' red inside the band. It is used
  // before and after the scrolling, since either state could let a row through.
  const auto bandShowsNoRow = [&](const char* when) {
    const QImage shot = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The picture is in device pixels while the band is in logical ones, so each sampled point is
    // scaled up before it is read.
    const qreal dpr = shot.devicePixelRatio();
    int red = 0;
    // Every second line and every third column is enough: a row is 60 high and cannot slip between
    // the samples.
    for (int y = bandBox.top(); y < bandBox.bottom(); y += 2)
      for (int x = bandBox.left(); x < bandBox.right(); x += 3)
        if (shot.pixelColor(int(x * dpr), int(y * dpr)) == QColor(Qt::red)) ++red;
    EXPECT_EQ(red, 0) << when << ": a row shows through the foot's band";
  };
  // The first row the band hides some of.
  qsizetype under = 0;
  while (under < fields.size() && !QRect(fields[under]->mapTo(sheet, QPoint(0, 0)), fields[under]->size()).intersects(bandBox))
    ++under;
  // The first row must be clear of the band, because the test starts from the row before the
  // hidden one, at under - 1.
  ASSERT_GT(under, 0);
  ASSERT_LT(under, fields.size()) << "the fixture leaves a row under the band";
  bandShowsNoRow("opened");

  QLineEdit* reached = fields[under];
  // The focus starts one row above, and Tab moves it on as a user would. Setting it directly on
  // the hidden row would leave out the way the key takes.
  fields[under - 1]->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(fields[under - 1], Qt::Key_Tab);
  const auto reachedBottom = [&] { return reached->mapTo(sheet, QPoint(0, reached->height())).y(); };
  // The scrolling follows the change of focus and may take some frames, so both the focus and the
  // final place are waited for.
  EXPECT_TRUE(pumpUntil([&] { return reached->hasFocus() && reachedBottom() <= bandBox.top(); }))
      << "the field tabbed to stands above the band, its foot at " << reachedBottom() << " against " << bandBox.top();
  bandShowsNoRow("after a field scrolled into view");
}

TEST(GlassRows, ADoorRowInErrorHidesItsLineAndShowsTheError) {
  app::GlassDoorRow::Options o;
  o.glyph = app::LumoGlyph::calendar;
  o.title = QStringLiteral("Day");
  o.line = QStringLiteral("When it happens");
  o.value = QStringLiteral("Pick a day");
  // An error takes the place of the explaining line, so both are given here to see which one is
  // displayed.
  o.error = QStringLiteral("Pick a day first.");
  o.errorKey = QStringLiteral("day-error");
  o.required = true;
  app::GlassDoorRow row(o);
  row.show();
  auto* error = row.findChild<app::StyledText*>(QStringLiteral("day-error"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), QStringLiteral("Pick a day first."));
  // All texts in the row are searched, because the line has no key of its own and must not turn up
  // under any other.
  for (auto* t : row.findChildren<app::StyledText*>()) EXPECT_NE(t->text(), QStringLiteral("When it happens"));
  // The value stays beside the error, so the user can still see what the row holds while
  // correcting it.
  EXPECT_TRUE(row.findChild<app::StyledText*>(QStringLiteral("glass-door-value")));
}

// The longest values of English, German and Arabic beside their titles, in a phone sheet's row: a
// value keeps the type scale's size, takes the room it needs and wraps rather than shrinking.
TEST(GlassRows, ADoorRowsValueKeepsItsSizeAndWrapsWhenLong) {
  const struct {
    const char* title;
    const char* value;
    int width;
  } cases[] = {
      {"Areas & buildings", "None \u2014 assign by hand", 358},
      {"Bereiche & Geb\u00e4ude", "Keine \u2014 von Hand zuweisen", 358},
      {"\u0627\u0644\u0645\u0646\u0627\u0637\u0642 \u0648\u0627\u0644\u0645\u0628\u0627\u0646\u064a",
       "\u0644\u0627 \u0634\u064a\u0621 \u2014 \u0627\u0644\u0625\u0633\u0646\u0627\u062f "
       "\u064a\u062f\u0648\u064a\u064b\u0627",
       358},
      {"Repeats", "Mon, Tue, Wed, Thu, Fri until 31 Dec", 358},
      {"Break", "30 min break", 358},
      {"Channel name", "Housekeeping north wing", 600},
  };
  for (const auto& c : cases) {
    const QString title = QString::fromUtf8(c.title), text = QString::fromUtf8(c.value);
    SCOPED_TRACE(text.toStdString());
    app::GlassDoorRow row({.glyph = app::LumoGlyph::repeat, .title = title, .value = text, .valueSet = true});
    // The row has to tell its layout that its height depends on its width, or a column would give
    // a wrapped value the height of one line.
    ASSERT_TRUE(row.hasHeightForWidth());
    // The height is asked for the same width the row then gets, since any other width could break
    // the text at another place.
    row.resize(c.width, row.heightForWidth(c.width));  // as a column lays it out
    row.show();
    QCoreApplication::processEvents();
    auto* value = row.findChild<app::StyledText*>(QStringLiteral("glass-door-value"));
    ASSERT_TRUE(value);
    const app::TextStyle style = value->style();
    EXPECT_EQ(style.size, 15);
    // The width the value would need on a single line. It decides below whether the value should
    // have wrapped.
    const double natural = app::textWidth(style, text);
    // Measures the text at the width it was really given and divides by the line height: 1 for a
    // single line and 2 for a wrapped one, but for rounding.
    const double lines = app::measureText(style, text, value->width(), {}).height() / style.lineHeight();
    SCOPED_TRACE("value " + std::to_string(value->width()) + " of " + std::to_string(natural));
    // Both outcomes are right depending on the fonts at hand, so the test asks for the one that
    // fits the measured width.
    if (natural <= value->width()) {
      EXPECT_LE(value->height(), std::ceil(style.lineHeight()) + 1) << "one line where it fits";
    } else {
      EXPECT_LE(lines, 2.01) << "wraps onto at most two lines";
      EXPECT_GE(value->height(), int(lines * style.lineHeight())) << "shown whole, not scaled into one line";
    }
    // The title keeps a visible line beside it.
    QWidget* titleView = nullptr;
    // The title is found by its accessible name. The press area can carry the same name and has to
    // be left out, or the whole row would be measured instead.
    for (QWidget* w : row.findChildren<QWidget*>())
      if (w->accessibleName() == title && w != row.press()) titleView = w;
    ASSERT_TRUE(titleView);
    EXPECT_GT(titleView->height(), 0);
    EXPECT_GE(titleView->mapTo(&row, QPoint(0, 0)).y() + titleView->height(), 1);
    // The visible region is what remains after clipping by the parents, so a title cut off by the
    // row would come out lower than its own height.
    EXPECT_GE(titleView->visibleRegion().boundingRect().height(), titleView->height()) << "shown whole";
    // A short value beside a short title takes all it needs; a long one at least two fifths of the row.
    EXPECT_GE(value->width(), std::min(int(natural), (c.width - 100) * 2 / 5 - 4));
  }
}

// A button that counts its taps, for the switcher to show.
app::PressFeedback* button(int* taps) {
  // Gives back a view without a parent, which the switcher then takes in. The counter is the
  // caller's and has to outlive the button.
  auto* b = new app::PressFeedback(block(60), app::PressKind::pill);
  b->setOnTap([taps] { ++*taps; });
  return b;
}

TEST(CrossFade, TheLeavingViewTakesNoTapsWhileTheNewOneDoes) {
  int oldTaps = 0, newTaps = 0;
  app::CrossFadeSwitcher switcher(button(&oldTaps));
  switcher.resize(200, 60);
  switcher.show();
  // Kept before the switch, since current() names the new view from then on.
  QWidget* old = switcher.current();
  switcher.switchTo(button(&newTaps));
  ASSERT_EQ(switcher.leaving(), old);
  // Through the window, as a pointer would: the leaving view lies on top but lets the click through.
  QTest::mouseClick(switcher.windowHandle(), Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(oldTaps, 0);
  EXPECT_EQ(newTaps, 1);
  // A QPointer turns null when its object is deleted, which lets the test see the deletion without
  // touching a dead widget.
  QPointer<QWidget> gone(old);
  // Ends the fade at once. The old view is then handed over for deletion, which settle() lets
  // happen.
  switcher.finish();
  pobi::test::settle();
  EXPECT_FALSE(gone);
}

TEST(CrossFade, AViewSwitchedBackInWhileLeavingStaysAndTakesTapsAgain) {
  int firstTaps = 0, secondTaps = 0;
  app::CrossFadeSwitcher switcher(button(&firstTaps));
  switcher.resize(200, 60);
  switcher.show();
  QPointer<QWidget> first(switcher.current());
  QPointer<QWidget> second(button(&secondTaps));
  switcher.switchTo(second);
  ASSERT_EQ(switcher.leaving(), first);
  // Switching back in the middle of a fade swaps the two roles. The first view was already marked
  // to be thrown away, and that has to be undone.
  switcher.switchTo(first);
  EXPECT_EQ(switcher.current(), first);
  EXPECT_EQ(switcher.leaving(), second);
  // Again through the window, so that the transparency to clicks set on the first view when it
  // began to leave has to have been taken back.
  QTest::mouseClick(switcher.windowHandle(), Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(firstTaps, 1) << "taps reach it while it comes back";
  EXPECT_EQ(secondTaps, 0);
  // Ends the second run. If the first run's clean-up were still waiting, it would delete the view
  // that is now on show.
  switcher.finish();
  pobi::test::settle();
  ASSERT_TRUE(first) << "kept, not thrown away with the run it left";
  EXPECT_FALSE(second);
  QTest::mouseClick(switcher.windowHandle(), Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(firstTaps, 2);
  // Switching to the view already shown changes nothing.
  switcher.switchTo(first);
  pobi::test::settle();
  EXPECT_TRUE(first);
  EXPECT_EQ(switcher.leaving(), nullptr);
}

TEST(KeyboardDismissTest, APressBesideAFocusedFieldPutsItsFocusDown) {
  // Watches presses for the whole application, so the plain view below needs no code of its own to
  // take the focus away.
  app::KeyboardDismiss::install();
  QWidget window;
  auto* field = new QLineEdit(&window);
  field->setGeometry(10, 10, 200, 30);
  auto* plain = new QWidget(&window);
  plain->setGeometry(10, 60, 200, 30);
  auto* other = new QLineEdit(&window);
  other->setGeometry(10, 110, 200, 30);
  window.resize(300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  ASSERT_TRUE(app::KeyboardDismiss::focusedFieldExists());
  // (50, 75) lies in the plain view, which starts at 60 and is 30 high. The click goes to the
  // native window and so passes through Qt's usual delivery.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 75));
  EXPECT_FALSE(field->hasFocus());
  EXPECT_FALSE(app::KeyboardDismiss::focusedFieldExists());
  field->setFocus();
  // (50, 125) lies in the second field. The focus has to end up there, not be cleared after the
  // field has taken it.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 125));
  EXPECT_TRUE(other->hasFocus()) << "a press on another field gives it the focus";
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 125));
  EXPECT_TRUE(other->hasFocus()) << "a press inside the focused field keeps it";
}

// Beside a focused field a touch only notes where it went down: lifted close by (a tap) it takes the
// focus, moved on (a scroll) it leaves it. A mouse, pen or trackpad takes the focus on the down.
TEST(KeyboardDismissTest, ATouchBesideAFieldTakesItsFocusOnlyAsATap) {
  app::KeyboardDismiss::install();
  QWidget window;
  auto* field = new QLineEdit(&window);
  field->setGeometry(10, 10, 200, 30);
  auto* beside = new QWidget(&window);
  beside->setGeometry(0, 50, 300, 150);
  window.resize(300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QCoreApplication::processEvents();  // the focus the window's activation handed out settles first
  // A registered touch device: QTest needs one to send touches, and one case hands it over as the
  // source of a mouse event.
  QPointingDevice* touch = QTest::createTouchDevice();
  // Devices made by hand, because it is the type of the source that decides whether the press
  // itself or the lift takes the focus.
  const QPointingDevice mouse(QStringLiteral("mouse"), 9001, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                              QInputDevice::Capability::Position, 1, 3);
  const QPointingDevice pen(QStringLiteral("pen"), 9002, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                            QInputDevice::Capability::Position, 1, 1);
  const QPointingDevice pad(QStringLiteral("trackpad"), 9003, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                            QInputDevice::Capability::Position, 1, 3);
  struct Case {
    const char* what;
    const QPointingDevice* device;  // none: a touch on the screen
    int moved;
    bool keptOnDown;
    bool keptOnUp;
    QEvent::Type down = QEvent::MouseButtonPress;
  };
  // Between 17 and 40 points lies the border from a tap to a scroll. The same 40 points with a
  // mouse make no difference, as its press has already taken the focus.
  const Case cases[] = {{"a touch lifted 10 points away: a tap", nullptr, 10, true, false},
                        {"a touch lifted 17 points away", nullptr, 17, true, false},
                        {"a touch moved 40 points: a scroll", nullptr, 40, true, true},
                        {"a second tap soon after the first", touch, 10, true, false, QEvent::MouseButtonDblClick},
                        {"a mouse", &mouse, 40, false, false},
                        {"a pen", &pen, 0, false, false},
                        {"a trackpad", &pad, 0, false, false}};
  // Made by hand, as the toolkit hands them to the views: a pen's or trackpad's press, the double
  // click a second tap soon after the first becomes.
  quint64 time = 1000;
  // The event's point is given in the window and mapped to the view and to the screen, so all its
  // positions agree.
  const auto send = [&](const QPointingDevice* device, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, beside->mapFrom(&window, p), window.mapToGlobal(p), Qt::LeftButton, buttons, {}, device);
    // Each event is 100 later than the one before, as an application receives them, so none of
    // them seems to go back in time.
    e.setTimestamp(time += 100);
    QApplication::sendEvent(beside, &e);
  };
  // Inside the lower view, with room for the longest move: 50 + 40 = 90 is still well within its
  // 300 of width.
  const QPoint at(50, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const QPoint to = at + QPoint(c.moved, 0);
    // Without a device a real touch is sent to the window, and Qt makes the mouse events from it.
    // With one, the mouse event is sent directly.
    if (c.device) send(c.device, c.down, at, Qt::LeftButton);
    else QTest::touchEvent(&window, touch).press(0, at, &window);
    EXPECT_EQ(field->hasFocus(), c.keptOnDown);
    // Where the finger went down is remembered in screen coordinates. Other devices leave nothing
    // behind, as they have nothing to decide on the lift.
    if (!c.device || c.device == touch) EXPECT_EQ(app::KeyboardDismiss::touchDown(), QPointF(window.mapToGlobal(at)));
    else EXPECT_FALSE(app::KeyboardDismiss::touchDown());
    if (c.device) {
      send(c.device, QEvent::MouseButtonRelease, to, Qt::NoButton);
    } else {
      QTest::touchEvent(&window, touch).move(0, to, &window);
      QTest::touchEvent(&window, touch).release(0, to, &window);
    }
    EXPECT_EQ(field->hasFocus(), c.keptOnUp);
    EXPECT_FALSE(app::KeyboardDismiss::touchDown()) << "the lift clears it";
  }
}

// A closed sheet takes its keyboard along once it is off screen, unless a field of the page below
// takes the focus back: then the keyboard stays. The sheet's own field gives up the focus as the
// sheet goes, whether or not there was one to give it back to.
TEST(KeyboardGuardTest, AClosedSheetHidesTheKeyboardUnlessAFieldBelowTakesTheFocusBack) {
  int hides = 0;
  // Stands in for hiding the real keyboard, so the test can count how often and when the guard
  // asks for it.
  app::KeyboardGuard::setHide([&hides] { ++hides; });
  for (const bool fieldBelow : {false, true}) {
    SCOPED_TRACE(fieldBelow ? "a field below" : "no field below");
    hides = 0;
    sheettest::Window w;
    // The guard has to know the navigator before the sheet opens, so that it can notice the route
    // going away.
    app::KeyboardGuard::observe(w.nav);
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    auto* below = new QLineEdit(w.base);
    below->setGeometry(10, 60, 200, 30);
    // Hidden, the field cannot take the focus back, so the same window serves for both cases.
    below->setVisible(fieldBelow);
    if (fieldBelow) below->setFocus();
    auto* typed = new QLineEdit;
    auto opened = sheettest::watchTask(app::showLiquidGlassSheetResult(w.base, typed));
    sheettest::finishMotion(w.nav);
    typed->setFocus();
    ASSERT_TRUE(typed->hasFocus());
    // The field is deleted with its sheet during the test. The pointer turns null then, and every
    // look at it from here on has to go through that check.
    const QPointer<QLineEdit> field(typed);
    w.nav->pop();
    QCoreApplication::processEvents();
    EXPECT_EQ(hides, 0) << "not while the sheet is still on its way out";
    EXPECT_FALSE(field && field->hasFocus()) << "the leaving sheet's field takes no more keys";
    sheettest::finishMotion(w.nav);
    // A deleteLater is not carried out by a plain processEvents at this level, so the pending
    // deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return !field; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(below->hasFocus(), fieldBelow);
    EXPECT_EQ(app::KeyboardGuard::focusedFieldExists(), fieldBelow);
    // hides was set to 0 at the start of the round, so this is the count for one closed sheet: a
    // single request, or none where the keyboard goes on being used.
    EXPECT_EQ(hides, fieldBelow ? 0 : 1);
  }
  // The function refers to a local counter, so it is removed before the test returns.
  app::KeyboardGuard::setHide({});
}

// A field hidden with its closing route, before it is deleted, keeps the focus when nothing else on
// screen can take it; hidden, it holds no keyboard, so the guard still hides it.
TEST(KeyboardGuardTest, AFocusedFieldHiddenWithItsRouteLeavesNoKeyboard) {
  int hides = 0;
  app::KeyboardGuard::setHide([&hides] { ++hides; });
  QWidget window;
  auto* route = new QWidget(&window);
  auto* field = new QLineEdit(route);
  window.resize(300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QCoreApplication::processEvents();  // the focus the window's activation handed out settles first
  field->setFocus();
  // Hiding the parent takes the field off the screen. There is no other widget to pass the focus
  // on to, so the field keeps it, and the next line makes sure of that.
  route->hide();
  ASSERT_TRUE(field->hasFocus() && !field->isVisible());
  app::KeyboardGuard::hideIfOrphaned();
  // Waited for, so that the guard may look again after pending events before it decides.
  EXPECT_TRUE(sheettest::pumpUntil([&] { return hides == 1; }));
  app::KeyboardGuard::setHide({});
}

// Drags scroll a view as on a phone: from passive content and from a tappable row, which then takes
// no tap; a fast release runs on; the focused field gives up its focus; a field keeps its own drags;
// a strip mirrored for right to left follows the pointer too.
TEST(DragScrollTest, AMouseDragScrollsTheViewAndTheRowUnderItTakesNoTap) {
  app::KeyboardDismiss::install();
  app::DragScroll::install();
  QWidget window;
  window.resize(300, 300);
  auto* area = new QScrollArea(&window);
  area->setGeometry(0, 0, 300, 300);
  // Without a frame the view is exactly 300 high and its coordinates are those of the window,
  // which keeps the numbers below simple.
  area->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setFixedSize(280, 2000);
  auto* field = new QLineEdit(content);
  field->setGeometry(10, 10, 200, 30);
  int taps = 0;
  // The row covers 100 to 220 of the content and the field 10 to 40. What is left, such as 280, is
  // passive ground.
  auto* row = new app::PressFeedback(new QWidget, app::PressKind::row, content);
  row->setGeometry(10, 100, 260, 120);
  row->setOnTap([&taps] { ++taps; });
  area->setWidget(content);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QScrollBar* bar = area->verticalScrollBar();
  // Presses, moves in equal steps and releases. The distance and the delay per step set the speed,
  // which decides whether the view runs on after the release.
  const auto drag = [&](QPoint from, QPoint to, int steps, int stepMs) {
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window.windowHandle(), from + (to - from) * i / steps, stepMs);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, to, stepMs);
  };

  field->setFocus();
  // 40 pixels in 8 steps of 30 ms is about 0.17 pixels a millisecond, too slow to run on, so the
  // bar ends exactly 40 down.
  drag(QPoint(150, 280), QPoint(150, 240), 8, 30);
  EXPECT_EQ(bar->value(), 40) << "slow drag on passive content: the view follows the pointer";
  EXPECT_FALSE(field->hasFocus()) << "starting a drag puts the field's focus down";

  bar->setValue(0);
  // A press and release in one place on the row. The scrolling has to tell this from a drag and
  // leave it to the row.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
  EXPECT_EQ(taps, 1) << "a click still taps";
  drag(QPoint(150, 200), QPoint(150, 140), 6, 30);
  EXPECT_EQ(bar->value(), 60);
  EXPECT_EQ(taps, 1) << "a drag that began on the row takes no tap";

  bar->setValue(0);
  // 100 pixels in 4 steps of 5 ms, about thirty times as fast as the slow drag above.
  drag(QPoint(150, 280), QPoint(150, 180), 4, 5);
  EXPECT_TRUE(app::DragScroll::flinging()) << "a fast release runs on";
  EXPECT_TRUE(pobitest::waitUntil([&] { return !app::DragScroll::flinging(); }, 5000));
  // The drag itself accounts for 100, so anything more was covered after the release.
  EXPECT_GT(bar->value(), 100);

  bar->setValue(0);
  // Starts inside the field, at 25 of its 10 to 40. The text keeps this drag, although the view
  // around it could scroll.
  drag(QPoint(100, 25), QPoint(100, 5), 4, 30);
  EXPECT_EQ(bar->value(), 0) << "a drag in a field selects its text";

  // A list whose rows fit drags all the same: its row takes no tap and the focus goes.
  content->setFixedSize(280, 250);
  // The new size reaches the scroll bar through layout events. The next line makes sure that
  // nothing is left to scroll.
  QCoreApplication::processEvents();
  ASSERT_EQ(bar->maximum(), 0);
  field->setFocus();
  drag(QPoint(150, 200), QPoint(150, 140), 6, 30);
  EXPECT_EQ(taps, 1) << "a drag on a short list's row takes no tap";
  EXPECT_FALSE(field->hasFocus()) << "dragging a short list puts the field's focus down";
}

// A list 300 high in a window, dragged by a mouse or a touch.
struct DraggedList {
  QWidget window;
  QScrollArea* area;
  QWidget* content;
  // Each list has a touch device of its own, so the same helpers can send a mouse drag or a touch.
  QPointingDevice* touch = QTest::createTouchDevice();
  // The content is 280 wide in a view of 300, so that only its height decides whether the list can
  // scroll.
  explicit DraggedList(int height) {
    window.resize(300, 300);
    area = new QScrollArea(&window);
    area->setGeometry(0, 0, 300, 300);
    area->setFrameShape(QFrame::NoFrame);
    content = new QWidget;
    content->setFixedSize(280, height);
    area->setWidget(content);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The content normally stands at minus the bar's value, so y plus value is 0 at any scroll
  // position. Pulled 30 past the top it is 0 + 30, whatever the bar says.
  QScrollBar* bar() const { return area->verticalScrollBar(); }
  // How far the content stands from where its view places it, downward.
  int pulled() const { return content->y() + bar()->value(); }
  // Leaves the button or finger down at the end, so that a test can look at the pulled content
  // before it calls lift(). The delay applies to the mouse; touches are sent without one.
  void drag(QPoint from, QPoint to, int steps, int stepMs, bool byTouch = false) {
    if (byTouch) QTest::touchEvent(&window, touch).press(0, from, &window);
    else QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
      // Worked out from the start each time, so that rounding does not add up and the last step
      // lands exactly on the target.
      const QPoint p = from + (to - from) * i / steps;
      if (byTouch) QTest::touchEvent(&window, touch).move(0, p, &window);
      else QTest::mouseMove(window.windowHandle(), p, stepMs);
    }
  }
  // The release has to come from the same kind of pointer as the drag, or the touch or button
  // would stay down for the next step.
  void lift(QPoint at, bool byTouch = false) {
    if (byTouch) QTest::touchEvent(&window, touch).release(0, at, &window);
    else QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at, 30);
  }
};

// Content pulled past either end of its view follows the pointer against a rubber band, its view
// staying at that end, and springs back when let go; so does content shorter than its view, pulled
// by a touch as by a mouse. A sheet's room holds its ends. Flung into an end, a list runs on past it
// and comes back; where motion is reduced it is back at once.
TEST(DragScrollTest, ContentPulledPastAnEndFollowsAgainstTheBandAndSpringsBack) {
  app::DragScroll::install();
  // A pull is positive downwards. A long list at its end is pulled up and a short one both ways,
  // as a list without any range stands at both ends at once.
  struct Case {
    const char* what;
    int height;
    bool atEnd;  // scrolled to the end first
    int pull;    // downward
    bool byTouch = false;
    bool withinEnds = false;
  };
  const Case cases[] = {{"a long list pulled down at its top", 2000, false, 80},
                        {"a long list pulled up at its end", 2000, true, -80},
                        {"a short list pulled down", 200, false, 80},
                        {"a short list pulled up", 200, false, -80},
                        {"a short list pulled down by a touch", 200, false, 80, true},
                        {"a sheet's room pulled down at its top", 2000, false, 80, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DraggedList list(c.height);
    // Tells the scrolling to hold this view at its ends, as a sheet's room needs: there the same
    // pull is meant to move the sheet.
    if (c.withinEnds) app::DragScroll::keepWithinEnds(list.area);
    list.bar()->setValue(c.atEnd ? list.bar()->maximum() : 0);
    const int end = list.bar()->value();
    // The start lies on the side that leaves room for the pull: 60 to 140 going down and 240 to
    // 160 going up, both within the 300 of the window.
    const QPoint from(150, c.pull > 0 ? 60 : 240), to = from + QPoint(0, c.pull);
    list.drag(from, to, 8, 30, c.byTouch);
    EXPECT_EQ(list.bar()->value(), end) << "the view stays at its end";
    if (c.withinEnds) {
      EXPECT_EQ(list.pulled(), 0);
    } else {
      // Less than the pointer moved: the band over the view's height.
      EXPECT_NEAR(list.pulled(), std::copysign(app::PobiDrag::rubberband(std::abs(c.pull), 300), c.pull), 1);
    }
    list.lift(to, c.byTouch);
    // The spring back counts as flinging too, so the end of that state also marks the content's
    // return.
    EXPECT_TRUE(pobitest::waitUntil([&] { return !app::DragScroll::flinging(); }, 5000));
    EXPECT_EQ(list.pulled(), 0) << "back where its view places it";
    EXPECT_EQ(list.bar()->value(), end);
  }

  // A fast flick towards the top from near it: the list runs into its top, past it and back.
  DraggedList list(2000);
  // The drag takes 100 of these 300, and the speed has to carry the list through the remaining 200
  // and beyond the top.
  list.bar()->setValue(300);
  list.drag(QPoint(150, 60), QPoint(150, 160), 4, 5);
  list.lift(QPoint(150, 160));
  ASSERT_TRUE(app::DragScroll::flinging());
  int furthest = 0;
  EXPECT_TRUE(pobitest::waitUntil([&] {
    // The overshoot lasts a few frames and is gone at the end, so its largest value is collected
    // while waiting.
    furthest = std::max(furthest, list.pulled());
    return !app::DragScroll::flinging();
  }, 5000));
  EXPECT_GT(furthest, 0) << "it ran on past its top";
  EXPECT_EQ(list.bar()->value(), 0);
  EXPECT_EQ(list.pulled(), 0);

  app::PobiMotion::setReduced(true);
  // Reduced motion takes away the spring but not the pull: while the pointer is down the content
  // still follows it.
  list.drag(QPoint(150, 60), QPoint(150, 140), 8, 30);
  EXPECT_GT(list.pulled(), 0);
  // No waiting after this release, since the content has to be back in the same call.
  list.lift(QPoint(150, 140));
  EXPECT_EQ(list.pulled(), 0) << "no spring where motion is reduced";
  EXPECT_FALSE(app::DragScroll::flinging());
  app::PobiMotion::setReduced(false);
}

// A list of painted rows (an item view, whose viewport takes every press for its rows) follows a
// mouse drag as a scroll area does, past its ends and back, long or short, and the row a drag began
// on takes no tap while a click still does; a press the list's own gesture takes leaves it still.
TEST(DragScrollTest, AListOfRowsFollowsADragPastItsEndsAndItsRowsTakeNoTap) {
  app::DragScroll::install();
  QWidget window;
  window.resize(300, 300);
  auto* list = new QListView(&window);
  list->setGeometry(0, 0, 300, 300);
  list->setFrameShape(QFrame::NoFrame);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  // Scrolling by pixels makes the bar's value comparable with the pointer's way. By items it would
  // count rows.
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setUniformItemSizes(true);
  QStringList rows;
  for (int i = 0; i < 200; ++i) rows << QStringLiteral("Row %1").arg(i);
  QStringListModel model(rows);
  list->setModel(&model);
  int taps = 0;
  QObject::connect(list, &QAbstractItemView::clicked, [&taps] { ++taps; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QScrollBar* bar = list->verticalScrollBar();
  // An item view has no content widget to move, so a pull shows in the place of its viewport,
  // measured against where that rests.
  const QPoint rest = list->viewport()->pos();
  const auto pulled = [&] { return list->viewport()->y() - rest.y(); };
  const auto press = [&](QPoint at) { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at); };
  const auto moveTo = [&](QPoint from, QPoint to, int steps) {
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window.windowHandle(), from + (to - from) * i / steps, 30);
  };
  // Waits until the rows have come to rest, so that each step of the test starts from a still
  // list.
  const auto lift = [&](QPoint at) {
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at, 30);
    EXPECT_TRUE(pobitest::waitUntil([&] { return !app::DragScroll::flinging(); }, 5000));
  };

  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
  EXPECT_EQ(taps, 1) << "a click taps its row";
  press({150, 250});
  // 200 pixels in 40 steps of 30 ms: each step is 5 pixels, and the bar has to end at exactly 250
  // - 50 = 200.
  moveTo({150, 250}, {150, 50}, 40);  // slowly: no fling after it
  lift({150, 50});
  EXPECT_EQ(bar->value(), 200) << "the rows follow the pointer";
  EXPECT_EQ(taps, 1) << "the row the drag began on takes no tap";

  bar->setValue(0);
  press({150, 60});
  moveTo({150, 60}, {150, 140}, 8);
  EXPECT_EQ(bar->value(), 0);
  // The pull is 80 against a view 300 high. The band gives back less than the pointer moved, and
  // the bar stays at 0 meanwhile.
  EXPECT_NEAR(pulled(), app::PobiDrag::rubberband(80, 300), 1) << "pulled past its top against the band";
  lift({150, 140});
  EXPECT_EQ(pulled(), 0) << "and back";
  EXPECT_EQ(taps, 1);

  // The list's own gesture (a row picked up, a bar scrubbed) takes the press: the rows stay put.
  press({150, 250});
  // Called after the press and before the first move, the moment at which a gesture of the list's
  // own would claim it. The following 100 pixels would otherwise scroll.
  app::DragScroll::takePress();
  moveTo({150, 250}, {150, 150}, 5);
  EXPECT_FALSE(app::DragScroll::dragging());
  lift({150, 150});
  EXPECT_EQ(bar->value(), 0);

  // Rows that fit are dragged all the same, and bounce back.
  model.setStringList({QStringLiteral("One"), QStringLiteral("Two")});
  // The list lays its two rows out anew, and its range shrinks to nothing before the drag starts.
  QCoreApplication::processEvents();
  ASSERT_EQ(bar->maximum(), 0);
  press({150, 10});
  moveTo({150, 10}, {150, 90}, 8);
  EXPECT_GT(pulled(), 0);
  lift({150, 90});
  EXPECT_EQ(pulled(), 0);
  EXPECT_EQ(taps, 1) << "a drag on a short list's row takes no tap";
}

// A view around the scroll view that takes the press for a drag of its own (a sheet pulled down)
// keeps it: the content does not scroll under it.
TEST(DragScrollTest, APressTakenAboveTheScrollViewIsLeftToItsTaker) {
  app::DragScroll::install();
  // Accepts the press and does nothing else with it. Accepting is the sign by which the scrolling
  // knows that the press belongs to someone else.
  struct Pulled : QWidget {
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  };
  QWidget window;
  window.resize(300, 300);
  auto* sheet = new Pulled;
  sheet->setParent(&window);
  sheet->setGeometry(0, 0, 300, 300);
  // The scroll view fills the taker, so the press lands on the content first and travels up
  // through the view until the outer widget accepts it.
  auto* area = new QScrollArea(sheet);
  area->setGeometry(0, 0, 300, 300);
  auto* content = new QWidget;
  content->setFixedSize(280, 2000);
  area->setWidget(content);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 250));
  // 100 pixels upwards over content 2000 high: left to the scroll view, this would have moved the
  // bar to 100.
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(window.windowHandle(), QPoint(150, 250 - 20 * i), 30);
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150), 30);
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

TEST(DragScrollTest, AMirroredStripFollowsThePointerAndTypingKeepsTheCaretInSight) {
  app::DragScroll::install();
  QWidget window;
  // Set on the window before the strips are made, so that the children take over the mirrored
  // direction.
  window.setLayoutDirection(Qt::RightToLeft);
  window.resize(300, 300);
  auto* strip = new QScrollArea(&window);
  strip->setGeometry(0, 0, 300, 80);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* chips = new QWidget;
  chips->setFixedSize(900, 60);
  strip->setWidget(chips);
  auto* list = new QScrollArea(&window);
  list->setGeometry(0, 100, 300, 200);
  auto* column = new QWidget;
  column->setFixedSize(280, 1200);
  auto* field = new QLineEdit(column);
  field->setGeometry(10, 1000, 200, 30);
  list->setWidget(column);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QScrollBar* h = strip->horizontalScrollBar();
  // Measured from wherever the strip starts, because a mirrored one need not start at the same
  // value as one read from the left.
  const int start = h->value();
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 30));
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(window.windowHandle(), QPoint(100 + 10 * i, 30), 30);
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 30), 30);
  // The pointer went 5 times 10 to the right. In a mirrored strip the bar counts from the right,
  // so following the pointer makes its value grow instead of shrink.
  EXPECT_EQ(h->value(), start + 50) << "pulling to the right shows what lies on the left";

  field->setFocus();
  // Scrolled away after the focus was set, because taking the focus may itself bring the field
  // into view and hide what typing does.
  list->verticalScrollBar()->setValue(0);
  QTest::keyClick(field, Qt::Key_A);
  QTest::qWait(20);
  // The part of the content on show, in the content's own coordinates: 200 or less in height,
  // starting at the bar's value. The field at 1000 is far outside it when the bar is at 0.
  const QRect shown(QPoint(0, list->verticalScrollBar()->value()), list->viewport()->size());
  EXPECT_TRUE(shown.contains(field->geometry().center())) << "typing brings the field back";
}

// ---- language

TEST(LanguageSheetTest, OpensWithTheCurrentLanguageAndOnlyTheFirstTapCounts) {
  // The preferences are written to a folder of their own, which is removed with the test.
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  std::vector<std::optional<QString>> written;
  // Takes the place of the action that saves the language to the profile, and notes every code it
  // is given.
  app::TextAction record = [&written](std::optional<QString> code) -> QCoro::Task<void> {
    written.push_back(code);
    co_return;
  };
  for (const bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn);
    written.clear();
    // The device's own choice is set again for each round, since the round before has changed it
    // to Italian.
    prefs.setString("chosen_language", "fr");
    std::optional<app::Profile> profile;
    // The profile speaks German and the device French, so the ticked row tells which of the two
    // the sheet went by: the profile where there is one.
    if (signedIn) profile = app::Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"language", "de"}});
    pobi::ProviderContainer c({.overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                                             app::profileProvider.overrideWithValue(profile),
                                             app::setOwnLanguageProvider.overrideWithValue(record)}});
    Window w;
    auto closed = watchVoid(app::showLanguageSheet(w.base, c));
    auto* sheet = w.window.findChild<app::LanguageSheet*>(QStringLiteral("language-sheet"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(w.window.findChild<QWidget*>(QStringLiteral("glass-header-subtitle")) != nullptr, !signedIn);
    QWidget* tick = w.window.findChild<QWidget*>(QStringLiteral("lang-tick"));
    ASSERT_TRUE(tick);
    // The tick lies two levels inside its row, so its grandparent is compared with the row
    // expected for the current language.
    EXPECT_EQ(tick->parentWidget()->parentWidget(), sheet->rowFor(QString::fromLatin1(signedIn ? "de" : "fr")));
    sheet->rowFor(QStringLiteral("it"))->activate();
    // The sheet is still closing when this tap comes. A second choice that got through would
    // replace Italian by no language at all.
    sheet->rowFor(std::nullopt)->activate();  // a second quick tap
    ASSERT_TRUE(pumpUntil([&] { return *closed; }));
    EXPECT_EQ(c.read(app::chosenLanguageProvider), QStringLiteral("it"));
    EXPECT_EQ(prefs.getString("chosen_language"), QStringLiteral("it"));
    // One entry, for the first tap. It is written in both rounds, so the sheet calls the action
    // whether or not anybody is signed in.
    EXPECT_EQ(written, (std::vector<std::optional<QString>>{QStringLiteral("it")}));
  }
}

TEST(LanguageSheetTest, ThePillShowsTheLanguageAndOpensTheSheet) {
  // Without a profile the pill has to find the language elsewhere, and at this point it shows
  // English.
  pobi::ProviderContainer c({.overrides = {app::profileProvider.overrideWithValue(std::nullopt)}});
  Window w;
  auto* pill = new app::LanguagePill(c, w.base);
  pill->show();
  EXPECT_EQ(pill->press()->objectName(), QStringLiteral("language-pill"));
  EXPECT_EQ(pill->press()->accessibleName(), QStringLiteral("English"));
  // The pill was made with the base page as its parent, which is how it finds the navigator to
  // open the sheet in.
  tap(pill->press());
  EXPECT_TRUE(w.window.findChild<app::LanguageSheet*>());

  // The language the app chose, also while its texts still speak through the English catalogue.
  const QLocale before;
  // The names are expected in their own language, and English comes last, so the loop ends with
  // the English texts as the current ones.
  for (const auto& [language, name] : {std::pair{"ar", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"},
                                       std::pair{"de", "Deutsch"}, std::pair{"en", "English"}}) {
    const QString code = QString::fromLatin1(language);
    // The default locale carries the chosen language. The pill has to read it from there and not
    // from the catalogue that supplies the words.
    QLocale::setDefault(app::formattingLocaleFor(code));
    app::AppLocalizations::setCurrent(std::shared_ptr<const app::AppLocalizations>(
        app::lookupAppLocalizations(app::L10nLocale(code))));
    app::LanguagePill chosen(c);
    EXPECT_EQ(chosen.press()->accessibleName(), QString::fromUtf8(name)) << language;
  }
  // The default locale belongs to the whole process, so the one found at the start is put back for
  // later tests.
  QLocale::setDefault(before);
}

}  // namespace
