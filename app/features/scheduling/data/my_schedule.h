#pragma once
// The signed-in member's published planned shifts that have not ended more than a day ago.
#include "app/features/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>

namespace app {

QCoro::Task<QList<PlannedShift>> readMySchedule(pobi::Ref& ref);

inline const pobi::FutureProvider<QList<PlannedShift>> myScheduleProvider{QStringLiteral("myScheduleProvider"),
                                                                          readMySchedule};

}  // namespace app
