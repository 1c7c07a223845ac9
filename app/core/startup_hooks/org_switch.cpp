#include "app/core/startup_hooks/org_switch.h"

#include "app/core/app/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/row_cache.h"
#include "app/features/admin/data/attention_cache.h"

namespace app {

namespace {
constexpr qint64 kOrgAdoptGapMs = 2'000;
qint64 gLastOrgAdoptMs = -kOrgAdoptGapMs;
}  // namespace

void adoptOrgChange(pobi::ProviderContainer& c) {
  const qint64 now = c.clock().nowMs();
  if (now - gLastOrgAdoptMs < kOrgAdoptGapMs) return;
  gLastOrgAdoptMs = now;
  c.invalidate(profileProvider);
  resetOrgDataCaches(c);
  try {
    if (pobi::Prefs* prefs = c.read(sharedPreferencesProvider)) {
      RowCache(*prefs).clearNow();
      // The home's remembered counts were the other organisation's.
      AttentionCache(prefs).clearNow();
    }
  } catch (...) {
  }
  c.read(restartSessionProvider)();
}

}  // namespace app
