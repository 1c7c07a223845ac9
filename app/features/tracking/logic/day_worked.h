#pragma once
// The time a day's route counts as worked. On today's route a shift carried over from an earlier day
// counts from the organisation's midnight on, so the head tells what was worked today.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/pauses/work_pause.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace app {

// Whether the shift began before the organisation's midnight that opens `day`.
[[nodiscard]] bool begunBeforeDay(const Shift& shift, const QDate& day);

// The shift's active time from `from` to its clock-out, or to `now` while it runs, less the part in
// that span of each finished pause in `pauses` and of the shift's own running pause. Never more than
// its whole active time.
[[nodiscard]] std::chrono::microseconds activeFrom(const Shift& shift, const pobi::Instant& from,
                                                   const pobi::Instant& now, const QList<WorkPause>& pauses);

// What the route of `day` counts as worked: every shift whole, except on today, where one begun
// before the organisation's midnight counts from it, with its pauses (`pauses` by shift id).
[[nodiscard]] std::chrono::microseconds workedOnDay(const QList<Shift>& shifts, const QDate& day, bool today,
                                                    const pobi::Instant& now,
                                                    const QHash<QString, QList<WorkPause>>& pauses);

}  // namespace app
