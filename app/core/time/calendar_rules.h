#pragma once
// The rules of the date pickers, apart from their views: the layout of a month grid, stepping and
// typing a day within bounds, the two-tap span of the range picker, the clamp of the date wheels and
// the relative name of a day. All days are calendar days (QDate); nothing here knows a time zone.

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

[[nodiscard]] QDate firstOfMonth(QDate day);
[[nodiscard]] int daysInMonth(int year, int month);

// One month laid out in weeks that begin on `firstDayOfWeek` (0 Sunday .. 6 Saturday).
struct MonthGridLayout {
  QDate month;            // the first day of the month
  int leadingBlanks = 0;  // empty cells before the 1st
  int rows = 0;           // 4 to 6 week rows
  // The day number in a cell, or 0 for an empty cell.
  [[nodiscard]] int dayAt(int row, int column) const;
};
[[nodiscard]] MonthGridLayout monthGridLayout(QDate anyDayOfMonth, int firstDayOfWeek);

// A day that may be picked: not before `first`, not after `last`.
[[nodiscard]] bool dayOffered(QDate day, QDate first, QDate last);
// Whether the month arrows may move off `month` (its first day) within the bounds.
[[nodiscard]] bool canShowEarlierMonth(QDate month, QDate first);
[[nodiscard]] bool canShowLaterMonth(QDate month, QDate last);

// The day `days` after the pick (else the initial day, else today), when it may be picked.
[[nodiscard]] std::optional<QDate> steppedDay(std::optional<QDate> picked, std::optional<QDate> initial, QDate today,
                                              int days, QDate first, QDate last);
// Days an arrow key steps by (Qt::Key_Left ..), mirrored left and right in right-to-left text.
[[nodiscard]] std::optional<int> arrowKeyStep(int key, Qt::LayoutDirection direction);

// The check of a date typed into day, month and year boxes.
struct TypedDate {
  enum class State { incomplete, notADate, outOfRange, accepted };
  State state = State::incomplete;
  QDate date;  // the accepted date
};
[[nodiscard]] TypedDate checkTypedDate(const QString& day, const QString& month, const QString& year, QDate first,
                                       QDate last);
// The message under the boxes for a check, or none.
[[nodiscard]] std::optional<QString> typedDateMessage(const TypedDate& typed, QDate first, QDate last,
                                                      const AppLocalizations& texts);

// A span of days picked with two taps; no end while only its first day is tapped.
struct DaySpan {
  QDate start;
  std::optional<QDate> end;
  bool operator==(const DaySpan&) const = default;
};
// A complete span starts anew at the tapped day; an open one ends there (or the tapped day starts
// it, when it lies before its start).
[[nodiscard]] DaySpan tappedSpan(const DaySpan& span, QDate day);
// Calendar days from `start` to `end`, both counted.
[[nodiscard]] qint64 spanDayCount(QDate start, QDate end);
// "3 – 9 Mar" within one month, else "28 Dec – 3 Jan"; no year.
[[nodiscard]] QString spanText(QDate start, QDate end, const QString& localeName);
// The first days of the months from `from`'s month to `last`'s month, both included.
[[nodiscard]] QList<QDate> monthsBetween(QDate from, QDate last);
// Three months before `from`, never before `firstMonth`.
[[nodiscard]] QDate earlierMonths(QDate from, QDate firstMonth);

// The date wheels' day: the nearer bound when outside them.
[[nodiscard]] QDate clampDay(QDate day, QDate first, QDate last);
// After a wheel turned: the day held within its month, and the picked day within the bounds.
struct WheelsDay {
  int day = 1;
  bool dayCut = false;  // the day was past the month's end and was set to its last day
  QDate picked;
};
[[nodiscard]] WheelsDay wheelsDay(int day, int month, int year, QDate first, QDate last);

// Calendar days from `today` to `day`: negative for earlier days.
[[nodiscard]] qint64 daysFromToday(QDate day, QDate today);
// "Today", "Tomorrow", "Yesterday", "3 days ago", "In 3 days".
[[nodiscard]] QString relativeDayText(qint64 daysFromToday, const AppLocalizations& texts);

}  // namespace app
