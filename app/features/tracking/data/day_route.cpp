/*
 * Answers questions about one worker's day from two things: the shifts, which set the order, and a
 * hash of pings keyed by shift id. A shift missing from the hash counts as having no pings.
 * latestPing works on the list allPings joins, and withPings fills a copy of the route from a
 * wider hash.
 */
#include "app/features/tracking/data/day_route.h"

namespace app {

QList<LocationPing> WorkerDayRoute::allPings() const {
  QList<LocationPing> out;
  for (const Shift& s : shifts) out << pings.value(s.id());
  return out;
}

bool WorkerDayRoute::isOnTheClock() const {
  return std::any_of(shifts.begin(), shifts.end(), [](const Shift& s) { return s.isActive(); });
}

std::optional<LocationPing> WorkerDayRoute::latestPing() const {
  std::optional<LocationPing> latest;
  for (const LocationPing& p : allPings())
    if (!latest || p.recordedAt() >= latest->recordedAt()) latest = p;
  return latest;
}

WorkerDayRoute WorkerDayRoute::withPings(const QHash<QString, QList<LocationPing>>& all) const {
  WorkerDayRoute route{workerId, name, shifts, {}};
  for (const Shift& s : shifts)
    if (all.contains(s.id())) route.pings.insert(s.id(), all.value(s.id()));
  return route;
}

// A clock-in at 09:00:10 with a clock-out at 09:00:50 gives 40 / 60 = 0 whole minutes and is left
// out. A shift still running stays, however short.
QList<Shift> drawableShifts(const QList<Shift>& shifts) {
  QList<Shift> kept;
  for (const Shift& s : shifts) {
    // Whole minutes cut toward zero: a clock-in and out inside the same minute drew no route.
    const bool blink = !s.isActive() && s.clockOutAt() &&
                       (s.clockOutAt()->epochMicros() - s.clockInAt().epochMicros()) / 60'000'000 == 0;
    if (!blink) kept << s;
  }
  return kept.isEmpty() ? shifts : kept;
}

}  // namespace app
