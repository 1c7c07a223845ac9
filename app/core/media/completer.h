#pragma once
// A value that arrives later, awaited by any number of coroutines; the first completion wins.
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace app {

template <typename T>
class Completer {
 public:
  [[nodiscard]] bool isCompleted() const { return s_->done; }
  void complete(T value) {
    if (s_->done) return;
    s_->value.emplace(std::move(value));
    finish();
  }
  void fail(std::exception_ptr error) {
    if (s_->done) return;
    s_->error = std::move(error);
    finish();
  }
  // Completes with the value, or raises the failure.
  [[nodiscard]] QCoro::Task<T> future() const {
    auto state = s_;
    if (!state->done) co_await Awaiter{state.get()};
    if (state->error) std::rethrow_exception(state->error);
    // A copy: co_return moves from an lvalue it is given, and the value is shared by every waiter.
    T value = *state->value;
    co_return value;
  }

 private:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  // A plain pointer on purpose: g++ 12 may destroy a co_await temporary twice; the awaiting
  // coroutine keeps the state alive.
  struct Awaiter {
    State* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };
  void finish() {
    s_->done = true;
    auto keep = s_;
    auto waiters = std::move(keep->waiters);
    for (auto h : waiters) h.resume();
  }
  std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace app
