#pragma once
// How every screen reaches housekeeping data: one provider per read of the housekeeping repository,
// kept in the signed-in member's container, and the invalidation groups that renew exactly what a
// write, a live change or a refresh can affect.

#include "app/core/auth/profile.h"
#include "app/core/domain/housekeeping/data/housekeeping_repository.h"
#include "app/core/domain/housekeeping/logic/unfinished_flats.h"
#include "app/core/orgs/org_settings.h"

#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QObject;

namespace app {

// A set of a template: its id (none for the target's default checklist) and the target.
struct TemplateKey {
  std::optional<QString> setId;
  QString target;
  bool operator==(const TemplateKey&) const = default;
};
inline size_t qHash(const TemplateKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.setId.has_value(), key.setId.value_or(QString()), key.target);
}

// One linen plan: flat ids and place ids each sorted and joined with ",", and two days.
struct LinenPlanKey {
  QString flats;
  QDate from;
  QString places;
  QDate to;
  bool operator==(const LinenPlanKey&) const = default;
};
inline size_t qHash(const LinenPlanKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.flats, key.from, key.places, key.to);
}
// Equal choices in any order, and days with a time of day, give the same key.
[[nodiscard]] LinenPlanKey linenPlanKey(const QDate& from, const QDate& to, const QSet<QString>& flats = {},
                                        const QSet<QString>& places = {});
// The ids of a key's text: an empty text is no ids.
[[nodiscard]] QSet<QString> linenPlanIds(const QString& joined);

// The linen plan's own refusal is final; other failures are retried 10 times, 200 ms doubled each
// time, at most 6.4 s apart.
[[nodiscard]] std::optional<qint64> linenPlanRetry(int retryCount, std::exception_ptr error);

using FlatOptionsById = QHash<QString, FlatOption>;
using LinenSetContents = QHash<QString, QList<LinenSetItem>>;
using LinenByOwner = QHash<QString, QList<LinenLine>>;
using LinenRules = QHash<LinenRuleKey, QList<LinenLine>>;

// Grouping of linen rows into lists per owner, in the order read.
[[nodiscard]] LinenSetContents groupSetContents(const QList<LinenSetItem>& items);
[[nodiscard]] LinenByOwner groupFlatLinen(const QList<FlatLinenRow>& rows);
[[nodiscard]] LinenByOwner groupBuildingLinen(const QList<BuildingLinenRow>& rows);
[[nodiscard]] LinenRules groupLinenRules(const QList<LinenRuleRow>& rows);
// Only the members marked as housekeepers, in their order.
[[nodiscard]] QList<Profile> housekeepersOf(const QList<Profile>& members);

// Provider bodies (the definitions below name them).
HousekeepingRepository makeHousekeepingRepository(pobi::Ref& ref);
QCoro::Task<QList<Flat>> readFlats(pobi::Ref& ref);
QCoro::Task<std::optional<DailyAssignment>> readMyDay(pobi::Ref& ref, QDate day);
QCoro::Task<QList<DailyAssignment>> readDayAssignments(pobi::Ref& ref, QDate day);
QCoro::Task<DayCounts> readMonthSummaries(pobi::Ref& ref, QDate month);
QCoro::Task<std::optional<PlannedDay>> readLastPlannedDay(pobi::Ref& ref, QDate day);
QCoro::Task<QList<UnfinishedFlat>> readUnfinishedPastFlats(pobi::Ref& ref);
QCoro::Task<QList<AssignmentChecklistItem>> readChecklist(pobi::Ref& ref, QString assignmentFlatId);
QCoro::Task<QList<ChecklistSet>> readChecklistSets(pobi::Ref& ref);
QCoro::Task<QList<ChecklistTemplateItem>> readChecklistTemplate(pobi::Ref& ref, TemplateKey key);
QCoro::Task<QList<FlatOption>> readFlatOptions(pobi::Ref& ref, FlatOptionKind kind);
QCoro::Task<FlatOptionsById> readFlatOptionsById(pobi::Ref& ref);
QCoro::Task<QList<Profile>> readHousekeepers(pobi::Ref& ref);
QCoro::Task<QList<FlatProof>> readFlatProofs(pobi::Ref& ref, QString assignmentFlatId);
QCoro::Task<QString> readFlatProofUrl(pobi::Ref& ref, QString storagePath);
QCoro::Task<QList<LinenSet>> readLinenSets(pobi::Ref& ref);
QCoro::Task<LinenSetContents> readLinenSetContents(pobi::Ref& ref);
QCoro::Task<LinenByOwner> readFlatLinen(pobi::Ref& ref);
QCoro::Task<LinenRules> readLinenRules(pobi::Ref& ref);
QCoro::Task<LinenByOwner> readBuildingLinen(pobi::Ref& ref);
QCoro::Task<QList<StockItem>> readStockItems(pobi::Ref& ref);
QCoro::Task<QList<StockLocation>> readStockLocations(pobi::Ref& ref);
QCoro::Task<LinenPlan> readLinenPlan(pobi::Ref& ref, LinenPlanKey key);
QCoro::Task<StartMode> readStartMode(pobi::Ref& ref);

// Rebuilt when the backend client or the row cache changes.
inline const pobi::Provider<HousekeepingRepository> housekeepingRepositoryProvider{
    QStringLiteral("housekeepingRepositoryProvider"), makeHousekeepingRepository};

// The active flats in list order.
inline const pobi::FutureProvider<QList<Flat>> flatsProvider{QStringLiteral("flatsProvider"), readFlats};
// The signed-in member's round of the day; none without a profile.
inline const pobi::FutureProviderFamily<std::optional<DailyAssignment>, QDate> myDayProvider{
    QStringLiteral("myDayProvider"), readMyDay};
// Every round of the day.
inline const pobi::FutureProviderFamily<QList<DailyAssignment>, QDate> dayAssignmentsProvider{
    QStringLiteral("dayAssignmentsProvider"), readDayAssignments};
// The counts of every date of the month grid that has any.
inline const pobi::FutureProviderFamily<DayCounts, QDate> monthSummariesProvider{
    QStringLiteral("monthSummariesProvider"), readMonthSummaries, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<PlannedDay>, QDate> lastPlannedDayProvider{
    QStringLiteral("lastPlannedDayProvider"), readLastPlannedDay, pobi::Lifetime::autoDispose};
// Places of the last 30 days' rounds left unfinished.
inline const pobi::FutureProvider<QList<UnfinishedFlat>> unfinishedPastFlatsProvider{
    QStringLiteral("unfinishedPastFlatsProvider"), readUnfinishedPastFlats};
inline const pobi::FutureProviderFamily<QList<AssignmentChecklistItem>, QString> checklistProvider{
    QStringLiteral("checklistProvider"), readChecklist, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<ChecklistSet>> checklistSetsProvider{QStringLiteral("checklistSetsProvider"),
                                                                             readChecklistSets};
inline const pobi::FutureProviderFamily<QList<ChecklistTemplateItem>, TemplateKey> checklistTemplateProvider{
    QStringLiteral("checklistTemplateProvider"), readChecklistTemplate};
inline const pobi::FutureProviderFamily<QList<FlatOption>, FlatOptionKind> flatOptionsProvider{
    QStringLiteral("flatOptionsProvider"), readFlatOptions};
// When a place of a round starts by itself; saving the organisation's settings renews it.
inline const pobi::FutureProvider<StartMode> startModeProvider{QStringLiteral("startModeProvider"), readStartMode};
// Every option of the four kinds by its id.
inline const pobi::FutureProvider<FlatOptionsById> flatOptionsByIdProvider{QStringLiteral("flatOptionsByIdProvider"),
                                                                           readFlatOptionsById};
// The active members marked as housekeepers.
inline const pobi::FutureProvider<QList<Profile>> housekeepersProvider{QStringLiteral("housekeepersProvider"),
                                                                       readHousekeepers};
// A place's proofs, oldest first.
inline const pobi::FutureProviderFamily<QList<FlatProof>, QString> flatProofsProvider{
    QStringLiteral("flatProofsProvider"), readFlatProofs, pobi::Lifetime::autoDispose};
// A proof's link, renewed every 3000 s while held (links last 3600 s).
inline const pobi::FutureProviderFamily<QString, QString> flatProofUrlProvider{
    QStringLiteral("flatProofUrlProvider"), readFlatProofUrl, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<LinenSet>> linenSetsProvider{QStringLiteral("linenSetsProvider"),
                                                                     readLinenSets};
// Set id -> its items.
inline const pobi::FutureProvider<LinenSetContents> linenSetContentsProvider{
    QStringLiteral("linenSetContentsProvider"), readLinenSetContents};
// Flat id -> its own lines.
inline const pobi::FutureProvider<LinenByOwner> flatLinenProvider{QStringLiteral("flatLinenProvider"), readFlatLinen};
inline const pobi::FutureProvider<LinenRules> linenRulesProvider{QStringLiteral("linenRulesProvider"),
                                                                 readLinenRules};
// The active stock items, by sort order then name.
inline const pobi::FutureProvider<QList<StockItem>> stockItemsProvider{QStringLiteral("stockItemsProvider"),
                                                                       readStockItems};
// The storage places, by sort order then name.
inline const pobi::FutureProvider<QList<StockLocation>> stockLocationsProvider{
    QStringLiteral("stockLocationsProvider"), readStockLocations};
// Building option id -> its lines.
inline const pobi::FutureProvider<LinenByOwner> buildingLinenProvider{QStringLiteral("buildingLinenProvider"),
                                                                      readBuildingLinen};
inline const pobi::FutureProviderFamily<LinenPlan, LinenPlanKey> linenPlanProvider{
    QStringLiteral("linenPlanProvider"), readLinenPlan, pobi::Lifetime::autoDispose};

// Invalidation groups. The housekeeping group renews the rounds, checklists, flats, proofs, linen
// plan and building linen; "In" runs inside providers and the live watchdog (on a provider reference
// or on the watchdog's container). "On" (on a container) and "From" (from a screen, nothing once it
// is gone) follow a local write of a round's place: they also announce "assignment_flats", so the
// readers of other features are rebuilt too.
void invalidateHousekeepingIn(pobi::Ref& ref);
void invalidateHousekeepingIn(pobi::ProviderContainer& container);
void invalidateHousekeepingFrom(const QObject* element);
void invalidateHousekeepingOn(pobi::ProviderContainer& container);
// The rounds.
void invalidateRoundsIn(pobi::Ref& ref);
void invalidateRoundsIn(pobi::ProviderContainer& container);
// Today's rounds (every day's while today is not known), the member's day and the checklists.
void invalidateRoundTicksIn(pobi::Ref& ref);
void invalidateRoundTicksIn(pobi::ProviderContainer& container);
void invalidateChecklistTemplatesIn(pobi::Ref& ref);
void invalidateChecklistTemplatesIn(pobi::ProviderContainer& container);
// Linen, the linen plan and the option lists.
void invalidateSuppliesIn(pobi::Ref& ref);
void invalidateSuppliesIn(pobi::ProviderContainer& container);
void invalidateRoundPlanIn(pobi::Ref& ref);
void invalidateRoundPlanIn(pobi::ProviderContainer& container);

// The names of the member's places of that day's round that are not finished (for the clock-out
// guard); a failed read fails.
QCoro::Task<QStringList> unfinishedFlatsOfDay(pobi::ProviderContainer& providers, QDate day);

}  // namespace app
