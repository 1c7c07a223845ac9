#pragma once
// What the app's local copies take on this device, and clearing them: the media cache, the map
// tiles, voice notes and the leftovers of camera and picker copies. Everything here is downloaded
// again when opened; nothing the member sent lives only here.

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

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

class AppStorage {
 public:
  AppStorage() = delete;
  // Walks the folders off the UI thread.
  static QCoro::Task<StorageUse> measure();
  // Media cache, map tiles, then voice notes and leftovers; a failing step is reported and the
  // next one still runs.
  static QCoro::Task<void> clear();
};

QCoro::Task<StorageUse> readAppStorage(pobi::Ref& ref);
inline const pobi::FutureProvider<StorageUse> appStorageProvider{QStringLiteral("appStorageProvider"), readAppStorage,
                                                                 pobi::Lifetime::autoDispose};
using ClearStorage = std::function<QCoro::Task<void>()>;
inline const pobi::Provider<ClearStorage> appStorageClearProvider{
    QStringLiteral("appStorageClearProvider"), [](pobi::Ref&) -> ClearStorage { return &AppStorage::clear; }};

}  // namespace app
