#pragma once
// Reads and writes of announcements, their chosen people and the members' receipts, and the providers
// the screens watch. The backend decides who reads which post; the client filters nothing.
#include "app/core/domain/announcements/data/announcement_models.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

class QObject;

namespace app {

class AnnouncementRepository {
 public:
  explicit AnnouncementRepository(pobi::BackendClient* client) : client_(client) {}

  // The 100 newest active posts.
  [[nodiscard]] QCoro::Task<QList<Announcement>> active() const;
  // The posts the member acknowledged.
  [[nodiscard]] QCoro::Task<QSet<QString>> myReadIds(QString profileId) const;
  [[nodiscard]] QCoro::Task<QList<ReadReceipt>> readsFor(QString announcementId) const;
  // Recipients are written only for chosen people, after the post; a repeated post makes a second one.
  [[nodiscard]] QCoro::Task<Announcement> post(AnnouncementAudience audience, QString title, QString body,
                                               QString authorId, QString orgId, QStringList recipients) const;
  [[nodiscard]] QCoro::Task<void> archive(QString announcementId) const;
  // Seen once: a second mark finds the row there and counts as done.
  [[nodiscard]] QCoro::Task<void> markSeen(QString announcementId, QString orgId) const;
  // Acknowledged; the seen time of an existing receipt stays.
  [[nodiscard]] QCoro::Task<void> markRead(QString announcementId, QString orgId) const;

  static const QString kColumns;

 private:
  [[nodiscard]] std::optional<QString> signedInId() const;
  pobi::BackendClient* client_;
};

namespace announcements {

AnnouncementRepository makeAnnouncementRepository(pobi::Ref& ref);
QCoro::Task<QList<Announcement>> readActive(pobi::Ref& ref);
QCoro::Task<QList<Announcement>> readUnread(pobi::Ref& ref);
QCoro::Task<QList<ReadReceipt>> readReceipts(pobi::Ref& ref, QString announcementId);

}  // namespace announcements

inline const pobi::Provider<AnnouncementRepository> announcementRepositoryProvider{
    QStringLiteral("announcementRepositoryProvider"), announcements::makeAnnouncementRepository};
inline const pobi::FutureProvider<QList<Announcement>> activeAnnouncementsProvider{
    QStringLiteral("activeAnnouncementsProvider"), announcements::readActive};
// The active posts the member has not acknowledged, newest first.
inline const pobi::FutureProvider<QList<Announcement>> unreadAnnouncementsProvider{
    QStringLiteral("unreadAnnouncementsProvider"), announcements::readUnread};
inline const pobi::FutureProviderFamily<QList<ReadReceipt>, QString> announcementReadsProvider{
    QStringLiteral("announcementReadsProvider"), announcements::readReceipts};

void invalidateAnnouncementsIn(pobi::ProviderContainer& container);
// From a view: nothing once the view has left its scope.
void invalidateAnnouncements(const QObject* element);

}  // namespace app
