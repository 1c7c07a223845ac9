/*
 * Runs two timers side by side, and whichever ends first fires the action and cancels the other.
 */
#include "app/core/live/burst.h"

namespace app {

Burst::Burst(std::function<void()> action, qint64 quietMs, qint64 maxWaitMs, pobi::Clock* clock)
    : action_(std::move(action)), quietMs_(quietMs), maxWaitMs_(maxWaitMs), clock_(clock ? clock : &pobi::Clock::instance()) {}

void Burst::poke() {
  if (disposed_) return;
  // Only the quiet timer restarts on each poke. With 100 quiet and 250 at most, pokes at 0, 80,
  // 160 and 240 fire at 250, not 340.
  if (!maxWait_.isActive()) maxWait_.start(*clock_, maxWaitMs_, [this] { fire(); });
  quiet_.start(*clock_, quietMs_, [this] { fire(); });
}

void Burst::dispose() {
  disposed_ = true;
  quiet_.cancel();
  maxWait_.cancel();
}

void Burst::fire() {
  quiet_.cancel();
  maxWait_.cancel();
  // A copy: the action may dispose of this burst.
  if (!disposed_ && action_) {
    auto action = action_;
    action();
  }
}

}  // namespace app
