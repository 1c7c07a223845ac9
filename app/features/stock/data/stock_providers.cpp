/*
 * Reads the data behind the stock providers and registers them for refreshing. readStockLines()
 * joins a place's items with their counts and the members' names. readStockUse() collects
 * statuses, rounds, jobs and linen settings for a range, builds the totals of each day that has
 * any work or status, and hands them to buildStockUse(). The constants at the end register the
 * providers for live invalidation and for the reset between members while the program initialises
 * its statics.
 */
#include "app/features/stock/data/stock_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QMap>

#include <memory>

namespace app {

QCoro::Task<QList<StockLine>> readStockLines(pobi::Ref& ref, QString placeId) {
  const StockRepository repo = ref.watch(stockRepositoryProvider);
  auto reading = repo.itemsFor(placeId);
  const QList<StockItem> items = co_await std::move(reading);
  auto counting = repo.countsFor(placeId);
  const QHash<QString, StockCountRow> counts = co_await std::move(counting);
  const ProfilesById profiles = co_await ref.future(orgProfilesProvider);
  // Holds only members with a non-empty full name, so a missing id means there is no name to show.
  QHash<QString, QString> names;
  for (const Profile& p : profiles.values())
    if (p.fullName() && !p.fullName()->isEmpty()) names.insert(p.id(), *p.fullName());
  co_return stockLinesOf(items, counts, names);
}

// The reads run one after another. Both ends of the range go unchanged to the three range queries,
// so statuses, rounds and jobs cover the same days.
QCoro::Task<StockUse> readStockUse(pobi::Ref& ref, StockUseRange range) {
  const QList<Flat> flats = co_await ref.future(flatsProvider);
  const DayListRepository days = ref.watch(dayListRepositoryProvider);
  auto statusReading = days.statusesInRange(range.from, range.to);
  const QMap<QDate, QList<FlatDayStatusRow>> statuses = co_await std::move(statusReading);
  const HousekeepingRepository housekeeping = ref.watch(housekeepingRepositoryProvider);
  auto roundReading = housekeeping.assignmentsInRange(range.from, range.to);
  const QList<DailyAssignment> rounds = co_await std::move(roundReading);
  const MaintenanceRepository maintenance = ref.watch(maintenanceRepositoryProvider);
  auto jobReading = maintenance.jobsInRange(range.from, range.to);
  const QList<MaintenanceJob> jobs = co_await std::move(jobReading);

  // Everything set here is the same for all days; the loop at the end replaces only in.rows before
  // each call of buildDayTotals().
  DayTotalsInput in;
  in.planning = true;
  in.rules = co_await ref.future(linenRulesProvider);
  in.flatLinen = co_await ref.future(flatLinenProvider);
  in.sets = co_await ref.future(linenSetsProvider);
  in.options = co_await ref.future(flatOptionsByIdProvider);
  in.setContents = co_await ref.future(linenSetContentsProvider);
  const QList<StockItem> stock = co_await ref.future(stockItemsProvider);
  for (const StockItem& item : stock) in.stockItems.insert(item.id, item);
  std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  // Without current texts the English ones are used, because buildDayTotals() needs texts for its
  // lines.
  if (!texts) texts = std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en"))));

  // Days with statuses first (in their order), then those of rounds, then of jobs; each once.
  QList<QDate> order;
  // The order matters beyond this function, as sumTotalLines() keeps labels in the order it first
  // meets them. Statuses on the 3rd and 5th with rounds on the 4th and 5th give 3, 5, 4.
  const auto note = [&order](const QDate& d) {
    if (!order.contains(d)) order.append(d);
  };
  for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) note(it.key());
  QHash<QDate, QList<DailyAssignment>> roundsByDay;
  for (const DailyAssignment& r : rounds) {
    note(r.workDate);
    roundsByDay[r.workDate].append(r);
  }
  QHash<QDate, QList<MaintenanceJob>> jobsByDay;
  for (const MaintenanceJob& j : jobs) {
    note(j.workDate);
    jobsByDay[j.workDate].append(j);
  }
  QList<DayTotals> totals;
  for (const QDate& day : order) {
    // Rows without a status are left out, so a flat missing from the map has no known status that
    // day.
    QHash<QString, DayStatus> byFlat;
    for (const FlatDayStatusRow& row : statuses.value(day))
      if (row.status) byFlat.insert(row.flatId, *row.status);
    // A day noted by only one source gets empty lists from value() for the others, so it is still
    // built.
    in.rows = buildDayListRows(roundsByDay.value(day), flats, jobsByDay.value(day), byFlat);
    totals.append(buildDayTotals(in, *texts));
  }
  co_return buildStockUse(totals);
}

namespace {

LiveInvalidations& live() { return LiveInvalidations::instance(); }
// The initialisers matter for their effect: each adds a provider to the live invalidations before
// any screen asks for it.
const bool kLiveLines = live().add(stockLinesProvider);
const bool kLiveLocations = live().add(stockLocationsProvider);
const bool kLiveUse = live().add(stockUseProvider);

// The next member's (or organisation's) stock is not this one's.
const bool kStockReset = OrgScopedCaches::instance().add(
    OrgCacheStep::stockLines, QStringLiteral("stock lines and use"), [](pobi::ProviderContainer& c) {
      // The places and items lists are dropped too, as both the lines and the use are built from
      // stock data of the previous member.
      c.invalidate(stockLocationsProvider);
      c.invalidate(stockItemsProvider);
      c.invalidate(stockLinesProvider);
      c.invalidate(stockUseProvider);
    });

}  // namespace

}  // namespace app
