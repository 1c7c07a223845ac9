#include "app/core/startup_hooks/media_cache.h"

namespace app {

namespace {
std::optional<QString> gMediaCachePerson;
}

QCoro::Task<void> MediaCache::warm() { co_return; }
QCoro::Task<void> MediaCache::prune() { co_return; }
QCoro::Task<void> MediaCache::personIs(std::optional<QString> memberId) {
  gMediaCachePerson = std::move(memberId);
  co_return;
}
void MediaCache::clear() {}
std::optional<QString> MediaCache::person() { return gMediaCachePerson; }
void MediaFetcher::listenForComeBack() {}
QCoro::Task<void> Leftovers::sweep() { co_return; }

}  // namespace app
