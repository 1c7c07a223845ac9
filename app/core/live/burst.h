#pragma once
// A debounce with a cap: pokes that come close together run the action once, at whichever comes
// first of the quiet time after the last poke and the maximum wait after the first.

#include "platform/async/clock.h"

#include <functional>

namespace app {

class Burst {
 public:
  // Without a clock the process-wide one.
  Burst(std::function<void()> action, qint64 quietMs, qint64 maxWaitMs, pobi::Clock* clock = nullptr);
  ~Burst() { dispose(); }
  Burst(const Burst&) = delete;
  Burst& operator=(const Burst&) = delete;

  // Notes an event; nothing after dispose().
  void poke();
  // Cancels what is pending; the action never runs again.
  void dispose();

  [[nodiscard]] bool isPending() const { return maxWait_.isActive(); }
  [[nodiscard]] bool isDisposed() const { return disposed_; }

 private:
  void fire();

  std::function<void()> action_;
  qint64 quietMs_;
  qint64 maxWaitMs_;
  pobi::Clock* clock_;
  pobi::Timer quiet_;
  pobi::Timer maxWait_;
  bool disposed_ = false;
};

}  // namespace app
