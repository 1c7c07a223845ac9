/*
 * Runs the date, calendar and clock rules behind the pickers on plain values and compares what
 * they return, with no widget built. Most tests walk a table of cases through one function and add
 * the row's values to the failure text. Month and day rules come first, then typed dates, spans
 * and wheels, and last the clock dial. Language is passed in by name, except where a message is
 * built from the catalogue that en() returns. The one state a test changes outside itself is the
 * override of the 12 or 24-hour clock, which has to be cleared again before the test ends.
 */
#include "app/core/time/calendar_rules.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/datetime/time_picker_rules.h"
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Asked for with no widget, the catalogue answers in English, which is what the expected messages
// below are written in.
const AppLocalizations& en() { return AppLocalizations::of(nullptr); }

TEST(MonthGridTest, BlanksAndRowsFollowTheFirstWeekday) {
  // February 2026 and March 2026 both begin on a Sunday; February 2027 on a Monday.
  const struct {
    QDate month;
    // 0 is Sunday, 1 Monday and 6 Saturday, unlike QDate::dayOfWeek(), where Monday is 1 and
    // Sunday 7.
    int firstDay;
    int blanks, rows;
  } cases[] = {
      {QDate(2026, 2, 14), 0, 0, 4},  // Sunday-first: no blank, 28 days fill four rows
      {QDate(2026, 2, 1), 1, 6, 5},   // Monday-first: six blanks
      {QDate(2026, 2, 1), 6, 1, 5},   // Saturday-first: one blank
      {QDate(2026, 3, 31), 1, 6, 6},  // 31 days starting in the last column take six rows
      {QDate(2027, 2, 1), 1, 0, 4},
  };
  for (const auto& c : cases) {
    // With Sunday as 0, the blanks are (weekday of the 1st - firstDay + 7) % 7: a Sunday in a
    // Saturday-first week gives (0 - 6 + 7) % 7 = 1. The rows are blanks plus days, divided by 7
    // and rounded up: 6 + 31 = 37 cells need six.
    const MonthGridLayout g = monthGridLayout(c.month, c.firstDay);
    // The month may be given by any day in it: 14 February and 31 March both come back as the 1st.
    EXPECT_EQ(g.month, QDate(c.month.year(), c.month.month(), 1));
    EXPECT_EQ(g.leadingBlanks, c.blanks) << c.month.toString().toStdString() << " first " << c.firstDay;
    EXPECT_EQ(g.rows, c.rows) << c.month.toString().toStdString() << " first " << c.firstDay;
  }
  // dayAt takes a row and a column, both from 0, and gives 0 for a cell outside the month at
  // either end. With six blanks, row 5 column 1 is cell 36, so day 36 - 6 + 1 = 31, and the cell
  // after it is empty.
  const MonthGridLayout march = monthGridLayout(QDate(2026, 3, 1), 1);
  EXPECT_EQ(march.dayAt(0, 5), 0);
  EXPECT_EQ(march.dayAt(0, 6), 1);
  EXPECT_EQ(march.dayAt(5, 1), 31);
  EXPECT_EQ(march.dayAt(5, 2), 0);
}

TEST(MonthGridTest, LocaleCalendarFacts) {
  EXPECT_EQ(firstDayOfWeek(QStringLiteral("en")), 1);  // British English
  EXPECT_EQ(firstDayOfWeek(QStringLiteral("en_US")), 0);
  EXPECT_EQ(firstDayOfWeek(QStringLiteral("pt")), 0);
  EXPECT_EQ(firstDayOfWeek(QStringLiteral("de")), 1);
  EXPECT_EQ(firstDayOfWeek(QStringLiteral("fr")), 1);
  EXPECT_EQ(firstDayOfWeek(QStringLiteral("ar")), 6);
  // The names start at Sunday even where the week starts on Monday, so they are indexed by the
  // same numbers firstDayOfWeek returns. Reordering them for the language here would shift a
  // header that does its own turning.
  EXPECT_EQ(narrowWeekdayNames(QStringLiteral("en")),
            QStringList({"S", "M", "T", "W", "T", "F", "S"}));
  EXPECT_EQ(narrowWeekdayNames(QStringLiteral("de")).at(1), QStringLiteral("M"));
  EXPECT_EQ(narrowWeekdayNames(QStringLiteral("ar")).size(), 7);
  // Month titles in the language, always with the digits 0-9.
  EXPECT_EQ(formatWallSkeleton(WallTime(QDate(2026, 5, 1)), QStringLiteral("yMMMM"), QStringLiteral("en")),
            QStringLiteral("May 2026"));
  const QString arabic = formatWallSkeleton(WallTime(QDate(2026, 5, 1)), QStringLiteral("yMMMM"), QStringLiteral("ar"));
  // Only the year's digits are checked, so the wording of the Arabic month name is free to differ.
  EXPECT_TRUE(arabic.contains(QStringLiteral("2026"))) << arabic.toStdString();
  EXPECT_EQ(amPmNames(QStringLiteral("en")), QStringList({"AM", "PM"}));
}

// The bare English, and no language named at all, read as the catalogue's British: weeks from
// Monday, the day before the month; a named region keeps its own.
TEST(MonthGridTest, EnglishWithoutARegionReadsBritish) {
  // Day and month are both below 13 and differ, so a swapped order shows up as 5/3 against 03/05
  // and can't pass by chance.
  const WallTime may3(QDate(2026, 5, 3));
  const struct {
    const char* locale;
    int firstDay;
    const char* numeric;  // "yMd"
    const char* written;  // "MMMd"
  } cases[] = {
      {"", 1, "03/05/2026", "3 May"},
      {"en", 1, "03/05/2026", "3 May"},
      {"en_US", 0, "5/3/2026", "May 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.locale + "\"");
    const QString locale = QString::fromLatin1(c.locale);
    EXPECT_EQ(firstDayOfWeek(locale), c.firstDay);
    EXPECT_EQ(formatDateSkeleton(may3, QStringLiteral("yMd"), locale).toStdString(), c.numeric);
    EXPECT_EQ(formatDateSkeleton(may3, QStringLiteral("MMMd"), locale).toStdString(), c.written);
  }
}

TEST(MonthGridTest, BoundsOfDaysAndMonthArrows) {
  const QDate first(2026, 3, 10), last(2026, 5, 20);
  // Both bounds belong to the range: the 10th and the 20th are offered, the days just outside them
  // are not.
  EXPECT_FALSE(dayOffered(QDate(2026, 3, 9), first, last));
  EXPECT_TRUE(dayOffered(first, first, last));
  EXPECT_TRUE(dayOffered(last, first, last));
  EXPECT_FALSE(dayOffered(QDate(2026, 5, 21), first, last));
  // The arrows compare months, not days. From April the earlier arrow works although 1 March lies
  // before the first day, because 10 to 31 March can still be picked; from March itself nothing
  // earlier is left.
  EXPECT_FALSE(canShowEarlierMonth(QDate(2026, 3, 1), first));
  EXPECT_TRUE(canShowEarlierMonth(QDate(2026, 4, 1), first));
  EXPECT_TRUE(canShowLaterMonth(QDate(2026, 4, 1), last));
  EXPECT_FALSE(canShowLaterMonth(QDate(2026, 5, 1), last));
}

TEST(DayPickerRulesTest, SteppingStaysInsideTheBounds) {
  const QDate first(2026, 1, 1), last(2026, 6, 30), today(2026, 3, 28);
  const struct {
    // The step starts from the picked day, else from the initial day, else from today.
    std::optional<QDate> picked, initial;
    int days;
    std::optional<QDate> expected;
  } cases[] = {
      {{}, {}, 1, QDate(2026, 3, 29)},                                  // from today
      {{}, {}, 7, QDate(2026, 4, 4)},                                   // Down from the 28th: next month
      {QDate(2026, 6, 30), {}, 1, std::nullopt},                        // past last: ignored
      {{}, QDate(2027, 1, 5), -1, std::nullopt},                        // initial outside: steps that stay out are ignored
      {{}, QDate(2026, 7, 1), -1, QDate(2026, 6, 30)},                  // ... and steps back inside are taken
      {QDate(2026, 2, 28), QDate(2026, 1, 10), 1, QDate(2026, 3, 1)},  // the pick comes before the initial day
  };
  // A step that lands outside is dropped, not pulled back to the bound: 30 June plus 1 gives no
  // day at all. What counts is where the step lands, not where it starts, so 1 July minus 1 is
  // taken.
  for (const auto& c : cases)
    EXPECT_EQ(steppedDay(c.picked, c.initial, today, c.days, first, last), c.expected) << c.days;
  // Left and Right follow the reading direction and swap sign in a right-to-left layout. Up and
  // Down move a week, 7 days, whatever the direction. A key that is no arrow gives no step, which
  // differs from a step of 0.
  EXPECT_EQ(arrowKeyStep(Qt::Key_Left, Qt::LeftToRight), -1);
  EXPECT_EQ(arrowKeyStep(Qt::Key_Left, Qt::RightToLeft), 1);
  EXPECT_EQ(arrowKeyStep(Qt::Key_Right, Qt::RightToLeft), -1);
  EXPECT_EQ(arrowKeyStep(Qt::Key_Up, Qt::RightToLeft), -7);
  EXPECT_EQ(arrowKeyStep(Qt::Key_Down, Qt::LeftToRight), 7);
  EXPECT_EQ(arrowKeyStep(Qt::Key_Enter, Qt::LeftToRight), std::nullopt);
}

TEST(DayPickerRulesTest, TypedDates) {
  using S = TypedDate::State;
  const QDate first(2026, 1, 1), last(2030, 12, 31);
  const struct {
    const char *day, *month, *year;
    S state;
    // Stays an invalid QDate unless the state is accepted; a real day outside the bounds is not
    // handed back either.
    QDate date;
  } cases[] = {
      {"31", "4", "2026", S::notADate, {}},
      {"29", "2", "2028", S::accepted, QDate(2028, 2, 29)},
      {"29", "2", "2027", S::notADate, {}},
      {"5", "3", "202", S::incomplete, {}},  // a three-digit year is not finished yet
      {"", "3", "2026", S::incomplete, {}},
      {"0", "3", "2026", S::notADate, {}},
      {"1", "13", "2026", S::notADate, {}},
      {"1", "0", "2026", S::notADate, {}},
      {"31", "12", "2025", S::outOfRange, {}},
      {"1", "1", "2031", S::outOfRange, {}},
      {"05", "03", "2026", S::accepted, QDate(2026, 3, 5)},
  };
  for (const auto& c : cases) {
    // An empty field or a short year means typing is still going on, while a 0 is already wrong.
    // The calendar is checked before the bounds, so 31 April is no date, and 31 December 2025 is a
    // date out of range.
    const TypedDate t = checkTypedDate(c.day, c.month, c.year, first, last);
    EXPECT_EQ(t.state, c.state) << c.day << "/" << c.month << "/" << c.year;
    EXPECT_EQ(t.date, c.date) << c.day << "/" << c.month << "/" << c.year;
  }
  EXPECT_EQ(typedDateMessage({S::notADate, {}}, first, last, en()), QStringLiteral("That isn't a date."));
  EXPECT_EQ(typedDateMessage({S::outOfRange, {}}, first, last, en()),
            QStringLiteral("Pick a day from 1 Jan 2026 to 31 Dec 2030."));
  // A half-typed date draws no message, so nothing is reported while the user is still typing.
  EXPECT_EQ(typedDateMessage({S::incomplete, {}}, first, last, en()), std::nullopt);
}

TEST(RangePickerRulesTest, TwoTapsMakeASpan) {
  const QDate may3(2026, 5, 3), may10(2026, 5, 10);
  DaySpan span{QDate(2026, 4, 1), QDate(2026, 4, 7)};
  span = tappedSpan(span, may10);  // a complete span starts anew
  EXPECT_EQ(span, (DaySpan{may10, std::nullopt}));
  // Neither result is stored, so this tap and the next both start from the open span that begins
  // on 10 May.
  EXPECT_EQ(tappedSpan(span, may3), (DaySpan{may3, may10}));   // an earlier day becomes the start
  EXPECT_EQ(tappedSpan(span, may10), (DaySpan{may10, may10}));  // the same day: one day
  // Both ends count, so a single day is 1 and never 0. The check after this one spans only 47
  // hours from midnight to midnight, because the clocks go forward; whole days of 24 hours would
  // come out one short.
  EXPECT_EQ(spanDayCount(may10, may10), 1);
  // Across the spring clock change in London (29 March 2026) every calendar day counts.
  EXPECT_EQ(spanDayCount(QDate(2026, 3, 28), QDate(2026, 3, 30)), 3);

  // The month is written once when both ends share it, and no year is shown. Sharing means the
  // same month of the same year: March 2025 to March 2026 must not shrink to one "Mar".
  EXPECT_EQ(spanText(QDate(2025, 12, 28), QDate(2026, 1, 3), QStringLiteral("en")),
            QStringLiteral("28 Dec \u2013 3 Jan"));
  EXPECT_EQ(spanText(QDate(2026, 3, 3), QDate(2026, 3, 9), QStringLiteral("en")), QStringLiteral("3 \u2013 9 Mar"));
  EXPECT_EQ(spanText(QDate(2025, 3, 3), QDate(2026, 3, 9), QStringLiteral("en")),
            QStringLiteral("3 Mar \u2013 9 Mar"));  // a year apart: both months
  EXPECT_EQ(en().pickerRangeDays(QStringLiteral("3 \u2013 9 Mar"), 7), QStringLiteral("3 \u2013 9 Mar · 7 days"));
  EXPECT_EQ(en().pickerRangeDays(QStringLiteral("9 Mar"), 1), QStringLiteral("9 Mar · 1 day"));

  // The bound's month counts whole: a bound on 17 or 30 of a month still leads back to the 1st of
  // that month.
  EXPECT_EQ(earlierMonths(QDate(2026, 5, 1), QDate(2026, 2, 17)), QDate(2026, 2, 1));
  EXPECT_EQ(earlierMonths(QDate(2026, 5, 1), QDate(2026, 4, 30)), QDate(2026, 4, 1));
  // Both end months are in the list, each as its 1st, and the run carries on over the new year.
  EXPECT_EQ(monthsBetween(QDate(2025, 11, 20), QDate(2026, 2, 3)),
            QList<QDate>({QDate(2025, 11, 1), QDate(2025, 12, 1), QDate(2026, 1, 1), QDate(2026, 2, 1)}));
}

TEST(DateWheelsRulesTest, DayHeldInMonthAndBounds) {
  const QDate first(1920, 1, 1), last(2026, 6, 15);
  EXPECT_EQ(clampDay(QDate(2027, 1, 1), first, last), last);
  EXPECT_EQ(clampDay(QDate(1900, 1, 1), first, last), first);
  const struct {
    int day, month, year;
    int expectedDay;
    bool cut;
    QDate picked;
  } cases[] = {
      {31, 2, 2027, 28, true, QDate(2027, 2, 28)},    // 31 January turned to February (over last: clamped)
      {31, 2, 2024, 29, true, QDate(2024, 2, 29)},    // a leap year keeps the 29th
      {29, 2, 2023, 28, true, QDate(2023, 2, 28)},    // 29 February turned to a common year
      {15, 8, 2026, 15, false, last},                  // past the last day: the bound is reported
      {10, 3, 1990, 10, false, QDate(1990, 3, 10)},
  };
  for (const auto& c : cases) {
    // The day is first cut to the month's length, then held to the bounds; dayCut reports only the
    // first step. 15 August 2026 therefore keeps day 15 uncut while picked becomes 15 June. The
    // 2027 row needs the later bound, since 28 February 2027 lies past last and would be replaced
    // by it, hiding the cut.
    const WheelsDay w = wheelsDay(c.day, c.month, c.year, first, c.year == 2027 ? QDate(2030, 1, 1) : last);
    EXPECT_EQ(w.day, c.expectedDay);
    EXPECT_EQ(w.dayCut, c.cut);
    EXPECT_EQ(w.picked, c.picked) << c.day << "/" << c.month << "/" << c.year;
  }
  EXPECT_EQ(formatWallPattern(WallTime(QDate(2000, 2, 1)), QStringLiteral("MMMM"), QStringLiteral("de")),
            QStringLiteral("Februar"));
  // Arabic dates keep the digits 0-9 and take the Arabic comma.
  const QString ar = formatWallPattern(WallTime(QDate(2026, 12, 19), QTime(9, 5)), QStringLiteral("EEE d MMM, HH:mm"),
                                       QStringLiteral("ar"));
  EXPECT_TRUE(ar.contains(QStringLiteral("19")) && ar.contains(QStringLiteral("09:05"))) << ar.toStdString();
  EXPECT_TRUE(ar.contains(QChar(0x060C))) << ar.toStdString();
  // Catches a text that gains the Arabic comma but keeps the pattern's own one as well.
  EXPECT_FALSE(ar.contains(QLatin1Char(','))) << ar.toStdString();
  // A pattern is followed as written, order and comma included, whereas a skeleton such as "yMd"
  // only names the fields and leaves their order to the language.
  EXPECT_EQ(formatWallPattern(WallTime(QDate(2026, 12, 19)), QStringLiteral("d MMM, yyyy"), QStringLiteral("en")),
            QStringLiteral("19 Dec, 2026"));
}

TEST(DayNavigatorRulesTest, RelativeNames) {
  const QDate today(2026, 3, 28);
  const struct {
    QDate day;
    const char* text;
  } cases[] = {
      {today, "Today"},
      {QDate(2026, 3, 29), "Tomorrow"},   // across the clock change: still one calendar day
      {QDate(2026, 3, 27), "Yesterday"},
      {QDate(2026, 3, 26), "2 days ago"},
      {QDate(2026, 3, 31), "In 3 days"},
  };
  // The count is signed, so 26 March is -2 and 31 March is 3; 0, 1 and -1 have words of their own.
  for (const auto& c : cases)
    EXPECT_EQ(relativeDayText(daysFromToday(c.day, today), en()), QString::fromUtf8(c.text));
}

TEST(TimePickerRulesTest, TwelveHourClock) {
  // The first flag asks for minutes instead of hours, the second for the 24-hour clock.
  const auto hours = dialEntries(false, false);
  ASSERT_EQ(hours.size(), 12u);
  // 14:37: "2" in the box, the hand on the 2; in minutes no number is selected.
  EXPECT_EQ(hourBoxText(14, false), QStringLiteral("2"));
  // The selection is a position in the list passed in, so the label has to be read from that same
  // list.
  EXPECT_EQ(hours[size_t(*selectedDialEntry(hours, false, false, 14, 37))].label, QStringLiteral("2"));
  const auto minutes = dialEntries(true, false);
  // 37 lies between two numbers and is not rounded to 35, so nothing is highlighted.
  EXPECT_EQ(selectedDialEntry(minutes, true, false, 14, 37), std::nullopt);
  EXPECT_EQ(minutes[size_t(*selectedDialEntry(minutes, true, false, 14, 35))].label, QStringLiteral("35"));
  // 00:15: the box shows 12 and the 12 is selected; PM makes it 12:15.
  EXPECT_EQ(hourBoxText(0, false), QStringLiteral("12"));
  EXPECT_EQ(hours[size_t(*selectedDialEntry(hours, false, false, 0, 15))].label, QStringLiteral("12"));
  // The flag is true for PM. The hour is taken modulo 12 and 12 is added for PM: 15 turned to AM
  // is 3, and choosing the half already set changes nothing.
  EXPECT_EQ(hourAfterDayPeriod(0, true), 12);
  EXPECT_EQ(hourAfterDayPeriod(12, true), 12);
  EXPECT_EQ(hourAfterDayPeriod(15, false), 3);
  EXPECT_EQ(hourAfterDayPeriod(3, false), 3);
  // The 12 is noon in PM and midnight in AM.
  EXPECT_EQ(hourFromDial(12, false, true), 12);
  EXPECT_EQ(hourFromDial(12, false, false), 0);
  // The dial's 12 counts as 0 before the half day is added, so 12 in PM is 0 + 12 and 7 in PM is 7
  // + 12 = 19.
  EXPECT_EQ(hourFromDial(7, false, true), 19);
  // U+202F, a narrow no-break space, stands before PM; an ordinary space would not compare equal.
  EXPECT_EQ(formatPickedTime(14, 5, false, QStringLiteral("en")), QStringLiteral("2:05\u202fPM"));
}

// A time the app writes with the language's hour-and-minute form reads as the picker wrote it: the
// platform's clock decides 12 or 24 hours, in every language.
TEST(TimePickerRulesTest, TimesReadOnTheClockThePickerUses) {
  struct Case {
    bool clock24;
    const char* language;
    // Null where only the agreement of the two formatters is checked, not the exact words for the
    // half of the day.
    const char* written;
  } cases[] = {
      {true, "en", "18:00"}, {false, "en", "6:00\u202fPM"}, {true, "de", "18:00"}, {true, "ar", "18:00"},
      {true, "fr", "18:00"}, {false, "es", nullptr},         {false, "ar", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.clock24 ? " 24h" : " 12h"));
    setUses24HourClockOverride(c.clock24);
    const QString language = QString::fromLatin1(c.language);
    // In a skeleton "j" stands for the preferred hour form, so one skeleton can give 18:00 or 6:00
    // PM depending on the override.
    const QString written = formatWallSkeleton(WallTime(QDate(2026, 3, 2), QTime(18, 0)), QStringLiteral("jm"), language);
    EXPECT_EQ(written, formatPickedTime(18, 0, c.clock24, language));
    if (c.written) EXPECT_EQ(written, QString::fromUtf8(c.written));
  }
  // Without this the last row's 12-hour clock would stay set for tests that run later in the same
  // process. The checks in the loop are EXPECTs, which don't leave the test, so this is reached
  // after a failed row too.
  setUses24HourClockOverride(std::nullopt);
}

TEST(TimePickerRulesTest, TwentyFourHourClock) {
  const auto hours = dialEntries(false, true);
  ASSERT_EQ(hours.size(), 24u);
  // Looks entries up by label, because a slot alone is not unique here: 12 and 00 share one.
  auto find = [&](const QString& label) {
    for (const DialEntry& e : hours)
      if (e.label == label) return e;
    return DialEntry{};
  };
  // The 24 hours stand on two rings. 12 and 00 both point straight up at slot 0, and only the
  // radius tells them apart.
  EXPECT_EQ(find(QStringLiteral("12")), (DialEntry{12, QStringLiteral("12"), 0, kDialOuterRadius}));
  EXPECT_EQ(find(QStringLiteral("00")), (DialEntry{0, QStringLiteral("00"), 0, kDialInnerRadius}));
  EXPECT_EQ(find(QStringLiteral("15")).slot, 3);
  EXPECT_EQ(hourFromDial(0, true, false), 0);
  EXPECT_EQ(hourBoxText(7, true), QStringLiteral("07"));
  // Hours 0 and 12 point the same way, so the selection must go by the hour itself and not by the
  // hand's angle.
  EXPECT_EQ(hours[size_t(*selectedDialEntry(hours, false, true, 0, 0))].label, QStringLiteral("00"));
  EXPECT_EQ(hours[size_t(*selectedDialEntry(hours, false, true, 12, 0))].label, QStringLiteral("12"));
  EXPECT_EQ(formatPickedTime(9, 7, true, QStringLiteral("en")), QStringLiteral("09:07"));
  // Slots run clockwise from the top, with y growing downwards. The expected points put the centre
  // at (120, 120) and the outer radius at 96: the top is 120 - 96 = 24 and slot 3 is 120 + 96 =
  // 216. The tolerance allows for rounding in the floating-point arithmetic.
  const QPointF top = dialPoint(0, kDialOuterRadius), three = dialPoint(3, kDialOuterRadius);
  EXPECT_NEAR(top.x(), 120, 1e-9);
  EXPECT_NEAR(top.y(), 24, 1e-9);
  EXPECT_NEAR(three.x(), 216, 1e-9);
  EXPECT_NEAR(three.y(), 120, 1e-9);
}

}  // namespace
}  // namespace app
