#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace datatest {

// Lets queued calls (microtasks, provider flushes, dispose checks) run: a few turns, no waiting.
inline void pump(int turns = 4)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

// What became of a task: still running, done with a value, or failed with a text.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    QString error;
};
template <>
struct Outcome<void> {
    bool done = false;
    QString error;
};

template <typename T>
QCoro::Task<void> watchTask(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            out->value = co_await task;
    } catch (const std::exception& e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
}

// Starts watching; the returned record fills in when the task ends.
template <typename T>
std::shared_ptr<Outcome<T>> follow(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    watchTask<T>(std::move(task), out);
    return out;
}

} // namespace datatest
