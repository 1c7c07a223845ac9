#pragma once
// File storage of the backend (/storage/v1/): upload, download, signed links, list, remove, copy
// and move of objects in a bucket. Refusals throw StorageException with the service's status code.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "platform/backend/http_transport.h"

namespace pobi {

// What the storage client needs of the backend client.
struct StorageContext {
  QUrl url{};  // the service root, e.g. http://127.0.0.1:54321/storage/v1
  std::shared_ptr<HttpTransport> transport{};
  std::function<QCoro::Task<HttpHeaders>()> headers{};  // apikey and bearer of the moment
};

struct FileOptions {
  QString cacheControl = QStringLiteral("3600");  // seconds, sent as max-age
  std::optional<QString> contentType{};           // default: application/octet-stream
  bool upsert = false;                            // replace an object that exists
};

struct SearchOptions {
  int limit = 100;
  int offset = 0;
  QString sortColumn = QStringLiteral("name");
  QString sortOrder = QStringLiteral("asc");
  QString search{};
};

// An object or, when id is empty, a folder of a listing.
struct FileObject {
  QString name{};
  QString id{};
  QString bucketId{};
  QString owner{};
  QString createdAt{};
  QString updatedAt{};
  QString lastAccessedAt{};
  QJsonObject metadata{};

  [[nodiscard]] bool isFolder() const { return id.isEmpty(); }
  [[nodiscard]] static FileObject fromJson(const QJsonObject& json);
};

struct SignedUrl {
  QString path{};
  QString signedUrl{};  // full link; empty when error is set
  QString error{};
};

class StorageFileApi {
 public:
  StorageFileApi(std::shared_ptr<const StorageContext> context, QString bucket)
      : context_(std::move(context)), bucket_(std::move(bucket)) {}

  // Gives the object's key ("<bucket>/<path>"). No overwrite unless options.upsert.
  [[nodiscard]] QCoro::Task<QString> upload(QString path, QByteArray bytes, FileOptions options = {}) const;
  // Replaces an object that exists.
  [[nodiscard]] QCoro::Task<QString> update(QString path, QByteArray bytes, FileOptions options = {}) const;
  [[nodiscard]] QCoro::Task<QByteArray> download(QString path) const;
  // A full link that works without a session until it expires.
  [[nodiscard]] QCoro::Task<QString> createSignedUrl(QString path, int expiresInSeconds) const;
  [[nodiscard]] QCoro::Task<QList<SignedUrl>> createSignedUrls(QStringList paths, int expiresInSeconds) const;
  // Gives the objects that were removed (the caller may not remove the others).
  [[nodiscard]] QCoro::Task<QList<FileObject>> remove(QStringList paths) const;
  [[nodiscard]] QCoro::Task<QList<FileObject>> list(QString folder = {}, SearchOptions options = {}) const;
  // Gives the new object's key; destinationBucket defaults to this bucket.
  [[nodiscard]] QCoro::Task<QString> copy(QString fromPath, QString toPath,
                                          std::optional<QString> destinationBucket = std::nullopt) const;
  [[nodiscard]] QCoro::Task<void> move(QString fromPath, QString toPath,
                                       std::optional<QString> destinationBucket = std::nullopt) const;

  [[nodiscard]] const QString& bucket() const { return bucket_; }

 private:
  std::shared_ptr<const StorageContext> context_;
  QString bucket_;
};

class StorageClient {
 public:
  explicit StorageClient(StorageContext context) : context_(std::make_shared<const StorageContext>(std::move(context))) {}
  [[nodiscard]] StorageFileApi from(const QString& bucket) const { return StorageFileApi(context_, bucket); }

 private:
  std::shared_ptr<const StorageContext> context_;
};

// The failure for a refused storage answer: the service's message, status code and error name.
[[nodiscard]] std::exception_ptr storageFailureOf(const HttpResponse& response);

}  // namespace pobi
