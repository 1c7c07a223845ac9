#pragma once
// What the month views watch: a member's months, the organisation's table and the team highlights.
// The live feed refreshes them on changes of "pride_months" and "pride_team_highlights" and with the
// pride switch; the session reset drops them.

#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/time/work_clock.h"
#include "app/features/pride/data/pride_months_repository.h"
#include "platform/state/provider.h"

#include <functional>

namespace pobi {
class WatchScope;
}  // namespace pobi

namespace app {

// One person's month: the member and any day in it.
struct PersonMonthKey {
  QString userId;
  QDate month;
  bool operator==(const PersonMonthKey&) const = default;
};
[[nodiscard]] size_t qHash(const PersonMonthKey& key, size_t seed = 0);

namespace pride_months_providers {

PrideMonthsRepository makeRepository(pobi::Ref& ref);
QCoro::Task<bool> readShareHighlights(pobi::Ref& ref);
QCoro::Task<std::optional<TeamHighlights>> readHomeHighlights(pobi::Ref& ref);
QCoro::Task<std::optional<TeamHighlights>> readHighlights(pobi::Ref& ref, const QDate& day);
QCoro::Task<QList<OrgMonthRow>> readOrgMonths(pobi::Ref& ref, const QDate& day);
QCoro::Task<std::optional<PersonMonth>> readPersonMonth(pobi::Ref& ref, const PersonMonthKey& key);
QCoro::Task<std::optional<PersonMonth>> readMyMonth(pobi::Ref& ref, const QDate& day);

}  // namespace pride_months_providers

inline const pobi::Provider<PrideMonthsRepository> prideMonthsRepositoryProvider{
    QStringLiteral("prideMonthsRepositoryProvider"), pride_months_providers::makeRepository};
inline const pobi::FutureProvider<bool> shareHighlightsProvider{
    QStringLiteral("shareHighlightsProvider"), pride_months_providers::readShareHighlights, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<std::optional<TeamHighlights>> homeHighlightsProvider{
    QStringLiteral("homeHighlightsProvider"), pride_months_providers::readHomeHighlights, pobi::Lifetime::autoDispose};
// Keyed by any day of the month.
inline const pobi::FutureProviderFamily<std::optional<TeamHighlights>, QDate> teamHighlightsProvider{
    QStringLiteral("teamHighlightsProvider"), pride_months_providers::readHighlights, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<OrgMonthRow>, QDate> orgMonthsProvider{
    QStringLiteral("orgMonthsProvider"), pride_months_providers::readOrgMonths, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<PersonMonth>, PersonMonthKey> personMonthProvider{
    QStringLiteral("personMonthProvider"), pride_months_providers::readPersonMonth, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<PersonMonth>, QDate> myMonthProvider{
    QStringLiteral("myMonthProvider"), pride_months_providers::readMyMonth, pobi::Lifetime::autoDispose};

void invalidateHighlightsOf(pobi::ProviderContainer& container);
void invalidatePrideMonthsOf(pobi::ProviderContainer& container);

}  // namespace app
