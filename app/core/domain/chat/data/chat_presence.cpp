/*
 * Keeps one presence channel per organisation joined for the signed-in member, and publishes who
 * is on it and what they announce. Each trigger (build, sign-in, token refresh, profile change,
 * app resume, failed subscription, rejoin) goes through join, which drops the old channel before
 * making the next. Tracking starts once the subscription is confirmed, and each presence sync
 * replaces both the set of ids and the overlays. Callbacks share one state object and carry the
 * build number they were made under, so late ones do nothing. The repository at the end writes the
 * member's own status columns and the chat pause.
 */
#include "app/core/domain/chat/data/chat_presence.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/live/app_resumed.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/session/app_providers.h"
#include "platform/async/clock.h"
#include "platform/backend/realtime.h"

#include <QDebug>
#include <QGuiApplication>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace app {

// Held by shared_ptr from the notifier and from each callback and queued push, so a push still
// under way can finish after the notifier is gone. `self` is then null and must be checked before
// use.
struct ChatPresence::Shared {
  quint64 build = 0;
  ChatPresence* self = nullptr;
  pobi::BackendClient* client = nullptr;
  QPointer<pobi::RealtimeChannel> channel;
  std::optional<QString> memberId;
  bool foreground = true;
  int errorCount = 0;
  pobi::Timer retry;

  // Presence changes go one at a time, in the order asked for: an old channel's removal is over
  // before the next channel tracks.
  std::deque<std::function<QCoro::Task<void>()>> ops;
  bool pushing = false;

  // True only for callbacks of the latest build while the notifier lives; a rebuild or dispose
  // raises `build` and so silences the earlier ones.
  [[nodiscard]] bool current(quint64 b) const { return self && build == b; }

  // Takes the pointer by value so the state outlives the suspensions. Each push leaves the queue
  // before it is awaited, because others may be added meanwhile. A push that throws is logged and
  // the next still runs; otherwise `pushing` would stay true and nothing would be sent again.
  static QCoro::Task<void> pump(std::shared_ptr<Shared> d) {
    d->pushing = true;
    while (!d->ops.empty()) {
      auto op = std::move(d->ops.front());
      d->ops.pop_front();
      try {
        co_await op();
      } catch (const std::exception& e) {
        qDebug() << "chat presence:" << e.what();
      }
    }
    d->pushing = false;
  }

  // Starts a pump only when none is running; a second one would let two pushes overlap.
  static void enqueue(const std::shared_ptr<Shared>& d, std::function<QCoro::Task<void>()> op) {
    d->ops.push_back(std::move(op));
    if (!d->pushing) pump(d);
  }

  // None while the profile is not loaded, when there is no member, and after the notifier is gone.
  [[nodiscard]] std::optional<Profile> profile() const {
    if (!self) return std::nullopt;
    const auto held = self->ref().read(profileProvider);
    const ProfileValue* value = held.valueOrNull();
    return value && *value ? std::optional<Profile>(**value) : std::nullopt;
  }

  // The fields are cleared at once and only the removal waits its turn, so callbacks of the old
  // channel already fail their comparison with `channel`. The client is captured because the field
  // is null by the time the push runs.
  void drop(const std::shared_ptr<Shared>& d) {
    QPointer<pobi::RealtimeChannel> old = channel;
    QPointer<pobi::BackendClient> by = client;
    channel = nullptr;
    client = nullptr;
    memberId.reset();
    if (!old || !by) return;
    enqueue(d, [old, by]() -> QCoro::Task<void> {
      if (old && by) co_await by->removeChannel(old.data());
    });
  }

  // The payload is fixed when asked for, not when sent. In the background nothing is announced;
  // the return to the front calls this again.
  void retrack(const std::shared_ptr<Shared>& d) {
    if (!channel || !memberId || !foreground) return;
    const auto p = profile();
    const QJsonObject payload = p ? presencePayloadFor(*p) : QJsonObject{{QStringLiteral("user_id"), *memberId}};
    QPointer<pobi::RealtimeChannel> on = channel;
    enqueue(d, [on, payload]() -> QCoro::Task<void> {
      if (on) co_await on->track(payload);
    });
  }

  // Stops announcing the member but keeps the channel, so the others' presence still arrives.
  void untrack(const std::shared_ptr<Shared>& d) {
    QPointer<pobi::RealtimeChannel> on = channel;
    enqueue(d, [on]() -> QCoro::Task<void> {
      if (on) co_await on->untrack();
    });
  }

  // `from` is compared before it is used, as it may belong to a channel already replaced.
  void sync(pobi::RealtimeChannel* from, quint64 b) {
    if (!current(b) || from != channel) return;
    const PresenceStates states = from->presenceState();
    self->setState(presenceKeys(states));
    self->ref().notifier(chatPresenceOverlayProvider).set(presenceOverlays(states));
  }

  // The drop comes before the checks, so a join without an organisation or profile amounts to
  // leaving. A null `self` also yields no profile, which ends the call before `self` is used.
  // `errorCount` is left alone, so the delays keep growing over successive channels.
  void join(const std::shared_ptr<Shared>& d, quint64 b, const std::optional<QString>& orgId) {
    retry.cancel();
    drop(d);
    const auto p = profile();
    if (!orgId || orgId->isEmpty() || !p) return;
    try {
      client = self->ref().read(supabaseClientProvider);
    } catch (const std::exception&) {
      client = nullptr;
    }
    if (!client) return;
    memberId = p->id();
    const pobi::RealtimeChannelOptions options{
        .isPrivate = true, .presenceKey = *memberId, .broadcastSelf = false, .broadcastAck = false};
    pobi::RealtimeChannel* made = client->channel(QStringLiteral("presence:") + *orgId, options);
    channel = made;
    made->onPresenceSync([d, b, made] { d->sync(made, b); });
    const QString org = *orgId;
    made->subscribe([d, b, made, org](pobi::RealtimeSubscribeStatus status, const QString&) {
      if (!d->current(b) || made != d->channel) return;
      if (status == pobi::RealtimeSubscribeStatus::subscribed) {
        d->errorCount = 0;
        d->retrack(d);
      } else if (status == pobi::RealtimeSubscribeStatus::channelError ||
                 status == pobi::RealtimeSubscribeStatus::timedOut) {
        d->retry.cancel();
        // The count before this failure picks the delay: the first failure passes 0 and waits 3 s,
        // the second passes 1 and waits 10 s. A confirmed subscription sets it back to 0.
        const int before = d->errorCount++;
        d->retry.start(d->self->ref().clock(), presenceRetryDelayMs(before), [d, b, made, org] {
          if (d->current(b) && made == d->channel) d->join(d, b, org);
        });
      }
    });
  }

  void lifecycle(const std::shared_ptr<Shared>& d, Qt::ApplicationState state) {
    // Inactive counts as front, so a window that merely loses focus stays announced. Hidden and
    // suspended do not.
    const bool front = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
    if (front == foreground) return;
    // Stored even without a channel, so that a subscription confirmed later knows whether to
    // announce.
    foreground = front;
    if (!channel || !memberId) return;
    if (front)
      retrack(d);
    else
      untrack(d);
  }
};

int readChatWeekStart(pobi::Ref& ref) {
  const pobi::AsyncValue<OrgSettings> settings = ref.watch(orgSettingsProvider);
  return settings.valueOrNull() ? settings.valueOrNull()->weekStart() : 1;
}

qint64 presenceRetryDelayMs(int failuresBefore) {
  switch (failuresBefore) {
    case 0: return 3'000;
    case 1: return 10'000;
    case 2: return 30'000;
    default: return 60'000;
  }
}

ChatPresence::ChatPresence() : d_(std::make_shared<Shared>()) {}

// The shared state may live on in callbacks; a null `self` makes `current` false for all of them.
ChatPresence::~ChatPresence() {
  if (d_->self == this) d_->self = nullptr;
}

QSet<QString> ChatPresence::build() {
  pobi::Ref& r = ref();
  // Raised before anything is connected, so the callbacks below carry the new number and those of
  // an earlier build turn stale.
  const quint64 build = ++d_->build;
  d_->self = this;
  const std::shared_ptr<Shared> d = d_;

  QMetaObject::Connection lifecycle;
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    lifecycle = QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui,
                                 [d, build](Qt::ApplicationState s) {
                                   if (d->current(build)) d->lifecycle(d, s);
                                 });
  QMetaObject::Connection auth;
  if (pobi::BackendClient* client = r.read(supabaseClientProvider))
    auth = QObject::connect(&client->auth(), &pobi::AuthClient::authStateChanged, &client->auth(),
                            [d, build](const pobi::AuthState& s) {
                              if (!d->current(build)) return;
                              if (s.event == pobi::AuthChangeEvent::signedIn ||
                                  s.event == pobi::AuthChangeEvent::tokenRefreshed) {
                                const auto p = d->profile();
                                d->join(d, build, p ? std::optional<QString>(p->orgId()) : std::nullopt);
                              }
                            });
  r.onDispose([d, build, lifecycle, auth] {
    QObject::disconnect(lifecycle);
    QObject::disconnect(auth);
    // A newer build owns the channel and the timer by then, so an older one's disposal removes
    // only its own connections.
    if (d->build != build) return;
    ++d->build;
    d->retry.cancel();
    d->drop(d);
    d->self = nullptr;
  });

  // A new organisation starts from nobody; a new status is announced at once.
  r.listen(profileProvider, [d, build](const pobi::AsyncValue<ProfileValue>* before,
                                       const pobi::AsyncValue<ProfileValue>& now) {
    if (!d->current(build)) return;
    const ProfileValue* was = before ? before->valueOrNull() : nullptr;
    const ProfileValue* is = now.valueOrNull();
    if (!is || !*is) return;
    const std::optional<QString> oldOrg = was && *was ? std::optional<QString>((*was)->orgId()) : std::nullopt;
    // The second test also catches a member with no channel, as after leave, when `memberId` is
    // empty. A profile that follows a value without one has no old organisation and joins too,
    // which covers a build that ran before the profile loaded.
    if (oldOrg != (*is)->orgId() || (*is)->id() != d->memberId.value_or(QString())) {
      d->self->setState({});
      d->self->ref().notifier(chatPresenceOverlayProvider).set({});
      d->join(d, build, (*is)->orgId());
      return;
    }
    if (!was || !*was) return;
    const Profile& a = **was;
    const Profile& b = **is;
    if (a.presenceMode() != b.presenceMode() || a.statusEmoji() != b.statusEmoji() ||
        a.statusText() != b.statusText() || a.statusClearAt() != b.statusClearAt())
      d->retrack(d);
  });
  // Joins afresh on resume instead of relying on the channel held from before.
  r.listen(appResumedProvider, [d, build] {
    if (!d->current(build)) return;
    const auto p = d->profile();
    d->join(d, build, p ? std::optional<QString>(p->orgId()) : std::nullopt);
  });
  const auto p = d_->profile();
  d_->join(d_, build, p ? std::optional<QString>(p->orgId()) : std::nullopt);
  return {};
}

// Works on the shared state, not on `this`, after each wait. The untrack must precede the drop,
// which clears `channel`. If a rebuild happens during the wait, the new build's state is left
// untouched.
QCoro::Task<void> ChatPresence::leave() {
  const std::shared_ptr<Shared> d = d_;
  const quint64 build = d->build;
  d->retry.cancel();
  if (d->channel) d->untrack(d);
  d->drop(d);
  // Done once every push asked so far, the channel's removal included, has its answer.
  while (d->pushing) {
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(20);
    co_await wait;
  }
  if (d->current(build)) {
    d->self->setState({});
    d->self->ref().notifier(chatPresenceOverlayProvider).set({});
  }
}

// Uses the current build number, so the listeners already in place stay valid; a pending retry is
// cancelled by the join.
void ChatPresence::rejoin() {
  const auto p = d_->profile();
  d_->join(d_, d_->build, p ? std::optional<QString>(p->orgId()) : std::nullopt);
}

std::shared_ptr<const PresenceRepository> makePresenceRepository(pobi::Ref& ref) {
  return std::make_shared<const PresenceRepository>(ref.watch(supabaseClientProvider));
}

// Throws before any request when nobody is signed in; the id filter limits the update to the
// member's own row.
QCoro::Task<void> PresenceRepository::updateOwn(QJsonObject columns) const {
  const auto user = client_->auth().currentUser();
  if (!user || user->id().isEmpty()) throw std::runtime_error("presence: no session");
  co_await client_->from(QStringLiteral("profiles")).update(columns).eq(QStringLiteral("id"), user->id()).execute();
}

QCoro::Task<void> PresenceRepository::setPresenceMode(PresenceMode mode) const {
  const QJsonObject columns{
      {QStringLiteral("presence_mode"), mode == PresenceMode::away ? QStringLiteral("away") : QStringLiteral("auto")}};
  co_await updateOwn(columns);
}

// All three columns are written each time, so a status without `clearAt` also erases the earlier
// clearing time. For example, emoji " " and text " hi " with no time store null, "hi" and null.
QCoro::Task<void> PresenceRepository::setStatus(std::optional<pobi::Instant> clearAt, std::optional<QString> emoji,
                                                QString text) const {
  const QString e = emoji.value_or(QString()).trimmed();
  const QJsonObject columns{{QStringLiteral("status_emoji"), e.isEmpty() ? QJsonValue() : QJsonValue(e)},
                            {QStringLiteral("status_text"), text.trimmed()},
                            {QStringLiteral("status_clear_at"), clearAt ? QJsonValue(clearAt->toString()) : QJsonValue()}};
  co_await updateOwn(columns);
}

// Unlike setStatus with an empty text, this stores null for the text.
QCoro::Task<void> PresenceRepository::clearStatus() const {
  const QJsonObject columns{{QStringLiteral("status_emoji"), QJsonValue()},
                            {QStringLiteral("status_text"), QJsonValue()},
                            {QStringLiteral("status_clear_at"), QJsonValue()}};
  co_await updateOwn(columns);
}

// No time is sent as an explicit null argument, not left out.
QCoro::Task<void> PresenceRepository::pauseUntil(std::optional<pobi::Instant> until) const {
  const QJsonObject args{{QStringLiteral("p_until"), until ? QJsonValue(until->toString()) : QJsonValue()}};
  co_await client_->rpc(QStringLiteral("set_chat_pause_v1"), args).execute();
}

}  // namespace app
