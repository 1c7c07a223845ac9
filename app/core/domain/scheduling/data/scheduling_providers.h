#pragma once
// What the scheduling screens watch: a week's planned shifts and absences, the day notes, templates,
// the worker's own shifts, open shifts and availability, the requests waiting for a decision, and
// the counts of the board and the manager's home. Writes invalidate what they changed; the schedule
// watchdog and the live watchdog's "nudges" invalidate them all.
#include "app/core/data/local_overrides.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>

#include <optional>

class QObject;

namespace app {

QCoro::Task<QList<PlannedShift>> readWeekSchedule(pobi::Ref& ref, QDate week);
QCoro::Task<QList<Unavailability>> readWeekUnavailability(pobi::Ref& ref, QDate week);
QCoro::Task<std::optional<DailyNote>> readDailyNote(pobi::Ref& ref, QDate day);
int countWeekDrafts(pobi::Ref& ref, QDate week);
QCoro::Task<QList<ShiftTemplate>> readShiftTemplates(pobi::Ref& ref);
QCoro::Task<QList<SwapRequest>> readOpenSwaps(pobi::Ref& ref);
QCoro::Task<QList<Unavailability>> readPendingTimeOff(pobi::Ref& ref);
QCoro::Task<QList<Unavailability>> readDecidedTimeOff(pobi::Ref& ref);
QCoro::Task<QList<Unavailability>> readMyUnavailability(pobi::Ref& ref);
QCoro::Task<QList<PlannedShift>> readOpenShifts(pobi::Ref& ref);
QCoro::Task<QList<PlannedShift>> readMySchedule(pobi::Ref& ref);
QCoro::Task<int> readMissedToday(pobi::Ref& ref);

// The 7 × 24 hours from the key's midnight in the viewer's zone; the key is a calendar date, so
// two values of one day are one member.
inline const pobi::FutureProviderFamily<QList<PlannedShift>, QDate> weekScheduleProvider{
    QStringLiteral("weekScheduleProvider"), readWeekSchedule, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<Unavailability>, QDate> weekUnavailabilityProvider{
    QStringLiteral("weekUnavailabilityProvider"), readWeekUnavailability, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<DailyNote>, QDate> dailyNoteProvider{
    QStringLiteral("dailyNoteProvider"), readDailyNote, pobi::Lifetime::autoDispose};
// The week's shifts without a publish time; 0 until the week has loaded.
inline const pobi::ProviderFamily<int, QDate> weekDraftCountProvider{QStringLiteral("weekDraftCountProvider"),
                                                                      countWeekDrafts, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<ShiftTemplate>> shiftTemplatesProvider{
    QStringLiteral("shiftTemplatesProvider"), readShiftTemplates, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<SwapRequest>> openSwapsProvider{QStringLiteral("openSwapsProvider"),
                                                                        readOpenSwaps};
inline const pobi::FutureProvider<QList<Unavailability>> pendingTimeOffProvider{
    QStringLiteral("pendingTimeOffProvider"), readPendingTimeOff};
inline const pobi::FutureProvider<QList<Unavailability>> decidedTimeOffProvider{
    QStringLiteral("decidedTimeOffProvider"), readDecidedTimeOff};
// The signed-in member's; empty without a profile, and nothing is read.
inline const pobi::FutureProvider<QList<Unavailability>> myUnavailabilityProvider{
    QStringLiteral("myUnavailabilityProvider"), readMyUnavailability};
inline const pobi::FutureProvider<QList<PlannedShift>> openShiftsProvider{QStringLiteral("openShiftsProvider"),
                                                                          readOpenShifts};
inline const pobi::FutureProvider<QList<PlannedShift>> myScheduleProvider{QStringLiteral("myScheduleProvider"),
                                                                          readMySchedule};
// Today's shifts (viewer's zone) the backend marked missed; it does not roll over to the next day
// by itself.
inline const pobi::FutureProvider<int> missedTodayProvider{QStringLiteral("missedTodayProvider"), readMissedToday};
// "task:<line id>" and "ack:<shift id>": the worker's ticks and acknowledgements until the server answers.
inline const pobi::NotifierProvider<LocalOverrides<bool>> scheduleOverridesProvider{
    QStringLiteral("scheduleOverridesProvider")};

namespace scheduling_providers {

// Every scheduling cache but the repository, the templates and the overrides, in one fixed order.
void invalidateSchedulingCaches(pobi::ProviderContainer& container);
// The same from a view; nothing once the view has left its scope.
void invalidateScheduling(const QObject* element);

}  // namespace scheduling_providers

// The window of a week key: from its midnight in the zone, 604,800 seconds long.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> weekWindowUtc(QDate week, const QString& zone);

}  // namespace app
