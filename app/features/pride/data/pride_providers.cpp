/*
 * Supplies the reads behind the pride switch, badges and progress, and registers their
 * invalidation. Most reads wait for the profile first and answer with an empty result when there
 * is none; the latest badges go straight to the repository. The live feed and the session reset
 * call the two invalidate functions.
 */
#include "app/features/pride/data/pride_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"

namespace app {

namespace pride_providers {

PrideRepository makePrideRepository(pobi::Ref& ref) { return PrideRepository(ref.watch(supabaseClientProvider)); }

// There is no KeepFor call here because this provider is not declared autoDispose, unlike the
// badge and progress ones. Without a profile the backend is not asked.
QCoro::Task<bool> readPrideOn(pobi::Ref& ref) {
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return false;
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.status();
}

QCoro::Task<std::optional<BadgeProgress>> readProgress(pobi::Ref& ref, const QString& userId) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return std::nullopt;
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  // Comparing the ids picks the call: members looking at themselves use the one for their own
  // progress, everyone else the one that names a user.
  co_return co_await repo.progress(userId, profile->id() == userId);
}

QCoro::Task<QList<EarnedBadge>> readBadges(pobi::Ref& ref, const QString& userId) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return QList<EarnedBadge>{};
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  // The organisation comes from the signed-in profile, not from the member being viewed, so the
  // query stays within the viewer's organisation.
  co_return co_await repo.badgesOf(profile->orgId(), userId);
}

QCoro::Task<QHash<QString, EarnedBadge>> readLatestBadges(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const PrideRepository repo = ref.read(prideRepositoryProvider);
  co_return co_await repo.latestBadges();
}

}  // namespace pride_providers

void invalidatePrideBadgesOf(pobi::ProviderContainer& c) {
  c.invalidate(badgesProvider);
  c.invalidate(progressProvider);
  c.invalidate(latestBadgesProvider);
}

// Includes the badge providers, so a changed switch also makes badges and progress read again.
void invalidatePrideSwitchOf(pobi::ProviderContainer& c) {
  c.invalidate(prideOnProvider);
  invalidatePrideBadgesOf(c);
}

namespace {

const bool kBadgesLive = LiveInvalidations::instance().add(QStringLiteral("invalidatePrideBadgesIn"),
                                                           invalidatePrideBadgesOf);
const bool kSwitchLive = LiveInvalidations::instance().add(QStringLiteral("invalidatePrideSwitchIn"),
                                                           invalidatePrideSwitchOf);
// One member's badges and switch are not the next one's.
const bool kPrideReset = OrgScopedCaches::instance().add(OrgCacheStep::pride, QStringLiteral("pride"),
                                                         invalidatePrideSwitchOf);

}  // namespace

}  // namespace app
