#pragma once
// Time limits on coroutines.

#include "platform/async/clock.h"

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace pobi {

// Raised when awaited work ran past its limit. Its text form is
// "TimeoutException after H:MM:SS.uuuuuu: <message>", the form that failure tests look for.
class TimeoutException : public std::exception {
public:
    explicit TimeoutException(qint64 durationMs, QString message = QStringLiteral("Future not completed"));

    [[nodiscard]] qint64 durationMs() const { return durationMs_; }
    [[nodiscard]] const QString& message() const { return message_; }
    [[nodiscard]] QString text() const { return QString::fromStdString(text_); }
    [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

private:
    qint64 durationMs_;
    QString message_;
    std::string text_;
};

// "0:00:20.000000": hours, minutes, seconds and microseconds.
[[nodiscard]] QString formatTimeoutDuration(qint64 ms);

namespace detail {

template <typename T>
struct TimeoutRace {
    bool done = false;
    bool timedOut = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void finish()
    {
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

template <typename T>
QCoro::Task<void> driveTimeoutRace(QCoro::Task<T> task, std::shared_ptr<TimeoutRace<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!race->done)
                race->value.emplace(true);
        } else {
            auto v = co_await std::move(task);
            if (!race->done)
                race->value.emplace(std::move(v));
        }
    } catch (...) {
        if (!race->done)
            race->error = std::current_exception();
    }
    if (!race->done)
        race->finish();
}

// Holds a plain pointer on purpose: g++ 12 may destroy a co_await temporary twice, which would drop a
// shared_ptr's count too early. The awaiting coroutine keeps the race alive.
template <typename T>
struct TimeoutRaceAwaiter {
    TimeoutRace<T>* race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace detail

// Awaits `task` for at most `ms` on `clock` (the process-wide clock when null). Past the limit it raises
// TimeoutException(ms, message); the work itself keeps running and its outcome is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, qint64 ms, Clock* clock = nullptr,
                           QString message = QStringLiteral("Future not completed"))
{
    Clock& c = clock ? *clock : Clock::instance();
    auto race = std::make_shared<detail::TimeoutRace<T>>();
    detail::driveTimeoutRace<T>(std::move(task), race);
    if (!race->done) {
        const TimerId timer = c.schedule(ms, [race] {
            if (race->done)
                return;
            race->timedOut = true;
            race->finish();
        });
        co_await detail::TimeoutRaceAwaiter<T>{race.get()};
        if (!race->timedOut)
            c.cancel(timer);
    }
    if (race->timedOut)
        throw TimeoutException(ms, message);
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

} // namespace pobi
