/*
 * Runs a QCoro task from synchronous test code and hands back its value or its exception. runTask
 * starts the task through driveTask, which writes the outcome into variables on runTask's own
 * stack, and then enters a nested event loop only if the task is still unfinished. A void task is
 * first wrapped into one that yields an int, so that the result slot has a storable type.
 */
#pragma once
// Runs a coroutine to its end on a nested event loop, bounded, and rethrows what it threw.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace rowcachetest {

template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error, bool* done,
                            QEventLoop* loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    // For a task that ends without suspending, this comes before exec and has no effect, hence the
    // check of done in runTask.
    loop->quit();
}

template <typename T>
T runTask(QCoro::Task<T> task, int boundMs = 20'000)
{
    using Slot = std::conditional_t<std::is_void_v<T>, int, T>;
    QEventLoop loop;
    std::optional<Slot> result;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<int> {
            co_await std::move(t);
            co_return 0;
        };
        auto driver = driveTask<int>(wrap(std::move(task)), &result, &error, &done, &loop);
        if (!done) {
            // The loop is the timer's context object, so a timer still pending when runTask
            // returns goes away with it.
            QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
    } else {
        auto driver = driveTask<T>(std::move(task), &result, &error, &done, &loop);
        if (!done) {
            QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // The loop quits on completion and on the time bound alike; only done tells the two apart.
    if (!done)
        throw std::runtime_error("the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace rowcachetest
