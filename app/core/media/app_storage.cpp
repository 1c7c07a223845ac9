/*
 * Adds up the bytes under the app's local folders and clears them in separate steps. For a
 * measurement the folder paths are gathered first, then a worker thread walks them with plain
 * functions that touch no shared state. Clearing goes through a replaceable runner, one step after
 * another, and an exception in one step is reported without stopping the rest.
 */
#include "app/core/media/app_storage.h"

#include "app/core/data/keep_for.h"
#include "app/core/media/leftovers.h"
#include "app/core/media/media_cache.h"
#include "app/core/places/tile_cache.h"
#include "app/core/support/crash_reporting.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <functional>

namespace app {

namespace {

// Looked up on the UI side; the walk gets plain paths.
StorageFolderPaths storageFolders() {
  const LeftoverRoots roots = Leftovers::roots();
  StorageFolderPaths out;
  out.media = MediaCache::directory();
  out.tiles = TileCache::directory();
  out.cache = roots.cache;
  out.temp = roots.temporary;
  out.compressors = Leftovers::compressorFolders(roots);
  return out;
}

// Every file at any depth, links not followed; anything unreadable counts 0.
qint64 sizeOf(const QString& path) {
  const QFileInfo info(path);
  // The link test comes first because exists() follows a link and would answer for its target.
  if (info.isSymLink() || !info.exists()) return 0;
  if (info.isFile()) return info.size();
  qint64 total = 0;
  QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) total += std::max<qint64>(0, it.nextFileInfo().size());
  return total;
}

// An empty folder gives false as well: it takes at least one file, and a single file without a
// media extension ends the walk at once.
bool holdsOnlyMedia(const QString& folder) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
  bool any = false;
  while (it.hasNext()) {
    if (!Leftovers::hasMediaExtension(it.nextFileInfo().fileName())) return false;
    any = true;
  }
  return any;
}

// Sorts only the direct entries of the folder. A file "voice_1.m4a" adds to voice and "REC12.mp4"
// to leftovers, while other files count nowhere. Folders add their whole depth to leftovers, but
// one with a picked-folder name must also hold nothing but media, so that a stranger's folder with
// such a name is not counted.
void measureTopLevel(const QString& dir, StorageUse& use) {
  const QFileInfo folder(dir);
  if (!folder.isDir()) return;
  const QFileInfoList entries =
      QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& f : entries) {
    if (f.isSymLink()) continue;
    const QString n = f.fileName();
    if (f.isFile()) {
      if (n.startsWith(QLatin1String("voice_"))) use.voice += f.size();
      else if (n.startsWith(QLatin1String("REC")) || n.startsWith(QLatin1String("CAP"))) use.leftovers += f.size();
    } else if (n == QLatin1String("camera") || (Leftovers::isPickedFolderName(n) && holdsOnlyMedia(f.filePath()))) {
      use.leftovers += sizeOf(f.filePath());
    }
  }
}

}  // namespace

StorageUse measureStorageNow(const StorageFolderPaths& f) {
  StorageUse use;
  measureTopLevel(f.temp, use);
  // The same folder given twice is counted once (as given, links not resolved).
  if (f.cache != f.temp) measureTopLevel(f.cache, use);
  for (const QString& c : f.compressors) use.leftovers += sizeOf(c);
  if (f.media) use.media = sizeOf(*f.media);
  if (f.tiles) use.tiles = sizeOf(*f.tiles);
  return use;
}

// 100 before and 40 after gives 60; 100 before and 130 after gives 0, as files may arrive
// meanwhile. The inner max keeps the upper bound from falling below 0, which std::clamp does not
// allow.
qint64 storageFreed(qint64 before, qint64 after) { return std::clamp(before - after, qint64(0), std::max(before, qint64(0))); }

QCoro::Task<StorageUse> AppStorage::measure() {
  const StorageFolderPaths paths = storageFolders();
  QFuture<StorageUse> measuring = QtConcurrent::run(measureStorageNow, paths);
  co_return co_await measuring;
}

QCoro::Task<void> AppStorage::clear() {
  struct Step {
    const char* label;
    std::function<QCoro::Task<void>()> run;
  };
  // The array lives in the coroutine frame, so each step's function outlasts the wait on its task.
  const Step steps[] = {{"photos", [] { return MediaCache::clear(); }},
                        {"map areas", [] { return TileCache::clear(); }},
                        {"leftovers", [] { return Leftovers::clearAll(); }}};
  for (const Step& step : steps) {
    try {
      // The runner is called inside the try, so an exception thrown before it even returns a task
      // is caught too.
      co_await stepRunner()(QString::fromLatin1(step.label), step.run);
    } catch (...) {
      CrashReporting::report(QStringLiteral("storage clear: ") + QString::fromLatin1(step.label),
                             std::current_exception());
    }
  }
}

AppStorage::StepRunner& AppStorage::stepRunner() {
  static StepRunner runner = [](QString, std::function<QCoro::Task<void>()> run) { return run(); };
  return runner;
}

QCoro::Task<StorageUse> readAppStorage(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  try {
    co_return co_await AppStorage::measure();
  } catch (...) {
    CrashReporting::report(QStringLiteral("storage measure"), std::current_exception());
    // Passed on after the report, so whoever awaits the measurement still gets the failure.
    throw;
  }
}

}  // namespace app
