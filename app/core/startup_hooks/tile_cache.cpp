/*
 * Completes pruning at once and touches no files or state.
 */
#include "app/core/startup_hooks/tile_cache.h"

namespace app {

QCoro::Task<void> TileCache::prune() { co_return; }

}  // namespace app
