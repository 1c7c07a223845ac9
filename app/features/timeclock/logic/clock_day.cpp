/*
 * Sorts one day's shifts into running and finished, then goes through the members to find planned
 * people who never clocked in. The shifts are taken as given, with no check against the day, so
 * the caller must pass only those that belong to it. Running shifts are ordered by earliest start,
 * finished ones by latest end and missed members by name.
 */
#include "app/features/timeclock/logic/clock_day.h"

#include <algorithm>

namespace app {

ClockDay ClockDay::build(const QDate& day, int longShiftHours, const std::optional<QString>& viewerId,
                         const pobi::Instant& now, const QList<PlannedShift>& plans, const ProfilesById& members,
                         const QList<Shift>& shifts, const QString& zone) {
  ClockDay d;
  QSet<QString> clocked;
  for (const Shift& s : shifts) {
    (s.isActive() ? d.running_ : d.finished_).append(s);
    clocked.insert(s.workerId());
  }
  std::stable_sort(d.running_.begin(), d.running_.end(),
                   [](const Shift& a, const Shift& b) { return a.clockInAt() < b.clockInAt(); });
  auto endOf = [](const Shift& s) { return s.clockOutAt().value_or(s.clockInAt()); };
  std::stable_sort(d.finished_.begin(), d.finished_.end(),
                   [&endOf](const Shift& a, const Shift& b) { return endOf(a) > endOf(b); });

  const qint64 longMinutes = qint64(longShiftHours) * 60;
  for (const Shift& s : d.running_) {
    // Whole minutes, rounded down: with a limit of 10 hours, 599 minutes and 59 seconds is not yet
    // long, and 600 minutes is.
    const qint64 minutes = (now.epochMicros() - s.clockInAt().epochMicros()) / 60'000'000;
    if (minutes >= longMinutes) d.long_.insert(s.id());
  }

  const QDate plainDay(day.year(), day.month(), day.day());
  for (const Profile& member : members.values()) {
    // Any shift in the list, running or finished, clears a member.
    if (!member.active() || member.id() == viewerId || clocked.contains(member.id())) continue;
    std::optional<PlannedShift> earliest;
    for (const PlannedShift& plan : plans) {
      if (plan.workerId != member.id() || !plan.publishedAt || plan.dayIn(zone) != plainDay) continue;
      if (!earliest || plan.startsAt < earliest->startsAt) earliest = plan;
    }
    if (!earliest) continue;
    // Only the earliest plan is judged: a 09:00 start counts as missed from 09:15 on.
    if (!earliest->missedAt && earliest->startsAt.addSecs(kGraceSecs) > now) continue;
    d.missed_.append(MissedClockIn{member, *earliest});
  }
  std::stable_sort(d.missed_.begin(), d.missed_.end(), [](const MissedClockIn& a, const MissedClockIn& b) {
    return personName(&a.profile).toLower() < personName(&b.profile).toLower();
  });
  return d;
}

}  // namespace app
