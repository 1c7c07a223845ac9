/*
 * Turns worked time into localised text, counting negative input as zero.
 */
#include "app/core/time/duration_format.h"

#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"

namespace app {

QString formatDuration(const AppLocalizations& texts, qint64 minutes, bool compact) {
  const qint64 m = minutes < 0 ? 0 : minutes;
  const int hours = int(m / 60);
  const int rest = int(m % 60);
  // 185 minutes split into 3 and 5; the padded form receives "05", the compact one 5.
  if (!compact) return texts.durationShortPadded(hours, QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0')));
  if (hours == 0) return texts.durationShortMinutes(rest);
  return texts.durationShort(hours, rest);
}

QString formatHoursDecimal(const AppLocalizations& texts, qint64 durationMs) {
  // Integer division drops unfinished minutes before rounding: 119,999 ms counts as 1 minute.
  const qint64 minutes = durationMs < 0 ? 0 : durationMs / 60'000;
  return formatNumberPattern(double(minutes) / 60.0, QStringLiteral("0.#"), texts.localeName());
}

}  // namespace app
