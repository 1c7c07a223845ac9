/*
 * Turns a rule's time of day, weekdays and frequency into its next instant, and a rule into words.
 * The search starts on the local day of the given instant, builds one candidate per day or month
 * through the zone, and takes the first that lies strictly later. Both public functions pass the
 * weekdays through the same helper, so stray and repeated days count in neither.
 */
#include "app/core/domain/tasks/logic/recurrence_math.h"

#include "app/core/time/calendar_rules.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace app {

namespace {

QTime parseTime(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  bool ok = false;
  int hour = parts.value(0).trimmed().toInt(&ok);
  // Hour and minute fall back separately: "x:30" gives 09:30, "7" gives 07:00, and "25:70" is
  // clamped to 23:59.
  if (!ok) hour = 9;
  int minute = parts.size() > 1 ? parts.value(1).trimmed().toInt(&ok) : 0;
  if (!ok) minute = 0;
  return QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
}

QList<int> validWeekdays(const QList<int>& weekdays) {
  QList<int> out;
  for (int d : weekdays)
    if (d >= 1 && d <= 7 && !out.contains(d)) out << d;
  std::sort(out.begin(), out.end());
  return out;
}

pobi::Instant at(const QDate& day, const QTime& time, const QString& zone) {
  return pobi::Instant::fromDateTime(wallToUtc(WallTime(day, time), zone));
}

QDate monthDay(int year, int month, int day) {
  return QDate(year, month, std::min(day, daysInMonth(year, month)));
}

}  // namespace

pobi::Instant nextRunAfter(const pobi::Instant& after, const QString& timeOfDay, const QList<int>& weekdays,
                           RecurrenceFreq frequency, const QString& zone) {
  (void)zoneNamed(zone);  // an unknown zone fails here
  const QDate date = orgLocal(after, zone).date();
  const QTime time = parseTime(timeOfDay);
  const QList<int> days = validWeekdays(weekdays);

  if (frequency == RecurrenceFreq::monthly) {
    const int day = date.day();
    QDate first(date.year(), date.month(), 1);
    // Months are counted from the first and the wanted day is clamped afresh each time, so a short
    // month leaves no trace: from the 31st of January it tries the end of February, then 31 March.
    for (int k = 0;; ++k) {
      const QDate month = first.addMonths(k);
      const pobi::Instant candidate = at(monthDay(month.year(), month.month(), day), time, zone);
      if (candidate > after) return candidate;
    }
  }
  if (frequency == RecurrenceFreq::weekly && !days.isEmpty()) {
    // Eight days, because the starting weekday comes round again at i = 7: with only Monday listed
    // and Monday's time already past, the run falls on the next Monday.
    for (int i = 0; i <= 7; ++i) {
      const QDate d = date.addDays(i);
      const pobi::Instant candidate = at(d, time, zone);
      if (candidate > after && days.contains(d.dayOfWeek())) return candidate;
    }
    return at(date.addDays(7), time, zone);
  }
  // A weekly rule without a usable weekday steps in sevens and so keeps the starting weekday.
  const int step = frequency == RecurrenceFreq::weekly ? 7 : 1;
  for (QDate d = date;; d = d.addDays(step)) {
    const pobi::Instant candidate = at(d, time, zone);
    if (candidate > after) return candidate;
  }
}

QString describeRecurrence(const TaskRecurrence& rule, const AppLocalizations& l10n) {
  QString freq;
  if (rule.interval == 1) {
    freq = label(rule.freq, l10n);
  } else {
    switch (rule.freq) {
      case RecurrenceFreq::daily: freq = l10n.taskEveryNDays(rule.interval); break;
      case RecurrenceFreq::weekly: freq = l10n.taskEveryNWeeks(rule.interval); break;
      case RecurrenceFreq::monthly: freq = l10n.taskEveryNMonths(rule.interval); break;
    }
  }
  const QList<int> days = validWeekdays(rule.weekdays);
  if (rule.freq == RecurrenceFreq::weekly && !days.isEmpty()) {
    QStringList names;
    // 1 January 2024 was a Monday.
    for (int d : days) names << formatWallPattern(WallTime(QDate(2024, 1, d)), QStringLiteral("EEE"), l10n.localeName());
    return l10n.taskRecurrenceOnDaysAt(freq, names.join(QStringLiteral(", ")), rule.timeOfDay);
  }
  return l10n.taskRecurrenceAt(freq, rule.timeOfDay);
}

}  // namespace app
