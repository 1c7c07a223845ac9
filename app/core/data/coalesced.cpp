#include "app/core/data/coalesced.h"

namespace app {

namespace {

QCoro::Task<void> runCoalescedJob(std::shared_ptr<Coalesced::State> state)
{
    state->running = true;
    try {
        do {
            state->again = false;
            co_await state->job();
        } while (state->again);
    } catch (...) {
        // "again" stays as it is; the next call starts a fresh run that clears it.
        state->running = false;
        throw;
    }
    state->running = false;
}

} // namespace

Coalesced::Coalesced(Job job) : state_(std::make_shared<State>())
{
    state_->job = std::move(job);
}

QCoro::Task<void> Coalesced::call()
{
    if (state_->running) {
        state_->again = true;
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return runCoalescedJob(state_);
}

} // namespace app
