#pragma once
// What the pride views watch. The live feed refreshes the badge providers on changes of
// "pride_badges" and "pride_streaks" and the switch on changes of "organizations"; the session reset
// drops them all.

#include "app/features/pride/data/pride_repository.h"
#include "platform/state/provider.h"

class QWidget;

namespace app {

namespace pride_providers {

PrideRepository makePrideRepository(pobi::Ref& ref);
QCoro::Task<bool> readPrideOn(pobi::Ref& ref);
QCoro::Task<std::optional<BadgeProgress>> readProgress(pobi::Ref& ref, const QString& userId);
QCoro::Task<QList<EarnedBadge>> readBadges(pobi::Ref& ref, const QString& userId);
QCoro::Task<QHash<QString, EarnedBadge>> readLatestBadges(pobi::Ref& ref);

}  // namespace pride_providers

inline const pobi::Provider<PrideRepository> prideRepositoryProvider{QStringLiteral("prideRepositoryProvider"),
                                                                     pride_providers::makePrideRepository};
// Kept for the session; false without a profile.
inline const pobi::FutureProvider<bool> prideOnProvider{QStringLiteral("prideOnProvider"),
                                                        pride_providers::readPrideOn};
inline const pobi::FutureProviderFamily<std::optional<BadgeProgress>, QString> progressProvider{
    QStringLiteral("progressProvider"), pride_providers::readProgress, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<EarnedBadge>, QString> badgesProvider{
    QStringLiteral("badgesProvider"), pride_providers::readBadges, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QHash<QString, EarnedBadge>> latestBadgesProvider{
    QStringLiteral("latestBadgesProvider"), pride_providers::readLatestBadges, pobi::Lifetime::autoDispose};

void invalidatePrideBadgesOf(pobi::ProviderContainer& container);
void invalidatePrideSwitchOf(pobi::ProviderContainer& container);

}  // namespace app
