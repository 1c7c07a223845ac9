/*
 * Turns realtime row changes of the current organisation into gathered invalidations of the
 * scheduling caches. The profile listener works out the organisation's id and calls follow() only
 * when it differs from the last one followed. follow() drops the old burst and channel and builds
 * new ones; a change event pokes the burst, and the burst's callback invalidates the caches.
 * Disposing the provider ends both.
 */
#include "app/features/scheduling/data/schedule_watchdog.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/live/burst.h"
#include "app/core/live/live_feed.h"
#include "app/core/live/realtime_log.h"

#include <memory>
#include <optional>

namespace app {

namespace {

// Must be owned by a shared_ptr, because follow() hands weak_from_this() to its callbacks; they
// then neither keep the watchdog alive nor touch it once it is gone.
class ScheduleWatchdog : public std::enable_shared_from_this<ScheduleWatchdog> {
 public:
  ScheduleWatchdog(std::weak_ptr<pobi::ContainerCore> core, std::shared_ptr<LiveFeed> feed, pobi::Clock* clock)
      : core_(std::move(core)), feed_(std::move(feed)), clock_(clock) {}

  void follow(const std::optional<QString>& orgId) {
    drop();
    // The drop comes first, so following no organisation still ends the old channel.
    if (!orgId || disposed_) return;
    const std::weak_ptr<ScheduleWatchdog> weak = weak_from_this();
    burst_ = std::make_unique<Burst>(
        [weak] {
          auto self = weak.lock();
          if (!self || self->disposed_) return;
          auto core = self->core_.lock();
          // The container may be gone or disposed by the time the burst fires, so it is checked
          // before its owner is used.
          if (!core || core->disposed || !core->owner) return;
          scheduling_providers::invalidateSchedulingCaches(*core->owner);
        },
        kScheduleQuietMs, kScheduleMaxWaitMs, clock_);
    auto channel = feed_->open(liveTopic(QStringLiteral("schedule-") + *orgId));
    // Kept only to compare addresses: an event from a channel that has since been replaced no
    // longer matches channel_ and is ignored.
    const LiveChannel* me = channel.get();
    const QString filter = QStringLiteral("org_id=eq.") + *orgId;
    for (const char* table : {"planned_shifts", "worker_unavailability", "shift_swap_requests"}) {
      channel->onChange(pobi::PostgresChangeEvent::all, QString::fromLatin1(table), filter,
                        [weak, me](const LiveChange&) {
                          auto self = weak.lock();
                          if (self && !self->disposed_ && self->channel_.get() == me && self->burst_)
                            self->burst_->poke();
                        });
    }
    // Set before subscribing, since the handlers ignore events until channel_ is this channel.
    channel_ = channel;
    channel->subscribe([](pobi::RealtimeSubscribeStatus) {});
  }

  void dispose() {
    // Set before the drop, so a callback that still runs does nothing and a later follow() opens
    // no channel.
    disposed_ = true;
    drop();
  }

 private:
  // The burst goes first, so no invalidation of the old organisation runs after a switch.
  void drop() {
    // The member is emptied before the old object is disposed, and an empty one is skipped, so
    // drop() can run repeatedly.
    if (auto burst = std::exchange(burst_, nullptr)) burst->dispose();
    if (auto channel = std::exchange(channel_, nullptr)) channel->remove();
  }

  std::weak_ptr<pobi::ContainerCore> core_;
  std::shared_ptr<LiveFeed> feed_;
  pobi::Clock* clock_;
  std::shared_ptr<LiveChannel> channel_;
  std::unique_ptr<Burst> burst_;
  bool disposed_ = false;
};

}  // namespace

std::monostate runScheduleWatchdog(pobi::Ref& ref) {
  auto dog = std::make_shared<ScheduleWatchdog>(ref.container().core(), ref.read(liveFeedProvider), &ref.clock());
  ref.onDispose([dog] { dog->dispose(); });
  // Only a change of the organisation's id matters; a reload or a failed one keeps the last.
  auto last = std::make_shared<std::optional<std::optional<QString>>>();
  auto held = std::make_shared<std::optional<QString>>();
  ref.listen(
      profileProvider,
      [dog, last, held](const pobi::AsyncValue<ProfileValue>& profile) {
        // A profile that is present but null clears the id. A loading or failed state without a
        // value takes neither branch, so the held id stays.
        if (const ProfileValue* value = profile.valueOrNull()) {
          *held = *value ? std::optional<QString>((*value)->orgId()) : std::nullopt;
        } else if (!profile.isLoading() && !profile.hasError()) {
          held->reset();
        }
        // The outer optional is empty until the first call, which tells "nothing followed yet"
        // from "followed no organisation". A reload that yields the same id returns here and keeps
        // the channel.
        if (*last && **last == *held) return;
        *last = *held;
        dog->follow(*held);
      },
      /*fireImmediately=*/true);
  return {};
}

}  // namespace app
