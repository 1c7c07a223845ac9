#pragma once
// The media cache, the fetcher and the leftovers sweep as start-up and sign-out call them. The
// sweep removes nothing on this build yet.

#include "app/core/media/media_cache.h"
#include "app/core/media/media_fetcher.h"

#include <QCoroTask>

namespace app {

class Leftovers {
 public:
  Leftovers() = delete;
  static QCoro::Task<void> sweep();
};

}  // namespace app
