/*
 * Turns a duration into a localised text by cutting it to whole minutes and splitting at 60, so 59
 * stays minutes and 65 becomes 1 and 5.
 */
#include "app/core/domain/housekeeping/logic/elapsed_label.h"

#include "app/l10n/app_localizations.h"

namespace app {

QString elapsedLabel(const AppLocalizations& texts, std::chrono::microseconds duration) {
  const qint64 minutes =
      duration.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::minutes>(duration).count();
  if (minutes < 60) return texts.boardElapsedMinutes(minutes);
  return texts.boardElapsedHours(minutes / 60, minutes % 60);
}

}  // namespace app
