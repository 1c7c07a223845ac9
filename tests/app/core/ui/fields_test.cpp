// The form pieces the account and sign-in pages share: code fields, the phone field's regrouping,
// invite codes, password rules, the characters-left ring and the resend countdown.
#include "app/core/auth/phone_number.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/resend_countdown_button.h"
#include "app/core/ui/fields/chars_left.h"
#include "app/core/ui/fields/code_cell.h"
#include "app/core/ui/fields/invite_code_field.h"
#include "app/core/ui/fields/otp_code_field.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/glyphs/country_flag.h"
#include "app/core/ui/paint/focus_ring.h"
#include "platform/async/clock.h"
#include "tests/support/event_wait.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

// Each inner list is one run of text changes, so a step's expected result depends on the steps
// before it and the rows can't be reordered.
TEST(OtpCompletion, HandsEachCompleteCodeOnOnce) {
  struct Step {
    QString text;
    // Empty means this change hands nothing on.
    std::optional<QString> handed;
  };
  const std::vector<std::vector<Step>> cases = {
      // typed one by one: only the sixth digit completes; a seventh hands nothing on
      {{"1", {}}, {"12", {}}, {"123", {}}, {"1234", {}}, {"12345", {}}, {"123456", "123456"}, {"1234567", {}}},
      // a pasted longer code goes at once
      {{"12345678", "12345678"}},
      // the same text again (a rebuild or a focus change) hands nothing on
      {{"123456", "123456"}, {"123456", {}}},
      // deleting a digit and typing it again hands the same code on again
      {{"123456", "123456"}, {"12345", {}}, {"123456", "123456"}},
  };
  for (const auto& steps : cases) {
    // A fresh object for each run, because it remembers what it saw last. With a shared one, the
    // third run would end on "123456" and the fourth, which starts with the same text, would hand
    // nothing on.
    OtpCompletion c;
    for (const Step& s : steps) EXPECT_EQ(c.changed(s.text), s.handed) << s.text.toStdString();
  }
}

// Keys go through the real input, so the digit filter, the controller, the cells and the
// completion callback are checked together.
TEST(OtpCodeField, TakesDigitsOnlyUpToTenAndShowsTheRefusedCode) {
  TextController code;
  QStringList handed;
  OtpCodeField field({.controller = &code, .onComplete = [&](const QString& c) { handed << c; }, .autofocus = false});
  field.resize(390, 80);
  field.show();
  // The letter, the hyphen and the space are dropped one key at a time, which leaves four digits
  // and no completed code yet.
  QTest::keyClicks(field.input(), QStringLiteral("1a2-3 4"));
  EXPECT_EQ(code.text(), QStringLiteral("1234"));
  // Seven more keys: 5 and 6 bring the text to six digits and complete the code, 7, 8, 9 and 0
  // fill it to ten, and the last 1 finds no room.
  QTest::keyClicks(field.input(), QStringLiteral("5678901"));
  EXPECT_EQ(code.text(), QStringLiteral("1234567890")) << "an eleventh digit is refused";
  // One entry only: the digits after the sixth lengthen the text but hand nothing on.
  EXPECT_EQ(handed, QStringList{QStringLiteral("123456")});
  EXPECT_EQ(field.cells().size(), 10u) << "one cell per digit past six";

  // Emptying the controller takes the row from ten cells back to six. The refused code is then
  // shown without being in the controller, so typing starts from an empty text.
  code.clear();
  field.setError(true);
  field.setShownOnError(QStringLiteral("654321"));
  ASSERT_EQ(field.cells().size(), 6u);
  EXPECT_EQ(field.cells()[0]->state().character, QStringLiteral("6"));
  EXPECT_EQ(field.cells()[0]->look(), CodeCellLook::error);
  QTest::keyClicks(field.input(), QStringLiteral("9"));
  EXPECT_EQ(field.shownText(), QStringLiteral("9")) << "the first typed digit replaces the refused code";
}

// The four state values are the character, then active, error and disabled. The rows pair flags
// that compete, to pin which one decides the look; the caret needs an active cell that is empty
// and neither in error nor disabled.
TEST(CodeCellLook, FirstMatchingLookWins) {
  struct Case {
    CodeCellState state;
    CodeCellLook look;
    bool caret;
  };
  const Case cases[] = {
      {{"", true, false, false}, CodeCellLook::active, true},
      {{"4", true, false, false}, CodeCellLook::active, false},
      {{"", true, true, false}, CodeCellLook::error, false},   // error wins over active
      {{"", true, false, true}, CodeCellLook::disabled, false},  // a disabled field shows no caret
      {{"4", false, false, false}, CodeCellLook::filled, false},
      {{"", false, false, false}, CodeCellLook::empty, false},
  };
  for (const Case& c : cases) {
    // A new cell for each row, so no look can linger from the state before.
    CodeCell cell(QStringLiteral("cell"), QStringLiteral("caret"), 26);
    cell.setState(c.state);
    EXPECT_EQ(cell.look(), c.look);
    EXPECT_EQ(cell.caretShown(), c.caret);
  }
}

// Time moves only through clock.advance(), so the countdown is checked without real waiting.
TEST(ResendCountdown, CountsDownWholeSecondsThenEnables) {
  pobi::FakeClock clock;
  // The fake clock has to be in place before a button is built, since a button starts its wait on
  // construction. Being declared first, it also outlives the buttons.
  pobi::ScopedClock scoped(clock);
  int resends = 0;
  ResendCountdownButton button({.onResend = [&] { ++resends; },
                                .labelFor = [](int s) { return QStringLiteral("in %1").arg(s); },
                                .label = QStringLiteral("Resend"),
                                .waitMs = 59'900});
  // 59,900 ms shows as 59: the part second is cut off, not rounded up to 60.
  EXPECT_EQ(button.shownLabel(), QStringLiteral("in 59"));
  button.press();
  EXPECT_EQ(resends, 0) << "disabled while counting";
  // 59 less 58 leaves one second on the label.
  clock.advance(58'000);
  EXPECT_EQ(button.shownLabel(), QStringLiteral("in 1"));
  // The button opens after 59,000 ms in all; the 900 ms cut off at the start are not waited for.
  clock.advance(1'000);
  EXPECT_TRUE(button.canPress());
  EXPECT_EQ(clock.pendingTimers(), 0) << "the timer stops at zero";
  // This press does two things: it calls onResend and starts a new full wait, which leaves one
  // timer running for the last check below.
  button.press();
  EXPECT_EQ(resends, 1);
  EXPECT_EQ(button.secondsLeft(), 59) << "a press starts the wait again";

  // A wait of zero is ready at once and has no timer pending.
  ResendCountdownButton now({.label = QStringLiteral("Resend"), .waitMs = 0});
  EXPECT_TRUE(now.canPress());
  {
    ResendCountdownButton gone({.label = QStringLiteral("Resend"), .waitMs = 30'000});
  }
  // The one timer left belongs to the first button, restarted by its second press. A count of two
  // would mean the destroyed button had left its timer behind.
  EXPECT_EQ(clock.pendingTimers(), 1) << "a button that left cancels its timer";
}

// Spaces are put in only when the caret stands alone at the end of a national number. Any other
// edit must come back untouched, or the caret would jump while someone corrects a digit in the
// middle.
TEST(NationalNumberFormat, RegroupsOnlyWhileTypingAtTheEnd) {
  const PhoneCountry gb = defaultCountry(QStringLiteral("GB"));
  // Both ends of the selection are the same position, which makes a plain caret.
  auto caret = [](const QString& t, int at) { return TextValue{t, at, at}; };
  struct Case {
    const char* name;
    TextValue next;
    TextValue expected;
  };
  // The expected grouping comes from spacedNsn, so this test ties the two functions together and
  // does not fix where the spaces fall.
  const QString grouped = spacedNsn(QStringLiteral("7700900"), gb);
  // The two international rows have their caret at the end, yet stay as typed because of the "+"
  // or the "00"; the latter is found behind leading spaces too. In the last row only a grouping
  // space is left after the digit went, and it must go as well, or the field would look empty
  // without being so.
  const Case cases[] = {
      {"at the end", caret("7700900", 7), TextValue::caretAtEnd(grouped)},
      {"caret in the middle", caret("7709 00", 3), caret("7709 00", 3)},
      {"a selection", TextValue{"77009", 1, 3}, TextValue{"77009", 1, 3}},
      {"international", caret("+44770", 6), caret("+44770", 6)},
      {"international prefix", caret("  0044770", 9), caret("  0044770", 9)},
      {"last digit deleted", caret(" ", 1), TextValue{}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nationalNumberFormat(gb, {}, c.next), c.expected) << c.name;
  const TextValue one = nationalNumberFormat(gb, {}, caret("7", 1));
  EXPECT_EQ(one.text, QStringLiteral("7")) << "select all and one digit: that digit";
}

// The same regrouping as above, now driven key by key through the widget, where each pass starts
// from text that may already hold spaces.
TEST(PhoneNumberField, KeepsDigitsPlusAndSpacesAndRegroups) {
  TextController number;
  PhoneNumberField field({.label = QStringLiteral("Mobile number"),
                          .controller = &number,
                          .country = defaultCountry(QStringLiteral("GB"))});
  field.show();
  // The hyphen and the letter are dropped, so ten of the twelve keys remain.
  QTest::keyClicks(field.input(), QStringLiteral("7700-900a123"));
  // The digits are compared without spaces first, so a lost digit shows up apart from a wrong
  // grouping.
  QString digits = number.text();
  digits.remove(QLatin1Char(' '));
  EXPECT_EQ(digits, QStringLiteral("7700900123"));
  EXPECT_EQ(number.text(), spacedNsn(QStringLiteral("7700900123"), defaultCountry(QStringLiteral("GB"))));
  // The caret has to move along with the inserted spaces. Left behind, it would put the next digit
  // in the middle, where regrouping stops.
  EXPECT_EQ(field.input()->cursorPosition(), number.text().size());

  // Disabling the field must reach both of its parts; a live country button would still let the
  // number's meaning change.
  field.setFieldEnabled(false);
  EXPECT_FALSE(field.input()->isEnabled());
  EXPECT_FALSE(field.countryButton()->isEnabled());
}

TEST(PhoneNumberField, TheCountryButtonShowsTheCountrysFlag) {
  TextController number;
  PhoneNumberField field({.label = QStringLiteral("Mobile number"),
                          .controller = &number,
                          .country = defaultCountry(QStringLiteral("GB"))});
  // The same flag pointer is read again after setCountry, so the button has to update its flag in
  // place; replacing the widget would leave this pointer dangling.
  auto* flag = field.countryButton()->findChild<CountryFlag*>();
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->code(), QStringLiteral("GB"));
  EXPECT_EQ(flag->size(), QSize(24, 24));
  field.setCountry(defaultCountry(QStringLiteral("EG")));
  EXPECT_EQ(flag->code(), QStringLiteral("EG"));
}

// The hidden input under the cells draws nothing, not even the caret (which is drawn by inverting
// what lies under it, whatever the palette says).
TEST(OtpCodeField, NoCaretBesideTheCells) {
  // The page paints itself plain white, so any other colour in the strip checked below was drawn
  // by the field.
  struct Page : QWidget {
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
  } page;
  TextController code;
  auto* field = new OtpCodeField({.controller = &code, .autofocus = false}, &page);
  page.resize(390, 100);
  field->setGeometry(0, 10, 390, 80);
  page.show();
  page.activateWindow();
  field->input()->setFocus();
  // A line edit draws its caret only while it has the focus. Without this wait the pixel check
  // could pass simply because there was no caret to draw.
  ASSERT_TRUE(pobitest::waitUntil([&] { return field->input()->hasFocus(); }, 2000));
  ASSERT_TRUE(field->input()->invisible());
  const QImage shot = page.grab().toImage();
  // Cell positions are relative to the field, but the picture is of the whole page, so the field's
  // own offset is added.
  const QRect first = field->cells().front()->geometry().translated(field->pos());
  // Keeps the loop below from running over nothing: with a left edge of 9 it still checks columns
  // 0 to 2.
  ASSERT_GT(first.left(), 8);
  for (int x = 0; x < first.left() - 6; ++x)  // short of the active cell's ring
    for (int y = first.top(); y <= first.bottom(); ++y)
      ASSERT_EQ(shot.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

// The result is eight upper-case characters without a separator, or nothing at all; a near miss is
// never handed back in part.
TEST(InviteCode, ExtractsTheCodeFromWhateverWasPasted) {
  struct Case {
    const char* text;
    std::optional<QString> code;
  };
  // The first three rows join two halves over a hyphen, a space and an en dash. The next ones find
  // the code inside a link or a sentence, and the Arabic-Indic digits come out as 1234. Words of
  // the wrong length, as in the last row, are not taken for a code.
  const Case cases[] = {
      {"abcd-efgh", "ABCDEFGH"},
      {"abcd efgh", "ABCDEFGH"},
      {"abcd\u2013efgh", "ABCDEFGH"},
      {"Join us: https://pobi.app/get#k3xd9qpz see you", "K3XD9QPZ"},
      {"code is wxyz-2345 today", "WXYZ2345"},
      {"your code HJKM2345 thanks", "HJKM2345"},
      {"your code HJKM2305 thanks", std::nullopt},  // a 0 is not in the code alphabet
      {"\u0661\u0662\u0663\u0664ABCD", "1234ABCD"},
      {"hello there", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(extractInviteCode(QString::fromUtf8(c.text)), c.code) << c.text;
}

// The old text matters here: the formatter gets both values, and a long insertion is searched for
// a code while a single typed character is only cleaned.
TEST(InviteCode, TypingCleansAndPastingSearches) {
  struct Case {
    const char* old;
    const char* next;
    const char* result;
  };
  // In the row without a code, "ABthe run HJKM2305 ok" loses its spaces, turns to upper case and
  // is cut after eight characters, which gives ABTHERUN.
  const Case cases[] = {
      {"ab", "abc", "ABC"},            // lower case becomes upper case
      {"ABC", "ABC-", "ABC"},          // a typed hyphen is dropped
      {"ABCDEFGH", "ABCDEFGHJ", "ABCDEFGH"},  // a ninth character is dropped
      {"", "see /get#abcd2345 x", "ABCD2345"},
      {"AB", "ABthe run HJKM2305 ok", "ABTHERUN"},  // no code found: the cleaned text, cut to eight
      {"\u0661", "\u0661\u0662", "12"},
  };
  // The whole value is compared, not just the text, so the caret must end up behind the cleaned
  // text even when characters were dropped.
  for (const Case& c : cases)
    EXPECT_EQ(inviteFormat(TextValue::caretAtEnd(QString::fromUtf8(c.old)), TextValue::caretAtEnd(QString::fromUtf8(c.next))),
              TextValue::caretAtEnd(QString::fromUtf8(c.result)))
        << c.next;
}

TEST(InviteCode, RowLayoutAndActiveCell) {
  // The width is (row - 54) / 8 held between 26 and 54. A row of 200 gives 18.25 and is raised to
  // 26; a row of 1000 gives 118.25 and is lowered to 54.
  EXPECT_EQ(codeRowLayout(200).cellWidth, 26);
  EXPECT_EQ(codeRowLayout(1000).cellWidth, 54);
  // With cells of 54 there would be 1000 - 432 - 30 = 538 left for the gap, which is capped at 32.
  EXPECT_EQ(codeRowLayout(1000).middleGap, 32);
  // A width between both limits: cells of 35.75 take 286 and the fixed 30 is taken off, so the
  // middle gap is 24.
  const CodeRowLayout mid = codeRowLayout(340);
  EXPECT_NEAR(mid.cellWidth, (340 - 54) / 8.0, 1e-9);
  EXPECT_NEAR(mid.middleGap, std::clamp(340 - 8 * mid.cellWidth - 30, 12.0, 32.0), 1e-9);

  TextController code;
  InviteCodeField field({.controller = &code});
  field.resize(360, 70);
  field.show();
  // Gives the index of the active cell, the last one should there be several, or -1 for none.
  auto active = [&] {
    int n = -1;
    for (int i = 0; i < 8; ++i)
      if (field.cells()[i]->state().active) n = i;
    return n;
  };
  // Without running the events first, that focus could arrive after clearFocus() and make a cell
  // active again.
  QApplication::processEvents();  // the field takes the focus when first shown
  field.input()->clearFocus();
  EXPECT_EQ(active(), -1) << "without focus no cell is active";
  field.input()->setFocus();
  code.setText(QStringLiteral("ABCDEFGH"));
  // Eight characters would put the next position at index 8, past the end of the row, so the last
  // cell stands in for it.
  EXPECT_EQ(active(), 7) << "a full code keeps the last cell active";
  EXPECT_EQ(field.lastComplete(), QStringLiteral("ABCDEFGH"));
}

TEST(InviteCode, EnterSendsOnlyAWholeCode) {
  TextController code;
  int sent = 0;
  InviteCodeField field({.controller = &code, .onChanged = {}, .onSubmitted = [&] { ++sent; }});
  field.show();
  const struct {
    const char* typed;
    int sent;
  } cases[] = {{"ABCD234", 0}, {"ABCD2345", 1}, {"", 0}};
  // The count is reset before the text is set. A whole code must therefore give exactly one send,
  // from the Return key; filling the field must not add one of its own.
  for (const auto& c : cases) {
    sent = 0;
    code.setText(QString::fromLatin1(c.typed));
    QTest::keyClick(field.input(), Qt::Key_Return);
    EXPECT_EQ(sent, c.sent) << c.typed;
  }
}

// A field disabled while the app works keeps the focus from the next control in the chain, and
// takes it back when enabled again; a focus that moved on meanwhile stays where it went.
TEST(HeldFocus, ADisabledFieldTakesItsFocusBack) {
  // Both endings share the same start and differ only in whether the link takes the focus while
  // the field is disabled.
  for (const bool movedOn : {false, true}) {
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    TextController number;
    auto* field = new PhoneNumberField({.label = QStringLiteral("Mobile"), .controller = &number, .error = {}, .errorDetail = {}});
    auto* link = new QPushButton(QStringLiteral("Terms"));
    l->addWidget(field);
    l->addWidget(link);
    window.show();
    // The application reports a focus widget only within its active window, so the checks below
    // need this.
    QApplication::setActiveWindow(&window);
    field->input()->setFocus();
    field->setFieldEnabled(false);
    EXPECT_NE(QApplication::focusWidget(), link) << "Enter would press the link";
    // The key goes to whichever widget holds the focus now, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (movedOn) link->setFocus();
    field->setFieldEnabled(true);
    // The cast gives both branches a common type, as a button pointer and a line edit pointer have
    // none.
    EXPECT_EQ(QApplication::focusWidget(), movedOn ? static_cast<QWidget*>(link) : field->input()) << movedOn;
  }
}

// Qt gives a field the focus nobody asked for: the first of a window that turns active, the next one
// when the focused view hides under a pushed page. The caret waits for Tab or a tap.
TEST(UnaskedFocus, AFieldTakesTheFocusOnlyByKeyOrTap) {
  FocusRing::install();
  for (const bool byHiding : {false, true}) {
    SCOPED_TRACE(byHiding ? "the focused view hides" : "the window turns active");
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Open"));
    // In the activation case the button can't take the focus, which leaves the field as the only
    // candidate. In the hiding case it must be able to, so that there is a focus to pass on.
    button->setFocusPolicy(byHiding ? Qt::StrongFocus : Qt::NoFocus);
    auto* field = new QLineEdit;
    l->addWidget(button);
    l->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    if (byHiding) {
      // The button has to hold the focus before it hides; otherwise hiding it moves nothing.
      button->setFocus(Qt::MouseFocusReason);
      button->hide();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    // Sent to the window, because no field has the focus at this point.
    QTest::keyClick(&window, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->hasFocus()) << "Tab reaches it";
  }
  // A field asked for before the window shows keeps its focus.
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  auto* field = new QLineEdit;
  l->addWidget(field);
  // Set on a window not yet shown, the focus is remembered and given on activation. That asked-for
  // focus must be told apart from the unasked one in the loop above.
  field->setFocus(Qt::OtherFocusReason);
  window.show();
  QApplication::setActiveWindow(&window);
  QCoreApplication::processEvents();
  EXPECT_TRUE(field->hasFocus());
}

TEST(InvitePaste, HandsOnTheCodeOrFails) {
  std::optional<QString> got;
  int nothing = 0;
  InvitePasteButton button(QStringLiteral("Paste"), [&](const QString& c) { got = c; }, true, [&] { ++nothing; });
  // The clipboard is shared by the whole process, so each paste gets its own text first. The
  // lower-case code in the link must arrive in upper case.
  QGuiApplication::clipboard()->setText(QStringLiteral("tap https://pobi.app/get#abcd2345"));
  button.paste();
  EXPECT_EQ(got, QStringLiteral("ABCD2345"));
  QGuiApplication::clipboard()->setText(QStringLiteral("no code in here"));
  button.paste();
  // Exactly one also shows that the first paste, which found a code, did not call the failure
  // callback.
  EXPECT_EQ(nothing, 1);
}

TEST(PasswordRules, BothRulesAsTheFieldsChange) {
  struct Case {
    const char* password;
    const char* repeat;
    bool length;
    bool match;
  };
  // The rules are independent: seven equal characters match but are too short. Two empty fields
  // are equal and still do not count as a match.
  const Case cases[] = {
      {"", "", false, false},
      {"1234567", "1234567", false, true},
      {"12345678", "", true, false},
      {"12345678", "12345679", true, false},
      {"Password", "password", true, false},  // letter case counts
      {"12345678", "12345678", true, true},
  };
  TextController pw, repeat;
  // The rules follow both controllers by themselves; the loop only sets texts and reads the state,
  // with no refresh between.
  PasswordRules rules(&pw, &repeat);
  for (const Case& c : cases) {
    pw.setText(QString::fromUtf8(c.password));
    repeat.setText(QString::fromUtf8(c.repeat));
    EXPECT_EQ(rules.state(), (PasswordRuleState{c.length, c.match})) << c.password << " / " << c.repeat;
    // The static check takes plain texts and must agree with the live rules for the same row.
    EXPECT_EQ(PasswordRules::allMet(pw.text(), repeat.text()), c.length && c.match);
  }
}

TEST(CharsLeft, CountsWhatPeopleSeeAsCharacters) {
  TextController text;
  CharsLeft ring(&text, 20);
  EXPECT_EQ(ring.fraction(), 0.0) << "only a track while empty";
  EXPECT_EQ(ring.accessibleName(), uiTexts(&ring).charsLeftShort(20));
  // Five characters up to and including the space, plus one emoji with its skin tone, make 6. The
  // string holds 9 UTF-16 units, so counting by its size would leave 11 instead of 14.
  text.setText(QString::fromUtf8("caf\u00e9 \U0001F44D\U0001F3FD"));  // an accented letter and a toned emoji
  EXPECT_EQ(ring.accessibleName(), uiTexts(&ring).charsLeftShort(14));
  EXPECT_EQ(ring.used(), 6);
  EXPECT_EQ(ring.left(), 14);
  EXPECT_FALSE(ring.warning());
  // Ten of twenty are used, so ten left already warns, while fourteen left above did not.
  text.setText(QString(10, QLatin1Char('x')));
  EXPECT_TRUE(ring.warning()) << "ten left";
  text.setText(QString(25, QLatin1Char('x')));
  // Five characters over the limit: the rest stops at 0 instead of -5, and the share at 1.0
  // instead of 1.25.
  EXPECT_EQ(ring.left(), 0);
  EXPECT_EQ(ring.fraction(), 1.0) << "a full circle at the limit";
}

// The ring as drawn at the end edge in both directions: its track stands under an empty field, and
// the used share runs clockwise from the top over it, so the top turns accent while the foot stays
// track.
TEST(CharsLeft, DrawsItsTrackBeforeAnythingIsTyped) {
  const AppColorRoles& colors = AppTheme::colors();
  // Drawn edges are smoothed, so each channel may be off by up to 23. The alpha limit rejects
  // pixels where nothing, or hardly anything, was drawn.
  const auto near = [](QColor got, QColor want) {
    return got.alpha() > 200 && std::abs(got.red() - want.red()) < 24 && std::abs(got.green() - want.green()) < 24 &&
           std::abs(got.blue() - want.blue()) < 24;
  };
  const auto name = [](QColor c) { return c.name(QColor::HexArgb).toStdString(); };
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
    TextController text;
    CharsLeft ring(&text, 20);
    ring.setLayoutDirection(direction);
    ring.resize(ring.sizeHint());
    // The ring's square: 22 wide, 7 below the field, 4 in from the end edge; its stroke circles 8.25 from the middle.
    const int middleX = direction == Qt::LeftToRight ? ring.width() - 4 - 11 : 4 + 11;
    // The middle lies at 7 + 11 = 18 from the top. The stroke's line is then at 9.75 and 26.25,
    // which fall near rows 10 and 26.
    const QPoint top(middleX, 10), foot(middleX, 26);
    const auto drawn = [&ring] {
      QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      ring.render(&image, {}, {}, QWidget::DrawChildren);  // the ring alone, on nothing
      return image;
    };
    QImage empty = drawn();
    EXPECT_TRUE(near(empty.pixelColor(top), colors.skeleton)) << name(empty.pixelColor(top));
    EXPECT_TRUE(near(empty.pixelColor(foot), colors.skeleton)) << name(empty.pixelColor(foot));
    // Seven of twenty characters are 0.35 of the circle, or 126 degrees from the top. That covers
    // the top and stops short of the foot at 180.
    text.setText(QStringLiteral("Harbour"));
    const QImage typed = drawn();
    EXPECT_TRUE(near(typed.pixelColor(top), colors.accent)) << name(typed.pixelColor(top));
    EXPECT_TRUE(near(typed.pixelColor(foot), colors.skeleton)) << name(typed.pixelColor(foot));
  }
}

}  // namespace
}  // namespace app
