#pragma once
// The day a message belongs to in a zone, and the label of its day pill.
#include "app/l10n/app_localizations.h"
#include "platform/backend/instant.h"

#include <QString>

namespace app {

// "yyyy-MM-dd" of the instant's day in the zone.
[[nodiscard]] QString chatDayKey(const pobi::Instant& instant, const QString& zone);
// Today, Yesterday, the weekday within the week, else the date (with the year when it is not this one).
[[nodiscard]] QString chatDayLabel(const AppLocalizations& texts, const pobi::Instant& instant, const QString& zone,
                                   const pobi::Instant& now);

}  // namespace app
