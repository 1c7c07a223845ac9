/*
 * Serves the member's inbox from the notifications table and keeps a raw copy of it for the next
 * start. readInbox takes the organisation from the profile and awaits the repository, which
 * fetches the rows, stores them in the row cache and then parses them; cachedInbox parses that
 * stored copy with the same fromJson. readUnreadCount counts over the list inboxProvider already
 * holds instead of asking the server again. The write methods refresh nothing themselves, so a
 * changed inbox shows once invalidateInboxIn runs. The two constants at the end register that call
 * for live updates and for organisation resets.
 */
#include "app/core/domain/notifications/data/notification_repository.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/live/live_invalidations.h"

#include <QDebug>
#include <QJsonArray>

namespace app {

namespace {

const QString kTable = QStringLiteral("notifications");
const QString kChat = QStringLiteral("chat_message");
const QString kInboxCache = QStringLiteral("inbox");
constexpr qint64 kInboxDays = 30;
constexpr qint64 kInboxLimit = 100;
constexpr qint64 kSecsPerDay = 86'400;

QString nowText() { return pobi::Instant::now().toString(); }

}  // namespace

QCoro::Task<QList<AppNotification>> NotificationRepository::inbox(std::optional<QString> orgId) const {
  // The window slides with each call: 30 * 86,400 = 2,592,000 seconds back from the present
  // moment.
  const QString since = pobi::Instant::now().addSecs(-kInboxDays * kSecsPerDay).toString();
  pobi::PostgrestQuery query = client_->from(kTable);
  query.select(QStringLiteral("*")).neq(QStringLiteral("type"), kChat).gte(QStringLiteral("created_at"), since);
  if (orgId) query.eq(QStringLiteral("org_id"), *orgId);
  // The descending order has to go with the limit: it makes the 100 rows kept the newest ones,
  // where an unordered limit could keep arbitrary rows.
  query.order(QStringLiteral("created_at"), {.ascending = false, .nullsFirst = false}).limit(kInboxLimit);
  // The copy is kept for the member who asked: signing out may free the client before the answer.
  std::optional<QString> asker;
  if (const auto user = client_->auth().currentUser()) asker = user->id();
  const QJsonArray rows = co_await query.rows();
  // The raw rows are stored before any is parsed, so they are kept even if fromJson throws below;
  // cachedInbox then answers none for that copy.
  if (cache_) {
    RowCache::Rows raw;
    for (const QJsonValue& row : rows) raw.append(row.toObject());
    (void)cache_->write(asker, kInboxCache, raw);
  }
  QList<AppNotification> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(AppNotification::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> NotificationRepository::markRead(QString id) const {
  pobi::PostgrestQuery query = client_->from(kTable);
  query.update(QJsonObject{{QStringLiteral("read_at"), nowText()}}).eq(QStringLiteral("id"), id);
  co_await query.execute();
}

QCoro::Task<void> NotificationRepository::markAllRead(std::optional<QString> orgId) const {
  pobi::PostgrestQuery query = client_->from(kTable);
  // Only rows whose read_at is still null are touched, so a notification read earlier keeps its
  // first read time. Chat rows stay unread, as the inbox never shows them.
  query.update(QJsonObject{{QStringLiteral("read_at"), nowText()}})
      .is(QStringLiteral("read_at"), QVariant())
      .neq(QStringLiteral("type"), kChat);
  if (orgId) query.eq(QStringLiteral("org_id"), *orgId);
  co_await query.execute();
}

// Unlike inbox, this has no date limit or row limit: it also deletes rows older than the 30 days
// on show.
QCoro::Task<void> NotificationRepository::clearAll(std::optional<QString> orgId) const {
  pobi::PostgrestQuery query = client_->from(kTable);
  // A delete names at least one filter; this one matches every row.
  query.remove()
      .neq(QStringLiteral("id"), QStringLiteral("00000000-0000-0000-0000-000000000000"))
      .neq(QStringLiteral("type"), kChat);
  if (orgId) query.eq(QStringLiteral("org_id"), *orgId);
  co_await query.execute();
}

QCoro::Task<void> NotificationPrefsRepository::setPushEnabled(bool on) const {
  const pobi::PostgrestQuery call =
      client_->rpc(QStringLiteral("set_push_enabled_v1"), QJsonObject{{QStringLiteral("p_on"), on}});
  co_await call.execute();
}

QCoro::Task<void> NotificationPrefsRepository::setMutedCategories(QList<NotificationCategory> categories) const {
  QJsonArray keys;
  for (NotificationCategory c : categories) keys.append(serverKeyOf(c));
  const pobi::PostgrestQuery call =
      client_->rpc(QStringLiteral("set_push_muted_v1"), QJsonObject{{QStringLiteral("p_muted"), keys}});
  co_await call.execute();
}

// An empty stored list gives an empty list, which differs from none. One unreadable row discards
// the rows already parsed, so a partial inbox is never returned.
std::optional<QList<AppNotification>> cachedInbox(const std::optional<RowCache>& cache) {
  if (!cache) return std::nullopt;
  const std::optional<RowCache::Rows> rows = cache->read(kInboxCache);
  if (!rows) return std::nullopt;
  QList<AppNotification> out;
  try {
    for (const QJsonObject& row : *rows) out.append(AppNotification::fromJson(row));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

void invalidateInboxIn(pobi::ProviderContainer& container) {
  container.invalidate(inboxProvider);
  container.invalidate(unreadCountProvider);
}

namespace notification_providers {

NotificationRepository makeRepository(pobi::Ref& ref) {
  return NotificationRepository(ref.watch(supabaseClientProvider), ref.watch(rowCacheProvider));
}

QCoro::Task<QList<AppNotification>> readInbox(pobi::Ref& ref) {
  const auto profile = ref.watch(profileProvider);
  std::optional<QString> orgId;
  // Two things can be absent: the profile's value, and the profile inside it. In either case orgId
  // stays empty and the inbox is read without an organisation filter.
  if (const ProfileValue* value = profile.valueOrNull(); value && *value) orgId = (*value)->orgId();
  // The local copy lives in this coroutine's frame, because inbox still uses its own cache_ after
  // its request returns.
  const NotificationRepository repo = ref.watch(notificationRepositoryProvider);
  co_return co_await repo.inbox(orgId);
}

QCoro::Task<int> readUnreadCount(pobi::Ref& ref) {
  const QList<AppNotification> rows = co_await ref.future(inboxProvider);
  int unread = 0;
  for (const AppNotification& n : rows)
    if (n.unread()) ++unread;
  co_return unread;
}

}  // namespace notification_providers

namespace {

const bool kInboxLive = LiveInvalidations::instance().add(QStringLiteral("invalidateInboxFromWatchdog"), invalidateInboxIn);

// A reset also drops the local read marks, which a live update leaves in place.
const bool kInboxReset =
    OrgScopedCaches::instance().add(OrgCacheStep::notifications, QStringLiteral("notifications"),
                                    [](pobi::ProviderContainer& c) {
                                      invalidateInboxIn(c);
                                      c.notifier(readOverridesProvider).clearAll();
                                    });

}  // namespace

}  // namespace app
