#pragma once
// What the app's local copies take on this device, and clearing them: the media cache, the map
// tiles, voice notes and the leftovers of camera and picker copies. Everything here is downloaded
// again when opened; nothing the member sent lives only here.

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

struct StorageUse {
  qint64 media = 0;
  qint64 tiles = 0;
  qint64 voice = 0;
  qint64 leftovers = 0;
  [[nodiscard]] qint64 total() const { return media + tiles + voice + leftovers; }
  bool operator==(const StorageUse&) const = default;
};

// The freed amount shown after a clear: before minus after, kept within 0..before.
[[nodiscard]] qint64 storageFreed(qint64 before, qint64 after);

// The folders one measurement walks, as plain paths.
struct StorageFolderPaths {
  std::optional<QString> media, tiles;
  QString cache, temp;
  QStringList compressors;
};

// The walk itself, synchronous: voice notes and leftovers at the top of the temporary and cache
// folders, the compressor folders whole, the media and tile caches at any depth.
[[nodiscard]] StorageUse measureStorageNow(const StorageFolderPaths& folders);

class AppStorage {
 public:
  AppStorage() = delete;
  // Walks the folders off the UI thread.
  static QCoro::Task<StorageUse> measure();
  // Media cache, map tiles, then voice notes and leftovers; a failing step is reported as
  // "storage clear: <step>" and the next one still runs. Never fails.
  static QCoro::Task<void> clear();

  // Runs one labelled clearing step; replaceable so a test can make one step fail.
  using StepRunner = std::function<QCoro::Task<void>(QString label, std::function<QCoro::Task<void>()> run)>;
  static StepRunner& stepRunner();
};

QCoro::Task<StorageUse> readAppStorage(pobi::Ref& ref);
inline const pobi::FutureProvider<StorageUse> appStorageProvider{QStringLiteral("appStorageProvider"), readAppStorage,
                                                                 pobi::Lifetime::autoDispose};
using ClearStorage = std::function<QCoro::Task<void>()>;
inline const pobi::Provider<ClearStorage> appStorageClearProvider{
    QStringLiteral("appStorageClearProvider"), [](pobi::Ref&) -> ClearStorage { return &AppStorage::clear; }};

}  // namespace app
