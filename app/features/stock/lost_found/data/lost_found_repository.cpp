/*
 * Reads and writes the rows of lost_found_items and calls two backend functions, one for the
 * collected flag and one for the storage areas. The static builders start from the draft's columns
 * and add the ones an insert or an update may set, while the list is read page by page and then
 * parsed, so one bad row fails the whole read. The provider functions take the repository from its
 * provider and forward to it. Two constants at the end register the providers as the program
 * loads, for live changes and for the organisation reset.
 */
#include "app/features/stock/lost_found/data/lost_found_repository.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/all_pages.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/errors.h"

namespace app {

namespace {

const QString kLostFoundTable = QStringLiteral("lost_found_items");
constexpr qint64 kLostFoundPageSize = 200;
// A signed photo link is asked for with a life of one hour.
constexpr int kLostFoundLinkSeconds = 3600;

QJsonValue pathOrNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// An exception_ptr can only be looked into by throwing it again. The pointer must not be null.
// 23505 is PostgreSQL's code for a unique violation; other errors, of whatever type, give false.
bool isDuplicateKey(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const pobi::PostgrestException& p) {
    return p.code == QStringLiteral("23505");
  } catch (...) {
    return false;
  }
}

}  // namespace

QJsonObject LostFoundRepository::addRow(const QString& id, const QString& orgId, const QString& userId,
                                        const LostFoundDraft& draft, const std::optional<UploadedMedia>& photo) {
  QJsonObject row = draft.toRow();
  row.insert(QStringLiteral("id"), id);
  row.insert(QStringLiteral("org_id"), orgId);
  row.insert(QStringLiteral("created_by"), userId);
  row.insert(QStringLiteral("photo_path"), photo ? QJsonValue(photo->path) : QJsonValue());
  // A photo without a poster stores a null thumbnail, and shownPhotoPath() then falls back to the
  // photo itself.
  row.insert(QStringLiteral("photo_thumb_path"), photo ? pathOrNull(photo->posterPath) : QJsonValue());
  return row;
}

QJsonObject LostFoundRepository::updateRow(const LostFoundDraft& draft, const std::optional<UploadedMedia>& photo,
                                           bool photoRemoved) {
  QJsonObject row = draft.toRow();
  if (photo) {
    row.insert(QStringLiteral("photo_path"), photo->path);
    // The thumbnail column is written even when the new photo has none: shownPhotoPath() prefers
    // the thumbnail, so one left over from the earlier photo would still be shown.
    row.insert(QStringLiteral("photo_thumb_path"), pathOrNull(photo->posterPath));
  } else if (photoRemoved) {
    row.insert(QStringLiteral("photo_path"), QJsonValue());
    row.insert(QStringLiteral("photo_thumb_path"), QJsonValue());
  }
  return row;
}

QList<LostFoundStorage> LostFoundRepository::storagesOf(const QJsonValue& answer) {
  if (!answer.isArray()) throw RowFormatError("lost_found_storages_v1: not a list");
  QList<LostFoundStorage> out;
  for (const QJsonValue& v : answer.toArray()) {
    const QJsonObject o = v.toObject();
    // toObject() turns a non-object into an empty object without complaint, hence the separate
    // isObject() test.
    if (!v.isObject() || !o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("name")).isString())
      throw RowFormatError("lost_found_storages_v1: an entry without id or name");
    out.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("name")).toString()});
  }
  return out;
}

QCoro::Task<QList<LostFoundItem>> LostFoundRepository::list() const {
  pobi::BackendClient* client = client_;
  // The lambda is a coroutine and reads client from the lambda object, not from its own frame, so
  // page has to live until readAllPages() has finished. As a local of this coroutine it does.
  const PageFetch page = [client](qint64 first, qint64 last) -> QCoro::Task<QJsonArray> {
    const pobi::OrderOptions newestFirst{.ascending = false};
    pobi::PostgrestQuery query = client->from(kLostFoundTable);
    query.select(QStringLiteral("*")).order(QStringLiteral("created_at"), newestFirst).range(first, last);
    co_return co_await query.rows();
  };
  const QJsonArray rows = co_await readAllPages(page, kLostFoundPageSize);
  QList<LostFoundItem> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(LostFoundItem::fromJson(row.toObject()));
  co_return out;
}

// Arguments come by value because a coroutine copies them into its frame; a reference could dangle
// once the caller moves on.
QCoro::Task<void> LostFoundRepository::add(QString id, QString orgId, QString userId, LostFoundDraft draft,
                                           std::optional<UploadedMedia> photo) const {
  const QJsonObject row = addRow(id, orgId, userId, draft, photo);
  const pobi::PostgrestQuery insert = client_->from(kLostFoundTable).insert(row);
  std::exception_ptr failure;
  try {
    co_await insert.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // The form keeps one id over its retries, so a duplicate key means that an earlier insert
  // arrived, and the call ends as a success.
  if (failure && !isDuplicateKey(failure)) std::rethrow_exception(failure);
}

QCoro::Task<void> LostFoundRepository::update(LostFoundDraft draft, QString id, std::optional<UploadedMedia> photo,
                                              bool photoRemoved) const {
  const QJsonObject row = updateRow(draft, photo, photoRemoved);
  pobi::PostgrestQuery query = client_->from(kLostFoundTable);
  // The id filter narrows the update to one row.
  query.update(row).eq(QStringLiteral("id"), id);
  co_await query.execute();
}

// Only stores the file, under the organisation's folder. The item points to it once add() or
// update() has been given the returned paths.
QCoro::Task<UploadedMedia> LostFoundRepository::uploadPhoto(QByteArray bytes, QString contentType, QString fileName,
                                                            QString orgId, std::optional<QByteArray> thumbBytes) const {
  MediaUpload upload{.bucket = QString::fromLatin1(bucket::kLostFound),
                     .bytes = bytes,
                     .fileName = fileName,
                     .contentType = contentType,
                     .folder = orgId,
                     .thumbBytes = thumbBytes};
  co_return co_await uploadPickedMedia(*client_, upload);
}

QCoro::Task<QString> LostFoundRepository::signedUrl(QString path) const {
  co_return co_await client_->storage().from(QString::fromLatin1(bucket::kLostFound)).createSignedUrl(path, kLostFoundLinkSeconds);
}

QCoro::Task<void> LostFoundRepository::setCollected(QString id, bool collected) const {
  // Only the id and the wanted state are sent; the time, the collector's name and the keep-until
  // are not.
  const QJsonObject args{{QStringLiteral("p_id"), id}, {QStringLiteral("p_collected"), collected}};
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("lost_found_set_collected_v1"), args);
  co_await call.execute();
}

QCoro::Task<QList<LostFoundStorage>> LostFoundRepository::storages() const {
  const pobi::PostgrestQuery call = client_->rpc(QStringLiteral("lost_found_storages_v1"), QJsonObject());
  const pobi::PostgrestResponse answer = co_await call.execute();
  co_return storagesOf(answer.data);
}

QCoro::Task<void> LostFoundRepository::remove(QString id) const {
  pobi::PostgrestQuery query = client_->from(kLostFoundTable);
  query.remove().eq(QStringLiteral("id"), id);
  co_await query.execute();
}

namespace lost_found {

LostFoundRepository makeLostFoundRepository(pobi::Ref& ref) {
  return LostFoundRepository(ref.watch(supabaseClientProvider));
}

QCoro::Task<QList<LostFoundItem>> readLostFoundItems(pobi::Ref& ref) {
  KeepFor::keepFor(ref, {});
  // Held as a local value, so the repository is alive for as long as the awaited call runs.
  const LostFoundRepository repo = ref.watch(lostFoundRepositoryProvider);
  co_return co_await repo.list();
}

QCoro::Task<QList<LostFoundStorage>> readLostFoundStorages(pobi::Ref& ref) {
  KeepFor::keepFor(ref, {});
  const LostFoundRepository repo = ref.watch(lostFoundRepositoryProvider);
  co_return co_await repo.storages();
}

QCoro::Task<QString> readLostFoundPhotoUrl(pobi::Ref& ref, QString path) {
  KeepFor::keepFor(ref, {});
  const LostFoundRepository repo = ref.watch(lostFoundRepositoryProvider);
  co_return co_await repo.signedUrl(path);
}

}  // namespace lost_found

namespace {

// The initialiser runs for its side effect. The provider is an inline variable defined earlier, in
// the header, so it is ready by then.
const bool kLostFoundLive = LiveInvalidations::instance().add(lostFoundItemsProvider);

// Items, storage areas and photo links are dropped together. The photo links are named as a family
// here, not for one path.
const bool kLostFoundReset = OrgScopedCaches::instance().add(
    OrgCacheStep::stockAndLostFound, QStringLiteral("lostFound"), [](pobi::ProviderContainer& c) {
      c.invalidate(lostFoundItemsProvider);
      c.invalidate(lostFoundStoragesProvider);
      c.invalidate(lostFoundPhotoUrlProvider);
    });

}  // namespace

}  // namespace app
