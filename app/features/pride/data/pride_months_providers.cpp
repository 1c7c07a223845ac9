/*
 * Supplies the read functions behind the month and highlight providers, and the hooks that make
 * those providers stale. Each read calls KeepFor before its first suspension. The month and
 * highlight reads then take the repository from its provider and hand it the first day of the
 * month where one is needed, while the sharing read asks the profile and the organisation's
 * settings instead. The constants at the end register the hooks with the live feed and the session
 * reset while the program starts.
 */
#include "app/features/pride/data/pride_months_providers.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/viewer_clock.h"
#include "platform/ui/watch_scope.h"

namespace app {

// Combines the two fields that operator== compares, so equal keys hash alike. The date goes in as
// given: 4 March and 20 March are two keys with an entry each, though both reads ask for 1 March.
size_t qHash(const PersonMonthKey& key, size_t seed) { return qHashMulti(seed, key.userId, key.month); }

namespace pride_months_providers {

PrideMonthsRepository makeRepository(pobi::Ref& ref) {
  return PrideMonthsRepository(ref.watch(supabaseClientProvider));
}

// Sharing counts as off without a profile and without settings. The settings are only asked for
// once a profile is there.
QCoro::Task<bool> readShareHighlights(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return false;
  const std::optional<OrgSettings> settings = co_await orgSettingsIfAny(ref);
  co_return settings && settings->shareHighlights();
}

QCoro::Task<std::optional<TeamHighlights>> readHomeHighlights(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  // The local copy lives in this coroutine's frame, so the repository's own coroutine, which
  // reaches client_ through this, has a live object until it finishes.
  const PrideMonthsRepository repo = ref.read(prideMonthsRepositoryProvider);
  co_return co_await repo.homeHighlights();
}

QCoro::Task<std::optional<TeamHighlights>> readHighlights(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const PrideMonthsRepository repo = ref.read(prideMonthsRepositoryProvider);
  co_return co_await repo.highlights(monthStart(day));
}

QCoro::Task<QList<OrgMonthRow>> readOrgMonths(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const PrideMonthsRepository repo = ref.read(prideMonthsRepositoryProvider);
  co_return co_await repo.orgMonths(monthStart(day));
}

QCoro::Task<std::optional<PersonMonth>> readPersonMonth(pobi::Ref& ref, const PersonMonthKey& key) {
  KeepFor::keepFor(ref);
  const PrideMonthsRepository repo = ref.read(prideMonthsRepositoryProvider);
  co_return co_await repo.personMonth(key.userId, monthStart(key.month));
}

QCoro::Task<std::optional<PersonMonth>> readMyMonth(pobi::Ref& ref, const QDate& day) {
  KeepFor::keepFor(ref);
  const PrideMonthsRepository repo = ref.read(prideMonthsRepositoryProvider);
  co_return co_await repo.myMonth(monthStart(day));
}

}  // namespace pride_months_providers

// The highlight family is named without a day, so the hook is not tied to one month.
void invalidateHighlightsOf(pobi::ProviderContainer& c) {
  c.invalidate(teamHighlightsProvider);
  c.invalidate(homeHighlightsProvider);
  c.invalidate(shareHighlightsProvider);
}

void invalidatePrideMonthsOf(pobi::ProviderContainer& c) {
  c.invalidate(myMonthProvider);
  c.invalidate(personMonthProvider);
  c.invalidate(orgMonthsProvider);
}

namespace {

void invalidateAllMonthsOf(pobi::ProviderContainer& c) {
  invalidateHighlightsOf(c);
  invalidatePrideMonthsOf(c);
}

// A badge or streak changed: the months that show them read again.
const bool kBadgeMonthsLive = LiveInvalidations::instance().add(QStringLiteral("prideBadgeMonthProviders"),
                                                                [](pobi::ProviderContainer& c) {
                                                                  // The organisation's table is left alone here;
                                                                  // invalidatePrideMonthsOf is the hook that includes
                                                                  // it.
                                                                  c.invalidate(myMonthProvider);
                                                                  c.invalidate(personMonthProvider);
                                                                });
// These constants exist for their initialisers: running add before main is what registers each
// hook.
const bool kHighlightsLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidateHighlightsIn"), invalidateHighlightsOf);
const bool kMonthsLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidatePrideMonthsIn"), invalidatePrideMonthsOf);
// The switch affects both groups, so this hook clears highlights and months together.
const bool kMonthsSwitchLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidatePrideMonthsSwitchIn"), invalidateAllMonthsOf);
// One member's months are not the next one's.
const bool kMonthsReset = OrgScopedCaches::instance().add(OrgCacheStep::prideHighlights, QStringLiteral("pride months"),
                                                          invalidateAllMonthsOf);

}  // namespace

}  // namespace app
