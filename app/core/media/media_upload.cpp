/*
 * Uploads, copies and removes objects in storage buckets and decides what follows when a step
 * fails. uploadPickedMedia settles on one object path, sends the main bytes and then the optional
 * poster through putObjectOnce, and hands them to the media cache. Two classifiers steer the
 * failure handling: isAlreadyUploaded lets a resend pass, and isDefiniteRefusal tells
 * settleFailedUpload that it need not ask for the row. Several functions store an exception or a
 * flag and act after the catch block, because C++ does not allow co_await inside a handler.
 */
#include "app/core/media/media_upload.h"

#include "app/core/media/media_cache.h"
#include "platform/async/clock.h"
#include "platform/backend/backend_client.h"

#include <QRegularExpression>

namespace app {

namespace {

pobi::FileOptions uploadOptions(const QString& contentType) {
  pobi::FileOptions options;
  options.cacheControl = QLatin1String(kUploadCacheControl);
  options.contentType = contentType;
  // Without upsert a second send to the same path is refused instead of overwriting the object,
  // and isAlreadyUploaded recognises that refusal.
  options.upsert = false;
  return options;
}

// Named locals throughout: g++ 12 mishandles temporaries inside co_await expressions.
QCoro::Task<void> putObject(pobi::BackendClient& client, QString bucketId, QString path, QByteArray bytes,
                            QString contentType) {
  const pobi::StorageFileApi files = client.storage().from(bucketId);
  QCoro::Task<QString> sending = files.upload(std::move(path), std::move(bytes), uploadOptions(contentType));
  co_await std::move(sending);
}

// An upload whose object may already be there from an earlier send of the same path.
QCoro::Task<void> putObjectOnce(pobi::BackendClient& client, QString bucketId, QString path, QByteArray bytes,
                                QString contentType, bool resend) {
  std::exception_ptr failure;
  try {
    co_await putObject(client, std::move(bucketId), std::move(path), std::move(bytes), std::move(contentType));
  } catch (...) {
    failure = std::current_exception();
  }
  // The refusal is forgiven only for a resend. On a first send an existing object at the path is a
  // real failure, since this call did not write it.
  if (failure && !(resend && isAlreadyUploaded(failure))) std::rethrow_exception(failure);
}

QString lowered(const std::optional<QString>& text) { return text ? text->toLower() : QString(); }

}  // namespace

// Works on UTF-16 units, so the length stays the same: "Été 1.jpg" becomes "_t__1.jpg", and a
// character outside the basic plane, such as an emoji, becomes two underscores.
QString mediaObjectName(const QString& fileName) {
  QString out = fileName;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                      u == '_' || u == '-';
    if (!kept) c = QLatin1Char('_');
  }
  return out;
}

// For folder "org/task", time 1700000000000 and file "a b.png" this gives
// "org/task/1700000000000-a_b.png". The time makes each call's path differ from earlier ones, so
// callers must compute it once and reuse it.
QString mediaObjectPath(const QString& fileName, const QString& folder) {
  return folder + QLatin1Char('/') + QString::number(pobi::Clock::instance().nowMs()) + QLatin1Char('-') +
         mediaObjectName(fileName);
}

QString posterPathFor(const QString& path) { return path + QLatin1String(kPosterSuffix); }

QCoro::Task<UploadedMedia> uploadPickedMedia(pobi::BackendClient& client, MediaUpload upload) {
  // Read before the first co_await, so the cache can tell if its generation changed while the
  // upload was under way.
  const int generation = MediaCache::generation();
  const bool resend = upload.resendPath.has_value();
  const QString path = resend ? *upload.resendPath : mediaObjectPath(upload.fileName, upload.folder);
  co_await putObjectOnce(client, upload.bucket, path, upload.bytes, upload.contentType, resend);

  if (!upload.thumbBytes) {
    // Not awaited: the task owns its arguments by value and runs on by itself, so the caller gets
    // its path without waiting for the cache.
    rememberOwnUpload(std::move(upload.bytes), upload.contentType, path, generation);
    co_return UploadedMedia{path, std::nullopt};
  }

  // Derived from the main path, so a resend aims at the same poster object as the earlier send.
  const QString poster = posterPathFor(path);
  const QString posterType = QStringLiteral("image/jpeg");
  std::exception_ptr posterFailure;
  try {
    co_await putObjectOnce(client, upload.bucket, poster, *upload.thumbBytes, posterType, resend);
  } catch (...) {
    posterFailure = std::current_exception();
  }
  if (posterFailure) {
    // A resend keeps its main object for the next try, which then finds it there.
    if (!resend) co_await removeMediaObjects(upload.bucket, client, path);
    std::rethrow_exception(posterFailure);
  }
  rememberOwnUpload(std::move(upload.bytes), upload.contentType, path, generation, poster, *upload.thumbBytes);
  co_return UploadedMedia{path, poster};
}

// Both puts are created before either is awaited, so the poster does not wait for the main image.
// For a video with a poster only the poster is put; the empty tasks are never awaited.
QCoro::Task<void> rememberOwnUpload(QByteArray bytes, QString contentType, QString path, int generation,
                                    std::optional<QString> thumbPath, std::optional<QByteArray> thumbBytes) {
  const bool image = contentType.startsWith(QLatin1String("image/"));
  QCoro::Task<void> main = image ? MediaCache::put(path, std::move(bytes), true, generation) : QCoro::Task<void>();
  QCoro::Task<void> posterPut = thumbPath && thumbBytes
                                    ? MediaCache::put(*thumbPath, *thumbBytes, true, generation)
                                    : QCoro::Task<void>();
  if (image) co_await std::move(main);
  if (thumbPath && thumbBytes) co_await std::move(posterPut);
}

// Accepts any one of three signs: status "409", the error "duplicate" in any letter case, or
// "already exists" within the message. A null failure or another exception type gives false.
bool isAlreadyUploaded(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const pobi::StorageException& e) {
    if (e.statusCode == QStringLiteral("409")) return true;
    if (lowered(e.error) == QLatin1String("duplicate")) return true;
    return e.message.toLower().contains(QLatin1String("already exists"));
  } catch (...) {
  }
  return false;
}

// True only for a database exception with a recognised code: five capitals or digits, such as
// "23505", or "PGRST" followed by digits. A missing code, a null failure or another exception type
// gives false, which makes settleFailedUpload ask for the row.
bool isDefiniteRefusal(std::exception_ptr failure) {
  static const QRegularExpression pgCode(QStringLiteral("^[0-9A-Z]{5}$"));
  static const QRegularExpression restCode(QStringLiteral("^PGRST[0-9]+$"));
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    // This code would match restCode below, so it has to be ruled out first.
    if (!e.code || *e.code == QLatin1String("PGRST116")) return false;
    return pgCode.match(*e.code).hasMatch() || restCode.match(*e.code).hasMatch();
  } catch (...) {
  }
  return false;
}

QCoro::Task<void> removeMediaObjects(QString bucketId, pobi::BackendClient& client, QString path,
                                     std::optional<QString> thumbPath) {
  // The object and its poster go into a single remove call.
  QStringList paths{path};
  if (thumbPath) paths.append(*thumbPath);
  const pobi::StorageFileApi files = client.storage().from(bucketId);
  QCoro::Task<QList<pobi::FileObject>> removing = files.remove(paths);
  co_await std::move(removing);
}

QCoro::Task<UploadFate> settleFailedUpload(std::exception_ptr failure, std::function<QCoro::Task<bool>()> rowCheck,
                                           std::function<QCoro::Task<void>()> removal) {
  // After a lost answer the row may exist, and removing its objects would leave it pointing at
  // nothing. So removal needs either a definite refusal or a rowCheck that answered false.
  if (!isDefiniteRefusal(failure)) {
    bool exists = false;
    try {
      exists = co_await rowCheck();
    } catch (...) {
      co_return UploadFate::unknown;
    }
    if (exists) co_return UploadFate::recorded;
  }
  // A failed removal is swallowed, and the fate is still dropped.
  try {
    co_await removal();
  } catch (...) {
  }
  co_return UploadFate::dropped;
}

// The primary's failure is discarded, while a failure of the fallback reaches the caller. Mind the
// parameter order: the fallback comes first.
QCoro::Task<void> copyWithFallback(std::function<QCoro::Task<void>()> fallback,
                                   std::function<QCoro::Task<void>()> primary) {
  bool copied = false;
  try {
    co_await primary();
    copied = true;
  } catch (...) {
  }
  if (!copied) co_await fallback();
}

QCoro::Task<QString> copyMediaObject(pobi::BackendClient& client, QString fileName, QString sourceBucket,
                                     QString sourcePath, QString mimeType, QString targetBucket, QString targetFolder) {
  // Computed once, so the path given back is right whichever way the copy was made.
  const QString target = mediaObjectPath(fileName, targetFolder);
  // The lambdas capture this pointer, so the client must outlive the whole copy.
  pobi::BackendClient* c = &client;
  // Named, not temporaries: g++ 12 mishandles lambdas inside co_await expressions.
  std::function<QCoro::Task<void>()> primary = [c, sourceBucket, sourcePath, targetBucket, target]() -> QCoro::Task<void> {
    const pobi::StorageFileApi source = c->storage().from(sourceBucket);
    QCoro::Task<QString> copying = source.copy(sourcePath, target, targetBucket);
    co_await std::move(copying);
  };
  std::function<QCoro::Task<void>()> fallback = [c, sourceBucket, sourcePath, mimeType, targetBucket,
                                                 target]() -> QCoro::Task<void> {
    const pobi::StorageFileApi source = c->storage().from(sourceBucket);
    QCoro::Task<QByteArray> download = source.download(sourcePath);
    QByteArray bytes = co_await std::move(download);
    co_await putObject(*c, targetBucket, target, std::move(bytes), mimeType);
  };
  // The functions are moved into copyWithFallback's parameters, which live until it finishes. The
  // lambda coroutines read their captures from there after each suspension.
  co_await copyWithFallback(std::move(fallback), std::move(primary));
  co_return target;
}

// For previews that may be missing: the action's exception does not reach the caller but becomes
// an empty optional, and an empty onFailure is allowed.
QCoro::Task<std::optional<QString>> copyPreviewOrNone(std::function<QCoro::Task<QString>()> action,
                                                      std::function<void(std::exception_ptr)> onFailure) {
  std::exception_ptr failure;
  try {
    co_return co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (onFailure) onFailure(failure);
  co_return std::nullopt;
}

}  // namespace app
