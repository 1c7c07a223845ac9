/*
 * Passes once over the active places for the number never counted and the newest count time, then
 * picks the text, with missing counts taking precedence over age.
 */
#include "app/core/domain/stock/logic/stock_subtitle.h"

#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"

namespace app {

QString stockSubtitle(const AppLocalizations& t, const std::optional<QList<StockLocation>>& places,
                      const QDate& today) {
  if (!places) return t.stockCardPrompt();
  int active = 0, never = 0;
  std::optional<pobi::Instant> latest;
  for (const StockLocation& place : *places) {
    if (!place.active) continue;
    ++active;
    if (!place.lastCountedAt) ++never;
    else if (!latest || *latest < *place.lastCountedAt) latest = place.lastCountedAt;
  }
  if (active == 0) return t.stockNoLocationsTitle();
  // With 3 active places, 1 uncounted passes (1, 3) and all 3 uncounted pass (0, 3).
  if (never > 0) return t.stockCardNotCounted(never == active ? 0 : never, active);
  // latest is set here, since at least one place is active and none lacks a count time.
  const qint64 days = OrgClock::local(*latest).date().daysTo(today);
  if (days < 1) return t.stockCountedToday();
  if (days == 1) return t.stockCountedYesterday();
  return t.stockCountedDaysAgo(int(days));
}

}  // namespace app
