/*
 * Reads the pride data for the provider layer and decides when it is dropped. Each reader fetches
 * the repository provider and awaits one repository call; those that need the viewer's profile
 * await it first and give an empty answer without a pride request when there is none. The view
 * helpers turn watched values into a plain flag or a wall time. The invalidate functions drop
 * providers in groups, and static initialisation registers those groups with the live feed and the
 * session reset, which then call back into them.
 */
#include "app/core/domain/pride/data/pride_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/viewer_clock.h"
#include "platform/ui/watch_scope.h"

namespace app {

namespace pride_providers {

PrideRepository makePrideRepository(pobi::Ref& ref) { return PrideRepository(ref.watch(supabaseClientProvider)); }

// Has no keepFor call, unlike the other readers, because prideOnProvider is the one future
// provider here that is not declared autoDispose.
QCoro::Task<bool> readPrideOn(pobi::Ref& ref) {
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return false;
  // The repository is a local because status() is a member coroutine that works through `this`
  // until it ends; the coroutine frame keeps the object alive across the co_await.
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.status();
}

QCoro::Task<std::optional<BadgeProgress>> readProgress(pobi::Ref& ref, const QString& userId) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return std::nullopt;
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  // Comparing ids picks the procedure: the viewer's own id leads to the one that takes no user,
  // another member's id to the one that does.
  co_return co_await repo.progress(userId, profile->id() == userId);
}

QCoro::Task<QList<EarnedBadge>> readBadges(pobi::Ref& ref, const QString& userId) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return QList<EarnedBadge>{};
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  // The organisation is the viewer's and the user is the member looked at, so a member is only
  // searched for within the viewer's organisation.
  co_return co_await repo.badgesOf(profile->orgId(), userId);
}

QCoro::Task<QHash<QString, EarnedBadge>> readLatestBadges(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  // No profile is awaited, since this call carries neither an organisation nor a user id.
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.latestBadges();
}

QCoro::Task<QList<OrgMilestone>> readRecentMilestones(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.recentMilestones();
}

QCoro::Task<std::optional<OrgMilestones>> readOrgMilestones(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.orgMilestones();
}

QCoro::Task<QList<BirthdayToday>> readBirthdaysToday(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.birthdaysToday();
}

QCoro::Task<std::optional<Birthday>> readBirthdayOf(pobi::Ref& ref, const QString& userId) {
  KeepFor::keepFor(ref);
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.birthdayOf(userId);
}

QCoro::Task<std::optional<Birthday>> readMyBirthday(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.myBirthday();
}

QCoro::Task<QHash<StreakKind, Streak>> readStreaks(pobi::Ref& ref, const QString& userId) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return QHash<StreakKind, Streak>{};
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.streaksOf(profile->orgId(), userId);
}

}  // namespace pride_providers

bool prideIsOn(pobi::WatchScope& watch) {
  const auto on = watch.watch(prideOnProvider);
  // The first test asks whether an answer is there, the second what it says. Without the
  // dereference, a known false would count as on.
  return on.valueOrNull() && *on.valueOrNull();
}

namespace {

WallTime todayFor(const ProfileValue* profile, const PrideClock& clock) {
  // The value can be missing at two levels: no answer from the provider yet, or an answer without
  // a profile. Both become a null pointer for viewerZoneOf.
  const Profile* p = profile && *profile ? &**profile : nullptr;
  // Going through UTC takes the device's own zone out of the result. A device at 23:30 in UTC+2
  // gives 21:30 UTC, which for a viewer in UTC+3 is 00:30 on the next day.
  return orgLocal(clock().toUTC(), viewerZoneOf(p));
}

}  // namespace

WallTime prideToday(pobi::WatchScope& watch) {
  const auto profile = watch.watch(profileProvider);
  const PrideClock clock = watch.watch(prideClockProvider);
  return todayFor(profile.valueOrNull(), clock);
}

// Reads once from the container for code that has no watch scope, so the caller is not told when
// the profile or clock changes.
WallTime prideTodayIn(pobi::ProviderContainer& container) {
  const auto profile = container.read(profileProvider);
  return todayFor(profile.valueOrNull(), container.read(prideClockProvider));
}

// The badge, streak and progress families are passed without a user id, so the call is not limited
// to one member.
void invalidatePrideBadgesOf(pobi::ProviderContainer& c) {
  c.invalidate(badgesProvider);
  c.invalidate(streaksProvider);
  c.invalidate(progressProvider);
  c.invalidate(latestBadgesProvider);
}

void invalidateMilestonesOf(pobi::ProviderContainer& c) {
  c.invalidate(orgMilestonesProvider);
  c.invalidate(recentMilestonesProvider);
}

// The widest group: it takes in the milestone and badge groups, so calling those as well adds
// nothing. birthdayOfProvider is not part of it.
void invalidatePrideSwitchOf(pobi::ProviderContainer& c) {
  c.invalidate(prideOnProvider);
  c.invalidate(myBirthdayProvider);
  c.invalidate(birthdaysTodayProvider);
  invalidateMilestonesOf(c);
  invalidatePrideBadgesOf(c);
}

namespace {

// The months a badge or streak shows on are the pride feature's; "invalidatePrideBadgesIn" runs both.
const bool kBadgesLive = LiveInvalidations::instance().add(QStringLiteral("prideBadgeProviders"),
                                                           invalidatePrideBadgesOf);
// The registration is a side effect of initialising the constant; the bool only gives it a place
// to run. The string is the key the group is registered under, separate from the function's name.
const bool kMilestonesLive = LiveInvalidations::instance().add(QStringLiteral("invalidateMilestonesIn"),
                                                               invalidateMilestonesOf);
const bool kSwitchLive = LiveInvalidations::instance().add(QStringLiteral("invalidatePrideSwitchIn"),
                                                           invalidatePrideSwitchOf);
// One member's badges and switch are not the next one's.
const bool kPrideReset = OrgScopedCaches::instance().add(OrgCacheStep::pride, QStringLiteral("pride"),
                                                         [](pobi::ProviderContainer& c) {
                                                           // A reset needs more than the switch group, as other
                                                           // members' birthdays are held in a family which that
                                                           // group leaves alone.
                                                           invalidatePrideSwitchOf(c);
                                                           c.invalidate(birthdayOfProvider);
                                                         });

}  // namespace

}  // namespace app
