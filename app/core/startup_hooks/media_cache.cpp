/*
 * Completes at once, so a caller awaiting the sweep goes straight on.
 */
#include "app/core/startup_hooks/media_cache.h"

namespace app {

QCoro::Task<void> Leftovers::sweep() { co_return; }

}  // namespace app
