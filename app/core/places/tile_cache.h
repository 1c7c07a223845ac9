#pragma once
// The map-tile cache. No tiles are kept on this build yet, so pruning finds nothing; its folder is
// already measured and cleared by the storage page.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

class TileCache {
 public:
  TileCache() = delete;
  static QCoro::Task<void> prune();
  // "map_tiles" in the app's cache folder, made on first use; none without a cache folder.
  [[nodiscard]] static std::optional<QString> directory();
  // Deletes the folder with everything in it; a failure is passed on.
  static QCoro::Task<void> clear();
};

}  // namespace app
