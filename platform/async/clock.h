#pragma once
// Time source for everything that waits: real timers in the app, a hand-driven clock in tests.

#include <QDateTime>
#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace pobi {

using TimerId = std::uint64_t;

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the epoch.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    [[nodiscard]] QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // One-shot timer; the callback runs once after `delayMs` (negative counts as 0) unless cancelled.
    // Ids are never 0, so 0 can mean "no timer".
    virtual TimerId schedule(qint64 delayMs, std::function<void()> fn) = 0;
    // Cancelling an unknown or already fired id does nothing.
    virtual void cancel(TimerId id) = 0;

    // Resumes the awaiting coroutine after `ms` on this clock.
    QCoro::Task<void> sleep(qint64 ms);

    // The process-wide clock: a SystemClock unless a test put another in place.
    static Clock& instance();
    // nullptr restores the system clock. The caller keeps ownership.
    static void setInstance(Clock* clock);
};

// Real time, backed by QTimer on the calling thread's event loop.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    [[nodiscard]] qint64 nowMs() const override;
    TimerId schedule(qint64 delayMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Test clock: time stands still until advance() moves it.
class FakeClock final : public Clock {
public:
    // 2024-01-01T00:00:00Z by default, so tests get a stable date.
    explicit FakeClock(qint64 startMs = 1704067200000);
    explicit FakeClock(const QDateTime& start) : FakeClock(start.toMSecsSinceEpoch()) {}

    [[nodiscard]] qint64 nowMs() const override { return now_; }
    TimerId schedule(qint64 delayMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves time forward by `ms`, firing every timer that falls due on the way in time order (ties in
    // scheduling order), including timers that callbacks schedule during the advance. Callbacks see
    // now() equal to their due time.
    void advance(qint64 ms);
    // Fires the timers that are due right now (delay 0) without moving time.
    void flush() { advance(0); }

    [[nodiscard]] int pendingTimers() const { return int(timers_.size()); }
    // Due time of the earliest pending timer, or -1.
    [[nodiscard]] qint64 nextDueMs() const;

private:
    qint64 now_;
    TimerId nextId_ = 1;
    // (due, id) -> callback; ids grow, so ties fire in scheduling order.
    std::map<std::pair<qint64, TimerId>, std::function<void()>> timers_;
    std::map<TimerId, qint64> dueOf_;
};

// Puts a clock in place as the process-wide one for a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { Clock::setInstance(&clock); }
    ~ScopedClock() { Clock::setInstance(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// A timer that is cancelled when this handle goes away or is re-armed.
class Timer {
public:
    Timer() = default;
    ~Timer() { cancel(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(Clock& clock, qint64 delayMs, std::function<void()> fn);
    void cancel();
    [[nodiscard]] bool isActive() const { return id_ != 0; }

private:
    Clock* clock_ = nullptr;
    TimerId id_ = 0;
    std::shared_ptr<int> epoch_ = std::make_shared<int>(0);
};

} // namespace pobi
