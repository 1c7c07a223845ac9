/*
 * Turns a source video into bytes, a JPEG poster and a MIME type held in memory. The normal path
 * compresses first, checks the size of the result, reads it, makes the poster from the same file
 * and then deletes the copy; older Android systems skip compression and take the source whole.
 * Compressing and poster making go through replaceable functions, whose defaults run the blocking
 * work on a pool thread and write to freshly named files. Failures reach the caller as exceptions.
 */
#include "app/core/media/video_processing.h"

#include "app/core/media/video_codec.h"
#include "app/core/util/uuid.h"
#include "platform/device/device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace app {

namespace {

QByteArray readVideoFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw VideoFileUnreadable("cannot read " + QFileInfo(path).fileName().toStdString());
  return file.readAll();
}

qint64 lengthOf(const QString& path) {
  const QFileInfo info(path);
  // QFileInfo reports size 0 for a missing file, which would pass the size limit, so absence is
  // checked first.
  if (!info.exists()) throw VideoFileUnreadable("missing " + info.fileName().toStdString());
  return info.size();
}

// A fresh file in one of the documents folders the sweep removes whole.
std::optional<QString> outputIn(const QString& folder, const QString& extension) {
  const std::optional<QString> documents = pobi::Device::instance().folders().documents();
  // mkpath also succeeds when the folder already exists. The fresh name below keeps parallel jobs
  // from writing to one file.
  if (!documents || !QDir().mkpath(*documents + folder)) return std::nullopt;
  return *documents + folder + QLatin1Char('/') + newUuid() + extension;
}

}  // namespace

bool videoDurationOk(std::chrono::microseconds duration) { return duration.count() <= kVideoMaxMicros; }

std::optional<QString> videoMimeForExtension(const QString& extension) {
  const QString e = extension.toLower();
  if (e == QLatin1String("mp4")) return QStringLiteral("video/mp4");
  if (e == QLatin1String("mov")) return QStringLiteral("video/quicktime");
  if (e == QLatin1String("m4v")) return QStringLiteral("video/x-m4v");
  if (e == QLatin1String("webm")) return QStringLiteral("video/webm");
  return std::nullopt;
}

VideoProcessor::VideoProcessor() : VideoProcessor(Options{}) {}

VideoProcessor::VideoProcessor(Options options) : o_(std::move(options)) {
  if (!o_.compress) o_.compress = &VideoProcessor::compressWithLibrary;
  if (!o_.thumbnail) o_.thumbnail = &VideoProcessor::posterWithLibrary;
  // Answers none, which process() treats like a system new enough to compress.
  if (!o_.androidSdk) o_.androidSdk = []() -> QCoro::Task<std::optional<int>> { co_return std::nullopt; };
}

QCoro::Task<ProcessedVideo> VideoProcessor::process(QString source) const {
  if (o_.isAndroid) {
    const std::optional<int> level = co_await o_.androidSdk();
    // Level 30 is taken whole, 31 is compressed, and an unknown level is compressed too.
    if (level && *level < 31) co_return co_await takeWhole(source);
  }
  const std::optional<QString> compressed = co_await o_.compress(source);
  if (!compressed || compressed->isEmpty()) throw VideoProcessingException();
  const QString working = *compressed;
  auto dropCopy = [&] {
    // The compressor may hand back the source path itself, and the source must survive.
    if (working != source) QFile::remove(working);
  };
  ProcessedVideo out;
  try {
    // Checked before reading, so an oversized file is not loaded into memory. Exactly 26'214'400
    // bytes passes.
    if (lengthOf(working) > kVideoMaxBytes) throw VideoTooBigException();
    out.bytes = readVideoFile(working);
    // Needs the working file on disk, so it must come before the copy is dropped.
    out.posterBytes = co_await poster(working);
    out.mimeType = QStringLiteral("video/mp4");
  } catch (...) {
    dropCopy();
    throw;
  }
  dropCopy();
  co_return out;
}

QCoro::Task<ProcessedVideo> VideoProcessor::takeWhole(QString source) const {
  if (lengthOf(source) > kVideoMaxBytes) throw VideoTooBigException();
  ProcessedVideo out;
  out.bytes = readVideoFile(source);
  out.posterBytes = co_await poster(source);
  const int dot = source.lastIndexOf(QLatin1Char('.'));
  const std::optional<QString> type = dot < 0 ? std::nullopt : videoMimeForExtension(source.mid(dot + 1));
  // A path ending in clip.MOV gives video/quicktime; one without a dot or with an unknown
  // extension falls back to video/mp4.
  out.mimeType = type && type->startsWith(QLatin1String("video/")) ? *type : QStringLiteral("video/mp4");
  co_return out;
}

QCoro::Task<QByteArray> VideoProcessor::poster(QString video) const {
  const std::optional<QString> file = co_await o_.thumbnail(video);
  if (!file || file->isEmpty()) throw VideoProcessingException();
  QByteArray bytes;
  try {
    bytes = readVideoFile(*file);
  } catch (...) {
    // The poster file goes whether reading it worked or not.
    QFile::remove(*file);
    throw;
  }
  QFile::remove(*file);
  co_return bytes;
}

QCoro::Task<std::optional<QString>> VideoProcessor::compressWithLibrary(QString source) {
  const std::optional<QString> target = outputIn(QStringLiteral("/CompressedVideos"), QStringLiteral(".mp4"));
  if (!target) co_return std::nullopt;
  const QString out = *target;
  // Paths are captured by value because the work runs on another thread.
  QFuture<std::optional<QString>> work = QtConcurrent::run([source, out]() -> std::optional<QString> {
    if (!compressVideoFile(source, out)) return std::nullopt;
    // No gain: the source itself serves.
    if (QFileInfo(out).size() >= QFileInfo(source).size()) {
      QFile::remove(out);
      return source;
    }
    return out;
  });
  co_return co_await work;
}

QCoro::Task<std::optional<QString>> VideoProcessor::posterWithLibrary(QString video) {
  const std::optional<QString> target = outputIn(QStringLiteral("/VideoThumbnails"), QStringLiteral(".jpg"));
  if (!target) co_return std::nullopt;
  const QString out = *target;
  QFuture<std::optional<QString>> work = QtConcurrent::run([video, out]() -> std::optional<QString> {
    if (!writeVideoPoster(video, out)) return std::nullopt;
    return out;
  });
  co_return co_await work;
}

}  // namespace app
