/*
 * Supplies the bodies of the housekeeping providers, the groups that invalidate them after a
 * change, and the hooks that clear them when the session changes. Most readers take a repository
 * from their provider reference, await one query and return its rows, some regrouped by owner for
 * lookup. The linen plan differs: its id sets travel inside the provider key as sorted text and
 * are unpacked just before the query. Invalidation is written as templates, so a provider
 * reference and a container drop the same providers. Two cache resets and the clock-out hook
 * register themselves while globals are initialised.
 */
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/stock/data/stock_repository.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/read_now.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/table_writes.h"
#include "app/core/orgs/org_members.h"
#include "app/core/session/app_providers.h"

#include <QStringList>

#include <algorithm>

namespace app {

namespace {

// 2,592,000 seconds. It is counted in seconds rather than calendar days, which matters when the
// clocks change inside the span.
constexpr qint64 kUnfinishedLookBackSeconds = 30LL * 24 * 3600;
// 50 minutes. Signed links expire, so a kept one has to be replaced while it still opens.
constexpr qint64 kProofLinkRenewMs = 3'000'000;
// With these three values linenPlanRetry waits 200, 400, 800, 1600 and 3200 ms, then 6400 ms for
// each of the remaining five retries, about 38 seconds of waiting in all.
constexpr int kLinenPlanRetries = 10;
constexpr qint64 kLinenPlanFirstDelayMs = 200;
constexpr qint64 kLinenPlanMaxDelayMs = 6'400;

// A QSet has no fixed iteration order, so equal sets could otherwise join to different texts.
// Sorting makes {b, a} and {a, b} both "a,b", and so one linen plan key. Ids must not contain a
// comma, or linenPlanIds would split them.
QString joinedSorted(const QSet<QString>& ids) {
  QStringList list(ids.begin(), ids.end());
  std::sort(list.begin(), list.end());
  return list.join(QLatin1Char(','));
}

// The organisation's today as known now, without waiting for it (and without starting its read).
std::optional<QDate> orgTodayKnown(pobi::ProviderContainer& container) {
  // Reading a provider that does not exist yet would create it, so this test has to come before
  // the read.
  if (!container.exists(orgTodayProvider)) return std::nullopt;
  const pobi::AsyncValue<QDate> today = container.read(orgTodayProvider);
  if (const QDate* value = today.valueOrNull()) return *value;
  return std::nullopt;
}
// Lets roundTicksGroup make the same call whether its target is a reference or a container.
std::optional<QDate> orgTodayKnown(pobi::Ref& ref) { return orgTodayKnown(ref.container()); }

}  // namespace

// The braces fill the key by position: flats, from, places, to. Flats and places are both text and
// the two ends are both dates, so swapping a pair would still compile and ask for the wrong plan.
LinenPlanKey linenPlanKey(const QDate& from, const QDate& to, const QSet<QString>& flats, const QSet<QString>& places) {
  return {joinedSorted(flats), from, joinedSorted(places), to};
}

QSet<QString> linenPlanIds(const QString& joined) {
  // Splitting an empty text gives a list with one empty string, which would turn "no flats" into a
  // set holding one blank id.
  if (joined.isEmpty()) return {};
  const QStringList parts = joined.split(QLatin1Char(','));
  return QSet<QString>(parts.begin(), parts.end());
}

// Gives the delay in milliseconds before the next try, or none to stop. A refusal stops at once,
// since it is an answer rather than a failed read; every other error, and a null one, follows the
// doubling delay until the retry limit.
std::optional<qint64> linenPlanRetry(int retryCount, std::exception_ptr error) {
  try {
    // The type behind an exception_ptr can only be examined by rethrowing it, so the catch clauses
    // do the sorting. The empty one falls through to the delay below.
    if (error) std::rethrow_exception(error);
  } catch (const LinenPlanRefused&) {
    return std::nullopt;
  } catch (...) {
  }
  if (retryCount >= kLinenPlanRetries) return std::nullopt;
  // The delay is 200 ms shifted left by the retry count: count 3 gives 1600, count 5 gives 6400,
  // and later ones stay there. The inner limit of 20 keeps the shift within 64 bits should the
  // retry limit ever be raised.
  return std::min(kLinenPlanFirstDelayMs << std::min(retryCount, 20), kLinenPlanMaxDelayMs);
}

LinenSetContents groupSetContents(const QList<LinenSetItem>& items) {
  LinenSetContents out;
  for (const LinenSetItem& item : items) out[item.setId].append(item);
  return out;
}

// Rows keep their order within an owner, and two rows for the same set stay two lines instead of
// being summed. Rows (f1, s1, 2), (f2, s1, 1), (f1, s2, 1) give f1 two lines and f2 one. A flat
// without rows has no entry at all, so a lookup must treat a missing key as no linen of its own.
LinenByOwner groupFlatLinen(const QList<FlatLinenRow>& rows) {
  LinenByOwner out;
  for (const FlatLinenRow& row : rows) out[row.flatId].append({row.setId, row.quantity});
  return out;
}

LinenByOwner groupBuildingLinen(const QList<BuildingLinenRow>& rows) {
  LinenByOwner out;
  for (const BuildingLinenRow& row : rows) out[row.buildingOptionId].append({row.setId, row.quantity});
  return out;
}

// The key comes from the row itself, so all rows sharing a rule key form one rule with several set
// lines.
LinenRules groupLinenRules(const QList<LinenRuleRow>& rows) {
  LinenRules out;
  for (const LinenRuleRow& row : rows) out[row.key()].append({row.setId, row.quantity});
  return out;
}

QList<Profile> housekeepersOf(const QList<Profile>& members) {
  QList<Profile> out;
  for (const Profile& p : members)
    if (p.isHousekeeper()) out.append(p);
  return out;
}

// Provider bodies ---------------------------------------------------------------------------------

HousekeepingRepository makeHousekeepingRepository(pobi::Ref& ref) {
  return HousekeepingRepository(ref.watch(supabaseClientProvider), ref.watch(rowCacheProvider));
}

QCoro::Task<QList<Flat>> readFlats(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.flats();
}

QCoro::Task<std::optional<DailyAssignment>> readMyDay(pobi::Ref& ref, QDate day) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  const ProfileValue profile = co_await ref.future(profileProvider);
  // Without a profile there is no member to ask for, so the day reads as having no round rather
  // than as an error.
  if (!profile) co_return std::nullopt;
  co_return co_await repo.myDay(QDate(day.year(), day.month(), day.day()), profile->id(), profile->orgId());
}

QCoro::Task<QList<DailyAssignment>> readDayAssignments(pobi::Ref& ref, QDate day) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.assignmentsForDay(day);
}

QCoro::Task<DayCounts> readMonthSummaries(pobi::Ref& ref, QDate month) {
  KeepFor::keepFor(ref);
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  const QList<QDate> grid = monthGridDates(month);
  // The counts cover the whole grid, from its first date to its last, not just the month's own
  // days. The grid must not be empty, as first() and last() require an element.
  co_return co_await repo.dayCountsInRange(grid.first(), grid.last());
}

QCoro::Task<std::optional<PlannedDay>> readLastPlannedDay(pobi::Ref& ref, QDate day) {
  KeepFor::keepFor(ref);
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.lastPlannedDayBefore(day);
}

QCoro::Task<QList<UnfinishedFlat>> readUnfinishedPastFlats(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  const QDate today = co_await ref.future(orgTodayProvider);
  // 30 days of 24 hours back from local midnight, on the device's clock.
  const QDate from = QDateTime(today, QTime(0, 0)).addSecs(-kUnfinishedLookBackSeconds).date();
  const QList<DailyAssignment> rounds = co_await repo.unfinishedAssignmentsBefore(from, today);
  co_return unfinishedFlatsBefore(rounds, today);
}

QCoro::Task<QList<AssignmentChecklistItem>> readChecklist(pobi::Ref& ref, QString assignmentFlatId) {
  KeepFor::keepFor(ref);
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.checklist(assignmentFlatId);
}

QCoro::Task<QList<ChecklistSet>> readChecklistSets(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.checklistSets();
}

QCoro::Task<QList<ChecklistTemplateItem>> readChecklistTemplate(pobi::Ref& ref, TemplateKey key) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.templateItems(key.setId, key.target);
}

QCoro::Task<QList<FlatOption>> readFlatOptions(pobi::Ref& ref, FlatOptionKind kind) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.flatOptions(kind);
}

QCoro::Task<FlatOptionsById> readFlatOptionsById(pobi::Ref& ref) {
  // Built from the per-kind option lists, awaited one after another. The map is returned only once
  // all four have arrived, and a failure in one fails the whole read.
  FlatOptionsById out;
  for (FlatOptionKind kind :
       {FlatOptionKind::type, FlatOptionKind::number, FlatOptionKind::area, FlatOptionKind::building}) {
    const auto member = flatOptionsProvider(kind);
    const QList<FlatOption> options = co_await ref.future(member);
    for (const FlatOption& option : options) out.insert(option.id, option);
  }
  co_return out;
}

QCoro::Task<QList<Profile>> readHousekeepers(pobi::Ref& ref) {
  co_return housekeepersOf(co_await ref.future(orgMembersProvider));
}

QCoro::Task<QList<FlatProof>> readFlatProofs(pobi::Ref& ref, QString assignmentFlatId) {
  KeepFor::keepFor(ref);
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.flatProofs(assignmentFlatId);
}

QCoro::Task<QString> readFlatProofUrl(pobi::Ref& ref, QString storagePath) {
  KeepFor::keepFor(ref, {.maxAgeMs = kProofLinkRenewMs});
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.proofSignedUrl(storagePath);
}

QCoro::Task<QList<LinenSet>> readLinenSets(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.linenSets();
}

QCoro::Task<LinenSetContents> readLinenSetContents(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return groupSetContents(co_await repo.linenSetItems());
}

QCoro::Task<LinenByOwner> readFlatLinen(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return groupFlatLinen(co_await repo.flatLinenLines());
}

QCoro::Task<LinenRules> readLinenRules(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return groupLinenRules(co_await repo.linenRuleLines());
}

QCoro::Task<LinenByOwner> readBuildingLinen(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return groupBuildingLinen(co_await repo.buildingLinenLines());
}

QCoro::Task<QList<StockItem>> readStockItems(pobi::Ref& ref) {
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.stockItems();
}

QCoro::Task<QList<StockLocation>> readStockLocations(pobi::Ref& ref) {
  // Locations come from the stock repository, built here for this one read from the client alone.
  const StockRepository repo(ref.watch(supabaseClientProvider));
  co_return co_await repo.locations();
}

QCoro::Task<StartMode> readStartMode(pobi::Ref& ref) {
  const std::optional<OrgSettings> settings = co_await orgSettingsIfAny(ref);
  // An organisation without settings starts manually.
  co_return settings ? settings->startMode() : StartMode::manualStart;
}

// Runs from a container because the clock-out guard has no provider reference. The names follow
// the round's order and include places in progress as well as those not started. An empty list
// means either that everything is finished or that the member has no round that day.
QCoro::Task<QStringList> unfinishedFlatsOfDay(pobi::ProviderContainer& providers, QDate day) {
  const auto member = myDayProvider(day);
  const std::optional<DailyAssignment> round = co_await readNow(providers, member);
  QStringList names;
  if (!round) co_return names;
  const AppLocalizations& texts = uiTexts();
  for (const AssignmentFlat& place : round->flats)
    if (place.progress != Progress::finished) names << place.placeName(texts);
  co_return names;
}

QCoro::Task<LinenPlan> readLinenPlan(pobi::Ref& ref, LinenPlanKey key) {
  KeepFor::keepFor(ref);
  // Set before the query is awaited, so that its first failure already follows linenPlanRetry.
  ref.retryWith(linenPlanRetry);
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  co_return co_await repo.linenPlan(linenPlanIds(key.flats), key.from, linenPlanIds(key.places), key.to);
}

// Invalidation groups ----------------------------------------------------------------------------
// Each group is written once over whatever invalidates: a provider reference or a container.

namespace {

// Naming a provider family without an argument drops all its members, so every loaded day, month
// and checklist is read again.
template <typename Target>
void housekeepingGroup(Target& target) {
  target.invalidate(dayAssignmentsProvider);
  target.invalidate(monthSummariesProvider);
  target.invalidate(myDayProvider);
  target.invalidate(checklistProvider);
  target.invalidate(flatsProvider);
  target.invalidate(flatProofsProvider);
  target.invalidate(linenPlanProvider);
  target.invalidate(buildingLinenProvider);
}

// Narrower than the housekeeping group: flats, proofs, checklists and linen stay loaded. Use it
// when only the rounds themselves have changed.
template <typename Target>
void roundsGroup(Target& target) {
  target.invalidate(dayAssignmentsProvider);
  target.invalidate(monthSummariesProvider);
  target.invalidate(myDayProvider);
}

template <typename Target>
void roundTicksGroup(Target& target) {
  // With today known, only today's rounds are dropped and other loaded days stay as they are; a
  // change to another day's round needs the rounds group instead. With today unknown, every day is
  // dropped, which costs more reads but cannot miss the right one. Month summaries are left alone
  // in both cases.
  const std::optional<QDate> today = orgTodayKnown(target);
  if (today && today->isValid())
    target.invalidate(dayAssignmentsProvider(QDate(today->year(), today->month(), today->day())));
  else
    target.invalidate(dayAssignmentsProvider);
  target.invalidate(myDayProvider);
  target.invalidate(checklistProvider);
}

template <typename Target>
void checklistTemplatesGroup(Target& target) {
  target.invalidate(checklistTemplateProvider);
  target.invalidate(checklistSetsProvider);
}

template <typename Target>
void suppliesGroup(Target& target) {
  target.invalidate(linenPlanProvider);
  target.invalidate(buildingLinenProvider);
  target.invalidate(flatLinenProvider);
  target.invalidate(linenRulesProvider);
  target.invalidate(linenSetsProvider);
  target.invalidate(linenSetContentsProvider);
  target.invalidate(stockItemsProvider);
  target.invalidate(stockLocationsProvider);
  // The by-id map is assembled from these lists, so the two are dropped together.
  target.invalidate(flatOptionsProvider);
  target.invalidate(flatOptionsByIdProvider);
}

}  // namespace

void invalidateHousekeepingIn(pobi::Ref& ref) { housekeepingGroup(ref); }
void invalidateHousekeepingIn(pobi::ProviderContainer& container) { housekeepingGroup(container); }
// Unlike the In variants, this also reports a write to the "assignment_flats" table, after the
// group has been invalidated.
void invalidateHousekeepingOn(pobi::ProviderContainer& container) {
  housekeepingGroup(container);
  written(QStringLiteral("assignment_flats"), container);
}

void invalidateHousekeepingFrom(const QObject* element) {
  // A null element has no container to look up, so nothing is invalidated.
  if (!element) return;
  invalidateHousekeepingOn(ProvidersOf::providers(element));
}

void invalidateRoundsIn(pobi::Ref& ref) { roundsGroup(ref); }
void invalidateRoundsIn(pobi::ProviderContainer& container) { roundsGroup(container); }
void invalidateRoundTicksIn(pobi::Ref& ref) { roundTicksGroup(ref); }
void invalidateRoundTicksIn(pobi::ProviderContainer& container) { roundTicksGroup(container); }
void invalidateChecklistTemplatesIn(pobi::Ref& ref) { checklistTemplatesGroup(ref); }
void invalidateChecklistTemplatesIn(pobi::ProviderContainer& container) { checklistTemplatesGroup(container); }
void invalidateSuppliesIn(pobi::Ref& ref) { suppliesGroup(ref); }
void invalidateSuppliesIn(pobi::ProviderContainer& container) { suppliesGroup(container); }
// Drops the linen plans alone, for changes that leave the rounds and the linen setup untouched.
void invalidateRoundPlanIn(pobi::Ref& ref) { ref.invalidate(linenPlanProvider); }
void invalidateRoundPlanIn(pobi::ProviderContainer& container) { container.invalidate(linenPlanProvider); }

// Session reset -----------------------------------------------------------------------------------

namespace {

// The day's work of the member who leaves is not the next one's.
const bool kHousekeepingDayReset = OrgScopedCaches::instance().add(
    OrgCacheStep::housekeepingDay, QStringLiteral("housekeeping day"), [](pobi::ProviderContainer& c) {
      // These are whole families, so no day, month or checklist loaded for the previous member
      // remains cached.
      c.invalidate(dayAssignmentsProvider);
      c.invalidate(monthSummariesProvider);
      c.invalidate(myDayProvider);
      c.invalidate(checklistProvider);
      // The outbox binds to the new owner.
      c.invalidate(hkOutboxProvider);
      c.invalidate(flatProofUrlProvider);
    });

// The bool exists only so that its initialiser runs the registration. Flats, options, linen and
// stock belong to the organisation, so they are cleared in a step of their own. A new provider
// that caches such data has to be added here, or its old rows could outlive the session.
const bool kHousekeepingSetupReset = OrgScopedCaches::instance().add(
    OrgCacheStep::housekeepingSetup, QStringLiteral("housekeeping setup"), [](pobi::ProviderContainer& c) {
      c.invalidate(flatsProvider);
      c.invalidate(linenPlanProvider);
      c.invalidate(housekeepersProvider);
      c.invalidate(checklistTemplateProvider);
      c.invalidate(checklistSetsProvider);
      c.invalidate(startModeProvider);
      c.invalidate(flatOptionsProvider);
      c.invalidate(flatOptionsByIdProvider);
      c.invalidate(linenRulesProvider);
      c.invalidate(flatLinenProvider);
      c.invalidate(buildingLinenProvider);
      c.invalidate(linenSetsProvider);
      c.invalidate(linenSetContentsProvider);
      c.invalidate(stockItemsProvider);
      c.invalidate(stockLocationsProvider);
      c.invalidate(unfinishedPastFlatsProvider);
    });

// The clock-out guard asks for the member's unfinished places of the day.
const bool kClockOutFlats = (ClockDoorHooks::instance().unfinishedFlats = unfinishedFlatsOfDay, true);

}  // namespace

}  // namespace app
