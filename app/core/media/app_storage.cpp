#include "app/core/media/app_storage.h"

#include "app/core/data/keep_for.h"
#include "app/core/media/media_cache.h"
#include "app/core/support/crash_reporting.h"
#include "platform/device/device.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace app {

namespace {

struct StorageFolders {
  std::optional<QString> media, tiles, cache, temp;
};

StorageFolders storageFolders() {
  const auto& f = pobi::Device::instance().folders();
  StorageFolders out;
  out.media = MediaCache::directory();
  out.cache = f.cache();
  out.temp = f.temporary();
  if (out.cache) out.tiles = *out.cache + QStringLiteral("/tiles");
  return out;
}

qint64 sizeOf(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  if (info.isFile()) return info.size();
  qint64 total = 0;
  QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) total += it.nextFileInfo().size();
  return total;
}

bool isVoice(const QFileInfo& f) { return f.isFile() && f.fileName().startsWith(QLatin1String("voice_")); }
bool isLeftover(const QFileInfo& f) {
  const QString n = f.fileName();
  return n.startsWith(QLatin1String("REC")) || n.startsWith(QLatin1String("CAP")) || (f.isDir() && n == QLatin1String("camera"));
}

template <typename Pick>
QList<QFileInfo> storageEntries(const std::optional<QString>& dir, Pick pick) {
  QList<QFileInfo> out;
  if (!dir) return out;
  for (const QFileInfo& f : QDir(*dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    if (pick(f)) out << f;
  return out;
}

StorageUse measureNow(StorageFolders f) {
  StorageUse use;
  if (f.media) use.media = sizeOf(*f.media);
  if (f.tiles) use.tiles = sizeOf(*f.tiles);
  for (const auto& dir : {f.temp, f.cache}) {
    for (const QFileInfo& v : storageEntries(dir, isVoice)) use.voice += v.size();
    for (const QFileInfo& l : storageEntries(dir, isLeftover)) use.leftovers += sizeOf(l.filePath());
  }
  return use;
}

void removeEntry(const QFileInfo& f) {
  if (f.isDir()) QDir(f.filePath()).removeRecursively();
  else QFile::remove(f.filePath());
}

}  // namespace

qint64 storageFreed(qint64 before, qint64 after) { return std::clamp(before - after, qint64(0), std::max(before, qint64(0))); }

QCoro::Task<StorageUse> AppStorage::measure() {
  const StorageFolders f = storageFolders();
  QFuture<StorageUse> measuring = QtConcurrent::run(measureNow, f);
  co_return co_await measuring;
}

QCoro::Task<void> AppStorage::clear() {
  try {
    co_await MediaCache::clear();
  } catch (...) {
    CrashReporting::report(QStringLiteral("storage clear: photos"), std::current_exception());
  }
  const StorageFolders f = storageFolders();
  try {
    if (f.tiles && !QDir(*f.tiles).removeRecursively()) throw std::runtime_error("tiles not removed");
  } catch (...) {
    CrashReporting::report(QStringLiteral("storage clear: map areas"), std::current_exception());
  }
  try {
    for (const auto& dir : {f.temp, f.cache}) {
      for (const QFileInfo& v : storageEntries(dir, isVoice)) removeEntry(v);
      for (const QFileInfo& l : storageEntries(dir, isLeftover)) removeEntry(l);
    }
  } catch (...) {
    CrashReporting::report(QStringLiteral("storage clear: leftovers"), std::current_exception());
  }
}

QCoro::Task<StorageUse> readAppStorage(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  try {
    co_return co_await AppStorage::measure();
  } catch (...) {
    CrashReporting::report(QStringLiteral("storage measure"), std::current_exception());
    throw;
  }
}

}  // namespace app
