#pragma once
// The home screen's housekeeping counts of a day and the next one.

#include "app/core/domain/housekeeping/data/housekeeping_repository.h"

#include "platform/state/provider.h"

#include <QDate>

namespace app {

QCoro::Task<DayCounts> readHomeDayCounts(pobi::Ref& ref, QDate day);

// The counts of the day and the day after; a date without counts is absent.
inline const pobi::FutureProviderFamily<DayCounts, QDate> homeDayCountsProvider{QStringLiteral("homeDayCountsProvider"),
                                                                               readHomeDayCounts};

}  // namespace app
