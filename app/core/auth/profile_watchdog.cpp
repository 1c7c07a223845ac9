/*
 * Keeps a realtime channel open on the signed-in member's own "profiles" row and turns its events
 * into provider work. runProfileWatchdog passes the user id to follow(), which closes the old
 * channel and opens the next. Row events go through current(), which rejects those of a replaced
 * channel, before they reload the profile or adopt another organisation. The channel callbacks
 * hold the watchdog weakly; the dispose hook and the id listener own it.
 */
#include "app/core/auth/profile_watchdog.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/live/live_feed.h"
#include "app/core/live/realtime_log.h"
#include "app/core/orgs/org_switch.h"

#include <memory>

namespace app {

namespace {

class ProfileWatchdog : public std::enable_shared_from_this<ProfileWatchdog> {
 public:
  ProfileWatchdog(std::weak_ptr<pobi::ContainerCore> core, std::shared_ptr<LiveFeed> feed, pobi::Clock* clock)
      : core_(std::move(core)), feed_(std::move(feed)), clock_(clock) {}

  // The old channel and any pending rejoin go first, so a null id just leaves nothing followed.
  void follow(const std::optional<QString>& userId) {
    drop();
    if (!userId || disposed_) return;
    auto channel = feed_->open(liveTopic(QStringLiteral("own-profile-") + *userId));
    // An identity to compare with channel_; capturing the shared pointer instead could keep the
    // channel alive through its own callbacks.
    const LiveChannel* me = channel.get();
    const std::weak_ptr<ProfileWatchdog> weak = weak_from_this();
    const QString filter = QStringLiteral("id=eq.") + *userId;
    channel->onChange(pobi::PostgresChangeEvent::update, QStringLiteral("profiles"), filter,
                      [weak, me](const LiveChange& change) {
                        if (auto self = weak.lock()) self->updated(me, change.newRow);
                      });
    channel->onChange(pobi::PostgresChangeEvent::remove, QStringLiteral("profiles"), filter,
                      [weak, me](const LiveChange&) {
                        if (auto self = weak.lock()) self->deleted(me);
                      });
    // Set before subscribing, because the status callback ignores any channel that is not
    // channel_.
    channel_ = channel;
    channel->subscribe([weak, me, id = *userId](pobi::RealtimeSubscribeStatus status) {
      auto self = weak.lock();
      if (!self || self->disposed_ || self->channel_.get() != me) return;
      if (status == pobi::RealtimeSubscribeStatus::channelError || status == pobi::RealtimeSubscribeStatus::timedOut)
        self->rejoin_.start(*self->clock_, kOwnProfileRejoinMs, [self = self.get(), id] { self->follow(id); });
    });
  }

  void dispose() {
    disposed_ = true;
    drop();
  }

 private:
  pobi::ProviderContainer* current(const LiveChannel* from) const {
    auto core = core_.lock();
    if (disposed_ || from != channel_.get() || !core || core->disposed) return nullptr;
    return core->owner;
  }

  void updated(const LiveChannel* from, const QJsonObject& row) {
    pobi::ProviderContainer* c = current(from);
    if (!c) return;
    const auto profile = c->read(profileProvider);
    const ProfileValue* value = profile.valueOrNull();
    switch (classifyOwnRowChange(value && *value ? &**value : nullptr, row)) {
      case OwnRowChange::bookkeeping:
        return;
      case OwnRowChange::orgChanged:
        // Dropped first, so later events of this channel fail the check in current() while the
        // change is adopted.
        drop();
        adoptOrgChange(*c);
        return;
      case OwnRowChange::changed:
        c->invalidate(profileProvider);
        return;
    }
  }

  void deleted(const LiveChannel* from) {
    if (pobi::ProviderContainer* c = current(from)) c->invalidate(profileProvider);
  }

  void drop() {
    rejoin_.cancel();
    // channel_ is emptied before remove(), so a callback fired during the removal no longer
    // matches it.
    if (auto channel = std::exchange(channel_, nullptr)) channel->remove();
  }

  std::weak_ptr<pobi::ContainerCore> core_;
  std::shared_ptr<LiveFeed> feed_;
  pobi::Clock* clock_;
  std::shared_ptr<LiveChannel> channel_;
  pobi::Timer rejoin_;
  bool disposed_ = false;
};

}  // namespace

std::monostate runProfileWatchdog(pobi::Ref& ref) {
  auto dog = std::make_shared<ProfileWatchdog>(ref.container().core(), ref.read(liveFeedProvider), &ref.clock());
  ref.onDispose([dog] { dog->dispose(); });
  ref.listen(
      currentUserIdProvider, [dog](const std::optional<QString>& userId) { dog->follow(userId); },
      /*fireImmediately=*/true);
  return {};
}

}  // namespace app
