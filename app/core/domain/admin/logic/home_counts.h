#pragma once
// Counts and layout numbers of the manager home, from the lists other parts of the app load.

#include "app/core/auth/profile.h"
#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// Running shifts that have lasted at least `hours` by `now`.
[[nodiscard]] int longShiftCount(const QList<Shift>& shifts, const pobi::Instant& now, int hours);
// Running shifts on a pause now; a finished shift that still carries a pause start is not one.
[[nodiscard]] int pausedCount(const QList<Shift>& shifts);
// The earliest end among the pay periods that hold `day` for the active people; none without any.
[[nodiscard]] std::optional<QDate> soonestPeriodEnd(const QList<Profile>& people, const QDate& day, int weekStart);
// "Oldest waiting 2 days · Ana": the task that has waited longest for approval (since it was done, else
// made), days counted on the organisation's calendar; `names` maps member ids to names. None when no
// task waits.
[[nodiscard]] std::optional<QString> oldestAwaitingLine(const QList<Task>& tasks, const QHash<QString, QString>& names,
                                                       const pobi::Instant& now, const AppLocalizations& t);
// "Ana · 3–5 Mar": who is away soonest among the waiting time-off requests, on the organisation's
// calendar (an end at midnight counts for the day before). None without requests.
[[nodiscard]] std::optional<QString> soonestTimeOffLine(const QList<Unavailability>& requests,
                                                       const QHash<QString, QString>& names, const AppLocalizations& t);
// "Ana · Tue": who asked last for a time change, and the weekday of the asked clock-in on the
// organisation's calendar. None without requests.
[[nodiscard]] std::optional<QString> newestTimeChangeLine(const QList<ShiftEditRequest>& requests,
                                                         const QHash<QString, QString>& names, const AppLocalizations& t);
// Columns of the home's tools: five on a desktop, else one per 220 points of width, two to four.
[[nodiscard]] int toolColumns(bool desktop, double width);
// The columns for `tiles` tools: no more rows than `toolColumns` gives, spread evenly over them, so
// the last row never holds one tile alone while a row above is full.
[[nodiscard]] int toolColumns(bool desktop, double width, int tiles);

}  // namespace app
