#pragma once
// Pure rules over planned shifts: repeats, clashes, planned totals, the clock-in of a plan and the
// worker's attendance, and the week a board or a provider shows. Nothing here reads the backend or
// the clock: the caller passes the present moment.

#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/time/work_clock.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace app {

class Shift;

// On which weekdays (1 Monday to 7 Sunday) a new shift repeats, and the last day a repeat may fall on.
struct RepeatRule {
  QSet<int> weekdays;
  QDate lastDay;
};

// Repeats are capped at this many days after the first occurrence.
inline constexpr int kRepeatMaxDays = 84;

// The first occurrence unchanged, then one pair per matching day after it up to the rule's last day
// (at most 84 days on): that day at the start's hour and minute, lasting as long as the first. Wall
// times in, wall times out; the caller places them in its zone, so an 08:00 shift stays at 08:00
// across a daylight-saving change.
[[nodiscard]] QList<std::pair<WallTime, WallTime>> expandRepeat(const WallTime& start, const WallTime& end,
                                                                const RepeatRule& rule);

// Whether the shift clashes with another shift of its worker in `existing`, leaving out the one with id
// `ignoreId` (the shift being edited). Open shifts never clash; touching ends do not clash.
[[nodiscard]] bool overlapsExisting(const PlannedShift& shift, const QList<PlannedShift>& existing,
                                    const std::optional<QString>& ignoreId);

struct WorkerHours {
  QString workerId;
  std::chrono::microseconds worked{0};

  bool operator==(const WorkerHours&) const = default;
};

// Planned worked time (length minus break) per worker, drafts included, open shifts left out; workers
// in the order they first appear.
[[nodiscard]] QList<WorkerHours> weeklyTotals(const QList<PlannedShift>& shifts);

// A clocked shift linked to the plan (whoever clocked it), else the earliest clock-in of the plan's
// worker from two hours before its start up to its end. A clocked shift that ended by the planned
// start does not count. Open shifts have none.
[[nodiscard]] std::optional<pobi::Instant> clockInFor(const PlannedShift& shift, const QList<Shift>& clocked);

enum class Attendance { upcoming, onTime, late, missed };

// Late means clocked in more than 15 minutes after the planned start; missed, no clock-in and either
// the backend marked the shift missed or those 15 minutes have passed.
[[nodiscard]] Attendance attendanceOf(const PlannedShift& shift, const QList<Shift>& clocked,
                                      const pobi::Instant& now);

// An open shift a worker may still take: published and not yet started.
[[nodiscard]] bool isClaimable(const PlannedShift& shift, const pobi::Instant& now);

// The week that begins on `firstDay`: from its midnight to the midnight seven calendar days later, both
// in the zone, so a week with a daylight-saving change lasts 167 or 169 hours. Throws UnknownTimeZone.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> weekWindow(QDate firstDay, const QString& zone);

}  // namespace app
