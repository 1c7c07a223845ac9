#include "app/core/platform/share_in.h"

namespace app {

ShareInPlatform& ShareInPlatform::instance() {
  static ShareInPlatform platform;
  return platform;
}

QCoro::Task<void> ShareInPlatform::personIs(std::optional<QString> memberId) {
  person_ = std::move(memberId);
  co_return;
}

void ShareInPlatform::clearAccount() {}
void ShareInPlatform::clearShared() {}
QCoro::Task<void> ShareKeyKeeper::revoke() { co_return; }
void ShareSuggestions::forget() {}

}  // namespace app
