#include "app/core/places/tile_cache.h"

#include "platform/device/device.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace app {

QCoro::Task<void> TileCache::prune() { co_return; }

std::optional<QString> TileCache::directory() {
  const std::optional<QString> cache = pobi::Device::instance().folders().cache();
  if (!cache) return std::nullopt;
  const QString dir = *cache + QStringLiteral("/map_tiles");
  if (!QDir().mkpath(dir)) return std::nullopt;
  return dir;
}

QCoro::Task<void> TileCache::clear() {
  const std::optional<QString> cache = pobi::Device::instance().folders().cache();
  if (!cache) co_return;
  const QString dir = *cache + QStringLiteral("/map_tiles");
  if (QFileInfo::exists(dir) && !QDir(dir).removeRecursively()) throw std::runtime_error("map tiles not removed");
}

}  // namespace app
