/*
 * Moves the running app to another organisation: invalidates the providers tied to the old one,
 * empties the row and attention caches, then restarts the session over the cleared state.
 */
#include "app/core/startup_hooks/org_switch.h"

#include "app/core/app/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/row_cache.h"
#include "app/core/legal/legal_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/startup_hooks/share_in.h"
#include "app/features/admin/data/attention_cache.h"

namespace app {

void adoptOrgChange(pobi::ProviderContainer& c) {
  const std::shared_ptr<AdoptLatch> latch = c.read(adoptLatchProvider);
  const qint64 now = c.clock().nowMs();
  // With the last run at 10000 ms and a gap of 2000, a call at 11999 returns here and one at 12000
  // goes on; a dropped call does not extend the gap.
  if (latch->lastMs && now - *latch->lastMs < kOrgAdoptGapMs) return;
  latch->lastMs = now;
  // Read before anything goes, called last.
  const std::function<void()> restart = c.read(restartSessionProvider);
  c.invalidate(profileProvider);
  resetOrgDataCaches(c);
  // Clearing is best effort: reading the preferences may throw, and the invalidations and the
  // restart below must still happen.
  try {
    if (pobi::Prefs* prefs = c.read(sharedPreferencesProvider)) {
      RowCache(*prefs).clearNow();
      // The home's remembered counts were the other organisation's.
      AttentionCache(prefs).clearNow();
    }
  } catch (...) {
  }
  c.invalidate(orgTermsAcceptedProvider);
  c.invalidate(trackingNoticeSeenProvider);
  c.invalidate(myMembershipsProvider);
  try {
    ShareSuggestions::forget();
  } catch (...) {
  }
  restart();
}

}  // namespace app
