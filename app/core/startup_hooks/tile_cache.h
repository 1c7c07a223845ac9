#pragma once
// The map-tile cache. No tiles are kept on this build yet, so pruning finds nothing.

#include <QCoroTask>

namespace app {

class TileCache {
 public:
  TileCache() = delete;
  static QCoro::Task<void> prune();
};

}  // namespace app
