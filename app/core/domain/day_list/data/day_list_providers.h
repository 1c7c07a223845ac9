#pragma once
// The day list's reads: the day's guest movements, arrival times and reminders from
// "flat_day_status", and the linen each flat needs; with the routines that renew the whole day list.

#include "app/core/domain/day_list/data/day_list_repository.h"
#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/day_list/logic/day_list_totals.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QString>
#include <QTime>

class QObject;

namespace app {

using FlatLinenNeeds = QHash<QString, QList<TotalLine>>;

DayListRepository makeDayListRepository(pobi::Ref& ref);
// Flat id -> its status that day; rows without a known status are left out.
QCoro::Task<QHash<QString, DayStatus>> readFlatDayStatuses(pobi::Ref& ref, QDate day);
QCoro::Task<QHash<QString, QTime>> readFlatDayEtas(pobi::Ref& ref, QDate day);
// Only flats with some reminder on; an absent flat has them all off.
QCoro::Task<QHash<QString, DayFlags>> readFlatDayFlags(pobi::Ref& ref, QDate day);
QCoro::Task<FlatLinenNeeds> readFlatLinenNeed(pobi::Ref& ref);
// The planned shifts that start on the day in the organisation's zone, by start and then id.
QCoro::Task<QList<PlannedShift>> readDayPlannedShifts(pobi::Ref& ref, QDate day);

inline const pobi::Provider<DayListRepository> dayListRepositoryProvider{QStringLiteral("dayListRepositoryProvider"),
                                                                         makeDayListRepository};
inline const pobi::FutureProviderFamily<QHash<QString, DayStatus>, QDate> flatDayStatusesProvider{
    QStringLiteral("flatDayStatusesProvider"), readFlatDayStatuses};
inline const pobi::FutureProviderFamily<QHash<QString, QTime>, QDate> flatDayEtasProvider{
    QStringLiteral("flatDayEtasProvider"), readFlatDayEtas};
inline const pobi::FutureProviderFamily<QHash<QString, DayFlags>, QDate> flatDayFlagsProvider{
    QStringLiteral("flatDayFlagsProvider"), readFlatDayFlags};
// Flat id -> the linen to bring, by the sets' order; flats that need nothing are absent.
inline const pobi::FutureProvider<FlatLinenNeeds> flatLinenNeedProvider{QStringLiteral("flatLinenNeedProvider"),
                                                                        readFlatLinenNeed};
// Read only when a status asks who covers a flat; kept a while after that.
inline const pobi::FutureProviderFamily<QList<PlannedShift>, QDate> dayPlannedShiftsProvider{
    QStringLiteral("dayPlannedShiftsProvider"), readDayPlannedShifts, pobi::Lifetime::autoDispose};

// After a write of the day list: its own reads, then whatever reads the rounds, jobs and day
// statuses it wrote. Takes the container, so it also runs after the screen closed.
void invalidateDayListIn(pobi::ProviderContainer& container);
// The same from a screen, with the housekeeping group's wider reach; the screen asks only while shown.
void invalidateDayList(const QObject* screen);

}  // namespace app
