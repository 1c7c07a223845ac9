/*
 * Drops what the device holds for the previous organisation, in providers, preferences and the
 * share panel, then restarts the session. Features join in through a process-wide list of clearers
 * that runs after the row cache is emptied. Failures while clearing preferences or share data are
 * swallowed, so they cannot stop the restart.
 */
#include "app/core/orgs/org_switch.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/row_cache.h"
#include "app/core/legal/legal_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/platform/share_in.h"
#include "app/core/platform/share_in/share_suggestions.h"

namespace app {

namespace {

// The share panel's chat list was the old organisation's.
QCoro::Task<void> clearShareMirror() {
  try {
    co_await ShareInPlatform::instance().writeChats(std::nullopt);
  } catch (...) {
  }
}

// A function-local static is built on first use, so a namespace-scope initialiser in another
// source can register whatever the initialisation order.
std::vector<std::function<void(pobi::Prefs&)>>& prefsClearers() {
  static std::vector<std::function<void(pobi::Prefs&)>> clearers;
  return clearers;
}

}  // namespace

bool addOrgPrefsClearer(std::function<void(pobi::Prefs&)> clear) {
  prefsClearers().push_back(std::move(clear));
  return true;
}

void adoptOrgChange(pobi::ProviderContainer& c) {
  const std::shared_ptr<AdoptLatch> latch = c.read(adoptLatchProvider);
  const qint64 now = c.clock().nowMs();
  // After an adoption at 10000 ms, a call at 11999 returns and one at 12000 runs. A skipped call
  // leaves lastMs alone, so repeated calls cannot extend the gap.
  if (latch->lastMs && now - *latch->lastMs < kOrgAdoptGapMs) return;
  latch->lastMs = now;
  // Read before anything goes, called last.
  const std::function<void()> restart = c.read(restartSessionProvider);
  c.invalidate(profileProvider);
  resetOrgDataCaches(c);
  try {
    if (pobi::Prefs* prefs = c.read(sharedPreferencesProvider)) {
      RowCache(*prefs).clearNow();
      for (const auto& clear : prefsClearers()) clear(*prefs);
    }
  } catch (...) {
  }
  c.invalidate(orgTermsAcceptedProvider);
  c.invalidate(trackingNoticeSeenProvider);
  c.invalidate(myMembershipsProvider);
  try {
    [[maybe_unused]] auto forgetting = c.read(shareSuggestionsProvider)->forget();
  } catch (...) {
  }
  // Not awaited, so the restart does not wait for the platform; clearShareMirror catches its own
  // failure because nobody here would receive it.
  [[maybe_unused]] auto clearing = clearShareMirror();
  restart();
}

}  // namespace app
