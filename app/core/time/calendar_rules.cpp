/*
 * Works out what the date pickers show and accept, using plain functions that take all they need
 * as arguments and keep no state. Bounds are inclusive everywhere, and dayOffered is the test that
 * stepping and typing share. Out-of-range days are refused there, while the wheels move them to
 * the nearer bound with clampDay. Month comparisons first reduce both sides to the 1st with
 * firstOfMonth, so the day within a month never affects them.
 */
#include "app/core/time/calendar_rules.h"

#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace app {

QDate firstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

// Gives 0 for a month or year QDate does not accept; wheelsDay needs at least 1 here, as
// std::clamp requires its low limit not to exceed its high one.
int daysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

int MonthGridLayout::dayAt(int row, int column) const {
  // With 5 leading blanks, row 0 column 5 gives 5 - 5 + 1 = 1, the 1st, and column 4 gives 0, an
  // empty cell.
  const int n = 7 * row + column - leadingBlanks + 1;
  return n < 1 || n > month.daysInMonth() ? 0 : n;
}

// March 2025 begins on a Saturday (6). With weeks from Monday (1), the blanks are (6 - 1 + 7) % 7
// = 5, and 5 + 31 = 36 cells need a sixth row. The added 7 keeps the remainder from going
// negative.
MonthGridLayout monthGridLayout(QDate anyDayOfMonth, int firstDayOfWeek) {
  MonthGridLayout g;
  g.month = firstOfMonth(anyDayOfMonth);
  // Qt counts Monday 1 .. Sunday 7; Sunday becomes 0 so it lines up with the locale's index.
  g.leadingBlanks = (g.month.dayOfWeek() % 7 - firstDayOfWeek + 7) % 7;
  while (7 * g.rows < g.leadingBlanks + g.month.daysInMonth()) ++g.rows;
  return g;
}

bool dayOffered(QDate day, QDate first, QDate last) { return day >= first && day <= last; }

bool canShowEarlierMonth(QDate month, QDate first) { return firstOfMonth(month) > firstOfMonth(first); }

bool canShowLaterMonth(QDate month, QDate last) { return firstOfMonth(month) < firstOfMonth(last); }

std::optional<QDate> steppedDay(std::optional<QDate> picked, std::optional<QDate> initial, QDate today, int days,
                                QDate first, QDate last) {
  const QDate base = picked ? *picked : initial ? *initial : today;
  const QDate candidate = base.addDays(days);
  // A step past a bound is dropped rather than shortened, so a week's step three days before the
  // last day does nothing.
  if (!dayOffered(candidate, first, last)) return std::nullopt;
  return candidate;
}

std::optional<int> arrowKeyStep(int key, Qt::LayoutDirection direction) {
  // Only left and right follow the text direction: in right-to-left text Left gives +1, while Up
  // and Down remain a week back and forward.
  const int forward = direction == Qt::RightToLeft ? -1 : 1;
  switch (key) {
    case Qt::Key_Left: return -forward;
    case Qt::Key_Right: return forward;
    case Qt::Key_Up: return -7;
    case Qt::Key_Down: return 7;
    default: return std::nullopt;
  }
}

TypedDate checkTypedDate(const QString& day, const QString& month, const QString& year, QDate first, QDate last) {
  bool dayOk = false, monthOk = false, yearOk = false;
  const int d = day.toInt(&dayOk);
  const int m = month.toInt(&monthOk);
  const int y = year.toInt(&yearOk);
  // Tested before the date itself, so a half-typed year such as "20" counts as incomplete and
  // shows no message yet.
  if (!dayOk || !monthOk || !yearOk || year.size() < 4) return {};
  // QDate refuses 31 April and 29 February of a common year outright.
  const QDate date = m >= 1 && m <= 12 && d >= 1 ? QDate(y, m, d) : QDate();
  if (!date.isValid()) return {TypedDate::State::notADate, {}};
  if (!dayOffered(date, first, last)) return {TypedDate::State::outOfRange, {}};
  return {TypedDate::State::accepted, date};
}

std::optional<QString> typedDateMessage(const TypedDate& typed, QDate first, QDate last,
                                        const AppLocalizations& texts) {
  switch (typed.state) {
    case TypedDate::State::notADate: return texts.pickerTypedNotADate();
    case TypedDate::State::outOfRange: {
      const QString pattern = QStringLiteral("d MMM y");
      return texts.pickerTypedOutOfRange(formatWallPattern(WallTime(first), pattern, texts.localeName()),
                                         formatWallPattern(WallTime(last), pattern, texts.localeName()));
    }
    case TypedDate::State::incomplete:
    case TypedDate::State::accepted: return std::nullopt;
  }
  return std::nullopt;
}

DaySpan tappedSpan(const DaySpan& span, QDate day) {
  // With only the 10th tapped, the 7th gives 7 to 10 and the 10th again gives a one-day span; a
  // third tap drops both ends.
  if (span.end) return {day, std::nullopt};
  if (day < span.start) return {day, span.start};
  return {span.start, day};
}

qint64 spanDayCount(QDate start, QDate end) { return start.daysTo(end) + 1; }

QString spanText(QDate start, QDate end, const QString& localeName) {
  // The year is compared too, so March of one year to March of the next still names the month on
  // both sides.
  const bool oneMonth = start.year() == end.year() && start.month() == end.month();
  return formatWallPattern(WallTime(start), oneMonth ? QStringLiteral("d") : QStringLiteral("d MMM"), localeName) +
         QStringLiteral(" \u2013 ") + formatWallPattern(WallTime(end), QStringLiteral("d MMM"), localeName);
}

QList<QDate> monthsBetween(QDate from, QDate last) {
  QList<QDate> out;
  // Stepping from the 1st keeps each entry on a 1st; a start month after the last month gives an
  // empty list.
  for (QDate m = firstOfMonth(from); m <= firstOfMonth(last); m = m.addMonths(1)) out << m;
  return out;
}

QDate earlierMonths(QDate from, QDate firstMonth) {
  return std::max(firstOfMonth(from).addMonths(-3), firstOfMonth(firstMonth));
}

QDate clampDay(QDate day, QDate first, QDate last) {
  if (day > last) return last;
  if (day < first) return first;
  return day;
}

WheelsDay wheelsDay(int day, int month, int year, QDate first, QDate last) {
  WheelsDay out;
  const int count = daysInMonth(year, month);
  out.dayCut = day > count;
  // Day 31 in April becomes 30 with dayCut set. The bounds then alter only `picked`, so `day` can
  // differ from the picked date's day.
  out.day = std::clamp(day, 1, count);
  out.picked = clampDay(QDate(year, month, out.day), first, last);
  return out;
}

qint64 daysFromToday(QDate day, QDate today) { return today.daysTo(day); }

QString relativeDayText(qint64 days, const AppLocalizations& texts) {
  if (days == 0) return texts.pickerToday();
  if (days == 1) return texts.dayTomorrow();
  if (days == -1) return texts.dayYesterday();
  if (days < 0) return texts.dayAgo(-days);
  return texts.dayInDays(days);
}

}  // namespace app
