/*
 * Turns the reason code of an automatic clock-out into localised words for the screens; no code,
 * or one not listed here, gives none.
 */
#include "app/core/domain/timeclock/logic/auto_end_words.h"

#include "app/l10n/app_localizations.h"

namespace app {

std::optional<QString> autoEndReasonLabel(const AppLocalizations& texts, const std::optional<QString>& reason) {
  if (!reason) return std::nullopt;
  // Codes are compared exactly, case included, so a new one needs its own line here.
  if (*reason == QLatin1String("location_unavailable")) return texts.clockReasonLocationOff();
  if (*reason == QLatin1String("location_approximate")) return texts.clockReasonLocationApproximate();
  if (*reason == QLatin1String("location_permission_downgraded")) return texts.clockReasonLocationNotAlways();
  if (*reason == QLatin1String("long_shift")) return texts.clockLongShift();
  return std::nullopt;
}

}  // namespace app
