#pragma once
// The process-wide clock set to another moment for a scope, ticking on from there, its timers the
// real ones: for an end-to-end run that shows a pinned day while everything around it keeps running.
// Timers go to the clock it stands in for, so a timer set before and cancelled during the scope (or
// the other way round) is the same timer.
#include "platform/async/clock.h"

#include <QDateTime>

namespace pobitest {

class ShiftedClock final : public pobi::Clock {
 public:
  explicit ShiftedClock(const QDateTime& at)
      : base_(pobi::Clock::instance()), offsetMs_(at.toMSecsSinceEpoch() - base_.nowMs()) {
    pobi::Clock::setInstance(this);
  }
  ~ShiftedClock() override { pobi::Clock::setInstance(nullptr); }
  ShiftedClock(const ShiftedClock&) = delete;
  ShiftedClock& operator=(const ShiftedClock&) = delete;

  // Back to `at`, ticking on from there; what holds this clock keeps it.
  void moveTo(const QDateTime& at) { offsetMs_ = at.toMSecsSinceEpoch() - base_.nowMs(); }

  [[nodiscard]] qint64 nowMs() const override { return base_.nowMs() + offsetMs_; }
  pobi::TimerId schedule(qint64 delayMs, std::function<void()> fn) override { return base_.schedule(delayMs, std::move(fn)); }
  void cancel(pobi::TimerId id) override { base_.cancel(id); }

 private:
  pobi::Clock& base_;
  qint64 offsetMs_;
};

}  // namespace pobitest
