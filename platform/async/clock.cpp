/*
 * Implements one-shot timers on two clocks, one driven by QTimer and one moved by hand, with a
 * coroutine sleep and a re-armable handle that work on either. Both clocks take a timer out of
 * their tables before running its callback, so a callback may schedule more, and cancelling the id
 * that is firing finds nothing.
 */
#include "platform/async/clock.h"

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <unordered_map>

namespace pobi {

namespace {
Clock* g_clockOverride = nullptr;
} // namespace

namespace detail {
struct ClockSleepAwaiter {
    Clock* clock;
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    // The timer's callback resumes the coroutine, so even a sleep of 0 ms goes through schedule().
    void await_suspend(std::coroutine_handle<> h) { clock->schedule(ms, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
} // namespace detail

QCoro::Task<void> Clock::sleep(qint64 ms)
{
    co_await detail::ClockSleepAwaiter{this, ms};
}

Clock& Clock::instance()
{
    if (g_clockOverride)
        return *g_clockOverride;
    // Built by the first call that finds no override. Its owner object belongs to that call's
    // thread, and timers parented to it must be created there too.
    static SystemClock systemClock;
    return systemClock;
}

void Clock::setInstance(Clock* clock) { g_clockOverride = clock; }

// --- SystemClock ---

struct SystemClock::Impl {
    QObject owner;
    TimerId nextId = 1;
    std::unordered_map<TimerId, QTimer*> timers;
};

SystemClock::SystemClock() : d(std::make_unique<Impl>()) {}
SystemClock::~SystemClock() = default;

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

TimerId SystemClock::schedule(qint64 delayMs, std::function<void()> fn)
{
    const TimerId id = d->nextId++;
    auto* timer = new QTimer(&d->owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &d->owner, [this, id, fn = std::move(fn)] {
        auto it = d->timers.find(id);
        if (it == d->timers.end())
            return;
        // This timer is still emitting timeout, so it is deleted later; deleting it here would
        // destroy the running lambda and fn with it.
        it->second->deleteLater();
        d->timers.erase(it);
        fn();
    });
    d->timers.emplace(id, timer);
    // QTimer takes an int: a negative delay becomes 0, and a longer one is cut to about 24.8 days.
    timer->start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    return id;
}

void SystemClock::cancel(TimerId id)
{
    auto it = d->timers.find(id);
    if (it == d->timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    d->timers.erase(it);
}

// --- FakeClock ---

FakeClock::FakeClock(qint64 startMs) : now_(startMs) {}

TimerId FakeClock::schedule(qint64 delayMs, std::function<void()> fn)
{
    const TimerId id = nextId_++;
    const qint64 due = now_ + std::max<qint64>(delayMs, 0);
    timers_.emplace(std::make_pair(due, id), std::move(fn));
    dueOf_.emplace(id, due);
    return id;
}

void FakeClock::cancel(TimerId id)
{
    auto it = dueOf_.find(id);
    if (it == dueOf_.end())
        return;
    timers_.erase(std::make_pair(it->second, id));
    dueOf_.erase(it);
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = now_ + std::max<qint64>(ms, 0);
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        // Extracting the node keeps the callback alive while it changes the map. From 1000,
        // advance(100) fires a timer due at 1050; if that schedules another 30 ms ahead, it is due
        // at 1080 and fires too, before time ends at 1100.
        auto node = timers_.extract(timers_.begin());
        dueOf_.erase(node.key().second);
        now_ = std::max(now_, node.key().first);
        node.mapped()();
    }
    now_ = target;
}

qint64 FakeClock::nextDueMs() const
{
    return timers_.empty() ? -1 : timers_.begin()->first.first;
}

// --- Timer ---

void Timer::start(Clock& clock, qint64 delayMs, std::function<void()> fn)
{
    cancel();
    clock_ = &clock;
    // Expires when the handle is destroyed, so the callback can tell before it touches `this`.
    std::weak_ptr<int> alive = epoch_;
    id_ = clock.schedule(delayMs, [this, alive, fn = std::move(fn)] {
        if (alive.expired())
            return;
        // Cleared first, so fn sees an inactive timer and may start it again.
        id_ = 0;
        fn();
    });
}

void Timer::cancel()
{
    if (id_ != 0 && clock_)
        clock_->cancel(id_);
    id_ = 0;
}

} // namespace pobi
