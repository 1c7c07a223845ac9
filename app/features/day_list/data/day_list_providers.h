#pragma once
// The guest movements of a day, read from "flat_day_status" for the boards that count by them.

#include "app/features/day_list/data/day_status.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QString>

namespace app {

// Flat id -> its status that day; rows without a known status are left out.
QCoro::Task<QHash<QString, DayStatus>> readFlatDayStatuses(pobi::Ref& ref, QDate day);

inline const pobi::FutureProviderFamily<QHash<QString, DayStatus>, QDate> flatDayStatusesProvider{
    QStringLiteral("flatDayStatusesProvider"), readFlatDayStatuses};

}  // namespace app
