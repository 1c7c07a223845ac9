#pragma once
// Repeating tasks: the first run of a new rule in the organisation's zone, and a rule in words.
#include "app/core/domain/tasks/data/task_models.h"
#include "platform/backend/instant.h"

#include <QList>
#include <QString>

namespace app {

class AppLocalizations;

// The first run strictly after `after`: the wall time `timeOfDay` ("HH:mm", 09:00 when unreadable) in
// `zone` on the next fitting day. Weekly rules take the listed weekdays (Monday 1 to Sunday 7; others
// are ignored), else the weekday of `after`; monthly rules keep the day of month, clamped to shorter
// months. A wall time the zone skips moves forward by the gap. Throws UnknownTimeZone.
[[nodiscard]] pobi::Instant nextRunAfter(const pobi::Instant& after, const QString& timeOfDay,
                                         const QList<int>& weekdays, RecurrenceFreq frequency, const QString& zone);

// "Every week on Mon, Wed at 08:00", "Every 2 months at 09:00".
[[nodiscard]] QString describeRecurrence(const TaskRecurrence& rule, const AppLocalizations& l10n);

}  // namespace app
