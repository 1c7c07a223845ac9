#pragma once
// Stretches of past pay periods in which a worker worked but that no approval covers yet.

#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <QDate>
#include <QList>
#include <QSet>

namespace app {

// Newest first. The running period never yields a range, nothing older than 730 days before today
// is examined, and a range never crosses a period boundary. A salaried worker counts every day.
[[nodiscard]] QList<DateRange> pendingRanges(const PayCadence& cadence, const QDate& since,
                                             const QList<PayPeriod>& periods, bool salaried, const QDate& today,
                                             const QSet<QDate>& workDays);

}  // namespace app
