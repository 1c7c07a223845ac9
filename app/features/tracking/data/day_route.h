#pragma once
// A worker's route of one organisation day: their shifts in clock-in order and each shift's pings.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/tracking/data/location_ping.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace app {

struct WorkerDayRoute {
  QString workerId;
  QString name;
  QList<Shift> shifts;
  // Shifts without pings have no entry.
  QHash<QString, QList<LocationPing>> pings;

  // Every shift's pings in the order of the shifts.
  [[nodiscard]] QList<LocationPing> allPings() const;
  [[nodiscard]] bool isOnTheClock() const;
  // The latest recorded; of equal times the later one in allPings().
  [[nodiscard]] std::optional<LocationPing> latestPing() const;
  // The same route with these pings, kept for its own shifts only.
  [[nodiscard]] WorkerDayRoute withPings(const QHash<QString, QList<LocationPing>>& all) const;
};

// The shifts a map draws: not the finished ones that lasted under a minute, unless that leaves none.
[[nodiscard]] QList<Shift> drawableShifts(const QList<Shift>& shifts);

}  // namespace app
