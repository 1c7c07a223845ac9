#pragma once
// What the pride views watch. The live feed refreshes the badge providers on changes of
// "pride_badges" and "pride_streaks" and the switch on changes of "organizations"; the session reset
// drops them all.

#include "app/core/domain/pride/data/pride_repository.h"
#include "app/core/time/work_clock.h"
#include "platform/state/provider.h"

#include <QDateTime>

#include <functional>

namespace pobi {
class WatchScope;
}

namespace app {

namespace pride_providers {

PrideRepository makePrideRepository(pobi::Ref& ref);
QCoro::Task<bool> readPrideOn(pobi::Ref& ref);
QCoro::Task<std::optional<BadgeProgress>> readProgress(pobi::Ref& ref, const QString& userId);
QCoro::Task<QList<EarnedBadge>> readBadges(pobi::Ref& ref, const QString& userId);
QCoro::Task<QHash<QString, EarnedBadge>> readLatestBadges(pobi::Ref& ref);
QCoro::Task<QList<OrgMilestone>> readRecentMilestones(pobi::Ref& ref);
QCoro::Task<std::optional<OrgMilestones>> readOrgMilestones(pobi::Ref& ref);
QCoro::Task<QList<BirthdayToday>> readBirthdaysToday(pobi::Ref& ref);
QCoro::Task<std::optional<Birthday>> readBirthdayOf(pobi::Ref& ref, const QString& userId);
QCoro::Task<std::optional<Birthday>> readMyBirthday(pobi::Ref& ref);
QCoro::Task<QHash<StreakKind, Streak>> readStreaks(pobi::Ref& ref, const QString& userId);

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

// The one seam for pride's now: the device's clock unless a test puts another in.
using PrideClock = std::function<QDateTime()>;
inline const pobi::Provider<PrideClock> prideClockProvider{
    QStringLiteral("prideClockProvider"), [](pobi::Ref&) -> PrideClock { return [] { return QDateTime::currentDateTime(); }; }};
inline const pobi::FutureProvider<QList<OrgMilestone>> recentMilestonesProvider{
    QStringLiteral("recentMilestonesProvider"), pride_providers::readRecentMilestones, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<std::optional<OrgMilestones>> orgMilestonesProvider{
    QStringLiteral("orgMilestonesProvider"), pride_providers::readOrgMilestones, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<BirthdayToday>> birthdaysTodayProvider{
    QStringLiteral("birthdaysTodayProvider"), pride_providers::readBirthdaysToday, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<Birthday>, QString> birthdayOfProvider{
    QStringLiteral("birthdayOfProvider"), pride_providers::readBirthdayOf, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<std::optional<Birthday>> myBirthdayProvider{
    QStringLiteral("myBirthdayProvider"), pride_providers::readMyBirthday, pobi::Lifetime::autoDispose};
// Empty without a profile.
inline const pobi::FutureProviderFamily<QHash<StreakKind, Streak>, QString> streaksProvider{
    QStringLiteral("streaksProvider"), pride_providers::readStreaks, pobi::Lifetime::autoDispose};

// Whether pride is on for the organisation: false while not known yet.
[[nodiscard]] bool prideIsOn(pobi::WatchScope& watch);
// Pride's now in the viewer's zone: their own, else the organisation's.
[[nodiscard]] WallTime prideToday(pobi::WatchScope& watch);
[[nodiscard]] WallTime prideTodayIn(pobi::ProviderContainer& container);

void invalidatePrideBadgesOf(pobi::ProviderContainer& container);
void invalidateMilestonesOf(pobi::ProviderContainer& container);
void invalidatePrideSwitchOf(pobi::ProviderContainer& container);

}  // namespace app
