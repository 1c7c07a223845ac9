/*
 * Reads the day list's data for its providers and marks that data stale after changes. Statuses,
 * arrival times and flags share one template that reads the day's rows and keeps a single column;
 * linen needs and planned shifts are put together from other providers. invalidateOwn is the
 * common core of renewal, used after writes, from a screen and when the organisation's caches are
 * reset. The constants at the end register providers for live updates and for that reset while the
 * program initialises its statics.
 */
#include "app/core/domain/day_list/data/day_list_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/logic/linen.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/table_writes.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/backend_client.h"

#include <algorithm>

namespace app {

DayListRepository makeDayListRepository(pobi::Ref& ref) { return DayListRepository(ref.watch(supabaseClientProvider)); }

namespace {

// One column of the day's rows by flat; flats whose row has nothing there are left out.
template <typename V, typename Pick>
QCoro::Task<QHash<QString, V>> readDayColumn(pobi::Ref& ref, QDate day, Pick pick) {
  // Each call reads the day's full rows for itself, so statuses, times and flags of one day are
  // three separate reads. Pick is taken by value: the coroutine keeps its own copy after the
  // caller's lambda is gone.
  const DayListRepository repo = ref.watch(dayListRepositoryProvider);
  QHash<QString, V> out;
  for (const FlatDayStatusRow& row : co_await repo.statusesForDay(day))
    if (const std::optional<V> value = pick(row)) out.insert(row.flatId, *value);
  co_return out;
}

}  // namespace

QCoro::Task<QHash<QString, DayStatus>> readFlatDayStatuses(pobi::Ref& ref, QDate day) {
  return readDayColumn<DayStatus>(ref, day, [](const FlatDayStatusRow& r) { return r.status; });
}

QCoro::Task<QHash<QString, QTime>> readFlatDayEtas(pobi::Ref& ref, QDate day) {
  return readDayColumn<QTime>(ref, day, [](const FlatDayStatusRow& r) { return r.eta; });
}

QCoro::Task<QHash<QString, DayFlags>> readFlatDayFlags(pobi::Ref& ref, QDate day) {
  return readDayColumn<DayFlags>(ref, day, [](const FlatDayStatusRow& r) {
    // Flags are a plain struct, not an optional like the other two columns, so "none on" is turned
    // into nullopt here to have the flat left out.
    return r.flags.any() ? std::optional<DayFlags>(r.flags) : std::nullopt;
  });
}

QCoro::Task<FlatLinenNeeds> readFlatLinenNeed(pobi::Ref& ref) {
  const QList<Flat> flats = co_await ref.future(flatsProvider);
  const LinenRules rules = co_await ref.future(linenRulesProvider);
  const LinenByOwner own = co_await ref.future(flatLinenProvider);
  const QList<LinenSet> sets = co_await ref.future(linenSetsProvider);
  std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  // Without a current locale the English texts are used, so the unknown-set label below has a
  // source.
  if (!texts) texts = std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en"))));
  // The map points into sets, which must stay alive and unchanged until the function ends.
  QHash<QString, const LinenSet*> byId;
  for (const LinenSet& set : sets) byId.insert(set.id, &set);
  const auto orderOf = [&](const QString& id) {
    const LinenSet* set = byId.value(id);
    // A set that no longer resolves gets 1073741824, which puts it behind sets with ordinary sort
    // orders.
    return set ? set->sortOrder : 1 << 30;
  };
  FlatLinenNeeds out;
  for (const Flat& flat : flats) {
    const LinenNeed need = linenFor(flat, own, rules);
    if (need.source == LinenSource::none || need.lines.isEmpty()) continue;
    QList<LinenLine> lines = need.lines;
    // Stable, so lines with equal order, including several unknown sets, keep the order linenFor
    // gave them. Orders 2, unknown, 1 come out as 1, 2, unknown.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const LinenLine& a, const LinenLine& b) { return orderOf(a.setId) < orderOf(b.setId); });
    QList<TotalLine> shown;
    for (const LinenLine& line : lines) {
      const LinenSet* set = byId.value(line.setId);
      // An unknown set still gets a line with its quantity under a general label, so the amount
      // isn't lost from view.
      shown.append({set ? set->name : texts->linenUnknownSet(), line.quantity});
    }
    out.insert(flat.id(), shown);
  }
  co_return out;
}

QCoro::Task<QList<PlannedShift>> readDayPlannedShifts(pobi::Ref& ref, QDate day) {
  KeepFor::keepFor(ref);
  const SchedulingRepository repo = ref.watch(schedulingRepositoryProvider);
  const QString zone = co_await ref.future(orgTimezoneProvider);
  // The zone must be known first: two hours ahead of UTC, 1 June begins at 22:00 UTC on 31 May, so
  // plain UTC midnights would catch the wrong shifts.
  const auto [from, to] = orgDayWindowUtc(day, zone);
  co_return co_await repo.between(from, to);
}

namespace {

// The families are invalidated without a day, so the renewal isn't limited to the day that was
// written. A new provider of day list data belongs here to be covered by all three callers.
void invalidateOwn(pobi::ProviderContainer& c) {
  c.invalidate(dayPlannedShiftsProvider);
  c.invalidate(flatDayStatusesProvider);
  c.invalidate(flatDayEtasProvider);
  c.invalidate(flatDayFlagsProvider);
  c.invalidate(flatLinenNeedProvider);
}

}  // namespace

void invalidateDayListIn(pobi::ProviderContainer& c) {
  invalidateOwn(c);
  // The day list's writes place flats on rounds and jobs and set their day's status.
  written(QStringLiteral("assignment_flats"), c);
  written(QStringLiteral("flat_day_status"), c);
  written(QStringLiteral("maintenance_jobs"), c);
}

void invalidateDayList(const QObject* screen) {
  // Without a screen there is no container to look up, so nothing is renewed; code that may
  // outlive its screen uses invalidateDayListIn.
  if (!screen) return;
  invalidateOwn(ProvidersOf::providers(screen));
  ProvidersOf::providers(screen).invalidate(maintenanceDayProvider);
  invalidateHousekeepingFrom(screen);
}

namespace {

// The bools exist so that add() runs during static initialisation; nothing reads them. Linen needs
// and planned shifts are not registered here.
const bool kLiveStatuses = LiveInvalidations::instance().add(flatDayStatusesProvider);
const bool kLiveEtas = LiveInvalidations::instance().add(flatDayEtasProvider);
const bool kLiveFlags = LiveInvalidations::instance().add(flatDayFlagsProvider);

// The next member's day is not this one's.
const bool kDayListReset = OrgScopedCaches::instance().add(
    OrgCacheStep::dayList, QStringLiteral("day list"), [](pobi::ProviderContainer& c) { invalidateOwn(c); });

}  // namespace

}  // namespace app
