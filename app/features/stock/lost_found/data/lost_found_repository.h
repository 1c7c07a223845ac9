#pragma once
// Reads and writes of found items, their photos in the "lost-found" bucket, and the providers over
// them. The screens read and write only through here.
#include "app/core/media/media_upload.h"
#include "app/features/stock/lost_found/data/lost_found_models.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonArray>

namespace app {

class LostFoundRepository {
 public:
  explicit LostFoundRepository(pobi::BackendClient* client) : client_(client) {}

  // Newest logged first, in pages of 200.
  [[nodiscard]] QCoro::Task<QList<LostFoundItem>> list() const;
  // The same id sent again (an answer that got lost) counts as logged.
  [[nodiscard]] QCoro::Task<void> add(QString id, QString orgId, QString userId, LostFoundDraft draft,
                                      std::optional<UploadedMedia> photo) const;
  // Without a new photo and without the removed flag the photo columns are left as they are.
  [[nodiscard]] QCoro::Task<void> update(LostFoundDraft draft, QString id, std::optional<UploadedMedia> photo,
                                         bool photoRemoved) const;
  [[nodiscard]] QCoro::Task<UploadedMedia> uploadPhoto(QByteArray bytes, QString contentType, QString fileName,
                                                       QString orgId, std::optional<QByteArray> thumbBytes) const;
  [[nodiscard]] QCoro::Task<QString> signedUrl(QString path) const;
  [[nodiscard]] QCoro::Task<void> setCollected(QString id, bool collected) const;
  [[nodiscard]] QCoro::Task<QList<LostFoundStorage>> storages() const;
  [[nodiscard]] QCoro::Task<void> remove(QString id) const;

  // The rows the writes send; kept apart so the sent columns can be checked.
  [[nodiscard]] static QJsonObject addRow(const QString& id, const QString& orgId, const QString& userId,
                                          const LostFoundDraft& draft, const std::optional<UploadedMedia>& photo);
  [[nodiscard]] static QJsonObject updateRow(const LostFoundDraft& draft, const std::optional<UploadedMedia>& photo,
                                             bool photoRemoved);
  // Fails the read unless every entry is an object with text id and name.
  [[nodiscard]] static QList<LostFoundStorage> storagesOf(const QJsonValue& answer);

 private:
  pobi::BackendClient* client_;
};

namespace lost_found {

LostFoundRepository makeLostFoundRepository(pobi::Ref& ref);
QCoro::Task<QList<LostFoundItem>> readLostFoundItems(pobi::Ref& ref);
QCoro::Task<QList<LostFoundStorage>> readLostFoundStorages(pobi::Ref& ref);
QCoro::Task<QString> readLostFoundPhotoUrl(pobi::Ref& ref, QString path);

}  // namespace lost_found

inline const pobi::Provider<LostFoundRepository> lostFoundRepositoryProvider{
    QStringLiteral("lostFoundRepositoryProvider"), lost_found::makeLostFoundRepository};
inline const pobi::FutureProvider<QList<LostFoundItem>> lostFoundItemsProvider{
    QStringLiteral("lostFoundItemsProvider"), lost_found::readLostFoundItems, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<LostFoundStorage>> lostFoundStoragesProvider{
    QStringLiteral("lostFoundStoragesProvider"), lost_found::readLostFoundStorages, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QString, QString> lostFoundPhotoUrlProvider{
    QStringLiteral("lostFoundPhotoUrlProvider"), lost_found::readLostFoundPhotoUrl, pobi::Lifetime::autoDispose};

}  // namespace app
