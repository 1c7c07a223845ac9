#pragma once
// The member's inbox as the backend keeps it (the last 30 days, newest 100, chat left out), the writes
// that mark and clear it, the member's push switches, and the providers over them. Which rows a member
// sees or changes is the backend's rule; the requests carry no member filter.

#include "app/core/data/local_overrides.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/notifications/data/app_notification.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace app {

class NotificationRepository {
 public:
  NotificationRepository(pobi::BackendClient* client, std::optional<RowCache> cache)
      : client_(client), cache_(std::move(cache)) {}

  [[nodiscard]] QCoro::Task<QList<AppNotification>> inbox(std::optional<QString> orgId) const;
  [[nodiscard]] QCoro::Task<void> markRead(QString id) const;
  [[nodiscard]] QCoro::Task<void> markAllRead(std::optional<QString> orgId) const;
  [[nodiscard]] QCoro::Task<void> clearAll(std::optional<QString> orgId) const;

 private:
  pobi::BackendClient* client_;
  std::optional<RowCache> cache_;
};

class NotificationPrefsRepository {
 public:
  explicit NotificationPrefsRepository(pobi::BackendClient* client) : client_(client) {}
  [[nodiscard]] QCoro::Task<void> setPushEnabled(bool on) const;
  // Sends the categories' server keys in the order given.
  [[nodiscard]] QCoro::Task<void> setMutedCategories(QList<NotificationCategory> categories) const;

 private:
  pobi::BackendClient* client_;
};

namespace notification_providers {

NotificationRepository makeRepository(pobi::Ref& ref);
QCoro::Task<QList<AppNotification>> readInbox(pobi::Ref& ref);
QCoro::Task<int> readUnreadCount(pobi::Ref& ref);

}  // namespace notification_providers

inline const pobi::Provider<NotificationRepository> notificationRepositoryProvider{
    QStringLiteral("notificationRepositoryProvider"), notification_providers::makeRepository};
inline const pobi::Provider<NotificationPrefsRepository> notificationPrefsRepositoryProvider{
    QStringLiteral("notificationPrefsRepositoryProvider"),
    [](pobi::Ref& ref) { return NotificationPrefsRepository(ref.watch(supabaseClientProvider)); }};
inline const pobi::FutureProvider<QList<AppNotification>> inboxProvider{QStringLiteral("inboxProvider"),
                                                                         notification_providers::readInbox};
// Rows without a read time; the read marks of "mark all read" do not lower it.
inline const pobi::FutureProvider<int> unreadCountProvider{QStringLiteral("unreadCountProvider"),
                                                            notification_providers::readUnreadCount};
// Ids shown as read before the server says so.
inline const pobi::NotifierProvider<LocalOverrides<bool>> readOverridesProvider{
    QStringLiteral("readOverridesProvider")};

// The cached list for a first paint; none when nothing is kept or any kept row does not read.
[[nodiscard]] std::optional<QList<AppNotification>> cachedInbox(const std::optional<RowCache>& cache);
// The inbox and its unread count read again.
void invalidateInboxIn(pobi::ProviderContainer& container);

}  // namespace app
