/*
 * Works out figures for the manager's home from the lists, day and width passed in, and keeps no
 * state of its own.
 */
#include "app/features/admin/logic/home_counts.h"

#include "app/features/timesheets/logic/pay_cadence.h"

#include <algorithm>
#include <cmath>

namespace app {

// Hours widen to 64 bits before multiplying: 10 hours is 36,000,000,000 microseconds, beyond a
// 32-bit int. A shift exactly at the limit counts.
int longShiftCount(const QList<Shift>& shifts, const pobi::Instant& now, int hours) {
  const qint64 limit = qint64(hours) * 3600 * 1'000'000;
  return int(std::count_if(shifts.begin(), shifts.end(), [&](const Shift& s) {
    return s.status() == ShiftStatus::active && now.epochMicros() - s.clockInAt().epochMicros() >= limit;
  }));
}

int pausedCount(const QList<Shift>& shifts) {
  return int(std::count_if(shifts.begin(), shifts.end(), [](const Shift& s) { return s.isPaused(); }));
}

// Stays empty when nobody is active. Each person's own pay cycle is asked for the period around
// the day.
std::optional<QDate> soonestPeriodEnd(const QList<Profile>& people, const QDate& day, int weekStart) {
  std::optional<QDate> soonest;
  for (const Profile& p : people) {
    if (!p.active()) continue;
    const std::optional<QDate> anchor = p.payCycleAnchor() ? std::optional(p.payCycleAnchor()->date()) : std::nullopt;
    const QDate end = PayCadence::fallback(anchor, p.payCycleType(), std::nullopt, p.payCycleN(), day, weekStart)
                          .periodContaining(day)
                          .end;
    if (!soonest || end < *soonest) soonest = end;
  }
  return soonest;
}

// On a phone or tablet, 700 wide gives 3, while 300 gives 1 and is raised to 2.
int toolColumns(bool desktop, double width) {
  if (desktop) return 5;
  return std::clamp(int(std::floor(width / 220)), 2, 4);
}

}  // namespace app
