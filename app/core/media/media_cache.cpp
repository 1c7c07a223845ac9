/*
 * Keeps downloaded and uploaded storage objects as files named by a hash of their path, and turns
 * them into pixmaps. loadStorageImage tries lookup, then the fetcher, decodes on a worker thread
 * and gives fresh downloads to put. What the process knows sits in one CacheState without a lock:
 * worker functions get copies of their input and return results, and the coroutines apply these
 * after the await. Since clear may run during any await, put compares the generation again before
 * its file becomes visible.
 */
#include "app/core/media/media_cache.h"

#include "app/core/media/image_decode.h"
#include "app/core/media/media_fetcher.h"
#include "platform/async/clock.h"
#include "platform/async/microtask.h"
#include "app/core/util/fnv_hash.h"
#include "platform/device/device.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace app {

namespace {

constexpr const char* kCacheFolder = "media";
// Finished copies end in this suffix. A write in progress ends in the part suffix instead, so
// listCopies does not take it for a copy and pruneFolder can tell it apart.
constexpr const char* kCacheSuffix = ".img";
constexpr const char* kCachePartSuffix = ".part";

}  // namespace

// Named, not anonymous: the coroutine frames below hold references to it.
namespace media_cache_detail {
struct CacheState {
  // File names as fileNameFor makes them, not storage paths. This is a belief about the disk that
  // lets has() answer without touching it.
  QSet<QString> known;
  QList<QPair<QString, QByteArray>> recent;  // oldest first
  // Raised by clear(). Work that spans an await compares it with the value read at its start.
  int generation = 0;
  quint64 writeSeq = 0;
  // Tells "nobody is signed in" from "personIs has not been called yet"; person is empty in both
  // cases.
  bool personSet = false;
  std::optional<QString> person;
  // The outer optional is empty until the lookup has run; the inner one is empty when that lookup
  // failed.
  std::optional<std::optional<QString>> dir;  // the lookup and its outcome
};
}  // namespace media_cache_detail

namespace {

using media_cache_detail::CacheState;

CacheState& cache() {
  static CacheState s;
  return s;
}

void skipped(const char* what, const QString& error) { qDebug().noquote() << QLatin1String(what) + error; }

void setUsedAt(const QString& file, qint64 ms) {
  timespec times[2];
  // 1500 ms becomes 1 s and 500,000,000 ns. Access and modification time are both set; the
  // modification time is what pruneFolder reads as the last use.
  times[0].tv_sec = times[1].tv_sec = ms / 1000;
  times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1'000'000;
  ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
}

// Off the UI thread. Empty on success, else what went wrong.
QString writeFlushed(const QString& file, const QByteArray& bytes, qint64 nowMs) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return out.errorString();
  // write may only fill a buffer, so flush is called here to bring out a failure such as a full
  // disk while it can still be reported.
  if (out.write(bytes) != bytes.size() || !out.flush()) return out.errorString();
  out.close();
  setUsedAt(file, nowMs);
  return {};
}

std::optional<QByteArray> readAndTouch(const QString& file, qint64 nowMs) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = in.readAll();
  // readAll returns whatever it got before a failure, so the error state is what tells a partial
  // read from a complete one.
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  in.close();
  setUsedAt(file, nowMs);
  return bytes;
}

// Filtered by hand: a name filter is matched through a regular expression, whose compiler would
// then come into every start.
QStringList listCopies(const QString& dir) {
  QStringList copies = QDir(dir).entryList(QDir::Files | QDir::Hidden);
  copies.removeIf([](const QString& name) { return !name.endsWith(QLatin1String(kCacheSuffix), Qt::CaseInsensitive); });
  return copies;
}

// Gives the names of the files it deleted.
QStringList pruneFolder(const QString& dir, qint64 nowMs) {
  struct Kept {
    QString name;
    qint64 usedMs;
    qint64 size;
  };
  // Names are collected for prune(), which takes them out of the known set afterwards; this
  // function runs on a worker and leaves CacheState alone.
  QStringList deleted;
  QList<Kept> kept;
  qint64 total = 0;
  const auto quietly = [&](const QString& name) {
    QFile::remove(QDir(dir).filePath(name));
    deleted.append(name);
  };
  QDirIterator it(dir, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    const qint64 usedMs = info.lastModified().toMSecsSinceEpoch();
    // Part files go whatever their age. Other files go when their last use is more than 90 days
    // back, and these do not count towards the total.
    if (info.fileName().endsWith(QLatin1String(kCachePartSuffix)) || nowMs - usedMs > MediaCache::kMaxAgeSeconds * 1000) {
      quietly(info.fileName());
      continue;
    }
    kept.append({info.fileName(), usedMs, info.size()});
    total += info.size();
  }
  if (total <= MediaCache::kMaxTotalBytes) return deleted;
  // Least recently used first. With 230 MiB kept and the oldest files at 20 and 15 MiB, the first
  // leaves 210, still too much, and the second leaves 195, where the loop stops.
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.usedMs < b.usedMs; });
  for (const Kept& k : kept) {
    if (total <= MediaCache::kMaxTotalBytes) break;
    quietly(k.name);
    total -= k.size;
  }
  return deleted;
}

bool removeFolder(const QString& dir) {
  QDir d(dir);
  // A folder that does not exist counts as removed.
  return !d.exists() || d.removeRecursively();
}

void removeRecent(const QString& name) {
  auto& recent = cache().recent;
  recent.removeIf([&name](const QPair<QString, QByteArray>& e) { return e.first == name; });
}

qint64 nowMs() { return pobi::Clock::instance().nowMs(); }

}  // namespace

// Hashing turns a path with slashes into one flat file name, so the cache folder needs no
// subfolders.
QString MediaCache::fileNameFor(const QString& path) { return fnvHashHex(path) + QLatin1String(kCacheSuffix); }

std::optional<QString> MediaCache::directory() {
  auto& s = cache();
  if (!s.dir) {
    const std::optional<QString> root = pobi::Device::instance().folders().cache();
    const QString dir = root ? *root + QLatin1Char('/') + QLatin1String(kCacheFolder) : QString();
    // A failure is stored as well, so later calls return none without trying again. mkpath also
    // succeeds when the folder is already there.
    s.dir = (!dir.isEmpty() && QDir().mkpath(dir)) ? std::optional<QString>(dir) : std::nullopt;
  }
  return *s.dir;
}

std::optional<QString> MediaCache::fileFor(const QString& path) {
  const std::optional<QString> dir = directory();
  if (!dir) return std::nullopt;
  return *dir + QLatin1Char('/') + fileNameFor(path);
}

int MediaCache::generation() { return cache().generation; }
std::optional<QString> MediaCache::person() { return cache().person; }

QCoro::Task<void> MediaCache::personIs(std::optional<QString> memberId) {
  auto& s = cache();
  // A first call with a member keeps the copies on disk; a first call with none empties. Later, A
  // to B and A to none both empty, A to A does not, and neither does none to A, since the cache
  // was emptied on the way to none.
  const bool empty = s.personSet ? (s.person && memberId != s.person) : !memberId;
  s.personSet = true;
  // Set before the clear is awaited, so a put that starts in the meantime already sees the new
  // person.
  s.person = std::move(memberId);
  if (empty) co_await clear();
}

QCoro::Task<void> MediaCache::warm() {
  const std::optional<QString> dir = directory();
  if (!dir) {
    skipped("Media cache warm skipped: ", QStringLiteral("no cache folder"));
    co_return;
  }
  QFuture<QStringList> listing = QtConcurrent::run(listCopies, *dir);
  const QStringList names = co_await listing;
  // Names are added, not replaced, so a copy stored while the listing ran stays known.
  for (const QString& name : names) cache().known.insert(name);
}

QCoro::Task<void> MediaCache::prune() {
  const std::optional<QString> dir = directory();
  if (!dir) {
    skipped("Media cache prune skipped: ", QStringLiteral("no cache folder"));
    co_return;
  }
  QFuture<QStringList> pruning = QtConcurrent::run(pruneFolder, *dir, nowMs());
  const QStringList deleted = co_await pruning;
  for (const QString& name : deleted) cache().known.remove(name);
}

QCoro::Task<void> MediaCache::clear() {
  auto& s = cache();
  // The generation and the memory side change before the first await, so a put that is waiting for
  // its write finds the new number when it resumes.
  s.generation += 1;
  s.known.clear();
  s.recent.clear();
  const std::optional<QString> dir = s.dir.value_or(std::nullopt);
  // The folder is about to be deleted; forgetting it makes the next directory() call create it
  // again.
  s.dir.reset();
  if (!dir) co_return;
  QFuture<bool> removing = QtConcurrent::run(removeFolder, *dir);
  if (!co_await removing) skipped("Media cache clear skipped: ", QStringLiteral("could not delete ") + *dir);
}

QCoro::Task<void> MediaCache::put(QString path, QByteArray bytes, bool ownUpload, std::optional<int> since) {
  auto& s = cache();
  // After personIs has been told that nobody is signed in, nothing is stored. Before its first
  // call, copies are accepted.
  if (s.personSet && !s.person) co_return;
  const int g = s.generation;
  // since covers the time the caller spent before this call, such as a download; g covers the
  // awaited write below.
  if (since && *since != g) co_return;
  const QString name = fileNameFor(path);
  if (ownUpload) {
    // Dropping the older entry first avoids duplicates and moves a repeated upload to the newest
    // place. A ninth entry then pushes out the oldest.
    removeRecent(name);
    s.recent.append({name, bytes});
    while (s.recent.size() > kOwnUploadsKept) s.recent.removeFirst();
    // Sent before the disk write because lookup can already serve the bytes from memory. A
    // successful write signals again below, so listeners hear of an own upload twice.
    emit stored().stored(path);
  }
  const std::optional<QString> file = fileFor(path);
  if (!file) {
    skipped("Media cache write skipped: ", QStringLiteral("no cache folder"));
    co_return;
  }
  // A numbered temporary file, renamed into place: two writes of one path never mix, and a reader
  // never sees half a copy.
  const QString part = *file + QLatin1Char('.') + QString::number(++s.writeSeq) + QLatin1String(kCachePartSuffix);
  QFuture<QString> writing = QtConcurrent::run(writeFlushed, part, bytes, nowMs());
  const QString error = co_await writing;
  if (!error.isEmpty()) {
    QFile::remove(part);
    skipped("Media cache write skipped: ", error);
    co_return;
  }
  // A clear ran during the write, so these bytes belong to the emptied cache and must not become a
  // copy.
  if (cache().generation != g) {
    QFile::remove(part);
    co_return;
  }
  // rename replaces an older copy of the same path in one step.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(*file).constData()) != 0) {
    QFile::remove(part);
    skipped("Media cache write skipped: ", QStringLiteral("could not rename ") + part);
    co_return;
  }
  if (cache().generation != g) {
    QFile::remove(*file);
    co_return;
  }
  // Marked as known only after the rename, when the finished file is in place.
  cache().known.insert(name);
  emit stored().stored(path);
}

CopyStored& MediaCache::stored() {
  static CopyStored signal;
  return signal;
}

QCoro::Task<std::optional<QByteArray>> MediaCache::lookup(QString path) {
  const QString name = fileNameFor(path);
  // Own uploads come from memory, which also works while their file is still being written or
  // could not be written.
  for (const auto& [recentName, bytes] : cache().recent)
    if (recentName == name) co_return bytes;
  const std::optional<QString> file = fileFor(path);
  // The file itself decides here, not the known set, so copies are found even before warm() has
  // run.
  if (!file || !QFileInfo::exists(*file)) co_return std::nullopt;
  QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readAndTouch, *file, nowMs());
  std::optional<QByteArray> bytes = co_await reading;
  if (bytes) cache().known.insert(name);
  co_return bytes;
}

// Answers from memory alone. A copy from an earlier run counts once warm() or lookup() has found
// it.
bool MediaCache::has(const QString& path) {
  const QString name = fileNameFor(path);
  if (cache().known.contains(name)) return true;
  for (const auto& entry : cache().recent)
    if (entry.first == name) return true;
  return false;
}

// An own upload still held in memory keeps has() true after this.
void MediaCache::forget(const QString& path) { cache().known.remove(fileNameFor(path)); }

QCoro::Task<void> MediaCache::discard(QString path) {
  forget(path);
  removeRecent(fileNameFor(path));
  if (const std::optional<QString> file = fileFor(path)) QFile::remove(*file);
  co_return;
}

void MediaCache::resetForTests() { cache() = CacheState{}; }

// path is declared before text_ and so is initialised first; the text is built from the member
// because p has been moved from.
MediaCopyGone::MediaCopyGone(QString p) : path(std::move(p)), text_(("MediaCopyGone: " + path).toStdString()) {}

size_t qHash(const StorageImage& image, size_t seed) {
  return qHashMulti(seed, image.path, image.link.has_value(), image.link.value_or(QString()));
}

QString StorageImageSource::key() const {
  // Line breaks keep the fields apart. The width is part of the key, so a picture fitted to 300
  // pixels and the full-size one (0) are separate entries.
  return QStringLiteral("storage:") + image.path + QLatin1Char('\n') + image.link.value_or(QString()) +
         QLatin1Char('\n') + QString::number(resizeWidth.value_or(0));
}

std::optional<StorageImageSource> storageImageFor(const QString& path, const std::optional<QString>& link,
                                                  std::optional<int> resizeWidth) {
  // has() may be out of date, so a source returned without a link can still end in MediaCopyGone
  // on loading.
  if (!MediaCache::has(path) && (!link || link->isEmpty())) return std::nullopt;
  return StorageImageSource{StorageImage{path, link}, resizeWidth};
}

QPixmap cachedStorageImage(const StorageImageSource& source) {
  QPixmap found;
  QPixmapCache::find(source.key(), &found);
  return found;
}

namespace {

QImage decodeFor(const QByteArray& bytes, std::optional<int> width) {
  return width ? decodeToFitWidth(bytes, *width) : decodeImage(bytes);
}

QCoro::Task<QPixmap> loadStorageImageOnce(StorageImageSource source) {
  // Read before the first await and given to put as since. If the cache is emptied during the
  // download, the picture is still returned but not stored.
  const int g = MediaCache::generation();
  const QString path = source.image.path;
  if (std::optional<QByteArray> bytes = co_await MediaCache::lookup(path)) {
    // The worker produces a QImage; the QPixmap is made after the await, because pixmaps belong to
    // the GUI thread.
    QFuture<QImage> decoding = QtConcurrent::run(decodeFor, *bytes, source.resizeWidth);
    const QImage image = co_await decoding;
    if (!image.isNull()) co_return QPixmap::fromImage(image);
    // A copy that does not decode is fetched again when a link is at hand.
    co_await MediaCache::discard(path);
  }
  const QString link = source.image.link.value_or(QString());
  if (link.isEmpty()) {
    // has() may have claimed a copy that lookup did not find. Forgetting it makes storageImageFor
    // give none next time, so callers show their placeholder.
    MediaCache::forget(path);
    throw MediaCopyGone(path);
  }
  QCoro::Task<QByteArray> fetching = MediaFetcher::fetch(path, link);
  QByteArray bytes = co_await std::move(fetching);
  QFuture<QImage> decoding = QtConcurrent::run(decodeFor, bytes, source.resizeWidth);
  const QImage image = co_await decoding;
  // Checked before put, so bytes that do not decode are not stored as a copy.
  if (image.isNull()) throw MediaDecodeFailed();
  // Downloads live on disk only; the memory side is for the member's own uploads.
  MediaCache::put(path, std::move(bytes), false, g);
  co_return QPixmap::fromImage(image);
}

}  // namespace

QCoro::Task<QPixmap> loadStorageImage(StorageImageSource source) {
  // Taken now because source is moved from below, while the key is needed on both outcomes.
  const QString key = source.key();
  std::exception_ptr failure;
  try {
    QPixmap picture = co_await loadStorageImageOnce(std::move(source));
    QPixmapCache::insert(key, picture);
    co_return picture;
  } catch (...) {
    failure = std::current_exception();
  }
  // The next attempt loads afresh instead of finding this one's outcome.
  pobi::microtask([key] { QPixmapCache::remove(key); });
  std::rethrow_exception(failure);
}

}  // namespace app
