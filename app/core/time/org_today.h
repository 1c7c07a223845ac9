#pragma once
// The organisation's date as a stream that ticks over at the organisation's midnight.

#include "platform/async/stream.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace app {

// Milliseconds from `now` to the zone's next midnight; never zero or less (a day instead). A zone the
// database does not know counts as "Europe/London".
[[nodiscard]] qint64 untilNextOrgMidnight(const QDateTime& now, const QString& zone);

// The zone's date now, then again at each of its midnights, on the process-wide clock. The first date
// comes on the clock's next turn after a listener arrives. An unknown zone counts as "Europe/London".
[[nodiscard]] pobi::Stream<QDate> orgTodayStream(const QString& zone);

}  // namespace app
