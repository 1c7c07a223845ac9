/*
 * Reduces lists that are already loaded to the numbers and short text lines of a home screen. The
 * counting functions scan once, and the line builders first pick one entry, then resolve a name
 * and format its time through OrgClock. Nothing is cached or changed, and the current time or day
 * is passed in wherever it matters. An unknown or blank name falls back to the localised "someone"
 * text.
 */
#include "app/core/domain/admin/logic/home_counts.h"

#include "app/core/domain/timesheets/logic/pay_cadence.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace app {

int longShiftCount(const QList<Shift>& shifts, const pobi::Instant& now, int hours) {
  // Widened before multiplying because the limit is in microseconds: 10 hours is 36,000,000,000,
  // beyond a 32-bit int. A shift exactly at the limit counts.
  const qint64 limit = qint64(hours) * 3600 * 1'000'000;
  return int(std::count_if(shifts.begin(), shifts.end(), [&](const Shift& s) {
    return s.status() == ShiftStatus::active && now.epochMicros() - s.clockInAt().epochMicros() >= limit;
  }));
}

int pausedCount(const QList<Shift>& shifts) {
  return int(std::count_if(shifts.begin(), shifts.end(), [](const Shift& s) { return s.isPaused(); }));
}

std::optional<QDate> soonestPeriodEnd(const QList<Profile>& people, const QDate& day, int weekStart) {
  std::optional<QDate> soonest;
  for (const Profile& p : people) {
    if (!p.active()) continue;
    const std::optional<QDate> anchor = p.payCycleAnchor() ? std::optional(p.payCycleAnchor()->date()) : std::nullopt;
    // Each person's own cycle settings decide the period around the day, so people on different
    // cycles can give different ends and the smallest is kept.
    const QDate end = PayCadence::fallback(anchor, p.payCycleType(), std::nullopt, p.payCycleN(), day, weekStart)
                          .periodContaining(day)
                          .end;
    if (!soonest || end < *soonest) soonest = end;
  }
  return soonest;
}

int toolColumns(bool desktop, double width) {
  if (desktop) return 5;
  // A width of 700 gives 700 / 220 = 3.18, floored to 3; 300 gives 1, raised to 2.
  return std::clamp(int(std::floor(width / 220)), 2, 4);
}

int toolColumns(bool desktop, double width, int tiles) {
  const int most = toolColumns(desktop, width);
  if (tiles <= 0) return most;
  // Both divisions round up. With 6 tiles and at most 5 columns, rows = 10 / 5 = 2 and columns = 7
  // / 2 = 3, giving two rows of three instead of five and one. The early return above keeps rows
  // from being zero.
  const int rows = (tiles + most - 1) / most;
  return (tiles + rows - 1) / rows;
}

std::optional<QString> oldestAwaitingLine(const QList<Task>& tasks, const QHash<QString, QString>& names,
                                          const pobi::Instant& now, const AppLocalizations& t) {
  const Task* oldest = nullptr;
  std::optional<pobi::Instant> oldestSince;
  for (const Task& task : tasks) {
    if (task.status != TaskStatus::awaitingApproval) continue;
    const std::optional<pobi::Instant> since = task.completedAt ? task.completedAt : task.createdAt;
    // Tasks without any start go last; among equal starts the first stays.
    if (!oldest || (since && (!oldestSince || *since < *oldestSince))) {
      oldest = &task;
      oldestSince = since;
    }
  }
  if (!oldest) return std::nullopt;
  const std::optional<QString> who = oldest->completedBy ? oldest->completedBy : oldest->assigneeId;
  QString name = who ? names.value(*who).trimmed() : QString();
  if (name.isEmpty()) name = t.homeSomeone();
  if (!oldestSince) return name;
  // Calendar dates are subtracted, not elapsed hours: a task from 23:00 seen at 01:00 the next day
  // is 1 day old. Zero or a negative difference reads as today.
  const qint64 days = OrgClock::local(*oldestSince).date().daysTo(OrgClock::local(now).date());
  const QString age = days > 0 ? t.homeAgeDays(days) : t.homeAgeToday();
  return t.homeOldestWaiting(age, name);
}

std::optional<QString> soonestTimeOffLine(const QList<Unavailability>& requests, const QHash<QString, QString>& names,
                                          const AppLocalizations& t) {
  const Unavailability* soonest = nullptr;
  // The strict comparison keeps the first request in the list when starts are equal.
  for (const Unavailability& r : requests)
    if (!soonest || r.startsAt < soonest->startsAt) soonest = &r;
  if (!soonest) return std::nullopt;
  QString name = names.value(soonest->workerId).trimmed();
  if (name.isEmpty()) name = t.homeSomeone();
  const QDate first = OrgClock::local(soonest->startsAt).date();
  // The end is exclusive, so one microsecond is taken off: an end at midnight starting the 6th
  // gives the 5th as last day.
  const QDate last = OrgClock::local(pobi::Instant::fromEpochMicros(soonest->endsAt.epochMicros() - 1)).date();
  const QString locale = t.localeName();
  auto fmt = [&](const QDate& d, const char* pattern) {
    return formatWallPattern(WallTime(d), QString::fromLatin1(pattern), locale);
  };
  QString when = fmt(first, "d MMM");
  // Within one month the month is written once; otherwise both dates carry it, as in "30 Mar – 2
  // Apr". A single day keeps the plain form.
  if (last > first)
    when = first.year() == last.year() && first.month() == last.month()
               ? fmt(first, "d") + QChar(0x2013) + fmt(last, "d MMM")
               : fmt(first, "d MMM") + QStringLiteral(" \u2013 ") + fmt(last, "d MMM");
  // Name and date are isolated separately so that mixed writing directions do not reorder the
  // sentence around them.
  return t.homeWhoWhen(isolatedRun(locale, name), isolatedRun(locale, when));
}

std::optional<QString> newestTimeChangeLine(const QList<ShiftEditRequest>& requests,
                                            const QHash<QString, QString>& names, const AppLocalizations& t) {
  const ShiftEditRequest* newest = nullptr;
  for (const ShiftEditRequest& r : requests)
    if (!newest || newest->createdAt < r.createdAt) newest = &r;
  if (!newest) return std::nullopt;
  QString name = names.value(newest->requestedBy).trimmed();
  if (name.isEmpty()) name = t.homeSomeone();
  const QString l = t.localeName();
  return t.homeWhoWhen(isolatedRun(l, name),
                       isolatedRun(l, formatWallPattern(OrgClock::local(newest->requestedClockInAt), QStringLiteral("E"), l)));
}

}  // namespace app
