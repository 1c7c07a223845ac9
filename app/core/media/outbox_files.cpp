/*
 * Keeps queued photos and posters as files named by their id, in one folder that is resolved once
 * and then remembered. The public coroutines check the id and the folder on the calling thread,
 * then hand the blocking work to a helper on a pool thread and await it. Writing goes through a
 * part file and a rename, and a failed write is undone by the same helper that serves removal. The
 * sweep later collects what no live id claims.
 */
#include "app/core/media/outbox_files.h"

#include "app/core/media/image_decode.h"
#include "platform/async/clock.h"
#include "platform/device/device.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr const char* kOutboxFolder = "hk_outbox";
constexpr const char* kOutboxBin = ".bin";
constexpr const char* kOutboxPart = ".part";
constexpr const char* kOutboxThumb = ".thumb";

// The outer optional tells whether the folder was looked up yet, the inner one what came of it, so
// a failure is remembered as well as a path.
std::optional<std::optional<QString>>& folderMemo() {
  static std::optional<std::optional<QString>> memo;
  return memo;
}

// Ids name files: only plain names, so an id read back from the device can never reach outside
// the folder.
bool isPlainId(const QString& id) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"));
  return plain.match(id).hasMatch();
}

// The id is checked before the folder is asked for, so a refused id does not create the folder.
std::optional<QString> fileOf(const QString& id, const char* suffix) {
  if (!isPlainId(id)) return std::nullopt;
  const std::optional<QString> dir = OutboxFiles::folder();
  if (!dir) return std::nullopt;
  return *dir + QLatin1Char('/') + id + QLatin1String(suffix);
}

// A rename changes the folder's own entries, which a sync of the file does not cover, so the
// folder needs a sync of its own.
bool syncFolder(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Off the UI thread: the whole file under "<final>.part", flushed to the disk, then renamed, and
// the rename itself made durable.
bool writeWhole(const QString& finalName, const QByteArray& bytes) {
  const QString part = finalName + QLatin1String(kOutboxPart);
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The order matters: flush() hands Qt's buffer to the system, and fsync can store only what the
  // system already has. A short write stops the chain before either.
  const bool written = out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
  out.close();
  if (!written) return false;
  // Part file and final file share a folder, so the rename replaces an older file in one step and
  // a reader sees either the old bytes or the new ones.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(finalName).constData()) != 0) return false;
  // The file already stands whole under its final name, so the outcome of this sync does not
  // change the result.
  syncFolder(QFileInfo(finalName).absolutePath());
  return true;
}

std::optional<QByteArray> readWhole(const QString& file) {
  QFile in(file);
  if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = in.readAll();
  // readAll() returns what it got even on an error, so this check tells a broken read from a file
  // that is really empty.
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

// The first failure ends it; the sweep takes what is left later.
void removeFiles(const QString& dir, const QString& id) {
  for (const QString& name : {id + QLatin1String(kOutboxBin), id + QLatin1String(kOutboxBin) + QLatin1String(kOutboxPart),
                              id + QLatin1String(kOutboxThumb)}) {
    const QString file = dir + QLatin1Char('/') + name;
    // A missing name is no failure: a photo without a poster still gets through the whole list.
    if (!QFileInfo(file).isFile()) continue;
    if (!QFile::remove(file)) return;
  }
  // An unfinished poster of ours: not one of the three names, but never to be read.
  QFile::remove(dir + QLatin1Char('/') + id + QLatin1String(kOutboxThumb) + QLatin1String(kOutboxPart));
}

// Photo and poster succeed or fail together: if the poster cannot be written, the photo that was
// just stored is deleted too, and so are files the id had before.
bool writeFiles(const QString& dir, const QString& id, const QByteArray& bytes, const std::optional<QByteArray>& thumb) {
  const QString base = dir + QLatin1Char('/') + id;
  // The poster goes through the same rename as the photo, so a crash never leaves half of one.
  const bool ok = writeWhole(base + QLatin1String(kOutboxBin), bytes) &&
                  (!thumb || writeWhole(base + QLatin1String(kOutboxThumb), *thumb));
  if (!ok) removeFiles(dir, id);
  return ok;
}

void sweepFolder(const QString& dir, const QSet<QString>& live, qint64 limitMs) {
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // An id holds no dot, so the part before the first dot gives it back for each suffix:
    // "ab.thumb.part" belongs to "ab".
    const QString id = info.fileName().section(QLatin1Char('.'), 0, 0);
    if (live.contains(id)) continue;
    const QDateTime modified = info.lastModified();
    // A file whose time cannot be read stays, since its age is unknown.
    if (modified.isValid() && modified.toMSecsSinceEpoch() <= limitMs) QFile::remove(info.filePath());
  }
}

}  // namespace

std::optional<QString> OutboxFiles::folder() {
  auto& memo = folderMemo();
  if (!memo) {
    const std::optional<QString> support = pobi::Device::instance().folders().support();
    const QString dir = support ? *support + QLatin1Char('/') + QLatin1String(kOutboxFolder) : QString();
    // On failure the memo is filled with an empty inner value, so later calls return none at once
    // and do not try again until the memo is reset.
    memo = (!dir.isEmpty() && QDir().mkpath(dir)) ? std::optional<QString>(dir) : std::nullopt;
  }
  return *memo;
}

QCoro::Task<bool> OutboxFiles::write(QString id, QByteArray bytes, std::optional<QByteArray> thumb) {
  // A refused id ends here without creating the folder.
  const std::optional<QString> dir = isPlainId(id) ? folder() : std::nullopt;
  if (!dir) co_return false;
  QFuture<bool> writing = QtConcurrent::run(writeFiles, *dir, id, bytes, thumb);
  const bool written = co_await writing;
  co_return written;
}

QCoro::Task<std::optional<QByteArray>> OutboxFiles::read(QString id, bool thumb) {
  const std::optional<QString> file = fileOf(id, thumb ? kOutboxThumb : kOutboxBin);
  if (!file) co_return std::nullopt;
  QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readWhole, *file);
  std::optional<QByteArray> bytes = co_await reading;
  co_return bytes;
}

QCoro::Task<void> OutboxFiles::remove(QString id) {
  const std::optional<QString> dir = isPlainId(id) ? folder() : std::nullopt;
  if (!dir) co_return;
  QFuture<void> removing = QtConcurrent::run(removeFiles, *dir, id);
  co_await removing;
}

QCoro::Task<void> OutboxFiles::deleteAll() {
  // The remembered path is read before the memo is dropped, and the memo is dropped before the
  // deletion starts, so the next folder() call looks up and creates the folder afresh.
  const std::optional<QString> dir = folderMemo().value_or(std::nullopt);
  folderMemo().reset();
  const std::optional<QString> support = pobi::Device::instance().folders().support();
  // With no remembered path the place is worked out from the support folder, so files of an
  // earlier run go too, and the folder is not created just to be deleted.
  const QString path = dir.value_or(support ? *support + QLatin1Char('/') + QLatin1String(kOutboxFolder) : QString());
  if (path.isEmpty()) co_return;
  QFuture<bool> removing = QtConcurrent::run([path] { return QDir(path).removeRecursively(); });
  co_await removing;
}

QCoro::Task<void> OutboxFiles::sweep(QSet<QString> liveIds) {
  const std::optional<QString> dir = folder();
  if (!dir) co_return;
  // The grace hour protects files written so recently that the caller's set may not name them yet.
  // At 10,000,000 ms the limit is 6,400,000, and a file changed exactly then is deleted.
  const qint64 limit = pobi::Clock::instance().nowMs() - kSweepGraceMs;
  QFuture<void> sweeping = QtConcurrent::run(sweepFolder, *dir, liveIds, limit);
  co_await sweeping;
}

// Looks at the disk on the calling thread and returns a path without reading the file, so the file
// may be gone by the time the path is used.
std::optional<QString> OutboxFiles::picture(const QString& id, bool thumb) {
  const std::optional<QString> file = fileOf(id, thumb ? kOutboxThumb : kOutboxBin);
  if (!file || !QFileInfo(*file).isFile()) return std::nullopt;
  return file;
}

// Reading and decoding run as two pool jobs, one after the other. Bytes that do not decode give
// none, just as a missing file does.
QCoro::Task<std::optional<QImage>> OutboxFiles::pictureImage(QString id, bool thumb, std::optional<int> width) {
  std::optional<QByteArray> bytes = co_await read(id, thumb);
  if (!bytes) co_return std::nullopt;
  QFuture<QImage> decoding = QtConcurrent::run(decodeToFitWidth, *bytes, width.value_or(0));
  const QImage image = co_await decoding;
  if (image.isNull()) co_return std::nullopt;
  co_return image;
}

void OutboxFiles::resetForTests() { folderMemo().reset(); }

}  // namespace app
