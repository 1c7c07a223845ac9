#pragma once

#include <QCoreApplication>
#include "tests/support/event_wait.h"
#include <QCoroTask>
#include <QDeadlineTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pobi::test {

// Turns the event loop until `done` holds or the bound runs out; returns `done()`.
inline bool pumpUntil(const std::function<bool()>& done, int boundMs = 2000) {
    return pobitest::waitUntil(done, boundMs);
}

// Lets queued calls and deferred deletions of the current turn run.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Holds what a task completes with, so a test can look without awaiting.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
};

template <typename T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    out->value = co_await task;
    out->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> watchTask(QCoro::Task<T>&& task) {
    auto out = std::make_shared<Outcome<T>>();
    [[maybe_unused]] auto running = captureOutcome(std::move(task), out);
    return out;
}

} // namespace pobi::test
