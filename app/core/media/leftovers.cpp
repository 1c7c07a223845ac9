/*
 * Deletes media copies left in the app's folders, choosing them by place, name and age. sweep
 * looks up the folder roots, fixes one start time and runs sweepNow on a worker thread; clearAll
 * takes the same path with zero ages, and discard handles a single file by its resolved path. The
 * remembered roots are the shared state, kept behind a mutex, and the rest travels as arguments.
 */
#include "app/core/media/leftovers.h"

#include "platform/device/device.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <mutex>
#include <stdexcept>

namespace app {

namespace {

// Guards rememberedRoots. It is held only while the value is copied in or out, so two first
// callers may both do the lookup, and the later one's result stays.
std::mutex rootsLock;
std::optional<LeftoverRoots> rememberedRoots;

// An age of zero or less always passes; a file whose time cannot be read never does.
bool oldEnough(const QFileInfo& file, const QDateTime& start, qint64 ageSeconds) {
  if (ageSeconds <= 0) return true;
  const QDateTime modified = file.lastModified();
  if (!modified.isValid()) return false;
  // The comparison is strict: with an age of 86400, a file exactly one day old stays. A
  // modification time after the start gives a negative span, so with a positive age that file
  // stays too.
  return modified.msecsTo(start) > ageSeconds * 1000;
}

void removeFile(const QFileInfo& file) { QFile::remove(file.filePath()); }

// Every file below `folder` at any depth, links neither followed nor listed as files to delete.
QList<QFileInfo> filesBelow(const QString& folder) {
  QList<QFileInfo> out;
  // The whole list is gathered before the callers act on it, so no file is deleted while the
  // folder is still being walked.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.nextFileInfo();
  return out;
}

bool pickedFolderIsStale(const QString& folder, const QDateTime& start, qint64 tmpAge) {
  const QList<QFileInfo> files = filesBelow(folder);
  // A folder without files is not stale, so it stays even when the age is zero.
  if (files.isEmpty()) return false;
  // One file with another extension, or one that is too new, keeps the whole folder, because the
  // caller removes it as a unit.
  for (const QFileInfo& f : files)
    if (!Leftovers::hasMediaExtension(f.fileName()) || !oldEnough(f, start, tmpAge)) return false;
  return true;
}

void topLevelRules(const QString& folder, const QDateTime& start, qint64 tmpAge, qint64 voiceAge) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    // This test comes first because isFile and isDir answer for a link's target, not for the link.
    if (entry.isSymLink()) continue;
    const QString name = entry.fileName();
    if (entry.isFile()) {
      // Stays empty for names that match no rule, and such files are kept. With the default ages
      // voice_1.m4a is kept for 30 days, but voice_1.m4a.part for one.
      std::optional<qint64> age;
      if (name.startsWith(QLatin1String("voice_"))) age = name.endsWith(QLatin1String(".part")) ? tmpAge : voiceAge;
      else if (name.startsWith(QLatin1String("REC")) || name.startsWith(QLatin1String("CAP"))) age = tmpAge;
      if (age && oldEnough(entry, start, *age)) removeFile(entry);
    } else if (entry.isDir() && Leftovers::isPickedFolderName(name) &&
               pickedFolderIsStale(entry.filePath(), start, tmpAge)) {
      QDir(entry.filePath()).removeRecursively();
    }
  }
}

}  // namespace

QString resolvedFolderPath(const QString& path) {
  // canonicalFilePath gives an empty string for a path that does not exist, hence the fallback.
  // The loop below stops at one character, so the root "/" does not become empty.
  QString out = QFileInfo(path).canonicalFilePath();
  if (out.isEmpty()) out = path;
  while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) out.chop(1);
  return out;
}

LeftoverRoots Leftovers::roots() {
  {
    // The inner scope releases the lock before the lookup. The mutex is not recursive, so still
    // holding it at the second lock_guard would block this thread on itself.
    std::lock_guard lock(rootsLock);
    if (rememberedRoots) return *rememberedRoots;
  }
  const pobi::Folders& f = pobi::Device::instance().folders();
  const std::optional<QString> temporary = f.temporary();
  const std::optional<QString> cache = f.cache();
  const std::optional<QString> documents = f.documents();
  // Throwing before the assignment keeps a failed lookup from being remembered. The support folder
  // may be missing; compressorFolders then leaves out its entry.
  if (!temporary || !cache || !documents) throw std::runtime_error("app folders not available");
  LeftoverRoots roots{*temporary, *cache, *documents, f.support()};
  std::lock_guard lock(rootsLock);
  rememberedRoots = roots;
  return roots;
}

QStringList Leftovers::compressorFolders(const LeftoverRoots& roots) {
  QStringList out{roots.documents + QStringLiteral("/CompressedVideos"),
                  roots.documents + QStringLiteral("/VideoThumbnails")};
  if (roots.support) out << *roots.support + QStringLiteral("/Movies/CompressedVideos");
  // The desktop file picker reads files where they are and copies nothing; its folder stays listed
  // so a picker that copies can use it.
  out << roots.cache + QStringLiteral("/file_picker");
  return out;
}

const QStringList& Leftovers::mediaExtensions() {
  static const QStringList list{"jpg", "jpeg", "png", "heic", "heif", "gif", "webp", "bmp", "tif", "tiff",
                                "mov", "mp4", "m4v", "webm", "3gp", "avi", "pdf", "txt", "csv", "doc",
                                "docx", "xls", "xlsx", "ppt", "pptx", "mp3", "m4a", "aac"};
  return list;
}

bool Leftovers::hasMediaExtension(const QString& fileName) {
  // "Photo.v2.JPG" is judged by "jpg". A name without a dot fails, and so does one ending in a
  // dot, as its extension is empty.
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 && mediaExtensions().contains(fileName.mid(dot + 1).toLower());
}

bool Leftovers::isPickedFolderName(const QString& name) {
  // A UUID's text form, checked by hand: the sweep runs at every start, and a regular expression
  // would bring its compiler with it.
  if (name.size() != 36) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    // 32 digits and 4 dashes make the 36 characters; the dashes follow 8, 12, 16 and 20 digits,
    // which puts them at indexes 8, 13, 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (dash ? c != u'-' : !hex) return false;
  }
  return true;
}

// The ages do not apply to the compressor folders, which go whole at each sweep. The camera folder
// is searched at any depth but judged file by file, while topLevelRules looks at direct entries.
void Leftovers::sweepNow(const LeftoverRoots& roots, const QDateTime& start, qint64 tmpAge, qint64 voiceAge) {
  for (const QString& folder : compressorFolders(roots)) {
    const QFileInfo info(folder);
    if (info.isDir() && !info.isSymLink()) QDir(folder).removeRecursively();
  }
  if (QFileInfo(roots.temporary).isDir()) {
    const QFileInfo camera(roots.temporary + QStringLiteral("/camera"));
    if (camera.isDir() && !camera.isSymLink()) {
      for (const QFileInfo& f : filesBelow(camera.filePath()))
        if (oldEnough(f, start, tmpAge)) removeFile(f);
    }
    topLevelRules(roots.temporary, start, tmpAge, voiceAge);
  }
  // Where both roots resolve to one folder, it has already been handled above.
  if (resolvedFolderPath(roots.cache) != resolvedFolderPath(roots.temporary) && QFileInfo(roots.cache).isDir())
    topLevelRules(roots.cache, start, tmpAge, voiceAge);
}

QCoro::Task<void> Leftovers::sweep(qint64 tmpAgeSeconds, qint64 voiceAgeSeconds) {
  try {
    const LeftoverRoots r = roots();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Captured by value, so the worker depends on nothing in the coroutine's frame. A failure in
    // the lookup or in the worker ends in the log below and does not reach the caller.
    QFuture<void> work = QtConcurrent::run([r, start, tmpAgeSeconds, voiceAgeSeconds] {
      sweepNow(r, start, tmpAgeSeconds, voiceAgeSeconds);
    });
    co_await work;
  } catch (const std::exception& e) {
    qDebug().noquote() << "Leftovers sweep skipped:" << e.what();
  } catch (...) {
    qDebug().noquote() << "Leftovers sweep skipped: unknown failure";
  }
}

// Zero ages lift only the age test: names, extensions and links are still checked as in any sweep.
QCoro::Task<void> Leftovers::clearAll() { co_await sweep(0, 0); }

QCoro::Task<void> Leftovers::discard(std::optional<QString> path) {
  try {
    if (!path || path->isEmpty() || !path->startsWith(QLatin1Char('/'))) co_return;
    if (!QFileInfo::exists(*path)) co_return;
    const LeftoverRoots r = roots();
    const QString resolved = resolvedFolderPath(*path);
    // The added slash keeps "/tmp2/a.jpg" from matching "/tmp". Both sides are resolved first, so
    // a link inside the folder that points outside it is compared by its target and left alone.
    const QString tmp = resolvedFolderPath(r.temporary) + QLatin1Char('/');
    const QString cache = resolvedFolderPath(r.cache) + QLatin1Char('/');
    if (resolved.startsWith(tmp) || resolved.startsWith(cache)) QFile::remove(resolved);
  } catch (...) {
  }
}

void Leftovers::resetForTests() {
  std::lock_guard lock(rootsLock);
  rememberedRoots.reset();
}

}  // namespace app
