/*
 * Stores map tiles as files and keeps their folder within its age and size limits. A file's
 * modification time is the only record of its age, so there is no index to keep in step. prune()
 * finds the folder and the time, then has a worker thread run pruneFolder() on them. readFile()
 * and writeFile() take full paths and report trouble through their results, while clear() and
 * pruneFolder() throw.
 */
#include "app/core/places/tile_cache.h"

#include "app/core/util/fnv_hash.h"
#include "platform/device/device.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

bool isStale(const QFileInfo& info, const QDateTime& now) {
  // A file exactly 30 days old is still fresh. The limit is 2,592,000,000 ms, too much for a
  // 32-bit int, which is why the constant is 64-bit.
  return info.lastModified().msecsTo(now) > TileCache::kFreshSeconds * 1000;
}

}  // namespace

QString TileCache::fileNameFor(const QString& url) {
  const qsizetype query = url.indexOf(QLatin1Char('?'));
  // Without the query, a tile keeps its file when only the key changes. Anything that alters the
  // picture must therefore stand before the "?".
  return fnvHashHex(query < 0 ? url : url.left(query)) + QStringLiteral(".tile");
}

void TileCache::pruneFolder(const QString& folder, const QDateTime& now) {
  QDir dir(folder);
  // Listing a missing folder would just give an empty list, so its absence is checked to make the
  // failure visible.
  if (!dir.exists()) throw std::runtime_error("no tile folder");
  QList<QFileInfo> kept;
  qint64 total = 0;
  // Hidden files are listed too, so they count towards the size and can be removed.
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (isStale(info, now)) {
      QFile::remove(info.absoluteFilePath());
      continue;
    }
    kept << info;
    total += info.size();
  }
  if (total <= kMaxBytes) return;
  // Oldest first, for the loop below: with 205 MiB kept in files of 2 MiB, three go, leaving 203,
  // 201 and then 199 MiB.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
  for (const QFileInfo& info : kept) {
    if (total <= kMaxBytes) break;
    QFile::remove(info.absoluteFilePath());
    total -= info.size();
  }
}

QCoro::Task<void> TileCache::prune() {
  const std::optional<QString> folder = directory();
  if (!folder) {
    qDebug().noquote() << "Tile cache prune skipped: no cache folder";
    co_return;
  }
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The folder and time are copied into the lambda, as it runs on another thread.
  QFuture<QString> running = QtConcurrent::run([dir = *folder, now]() -> QString {
    try {
      pruneFolder(dir, now);
      return {};
    } catch (const std::exception& e) {
      // The failure travels back as text, with empty meaning success, so prune() can log it
      // instead of throwing.
      return QString::fromUtf8(e.what());
    }
  });
  const QString failure = co_await running;
  if (!failure.isEmpty()) qDebug().noquote() << "Tile cache prune skipped: " + failure;
}

std::optional<QString> TileCache::directory() {
  const std::optional<QString> cache = pobi::Device::instance().folders().cache();
  if (!cache) return std::nullopt;
  const QString dir = *cache + QStringLiteral("/map_tiles");
  // mkpath() also succeeds when the folder is already there, so repeated calls are fine.
  if (!QDir().mkpath(dir)) return std::nullopt;
  return dir;
}

QCoro::Task<void> TileCache::clear() {
  const std::optional<QString> cache = pobi::Device::instance().folders().cache();
  if (!cache) co_return;
  // The path is built here because directory() would create the folder only for it to be deleted.
  // A folder that does not exist counts as cleared.
  const QString dir = *cache + QStringLiteral("/map_tiles");
  if (QFileInfo::exists(dir) && !QDir(dir).removeRecursively()) throw std::runtime_error("map tiles not removed");
}

std::optional<QByteArray> TileCache::readFile(const QString& path, bool staleAllowed, const QDateTime& now) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  if (!staleAllowed && isStale(info, now)) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qDebug().noquote() << "Tile cache read failed: " + file.errorString();
    return std::nullopt;
  }
  QByteArray bytes = file.readAll();
  // An empty file is treated as missing, so it is never handed on as a tile.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

bool TileCache::writeFile(const QString& path, const QByteArray& bytes) {
  // The storage page may have cleared the folder since the map was opened.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // The order matters: a short write stops before commit(), and QSaveFile then discards its
  // temporary file, leaving an earlier tile at this path as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    qDebug().noquote() << "Tile cache write failed: " + file.errorString();
    return false;
  }
  return true;
}

}  // namespace app
