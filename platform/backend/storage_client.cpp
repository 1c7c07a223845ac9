/*
 * Talks to the storage service over HTTP: uploads, downloads, signed links, listing, removal, copy
 * and move. The StorageFileApi methods hand their bucket and a shared context to free coroutines,
 * which build an address and a body and go through one send routine. That routine fetches the
 * headers for each request and turns error statuses into exceptions, so the code after it only
 * reads accepted answers. The context is made at the end of the file from the backend client's
 * address, transport and key, and asks that client for headers as long as it exists.
 */
#include "platform/backend/storage_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

namespace pobi {

namespace {

using StorageCtx = std::shared_ptr<const StorageContext>;

// Named, not literal: g++ 12 mishandles string literals inside co_await expressions.
constexpr const char* kStorageGet = "GET";
constexpr const char* kStoragePost = "POST";
constexpr const char* kStorageDelete = "DELETE";
constexpr const char* kStoragePut = "PUT";

// Keys go out without empty segments and surrounding slashes, like the hosted client sends them.
QString storageCleanPath(const QString& path) {
  // "/a//b/" becomes "a/b", and "/" becomes an empty string, which as a list prefix stands for the
  // top of the bucket.
  QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('/'));
}

// The suffix must start with a slash and be percent-encoded already. Joining encoded bytes keeps
// its escapes as they are, where setting a decoded path could encode them a second time. Trailing
// slashes of the base are dropped so that the joint has exactly one.
QUrl storageUrl(const StorageContext& ctx, const QByteArray& suffix) {
  QByteArray base = ctx.url.toEncoded();
  while (base.endsWith('/')) base.chop(1);
  return QUrl::fromEncoded(base + suffix, QUrl::StrictMode);
}

// The bucket is a single segment, so a slash in it would be escaped; the path keeps its slashes as
// separators. Path "/a b/c.png" in bucket "x" gives "x/a%20b/c.png".
QByteArray storageObjectSuffix(const QString& bucket, const QString& path) {
  return QUrl::toPercentEncoding(bucket) + "/" + QUrl::toPercentEncoding(storageCleanPath(path), "/");
}

// Wrapping the body in brackets lets a bare string or number parse as well as an object or array.
// An empty body becomes "[]", whose element 0 is undefined, and a malformed one gives null; the
// callers' toObject() and toArray() turn both into empty containers.
QJsonValue storageParse(const QByteArray& body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return QJsonValue::Null;
  return doc.array().at(0);
}

// The parameters are taken by value because a coroutine can outlive its caller's locals; its frame
// then holds the shared context across both awaits.
QCoro::Task<HttpResponse> storageSend(StorageCtx ctx, const char* method, QUrl url, QByteArray body,
                                      HttpHeaders extra) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  // Headers are asked for on each request, not once per client, so a change in what the backend
  // client supplies reaches the next request.
  request.headers = co_await ctx->headers();
  for (const auto& [name, value] : extra) request.setHeader(name, value);
  request.body = std::move(body);
  HttpResponse response = co_await ctx->transport->send(std::move(request));
  // Every answer of 400 or above leaves here as a StorageException. Callers therefore need no
  // status check, but a status below 400 is passed on as it is.
  if (response.status >= 400) std::rethrow_exception(storageFailureOf(response));
  co_return response;
}

// The body is sent as compact JSON, with the content type added after the caller's extra headers.
QCoro::Task<HttpResponse> storageSendJson(StorageCtx ctx, const char* method, QUrl url, QJsonObject body,
                                          HttpHeaders extra = {}) {
  extra.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  co_return co_await storageSend(std::move(ctx), method, std::move(url),
                                 QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(extra));
}

// Shared by upload and update: replace picks PUT over POST, while the upsert option travels as its
// own header in both cases. The result is the "Key" of the answer, or an empty string when there
// is none.
QCoro::Task<QString> storageWrite(StorageCtx ctx, QString bucket, QString path, QByteArray bytes,
                                  FileOptions options, bool replace) {
  HttpHeaders headers{
      {"Content-Type", options.contentType.value_or(QStringLiteral("application/octet-stream")).toUtf8()},
      {"Cache-Control", "max-age=" + options.cacheControl.toUtf8()},
      {"x-upsert", options.upsert ? "true" : "false"}};
  QUrl url = storageUrl(*ctx, "/object/" + storageObjectSuffix(bucket, path));
  HttpResponse response =
      co_await storageSend(ctx, replace ? kStoragePut : kStoragePost, url, std::move(bytes), std::move(headers));
  co_return storageParse(response.body).toObject().value(QStringLiteral("Key")).toString();
}

QCoro::Task<QByteArray> storageDownload(StorageCtx ctx, QString bucket, QString path) {
  QUrl url = storageUrl(*ctx, "/object/authenticated/" + storageObjectSuffix(bucket, path));
  const QByteArray noBody;
  const HttpHeaders noHeaders;
  HttpResponse response = co_await storageSend(ctx, kStorageGet, url, noBody, noHeaders);
  // The object's bytes are returned untouched; only a failed download has its body read as JSON,
  // for the exception.
  co_return response.body;
}

// The service answers with a path relative to the storage address, so the base is put in front.
// Plain text joining leaves the path's query and escapes unchanged. No slash is added, so
// signedPath has to bring its own.
QString storageFullLink(const StorageContext& ctx, const QString& signedPath) {
  QByteArray base = ctx.url.toEncoded();
  while (base.endsWith('/')) base.chop(1);
  return QString::fromUtf8(base) + signedPath;
}

QCoro::Task<QString> storageSignOne(StorageCtx ctx, QString bucket, QString path, int expiresIn) {
  QUrl url = storageUrl(*ctx, "/object/sign/" + storageObjectSuffix(bucket, path));
  QJsonObject body{{"expiresIn", expiresIn}};
  HttpResponse response = co_await storageSendJson(ctx, kStoragePost, url, body);
  co_return storageFullLink(*ctx, storageParse(response.body).toObject().value(QStringLiteral("signedURL")).toString());
}

// Signs many paths in one request. The result follows the entries of the answer, and a path that
// could not be signed shows up as an entry with its error text instead of failing the whole call.
QCoro::Task<QList<SignedUrl>> storageSignMany(StorageCtx ctx, QString bucket, QStringList paths, int expiresIn) {
  QJsonArray list;
  // These paths travel inside the JSON body, so they are cleaned but not percent-encoded; only the
  // bucket is part of the address.
  for (const auto& p : paths) list.append(storageCleanPath(p));
  QUrl url = storageUrl(*ctx, "/object/sign/" + QUrl::toPercentEncoding(bucket));
  QJsonObject body{{"expiresIn", expiresIn}, {"paths", list}};
  HttpResponse response = co_await storageSendJson(ctx, kStoragePost, url, body);
  QList<SignedUrl> out;
  for (const auto& entry : storageParse(response.body).toArray()) {
    QJsonObject o = entry.toObject();
    SignedUrl s;
    s.path = o.value(QStringLiteral("path")).toString();
    s.error = o.value(QStringLiteral("error")).toString();
    QString link = o.value(QStringLiteral("signedURL")).toString();
    // An entry without a link keeps signedUrl unset; joining the empty text would yield the bare
    // base address.
    if (!link.isEmpty()) s.signedUrl = storageFullLink(*ctx, link);
    out.append(s);
  }
  co_return out;
}

// An answer that is not a JSON array gives an empty list.
QList<FileObject> storageObjects(const QByteArray& body) {
  QList<FileObject> out;
  for (const auto& entry : storageParse(body).toArray()) out.append(FileObject::fromJson(entry.toObject()));
  return out;
}

// One DELETE on the bucket's address carries all paths in its body. What comes back is the list of
// objects in the service's answer, which need not match the paths one to one.
QCoro::Task<QList<FileObject>> storageRemove(StorageCtx ctx, QString bucket, QStringList paths) {
  QJsonArray list;
  for (const auto& p : paths) list.append(storageCleanPath(p));
  QUrl url = storageUrl(*ctx, "/object/" + QUrl::toPercentEncoding(bucket));
  QJsonObject body{{"prefixes", list}};
  HttpResponse response = co_await storageSendJson(ctx, kStorageDelete, url, body);
  co_return storageObjects(response.body);
}

QCoro::Task<QList<FileObject>> storageList(StorageCtx ctx, QString bucket, QString folder, SearchOptions options) {
  QJsonObject body{{"prefix", storageCleanPath(folder)},
                   {"limit", options.limit},
                   {"offset", options.offset},
                   {"sortBy", QJsonObject{{"column", options.sortColumn}, {"order", options.sortOrder}}}};
  // The search key is left out when there is no search text, so the service sees no filter at all.
  if (!options.search.isEmpty()) body.insert(QStringLiteral("search"), options.search);
  QUrl url = storageUrl(*ctx, "/object/list/" + QUrl::toPercentEncoding(bucket));
  HttpResponse response = co_await storageSendJson(ctx, kStoragePost, url, body);
  co_return storageObjects(response.body);
}

// Copy and move send the same body. destinationBucket is included only when the caller gave one;
// bucketId names the source bucket.
QJsonObject storageTransferBody(const QString& bucket, const QString& from, const QString& to,
                                const std::optional<QString>& destinationBucket) {
  QJsonObject body{{"bucketId", bucket}, {"sourceKey", storageCleanPath(from)}, {"destinationKey", storageCleanPath(to)}};
  if (destinationBucket) body.insert(QStringLiteral("destinationBucket"), *destinationBucket);
  return body;
}

QCoro::Task<QString> storageCopy(StorageCtx ctx, QString bucket, QString from, QString to,
                                 std::optional<QString> destinationBucket) {
  QUrl url = storageUrl(*ctx, "/object/copy");
  HttpResponse response =
      co_await storageSendJson(ctx, kStoragePost, url, storageTransferBody(bucket, from, to, destinationBucket));
  co_return storageParse(response.body).toObject().value(QStringLiteral("Key")).toString();
}

// The answer's content is not read: finishing without an exception is the only sign of success.
QCoro::Task<void> storageMove(StorageCtx ctx, QString bucket, QString from, QString to,
                              std::optional<QString> destinationBucket) {
  QUrl url = storageUrl(*ctx, "/object/move");
  co_await storageSendJson(ctx, kStoragePost, url, storageTransferBody(bucket, from, to, destinationBucket));
}

// Once the backend client is destroyed the QPointer reads null, and requests go out with the
// public key as both apikey and bearer token. Both parameters are by value, so the task does not
// depend on the callable that started it.
QCoro::Task<HttpHeaders> storageHeadersOf(QPointer<BackendClient> client, QByteArray key) {
  if (client) co_return co_await client->authorizedHeaders();
  co_return HttpHeaders{{"apikey", key}, {"Authorization", "Bearer " + key}};
}

}  // namespace

// Missing or wrongly typed fields become empty strings or an empty object, so parsing never fails
// on a sparse entry.
FileObject FileObject::fromJson(const QJsonObject& json) {
  FileObject f;
  f.name = json.value(QStringLiteral("name")).toString();
  f.id = json.value(QStringLiteral("id")).toString();
  f.bucketId = json.value(QStringLiteral("bucket_id")).toString();
  f.owner = json.value(QStringLiteral("owner")).toString();
  f.createdAt = json.value(QStringLiteral("created_at")).toString();
  f.updatedAt = json.value(QStringLiteral("updated_at")).toString();
  f.lastAccessedAt = json.value(QStringLiteral("last_accessed_at")).toString();
  f.metadata = json.value(QStringLiteral("metadata")).toObject();
  return f;
}

// Builds the exception without throwing it, leaving that to the caller. The message is the body's
// "message", else the raw body, else the HTTP reason phrase, so a non-JSON error page still
// reaches the user as text.
std::exception_ptr storageFailureOf(const HttpResponse& response) {
  QJsonObject body = storageParse(response.body).toObject();
  QString message = body.value(QStringLiteral("message")).toString();
  if (message.isEmpty()) message = response.body.isEmpty() ? QString::fromUtf8(response.reasonPhrase)
                                                            : QString::fromUtf8(response.body);
  // The body's own statusCode wins over the HTTP status and may be text or a number: an HTTP 400
  // whose body says "404" is reported as "404".
  QJsonValue code = body.value(QStringLiteral("statusCode"));
  QString status = code.isString() ? code.toString()
                   : code.isDouble() ? QString::number(code.toInt())
                                     : QString::number(response.status);
  std::optional<QString> error;
  if (body.value(QStringLiteral("error")).isString()) error = body.value(QStringLiteral("error")).toString();
  return std::make_exception_ptr(StorageException(message, status, error));
}

// This and the methods below are not coroutines themselves: they return the task of a free
// function that received copies of the context and bucket. A task therefore stays valid when the
// StorageFileApi it came from was a temporary.
QCoro::Task<QString> StorageFileApi::upload(QString path, QByteArray bytes, FileOptions options) const {
  return storageWrite(context_, bucket_, std::move(path), std::move(bytes), std::move(options), false);
}

QCoro::Task<QString> StorageFileApi::update(QString path, QByteArray bytes, FileOptions options) const {
  return storageWrite(context_, bucket_, std::move(path), std::move(bytes), std::move(options), true);
}

QCoro::Task<QByteArray> StorageFileApi::download(QString path) const {
  return storageDownload(context_, bucket_, std::move(path));
}

QCoro::Task<QString> StorageFileApi::createSignedUrl(QString path, int expiresInSeconds) const {
  return storageSignOne(context_, bucket_, std::move(path), expiresInSeconds);
}

QCoro::Task<QList<SignedUrl>> StorageFileApi::createSignedUrls(QStringList paths, int expiresInSeconds) const {
  return storageSignMany(context_, bucket_, std::move(paths), expiresInSeconds);
}

QCoro::Task<QList<FileObject>> StorageFileApi::remove(QStringList paths) const {
  return storageRemove(context_, bucket_, std::move(paths));
}

QCoro::Task<QList<FileObject>> StorageFileApi::list(QString folder, SearchOptions options) const {
  return storageList(context_, bucket_, std::move(folder), std::move(options));
}

QCoro::Task<QString> StorageFileApi::copy(QString fromPath, QString toPath,
                                          std::optional<QString> destinationBucket) const {
  return storageCopy(context_, bucket_, std::move(fromPath), std::move(toPath), std::move(destinationBucket));
}

QCoro::Task<void> StorageFileApi::move(QString fromPath, QString toPath, std::optional<QString> destinationBucket) const {
  return storageMove(context_, bucket_, std::move(fromPath), std::move(toPath), std::move(destinationBucket));
}

// The storage path is appended to whatever path the base address has, so "/api/" becomes
// "/api/storage/v1".
StorageClient BackendClient::storage() {
  QUrl url = baseUrl_;
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QStringLiteral("/storage/v1"));
  // The header callable holds a guarded pointer and a copy of the key, so a StorageClient kept
  // longer than this object can still produce headers.
  QPointer<BackendClient> self(this);
  QByteArray key = publicKey_;
  return StorageClient(StorageContext{url, transport_, [self, key] { return storageHeadersOf(self, key); }});
}

}  // namespace pobi
