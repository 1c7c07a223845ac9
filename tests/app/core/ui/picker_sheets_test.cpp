// The pickers as people use them, opened on a navigator: what each answers, when its buttons are
// available, and what it shows while searching.
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/datetime/range_picker.h"
#include "app/core/ui/datetime/time_dial.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/datetime/time_picker_rules.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/pickers/country_list.h"
#include "app/core/ui/pickers/country_sheet.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/pauses_sheet.h"
#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/device/device.h"
#include "tests/app/core/ui/sheet_test_support.h"

#include <QJsonObject>
#include <QLineEdit>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace sheettest;
using app::GlassSheetButton;

// Looks a view up by its object name anywhere below the window. Without a template argument it
// answers a plain QWidget; with one, a view of another type under the same name is passed over.
// The answer is null when nothing fits, and hidden views are found too, so a check for presence
// says nothing about visibility.
template <typename T = QWidget>
T* find(const Window& w, const QString& key) {
  return w.window.findChild<T*>(key);
}

// A click on the view's own tap target.
void tap(QWidget* w) {
  // A failed ASSERT leaves this helper and not the calling test, so after a missing view the test
  // records the failure and carries on without the click.
  ASSERT_TRUE(w);
  // The click has to land on the view that listens for it. A sheet button hands over its own press
  // area, a press area is used as it is, and other views are searched for the first press area
  // inside them. A view without one is clicked itself.
  if (auto* button = qobject_cast<GlassSheetButton*>(w)) w = button->press();
  else if (!qobject_cast<app::PressFeedback*>(w))
    if (auto* press = w->findChild<app::PressFeedback*>()) w = press;
  // The middle of the view, so a 32 by 32 view is clicked at (16, 16).
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  QCoreApplication::processEvents();
}

// Typed as a person would, so the field reports each edit.
void typeInto(app::GlassSearchField* field, const QString& text) {
  // Real key events make the line edit report an edit, which setting the text in code would not do
  // in the same way. Selecting everything first makes Backspace empty the field, so the sheet sees
  // an empty query before the new letters arrive one at a time.
  field->entry()->selectAll();
  QTest::keyClick(field->entry(), Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(field->entry(), text);
  QCoreApplication::processEvents();
}

// The same steps for a bare line edit, used for the date boxes and for a search entry that was
// looked up by name.
void typeInto(QLineEdit* box, const QString& text) {
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(box, text);
  QCoreApplication::processEvents();
}

// Whether the keyed view is there and shown (views being replaced wait hidden for deletion).
bool shown(const Window& w, const QString& key) {
  // All views of that name are checked, because an old row waiting for deletion can share its name
  // with the new one and a single lookup might return the old. Visibility is judged relative to
  // the window, so it doesn't matter whether the window itself is on screen.
  for (QWidget* v : w.window.findChildren<QWidget*>(key))
    if (v->isVisibleTo(&w.window)) return true;
  return false;
}

// Every text shown in the window: toasts over the page or over a sheet included.
QString wordsIn(const Window& w) {
  // The texts are joined with spaces into one string, so callers can ask whether a phrase occurs
  // without knowing which view shows it.
  QStringList words;
  for (auto* text : w.window.findChildren<app::StyledText*>())
    if (text->isVisibleTo(&w.window)) words << text->text();
  return words.join(' ');
}

// Reads the selected state that the row publishes as a dynamic property. A missing row and a row
// without the property both count as not selected.
bool selectedForReaders(const QWidget* row) { return row && row->property("pobiAccessibleSelected").toBool(); }

// Lets the opening motion end before looking, so the test meets the sheet at rest. The type alone
// is enough to find it, because each test window opens a single picker. The answer is null when no
// such view is there.
template <typename T>
T* opened(Window& w) {
  finishMotion(w.nav);
  return w.window.findChild<T*>();
}

// ---- day picker

TEST(DayPickerSheet, NowIsNoChangeAndArrowsStayInBounds) {
  Window w;
  // The picker runs as a task while the test drives it. The shared answer turns done once the task
  // has finished, and its value then holds what the picker returned.
  auto answer = watchTask(app::showGlassDayPicker(
      w.base, {.eyebrow = QStringLiteral("Job"), .first = QDate(2026, 3, 1), .last = QDate(2026, 3, 31),
               .title = QStringLiteral("Move job"), .today = QDate(2026, 3, 10), .now = QDate(2026, 3, 20)}));
  auto* picker = opened<app::GlassDayPicker>(w);
  ASSERT_TRUE(picker);
  auto* confirm = find<GlassSheetButton>(w, QStringLiteral("picker-confirm"));
  EXPECT_EQ(picker->month(), QDate(2026, 3, 1));  // opens on now's month
  // The current day is known but nothing has been picked yet, so there is no move to confirm and
  // the label asks for a day.
  EXPECT_FALSE(confirm->actionEnabled());
  EXPECT_EQ(confirm->options().label, QStringLiteral("Pick a day"));
  EXPECT_NE(find(w, QStringLiteral("picker-legend")), nullptr);
  tap(picker->grid()->cellOf(QDate(2026, 3, 20)));  // now's own day: still no change
  EXPECT_EQ(picker->picked(), QDate(2026, 3, 20));
  EXPECT_FALSE(confirm->actionEnabled());

  // Down from the 28th would leave March: ignored, also with the last day in the shown month.
  tap(picker->grid()->cellOf(QDate(2026, 3, 28)));
  // A week on from 28 March is 4 April, past the last day of 31 March. The step is dropped whole
  // and not cut back to the 31st.
  QTest::keyClick(picker, Qt::Key_Down);
  EXPECT_EQ(picker->picked(), QDate(2026, 3, 28));
  QTest::keyClick(picker, Qt::Key_Right);
  EXPECT_EQ(picker->picked(), QDate(2026, 3, 29));
  picker->setLayoutDirection(Qt::RightToLeft);  // Left moves one day later
  QTest::keyClick(picker, Qt::Key_Left);
  EXPECT_EQ(picker->picked(), QDate(2026, 3, 30));
  EXPECT_TRUE(confirm->options().label.startsWith(QStringLiteral("Move to ")));
  // Enter on the picker confirms like the button. The answer of 30 March is the sum of the steps:
  // 28, then Right to 29, then the mirrored Left to 30.
  QTest::keyClick(picker, Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2026, 3, 30)));
}

// The grid's weeks begin on the first day of the interface language's week, whatever the
// organisation's week start: Sunday in Portuguese, Monday in the interface's British English and the
// other European languages, Saturday in Arabic. 1 March 2026 is a Sunday.
TEST(DayPickerSheet, WeeksBeginOnTheInterfaceLanguagesFirstDay) {
  // The blanks follow from the first weekday. 1 March is a Sunday, number 0, so the count is (0 -
  // firstDay + 7) % 7: Monday as 1 gives 6, Sunday as 0 gives 0 and Saturday as 6 gives 1.
  const struct {
    const char* language;
    int firstDay;  // 0 Sunday .. 6 Saturday
    int blanks;    // before 1 March 2026
  } cases[] = {{"en", 1, 6}, {"pt", 0, 0}, {"de", 1, 6}, {"fr", 1, 6}, {"es", 1, 6}, {"it", 1, 6}, {"ar", 6, 1}};
  for (const auto& c : cases) {
    const QString code = QString::fromLatin1(c.language);
    // The current language is shared by the whole process, so it is switched before the grid is
    // built and set back to English after the loop.
    app::AppLocalizations::setCurrent(
        std::shared_ptr<const app::AppLocalizations>(app::lookupAppLocalizations(app::L10nLocale(code))));
    app::GlassMonthGrid grid({.month = QDate(2026, 3, 1), .first = QDate(2026, 1, 1), .last = QDate(2026, 12, 31),
                              .today = QDate(2026, 3, 10)});
    const QStringList names = app::narrowWeekdayNames(code);  // from Sunday
    QStringList expected;
    // Turns the list that starts on Sunday so that it starts on the language's first day. For
    // Arabic the indexes run 6, 0, 1 and on to 5.
    for (int i = 0; i < 7; ++i) expected << names.value((c.firstDay + i) % 7);
    EXPECT_EQ(grid.weekdayLabels(), expected) << c.language;
    // Fixed left to right so that x counts columns from the week's first day in every language. In
    // a mirrored grid the Arabic column 1 would lie at column 5 counted from the left.
    grid.setLayoutDirection(Qt::LeftToRight);
    // Seven columns of 44 pixels make 308, so dividing a cell's x by 44 gives its column: 264 / 44
    // is column 6. The grid is shown and events are processed before the cell's place is read, so
    // that the layout has run.
    grid.resize(7 * 44, grid.heightForWidth(7 * 44));
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.cellOf(QDate(2026, 3, 1))->x() / 44, c.blanks) << c.language << ": the 1st's column";
  }
  // Other tests in this program compare English texts such as "Pick a day", so the language must
  // not stay on the last case, Arabic.
  app::AppLocalizations::setCurrent(
      std::shared_ptr<const app::AppLocalizations>(app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")))));
}

TEST(DayPickerSheet, StepsFollowTheMonthAndCancelAnswersNone) {
  Window w;
  // Neither a current nor an initial day is given, so the first arrow key counts from today.
  auto answer = watchTask(app::showGlassDayPicker(
      w.base, {.eyebrow = QStringLiteral("Task"), .first = QDate(2026, 1, 1), .last = QDate(2026, 12, 31),
               .title = QStringLiteral("Due"), .today = QDate(2026, 4, 28)}));
  auto* picker = opened<app::GlassDayPicker>(w);
  // 28 April plus seven days is 5 May, as April has 30 days. The picker's month and the grid's
  // month are both checked below, because the step has to turn the page as well as move the pick.
  QTest::keyClick(picker, Qt::Key_Down);  // from today, a week on: into May
  EXPECT_EQ(picker->picked(), QDate(2026, 5, 5));
  EXPECT_EQ(picker->month(), QDate(2026, 5, 1));
  EXPECT_EQ(picker->grid()->month(), QDate(2026, 5, 1));
  tap(find(w, QStringLiteral("picker-cancel")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  // There are two layers here. The outer value says that the task delivered an answer, and the
  // inner one is the picker's answer, which is empty after a cancel.
  ASSERT_TRUE(answer->value);
  EXPECT_EQ(*answer->value, std::nullopt);
}

TEST(DayPickerSheet, TypedDates) {
  Window w;
  // The typeInstead option offers the switch from the grid to three boxes for day, month and year.
  // The range runs to the end of 2028 so that a leap day can be typed.
  auto answer = watchTask(app::showGlassDayPicker(
      w.base, {.eyebrow = QStringLiteral("Pay"), .first = QDate(2026, 1, 1), .last = QDate(2028, 12, 31),
               .title = QStringLiteral("Anchor"), .today = QDate(2026, 3, 5), .initial = QDate(2026, 3, 5),
               .typeInstead = true}));
  auto* picker = opened<app::GlassDayPicker>(w);
  tap(find(w, QStringLiteral("picker-type-date")));
  ASSERT_TRUE(picker->typing());
  auto* day = find<QLineEdit>(w, QStringLiteral("picker-date-day"));
  auto* month = find<QLineEdit>(w, QStringLiteral("picker-date-month"));
  auto* year = find<QLineEdit>(w, QStringLiteral("picker-date-year"));
  ASSERT_TRUE(day && month && year);
  // The boxes start with the current pick, written without leading zeros.
  EXPECT_EQ(day->text(), QStringLiteral("5"));
  EXPECT_EQ(month->text(), QStringLiteral("3"));
  EXPECT_EQ(year->text(), QStringLiteral("2026"));
  auto* confirm = find<GlassSheetButton>(w, QStringLiteral("picker-confirm"));

  // Every change runs the check, so each case shows the message or the pick of its last box.
  const struct {
    const char *d, *m, *y;
    std::optional<QString> error;
  } cases[] = {
      {"31", "4", "2026", QStringLiteral("That isn't a date.")},
      {"1", "1", "2029", QStringLiteral("Pick a day from 1 Jan 2026 to 31 Dec 2028.")},
      {"29", "2", "2028", std::nullopt},
  };
  // April has 30 days, so 31/4 is no date. 1/1/2029 is a real date but one day past the last.
  // 29/2/2028 holds because 2028 is a leap year, and it lies inside the range. Mixed dates arise
  // while the boxes are filled one after another, so the checks wait until all three are typed.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.d) + "/" + c.m + "/" + c.y);
    typeInto(day, QString::fromLatin1(c.d));
    typeInto(month, QString::fromLatin1(c.m));
    typeInto(year, QString::fromLatin1(c.y));
    EXPECT_EQ(picker->error(), c.error);
    // The message view stays in the sheet and is shown or hidden, so its visibility is compared
    // and not its presence.
    EXPECT_EQ(find<QWidget>(w, QStringLiteral("picker-date-error"))->isVisibleTo(picker), c.error.has_value());
    EXPECT_EQ(confirm->actionEnabled(), !c.error.has_value());
  }
  // The pick comes from the last case, the one date of the three that was accepted.
  EXPECT_EQ(picker->picked(), QDate(2028, 2, 29));
  typeInto(year, QStringLiteral("202"));  // three digits: incomplete, no message, the pick stays
  EXPECT_EQ(picker->error(), std::nullopt);
  EXPECT_EQ(picker->picked(), QDate(2028, 2, 29));
  typeInto(year, QStringLiteral("2028"));
  // With an error shown Enter does nothing; an incomplete entry still confirms the previous pick.
  typeInto(year, QStringLiteral("2029"));
  // The key goes to the picker itself and not to a box. Events are processed before the check so
  // that a confirmation, had there been one, would have had a chance to run.
  QTest::keyClick(picker, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer->done);
  // Two digits are an unfinished year. That takes away the message left by 2029 and makes the
  // button available again, while the pick is still 29 February 2028.
  typeInto(year, QStringLiteral("20"));
  tap(confirm);
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2028, 2, 29)));
}

TEST(DayPickerSheet, InitialOutsideTheBoundsIsNotPicked) {
  Window w;
  // The initial day, 2 April, lies two days past the last selectable day.
  auto answer = watchTask(app::showGlassDayPicker(
      w.base, {.eyebrow = QStringLiteral("Time off"), .first = QDate(2026, 3, 1), .last = QDate(2026, 3, 31),
               .title = QStringLiteral("First day"), .today = QDate(2026, 3, 10), .initial = QDate(2026, 4, 2)}));
  auto* picker = opened<app::GlassDayPicker>(w);
  EXPECT_EQ(picker->picked(), std::nullopt);
  EXPECT_FALSE(find<GlassSheetButton>(w, QStringLiteral("picker-confirm"))->actionEnabled());
  // Left leads to 1 April, which is still outside, so nothing is picked.
  QTest::keyClick(picker, Qt::Key_Left);  // a step from it counts only when it lands inside
  EXPECT_EQ(picker->picked(), std::nullopt);
  // Up goes back a week from 2 April to 26 March. Had the refused step moved the starting point to
  // 1 April, this would land on the 25th, so a refused step leaves the starting point alone.
  QTest::keyClick(picker, Qt::Key_Up);
  EXPECT_EQ(picker->picked(), QDate(2026, 3, 26));
}

// ---- range picker

TEST(RangePickerSheet, TwoTapsAndEarlierMonths) {
  // The argument order is easy to mix up. After the first selectable day, 10 January, comes the
  // end of the given span, 12 April, and only then its start, 6 April. The last selectable day, 30
  // June, follows.
  Window w;
  auto answer = watchTask(app::showGlassRangePicker(w.base, QStringLiteral("Timesheets"), QDate(2026, 1, 10),
                                                    QDate(2026, 4, 12), QDate(2026, 4, 6), QDate(2026, 6, 30),
                                                    QDate(2026, 4, 8)));
  auto* picker = opened<app::GlassRangePicker>(w);
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->saveButton()->actionEnabled());  // the caller's span can be saved at once
  EXPECT_EQ(picker->subtitle(), QStringLiteral("6 – 12 Apr · 7 days"));
  EXPECT_EQ(picker->grids().size(), 3u);  // April to June
  // The first tap drops the given span and starts a new one. Until a second tap closes it there is
  // nothing to save, so the button is off.
  picker->tap(QDate(2026, 5, 10));
  EXPECT_EQ(picker->subtitle(), QStringLiteral("Now tap the last day"));
  EXPECT_FALSE(picker->saveButton()->actionEnabled());
  picker->tap(QDate(2026, 5, 3));  // earlier: the ends swap
  EXPECT_EQ(picker->start(), QDate(2026, 5, 3));
  EXPECT_EQ(picker->end(), QDate(2026, 5, 10));
  EXPECT_EQ(picker->saveButton()->options().label, QStringLiteral("Save · 3 – 10 May"));

  // January's month lies three back: one tap lists it and the pill goes.
  ASSERT_NE(find(w, QStringLiteral("picker-earlier")), nullptr);
  // The list began in April, so three months come before it and January to June makes six grids.
  picker->showEarlierMonths();
  QCoreApplication::processEvents();
  EXPECT_EQ(picker->from(), QDate(2026, 1, 1));
  EXPECT_EQ(picker->grids().size(), 6u);
  // The pill may be gone already or hidden while it waits for deletion. Both count as gone.
  EXPECT_FALSE(find(w, QStringLiteral("picker-earlier")) && find(w, QStringLiteral("picker-earlier"))->isVisible());
  ASSERT_NE(find(w, QStringLiteral("range-month-2026-1")), nullptr);
  // The added month is drawn whole, but the selectable days begin on 10 January, so the 9th is on
  // the grid and not offered.
  EXPECT_FALSE(picker->grids().front()->lookOf(QDate(2026, 1, 9))->offered);  // before the first day

  tap(picker->saveButton());
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  ASSERT_TRUE(answer->value && *answer->value);
  // The span picked before the earlier months were added is what gets saved, with its earlier day
  // first whatever the order of the taps.
  EXPECT_EQ(**answer->value, qMakePair(QDate(2026, 5, 3), QDate(2026, 5, 10)));
}

// ---- time picker

struct ClockOverride {
  // Holds the clock style for one test and gives it back to the system at the end of the scope,
  // also when an ASSERT leaves the test early. It is declared before the window, so the style is
  // in place when the picker is built and outlives the window.
  explicit ClockOverride(bool clock24) { app::setUses24HourClockOverride(clock24); }
  ~ClockOverride() { app::setUses24HourClockOverride(std::nullopt); }
};

TEST(TimePickerSheet, TwelveHourClock) {
  ClockOverride twelve(false);
  Window w;
  // 14:37 covers two things at once: an afternoon hour, shown as 2 with PM on, and a minute that
  // has no entry on the dial.
  auto answer = watchTask(app::showGlassTimePicker(w.base, QStringLiteral("Task"), QTime(14, 37), QStringLiteral("Due")));
  auto* picker = opened<app::GlassTimePicker>(w);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->hourBox()->text(), QStringLiteral("2"));
  EXPECT_EQ(picker->minuteBox()->text(), QStringLiteral("37"));
  EXPECT_TRUE(picker->pm());
  ASSERT_TRUE(picker->dial()->handTip());  // the hand points at the 2
  // The dial's centre is (120, 120) and the hand is 96 long. The 2 stands a sixth of a turn from
  // the top, which is 60 degrees or pi / 3, so the tip lies near (203.1, 72). The y part is
  // subtracted because y grows downwards on screen.
  EXPECT_NEAR(picker->dial()->handTip()->x(), 120 + 96 * std::sin(M_PI / 3), 0.01);
  EXPECT_NEAR(picker->dial()->handTip()->y(), 120 - 96 * std::cos(M_PI / 3), 0.01);
  tap(picker->minuteBox()->press());  // minutes: 37 is no multiple of five, nothing is lit
  EXPECT_TRUE(picker->minuteMode());
  EXPECT_EQ(picker->dial()->selected(), std::nullopt);
  EXPECT_EQ(picker->dial()->handTip(), std::nullopt);
  // Dial entries are looked up by the text they show.
  tap(picker->dial()->entryView(QStringLiteral("45")));
  EXPECT_EQ(picker->minute(), 45);
  EXPECT_TRUE(picker->minuteMode());  // a minute keeps the mode and the sheet

  // The dial shows one ring at a time, so the hour box has to be tapped before an hour can be
  // chosen. Choosing the hour then moves on to the minutes by itself, whereas choosing a minute
  // leaves the mode as it is.
  tap(picker->hourBox()->press());
  tap(picker->dial()->entryView(QStringLiteral("12")));  // in PM the 12 is noon
  EXPECT_EQ(picker->hour(), 12);
  EXPECT_TRUE(picker->minuteMode());
  // Changing the half of the day moves the hour by twelve: 12 becomes 0 and goes back to 12. Hour
  // 0 still reads as 12 in the box, so the stored hour and the text are checked apart.
  tap(find(w, QStringLiteral("time-am")));
  EXPECT_EQ(picker->hour(), 0);
  EXPECT_EQ(picker->hourBox()->text(), QStringLiteral("12"));
  tap(find(w, QStringLiteral("time-pm")));
  EXPECT_EQ(picker->hour(), 12);
  // 9:07 also moves the picker from PM to AM, since the whole time is replaced and not just the
  // numbers in the boxes.
  picker->setTime(QTime(9, 7));  // a typed time keeps its odd minute
  EXPECT_EQ(picker->minute(), 7);
  tap(find(w, QStringLiteral("time-confirm")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QTime>(QTime(9, 7)));
}

TEST(TimePickerSheet, TwentyFourHourClock) {
  ClockOverride twentyFour(true);
  Window w;
  // Midnight shows the zero-padded hour, 00, where the twelve-hour clock would show 12.
  auto answer = watchTask(app::showGlassTimePicker(w.base, QStringLiteral("Assistant"), QTime(0, 15),
                                                   QStringLiteral("Briefing"), QStringLiteral("Every day")));
  auto* picker = opened<app::GlassTimePicker>(w);
  EXPECT_EQ(picker->hourBox()->text(), QStringLiteral("00"));
  EXPECT_EQ(find(w, QStringLiteral("time-am")), nullptr);
  // An entry above 12 gives its hour directly, and the minute 15 stays, so the button reads 18:15.
  // There is no AM or PM choice on this clock.
  tap(picker->dial()->entryView(QStringLiteral("18")));
  EXPECT_EQ(picker->hour(), 18);
  EXPECT_EQ(find<GlassSheetButton>(w, QStringLiteral("time-confirm"))->options().label, QStringLiteral("Set · 18:15"));
  tap(find(w, QStringLiteral("time-cancel")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  ASSERT_TRUE(answer->value);
  EXPECT_EQ(*answer->value, std::nullopt);
}

// ---- list, people, person and place pickers

TEST(ListPickerSheet, OrphanIdsCountButAreNotReturned) {
  Window w;
  // Each item has an int value and a separate text id. Rows, ticks and the preselection go by the
  // id, while the caller gets the values back. Bea alone has a second line, which the search below
  // relies on.
  const std::vector<app::GlassListItem<int>> items{{1, "a", "Anna", {}, {}}, {2, "b", "Bea", "North wing", {}},
                                                   {3, "c", "Cleo", {}, {}}};
  auto answer = watchTask(app::showGlassListPickerMulti<int>(w.base, QStringLiteral("Stock"), items,
                                                             QStringLiteral("Search items"), QStringLiteral("Items"),
                                                             {QStringLiteral("gone")}));
  auto* picker = opened<app::GlassListPicker>(w);
  auto* done = find<GlassSheetButton>(w, QStringLiteral("picker-done"));
  // The preselected id belongs to no item, yet it is counted from the start.
  EXPECT_EQ(done->options().label, QStringLiteral("Done · 1"));
  tap(find(w, QStringLiteral("picker-item-c")));
  typeInto(picker->search(), QStringLiteral("north"));  // found in the line only
  EXPECT_EQ(picker->shownIds(), QStringList{QStringLiteral("b")});
  tap(find(w, QStringLiteral("picker-item-b")));
  typeInto(picker->search(), QStringLiteral("zz"));
  EXPECT_NE(find(w, QStringLiteral("picker-no-match")), nullptr);
  typeInto(picker->search(), QStringLiteral("   "));  // spaces only: everything, in the caller's order
  EXPECT_EQ(picker->shownIds(), (QStringList{"a", "b", "c"}));
  // Three ids are ticked: the unknown one, c and b. The ticks made during different searches have
  // all been kept.
  EXPECT_EQ(done->options().label, QStringLiteral("Done · 3"));
  tap(done);
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  // The unknown id has no value to hand back, so three ticks give two values. They come in the
  // order of the items, 2 before 3, although c was ticked before b.
  EXPECT_EQ(answer->value, std::optional<std::vector<int>>(std::vector<int>{2, 3}));
}

TEST(ListPickerSheet, SingleTapAnswersTheValue) {
  Window w;
  const std::vector<app::GlassListItem<QString>> items{{"EUR", "eur", "Euro", {}, {}}, {"GBP", "gbp", "Pound", {}, {}}};
  // The id in small letters marks the selected row, and the answer is the value in capitals, so a
  // picker that returned the id would fail here. A tap on a row answers at once, which is why
  // there is no button for finishing.
  auto answer = watchTask(app::showGlassListPicker<QString>(w.base, QStringLiteral("Org"), items,
                                                            QStringLiteral("Currency"), {}, QStringLiteral("gbp")));
  finishMotion(w.nav);
  EXPECT_EQ(find(w, QStringLiteral("picker-done")), nullptr);
  tap(find(w, QStringLiteral("picker-item-gbp")));  // the selected row again
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QString>(QStringLiteral("GBP")));
}

// A profile with nothing but ids. The pickers get the names to show from elsewhere: a naming
// function in one and the entry's own label in the other.
app::Profile person(const QString& id) { return app::Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}}); }

TEST(PeoplePickerSheet, GroupsAndOrder) {
  Window w;
  const std::vector<app::Profile> people{person("p1"), person("p2"), person("p3")};
  const QHash<QString, QString> names{{"p1", "Ann Lee"}, {"p2", "Bo Park"}, {"p3", "Cy Moss"}};
  // The two spaces in the group's name become a single hyphen in its key,
  // people-group-all-managers. The second group has no members.
  const std::vector<app::PickerShortcut> groups{{QStringLiteral("All  Managers"), QStringLiteral("2 people"), {"p1", "p3"}},
                                                {QStringLiteral("Nobody"), {}, {}}};
  // One preselected id, left, belongs to nobody in the list. It counts towards the two people on
  // the button but has no row.
  auto answer = watchTask(app::showGlassPeoplePicker(
      w.base, QStringLiteral("Channel"), [&](const app::Profile& p) { return names.value(p.id()); }, people,
      {QStringLiteral("left"), QStringLiteral("p2")}, QStringLiteral("Members"), groups));
  auto* picker = opened<app::GlassPeoplePicker>(w);
  auto* done = find<GlassSheetButton>(w, QStringLiteral("people-done"));
  EXPECT_EQ(done->options().label, QStringLiteral("Done · 2 people"));
  EXPECT_EQ(picker->shownIds(), (QStringList{"p2", "p1", "p3"}));  // ticked first
  tap(find(w, QStringLiteral("people-group-all-managers")));      // replaces the whole selection
  // Sorted before comparing, so that the check doesn't depend on the order in which the group's
  // members were added.
  QStringList chosen = picker->chosen().ids();
  chosen.sort();
  EXPECT_EQ(chosen, (QStringList{"p1", "p3"}));
  EXPECT_TRUE(picker->groupOn(groups[0]));
  typeInto(picker->search(), QStringLiteral("bo"));
  EXPECT_FALSE(shown(w, QStringLiteral("people-group-all-managers")));  // groups hide while searching
  // Bo joins the two managers. The group stays on with an extra person ticked, and that is why the
  // next tap on it removes the managers and leaves Bo.
  tap(find(w, QStringLiteral("people-person-p2")));
  typeInto(picker->search(), QString());
  tap(find(w, QStringLiteral("people-group-all-managers")));  // on: takes only its members away
  EXPECT_EQ(picker->chosen().ids(), QStringList{"p2"});
  // The ticking order is now p2, p3, p1, which differs from the order of the people so that the
  // answer below shows which of the two counts.
  tap(find(w, QStringLiteral("people-person-p3")));
  tap(find(w, QStringLiteral("people-person-p1")));
  EXPECT_EQ(done->options().label, QStringLiteral("Done · 3 people"));
  tap(done);
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QStringList>(QStringList{"p1", "p2", "p3"}));  // in the people's order
}

TEST(PersonPickerSheet, PlaceholdersHideWhileSearchingAndNowShowsAPill) {
  Window w;
  // The first entry is a placeholder: its id is empty and its last field marks it as no person. It
  // is listed with the people until something is typed.
  const std::vector<app::GlassPerson> people{{"", "Nobody yet", {}, {}, true},
                                             {"p1", "Nora", person("p1"), QStringLiteral("3 jobs"), false},
                                             {"p2", "Ned", person("p2"), {}, false}};
  auto answer = watchTask(app::showGlassPersonPicker(w.base, QStringLiteral("Job"), people, QStringLiteral("Assign"),
                                                     QStringLiteral("p1")));
  auto* picker = opened<app::GlassPersonPicker>(w);
  EXPECT_EQ(picker->shownIds(), (QStringList{"", "p1", "p2"}));
  EXPECT_NE(find(w, QStringLiteral("picker-person-p1"))->findChild<QWidget*>(QStringLiteral("picker-now-pill")), nullptr);
  typeInto(picker->search(), QStringLiteral("no"));  // "Nobody yet" would match, but is no person
  EXPECT_EQ(picker->shownIds(), QStringList{"p1"});
  // The placeholder's row has to come back before it can be tapped further down, so the search is
  // emptied first.
  typeInto(picker->search(), QString());
  // The list gets the smaller of half the height and what the other parts leave: 500 - 300 - 40 is
  // 160, less than 250. With the height alone, 844 gives its half, 422.
  EXPECT_EQ(app::GlassPersonPicker::maxListHeight(500, 300, 40), 160);
  EXPECT_EQ(app::GlassPersonPicker::maxListHeight(844), 422);
  // The row's key ends in the person's id, which is empty for the placeholder, so the key stops
  // after the hyphen.
  tap(find(w, QStringLiteral("picker-person-")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QString>(QString()));  // no one, not a dismissal
}

// Enter in the search takes the only row left; with two rows left, or nothing typed, it waits.
TEST(PickerSearch, EnterPicksTheOnlyMatch) {
  {
    Window w;
    const std::vector<app::GlassPerson> people{{"", "Nobody yet", {}, {}, true},
                                               {"p1", "Nora", person("p1"), {}, false},
                                               {"p2", "Ned", person("p2"), {}, false}};
    auto answer = watchTask(app::showGlassPersonPicker(w.base, QStringLiteral("Job"), people, QStringLiteral("Assign")));
    auto* picker = opened<app::GlassPersonPicker>(w);
    // The entry is found by its name and typed into directly, so this also covers the key arriving
    // at the line edit and not at the picker.
    QLineEdit* entry = find<QLineEdit>(w, QStringLiteral("picker-search"));
    ASSERT_TRUE(entry);
    // Nothing typed leaves all three rows, and "n" leaves Nora and Ned with the placeholder
    // hidden. Events are processed after each Enter so that a wrong answer would show up as done.
    for (const char* waits : {"", "n"}) {
      typeInto(entry, QString::fromLatin1(waits));
      QTest::keyClick(entry, Qt::Key_Return);
      QCoreApplication::processEvents();
      EXPECT_FALSE(answer->done) << "\"" << waits << "\" leaves " << picker->shownIds().size() << " rows";
    }
    // Only Ned contains "ne", so one row is left and Enter answers his id.
    typeInto(entry, QStringLiteral("ne"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, std::optional<QString>(QStringLiteral("p2")));
  }
  {
    Window w;
    const std::vector<app::GlassListItem<QString>> items{{"EUR", "eur", "Euro", {}, {}},
                                                         {"GBP", "gbp", "Pound", {}, {}}};
    auto answer = watchTask(app::showGlassListPicker<QString>(w.base, QStringLiteral("Org"), items,
                                                              QStringLiteral("Currency"), {}, {}));
    auto* picker = opened<app::GlassListPicker>(w);
    typeInto(picker->search(), QStringLiteral("pou"));
    // The Enter key of the number pad has a key code of its own, apart from Return, and has to
    // work as well.
    QTest::keyClick(picker->search()->entry(), Qt::Key_Enter);
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, std::optional<QString>(QStringLiteral("GBP")));
  }
}

TEST(PlacePickerSheet, SectionsAndResultOrder) {
  Window w;
  const std::vector<app::PickerBuilding> buildings{{QStringLiteral("b1"), QStringLiteral("Harbour House")},
                                                   {QStringLiteral("b2"), QStringLiteral("Mill Court")}};
  // The second flat has the same id as the first building, and its building name is a single
  // space. The first flat names its building, which is what lets a search for the building find
  // it.
  const std::vector<app::PickerFlat> flats{
      {.id = "f1", .name = "Flat 1", .address = QStringLiteral("3 Quay Street"), .building = QStringLiteral("Harbour House")},
      {.id = "b1", .name = "Loft", .address = QStringLiteral("9 Mill Lane"), .building = QStringLiteral(" ")}};
  // The preselected buildings and flats are passed as separate lists, so an id is read by its
  // kind. The building id x matches none of the buildings.
  auto answer = watchTask(app::showGlassPlacePicker(w.base, buildings, QStringLiteral("Order"), flats,
                                                    QStringLiteral("Places"), {QStringLiteral("b2"), QStringLiteral("x")},
                                                    {QStringLiteral("f1")}));
  auto* picker = opened<app::GlassPlacePicker>(w);
  typeInto(picker->search(), QStringLiteral("quay"));  // by address: flats only
  EXPECT_EQ(picker->shownKeys(), QStringList{"places-flat-f1"});
  typeInto(picker->search(), QStringLiteral("harbour"));  // a building and the flats in it
  EXPECT_EQ(picker->shownKeys(), (QStringList{"places-building-b1", "places-flat-f1"}));
  typeInto(picker->search(), QString());
  tap(find(w, QStringLiteral("places-flat-b1")));  // shares an id with a building, chosen apart
  tap(find(w, QStringLiteral("places-done")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  // The task must have finished and the picker must not have been dismissed before the list inside
  // can be read.
  ASSERT_TRUE(answer->value && *answer->value);
  // Buildings come before flats, and the flats keep the order of their list. The unknown building
  // x is dropped, and b1 appears as a flat without bringing along the building of the same id.
  const QList<app::PlaceRef> expected{app::BuildingPlace{QStringLiteral("b2")}, app::FlatPlace{QStringLiteral("f1")},
                                      app::FlatPlace{QStringLiteral("b1")}};
  EXPECT_EQ(**answer->value, expected);
}

// ---- search picker and frame pick sheet

TEST(SearchPickerSheet, MaximumAndShortcuts) {
  Window w;
  std::vector<QString> chats{"c1", "c2", "c3", "c4"};
  const std::vector<app::PickerShortcut> shortcuts{{QStringLiteral("All places"), {}, {}},
                                                   {QStringLiteral("Everyone"), {}, {"c1", "c2", "c3"}}};
  // The chats are plain strings and serve as their own ids. At most two may be ticked, c1 is
  // ticked already, c4 alone has a second line, and the last text is what a refused tick shows.
  auto answer = watchTask(app::showSearchPickerMulti<QString>(
      w.base, [](const QString& c) { return c; }, chats, [](const QString& c) { return QStringLiteral("Chat ") + c; },
      QStringLiteral("Share to"), 2, {QStringLiteral("c1")}, shortcuts, false,
      [](const QString& c) { return c == QLatin1String("c4") ? std::optional<QString>(QStringLiteral("Linen room")) : std::nullopt; },
      QStringLiteral("Up to 2 chats")));
  auto* sheet = opened<app::SearchPickerSheet>(w);
  ASSERT_TRUE(sheet);
  sheet->tapItem(QStringLiteral("c3"));
  // Within the ticked chats and within the others the order of the list is kept, so c3 moves ahead
  // of c2 but stays behind c1.
  EXPECT_EQ(sheet->matches(), (QStringList{"c1", "c3", "c2", "c4"}));  // ticked first
  sheet->tapItem(QStringLiteral("c2"));                                  // a third: refused with the text
  EXPECT_EQ(sheet->picked().ids(), (QStringList{"c1", "c3"}));
  EXPECT_TRUE(wordsIn(w).contains(QStringLiteral("Up to 2 chats")));
  sheet->tapItem(QStringLiteral("c1"));  // unticking is always allowed
  sheet->tapItem(QStringLiteral("c2"));
  // The choice itself keeps the order of ticking: c1 has gone, c3 stayed and c2 was added at the
  // end. The sheet's rows and the ids picked are therefore ordered by different rules.
  EXPECT_EQ(sheet->picked().ids(), (QStringList{"c3", "c2"}));

  typeInto(sheet->search(), QStringLiteral("linen"));  // the subtitle is searched; shortcuts go
  EXPECT_EQ(sheet->matches(), QStringList{"c4"});
  typeInto(sheet->search(), QStringLiteral("nothing"));
  EXPECT_NE(find(w, QStringLiteral("search-picker-no-match")), nullptr);
  typeInto(sheet->search(), QString());
  // The shortcut would bring three chats where two are allowed. It is refused whole, without
  // filling up to the maximum.
  sheet->tapShortcut(1);  // more chats than the maximum: refused, nothing changes
  EXPECT_EQ(sheet->picked().ids(), (QStringList{"c3", "c2"}));
  sheet->tapShortcut(0);  // no ids: clears the choice
  EXPECT_TRUE(sheet->picked().isEmpty());
  sheet->tapItem(QStringLiteral("c4"));
  tap(find(w, QStringLiteral("search-picker-done")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<std::vector<QString>>(std::vector<QString>{"c4"}));
}

TEST(SearchPickerSheet, PreselectionBeyondTheMaximumKeepsTheFirstItems) {
  Window w;
  std::vector<QString> chats{"c1", "c2", "c3"};
  // Three of the four preselected ids exist but only two may stay. They are chosen by the order of
  // the list, so c3 drops out although it was named first.
  auto answer = watchTask(app::showSearchPickerMulti<QString>(
      w.base, [](const QString& c) { return c; }, chats, [](const QString& c) { return c; }, QStringLiteral("Share to"),
      2, {QStringLiteral("c3"), QStringLiteral("gone"), QStringLiteral("c1"), QStringLiteral("c2")}));
  auto* sheet = opened<app::SearchPickerSheet>(w);
  EXPECT_EQ(sheet->picked().ids(), (QStringList{"c1", "c2"}));
  tap(find(w, QStringLiteral("search-picker-done")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<std::vector<QString>>(std::vector<QString>{"c1", "c2"}));
}

// A caller's own view stands before an item's label (a group's picture); an item it gives none for
// shows the label's initials, and none at all without avatars.
TEST(SearchPickerSheet, AnItemsOwnFaceStandsInPlaceOfItsInitials) {
  for (const bool avatars : {true, false}) {
    SCOPED_TRACE(avatars ? "with avatars" : "without avatars");
    Window w;
    std::vector<QString> chats{"team", "ann"};
    // No maximum is set here. The last argument builds an item's own view, and the flag before it
    // decides whether the other items show initials.
    auto answer = watchTask(app::showSearchPickerMulti<QString>(
        w.base, [](const QString& c) { return c; }, chats, [](const QString& c) { return c; }, QStringLiteral("Send to"),
        std::nullopt, {}, {}, avatars, {}, std::nullopt, [](const QString& c) -> QWidget* {
          // A null answer means that this item has no view of its own.
          if (c != QLatin1String("team")) return nullptr;
          // The view is made without a parent. The lookup further down finds it below its row, so
          // the row takes it into its own tree.
          auto* face = new QWidget;
          face->setObjectName(QStringLiteral("team-face"));
          face->setFixedSize(32, 32);
          return face;
        }));
    auto* sheet = opened<app::SearchPickerSheet>(w);
    ASSERT_TRUE(sheet);
    QWidget* team = find(w, QStringLiteral("search-picker-item-team"));
    QWidget* ann = find(w, QStringLiteral("search-picker-item-ann"));
    ASSERT_TRUE(team && ann);
    EXPECT_NE(team->findChild<QWidget*>(QStringLiteral("team-face")), nullptr);
    EXPECT_EQ(team->findChild<app::InitialsAvatar*>(), nullptr);
    // The team's row has no initials in either run, while Ann's row has them exactly when avatars
    // are on.
    EXPECT_EQ(ann->findChild<app::InitialsAvatar*>() != nullptr, avatars);
  }
}

TEST(FramePickSheetTest, AnswersIdNoneAddOrNothing) {
  // Three outcomes must be kept apart: an empty text is the choice of none, a filled one is an id
  // or the marker of the add row, and no text at all means that the sheet was closed without a
  // choice.
  struct Case {
    const char* name;
    std::optional<QString> current;
    QString tapKey;
    std::optional<QString> answer;  // none: the sheet answered nothing
  };
  const Case cases[] = {
      {"none row", std::nullopt, QStringLiteral("pick-none"), QString()},
      {"an item", QStringLiteral("a"), QStringLiteral("item-b"), QStringLiteral("b")},
      {"the selected item again", QStringLiteral("a"), QStringLiteral("item-a"), QStringLiteral("a")},
      {"add row", std::nullopt, QStringLiteral("pick-add"), QStringLiteral("__add__")},
      {"close disc", std::nullopt, QStringLiteral("pick-close"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    std::vector<app::FramePickItem> items{{"a", "Standard", "item-a", QStringLiteral("2 sets"), nullptr},
                                          {"b", "Deluxe", "item-b", {}, nullptr}};
    auto answer = watchTask(app::showFramePickSheet(
        w.base, std::move(items), QStringLiteral("Linen"),
        {.addLabel = QStringLiteral("New set"), .current = c.current, .noneLabel = QStringLiteral("No linen")}));
    finishMotion(w.nav);
    // Without a current choice the none row is the selected one.
    EXPECT_EQ(find<app::FramePickRow>(w, QStringLiteral("pick-none"))->selected(), !c.current.has_value());
    if (c.current) {
      EXPECT_TRUE(find<app::FramePickRow>(w, QStringLiteral("item-") + *c.current)->selected());
    }
    QWidget* target = find(w, c.tapKey);
    ASSERT_TRUE(target);
    if (auto* press = target->findChild<app::PressFeedback*>()) target = press;
    tap(target);
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
    // The task delivers a value even when the sheet is closed. Its inner part is then empty, and
    // that part is compared with the case.
    ASSERT_TRUE(answer->value);
    EXPECT_EQ(*answer->value, c.answer);
  }
}

// ---- async body and pauses

TEST(SheetAsyncViewTest, SkeletonOnlyBeforeTheFirstResult) {
  int retries = 0;
  app::SheetAsyncView view({}, [&] { ++retries; });
  const auto build = std::function<QWidget*(const int&)>([](const int& n) {
    auto* label = new QLabel(QString::number(n));
    label->setObjectName(QStringLiteral("content"));
    return label;
  });
  view.setValue<int>(pobi::AsyncValue<int>::loading(), build);
  EXPECT_EQ(view.shown(), app::SheetAsyncView::Shown::loading);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("sheet-loading"));
  view.setValue<int>(pobi::AsyncValue<int>::data(4), build);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("sheet-data"));
  // A reload after the first result must not bring the skeleton back, or the content would vanish
  // while it is fetched again.
  view.setValue<int>(pobi::AsyncValue<int>::loading(), build);  // a reload keeps the data
  EXPECT_EQ(view.shown(), app::SheetAsyncView::Shown::data);
  // Unlike loading, an error does replace the data that was on show.
  view.setValue<int>(pobi::AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("down"))), build);
  EXPECT_EQ(view.current()->objectName(), QStringLiteral("sheet-error"));
  QStringList words;
  for (auto* text : view.current()->findChildren<app::StyledText*>()) words << text->text();
  EXPECT_TRUE(words.join(' ').contains(QStringLiteral("That didn't load")));
}

TEST(PausesSheetTest, LengthsAndTitles) {
  const app::AppLocalizations& t = app::AppLocalizations::of(nullptr);
  const pobi::Instant start = *pobi::Instant::parse(QStringLiteral("2026-03-05T09:40:00Z"));
  // An hour, five minutes and 30 seconds after the start, which is 3930 seconds. A pause still
  // running is measured up to here and rounded down to 65 minutes.
  const pobi::Instant now = start.addSecs(3600 + 5 * 60 + 30);
  struct Case {
    const char* name;
    std::optional<qint64> seconds;
    std::optional<qint64> resumedAfter;
    QString length;
  };
  // Minutes are cut off and not rounded: 479 seconds give 7 minutes and 3599 give 59. In the first
  // case the resume time alone would make a full hour, but the recorded seconds go first. From 60
  // minutes on the text has hours, and the zero minutes are still written.
  const Case cases[] = {
      {"recorded seconds win", 7 * 60 + 59, 3600, QStringLiteral("7 min")},
      {"59 minutes", {}, 59 * 60 + 59, QStringLiteral("59 min")},
      {"60 minutes", {}, 3600, QStringLiteral("1 h 0 min")},
      {"still running", {}, {}, QStringLiteral("1 h 5 min")},
      {"negative counts as zero", -30, {}, QStringLiteral("0 min")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::WorkPause pause;
    pause.id = QStringLiteral("p");
    pause.pausedAt = start;
    if (c.resumedAfter) pause.resumedAt = start.addSecs(*c.resumedAfter);
    pause.seconds = c.seconds;
    EXPECT_EQ(app::pauseLengthText(app::pauseMinutes(pause, now), t), c.length);
  }
  app::WorkPause running;
  running.pausedAt = start;
  // The instants are in UTC. On 5 March London is on the same time, so 09:40 stays.
  EXPECT_EQ(app::pauseTitle(running, QStringLiteral("Europe/London"), t), QStringLiteral("Still paused since 09:40"));
  running.resumedAt = start.addSecs(25 * 60);
  // Berlin is an hour ahead on that day, so 09:40 becomes 10:40, and 25 minutes later is 11:05. An
  // ended pause is titled by its two times.
  EXPECT_EQ(app::pauseTitle(running, QStringLiteral("Europe/Berlin"), t), QStringLiteral("10:40 → 11:05"));
}

// ---- country and address sheets

TEST(CountrySheetTest, SuggestedUntilSearchingAndTapAnswersTheRegion) {
  Window w;
  // GB is the current choice and also one of the two suggestions, so it has a row in each list,
  // under different keys.
  auto answer = watchTask(app::showCountrySheet(w.base, QStringLiteral("GB"), {QStringLiteral("GB"), QStringLiteral("AQ")}));
  auto* sheet = opened<app::CountrySheet>(w);
  ASSERT_TRUE(sheet);
  // None of these three holds anything to search for: empty, spaces only, and a plus sign without
  // digits. The sheet therefore stays on its ordinary lists.
  for (const QString& q : {QString(), QStringLiteral("   "), QStringLiteral("+")}) {
    typeInto(sheet->search(), q);
    EXPECT_FALSE(sheet->searching()) << q.toStdString();
  }
  // A suggested region without a dialling code still shows; the chosen one is ticked in both lists.
  EXPECT_NE(find(w, QStringLiteral("country-suggested-AQ")), nullptr);
  EXPECT_TRUE(selectedForReaders(find(w, QStringLiteral("country-suggested-GB"))));
  EXPECT_TRUE(selectedForReaders(find(w, QStringLiteral("country-GB"))));
  EXPECT_FALSE(selectedForReaders(find(w, QStringLiteral("country-DE"))));
  typeInto(sheet->search(), QStringLiteral(" +44 "));
  EXPECT_TRUE(sheet->searching());
  EXPECT_TRUE(sheet->listed().contains(QStringLiteral("GB")));
  // On an empty list value(0) gives an empty code and not a crash, so the comparison simply fails.
  EXPECT_EQ(app::countryEntry(sheet->listed().value(0), QStringLiteral("en")).dialCode, QStringLiteral("44"));  // exact codes first
  typeInto(sheet->search(), QStringLiteral("44 1"));
  EXPECT_TRUE(sheet->listed().isEmpty());
  EXPECT_NE(find(w, QStringLiteral("country-no-match")), nullptr);
  typeInto(sheet->search(), QStringLiteral("deutsch"));
  // Replaces the earlier query as a whole. "germ" leaves a single row, and the tap answers its
  // region code and not its name.
  typeInto(sheet->search(), QStringLiteral("germ"));
  ASSERT_EQ(sheet->listed(), QStringList{"DE"});
  tap(find(w, QStringLiteral("country-DE")));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_EQ(answer->value, std::optional<QString>(QStringLiteral("DE")));
}

// Records the links handed to the system instead of opening them.
struct RecordedLinks : pobi::LinkOpener {
  QList<QUrl> opened;
  // What the opener reports back for each link. It stays true in these tests, so a link that is
  // missing from the list was held back before it reached the opener.
  bool answer = true;
  bool open(const QUrl& url) override {
    opened << url;
    return answer;
  }
};

// Puts the recorder into the shared device for one test and takes it out again at the end of the
// scope, so later tests don't write into it. The test keeps its own share of the recorder to read
// the links.
struct LinksInstalled {
  std::shared_ptr<RecordedLinks> links = std::make_shared<RecordedLinks>();
  LinksInstalled() { pobi::Device::instance().setLinks(links); }
  ~LinksInstalled() { pobi::Device::instance().setLinks(nullptr); }
};

// Answers once the test sets the flag, looking every 5 milliseconds. Both parameters are taken by
// value, so the coroutine holds its own copy of the link and a share of the flag even if the
// caller's block has ended.
QCoro::Task<std::optional<app::ResolvedLink>> resolvedAfter(std::shared_ptr<bool> release, app::ResolvedLink link) {
  while (!*release) co_await pobi::Clock::instance().sleep(5);
  co_return link;
}

TEST(AddressSheetTest, BareLinksOpenInTheirOwnServiceOrResolveFirst) {
  LinksInstalled installed;
  const QString shortLink = QStringLiteral("https://maps.app.goo.gl/abc123");
  // The address is nothing but a link, with neither a readable address nor coordinates, which is
  // what makes the sheet treat it as bare.
  const app::PlainMapsPlace bare(QStringLiteral("Harbour House"), shortLink, {}, {});
  auto release = std::make_shared<bool>(false);
  int resolutions = 0;
  // This lambda is no coroutine itself. It counts the call at once and passes copies on, so the
  // count shows resolutions begun and not those finished.
  const app::AddressLinkResolver resolver = [&](QString) {
    ++resolutions;
    return resolvedAfter(release, {QStringLiteral("3 Quay Street"), 51.5, -0.12});
  };

  {  // Google's own row opens the short link itself, without resolving.
    Window w;
    auto* sheet = new app::AddressSheet(w.base, bare, resolver);
    // The lambda is a temporary that is gone before the coroutine ends. The base and the sheet are
    // therefore passed as parameters, which live in the coroutine's own frame, and not captured.
    auto done = watchVoid([](QWidget* c, QWidget* s) -> QCoro::Task<void> { co_await app::showLiquidGlassSheetResult(c, s); }(w.base, sheet));
    finishMotion(w.nav);
    EXPECT_TRUE(sheet->bareLink());
    tap(find(w, QStringLiteral("address-google")));
    ASSERT_TRUE(pumpUntil([&] { return *done; }));
    // The flag is still false here, so a sheet that waited for the resolver could not have
    // finished.
    EXPECT_EQ(resolutions, 0);
    EXPECT_EQ(installed.links->opened, QList<QUrl>{QUrl(shortLink)});
  }
  {  // Waze resolves first (spinner on its row), then opens its own link to the coordinates.
    // The recorder is shared by all three blocks, so the link from the block before has to be
    // cleared.
    installed.links->opened.clear();
    Window w;
    auto* sheet = new app::AddressSheet(w.base, bare, resolver);
    auto done = watchVoid([](QWidget* c, QWidget* s) -> QCoro::Task<void> { co_await app::showLiquidGlassSheetResult(c, s); }(w.base, sheet));
    finishMotion(w.nav);
    tap(find(w, QStringLiteral("address-waze")));
    // The resolver is held back by the flag, which gives the test time to see the row while it is
    // busy. The chevron makes room for the spinner.
    EXPECT_EQ(sheet->busyRow(), std::optional<QString>(QStringLiteral("waze")));
    EXPECT_FALSE(shown(w, QStringLiteral("address-chevron-waze")));
    *release = true;
    ASSERT_TRUE(pumpUntil([&] { return *done; }));
    ASSERT_EQ(installed.links->opened.size(), 1);
    // The host and the latitude show that the link was built from the resolved coordinates and
    // that the short link was not passed on.
    EXPECT_TRUE(installed.links->opened.front().host().endsWith(QStringLiteral("waze.com")));
    EXPECT_TRUE(installed.links->opened.front().toString().contains(QStringLiteral("51.5")));
  }
  {  // Dismissed while resolving: nothing opens, even when the answer comes later.
    installed.links->opened.clear();
    *release = false;
    Window w;
    auto* sheet = new app::AddressSheet(w.base, bare, resolver);
    auto done = watchVoid([](QWidget* c, QWidget* s) -> QCoro::Task<void> { co_await app::showLiquidGlassSheetResult(c, s); }(w.base, sheet));
    finishMotion(w.nav);
    // Starts a resolution that can't end yet, and the sheet is then closed while it is waiting.
    tap(find(w, QStringLiteral("address-apple")));
    tap(find(w, QStringLiteral("address-close")));
    ASSERT_TRUE(pumpUntil([&] { return *done; }));
    *release = true;
    // 50 milliseconds leave room for several of the 5 millisecond looks at the flag, so the late
    // answer has time to arrive before the list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(installed.links->opened.isEmpty());
  }
}

TEST(AddressSheetTest, OnlyHttpsMapsLinksLeaveTheApp) {
  LinksInstalled installed;
  struct Case {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://www.google.com/maps/place/x", true},
      {"http://www.google.com/maps/place/x", false},          // not over https
      {"https://google.com.evil.example/maps", false},       // the host only starts like Google's
      {"https://evil.example/?q=maps.apple.com", false},      // the name sits in the query, not the host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    installed.links->opened.clear();
    Window w;
    // This resolver finds nothing, so a link that opens must come from the address itself.
    auto* sheet = new app::AddressSheet(w.base, app::PlainMapsPlace(QStringLiteral("Spot"), QString::fromLatin1(c.address), {}, {}),
                                        [](QString) -> QCoro::Task<std::optional<app::ResolvedLink>> { co_return std::nullopt; });
    auto done = watchVoid([](QWidget* ctx, QWidget* s) -> QCoro::Task<void> { co_await app::showLiquidGlassSheetResult(ctx, s); }(w.base, sheet));
    finishMotion(w.nav);
    tap(find(w, QStringLiteral("address-google")));
    // The sheet closes whether or not the link is opened, so both outcomes can be read after this
    // wait.
    ASSERT_TRUE(pumpUntil([&] { return *done; }));
    EXPECT_EQ(installed.links->opened.size(), c.opens ? 1 : 0);
    // The message and the opened link exclude each other: each case ends with exactly one of them.
    // The text is read from the whole window, because the sheet has already closed.
    EXPECT_EQ(wordsIn(w).contains(QStringLiteral("Couldn't open a maps app")), !c.opens);  // a refused link says so
  }
}

}  // namespace
