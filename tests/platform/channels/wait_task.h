/*
 * Runs a task to its end from blocking test code: a wrapper coroutine stores the result or the
 * exception, and once the wait is over the caller returns the one or rethrows the other.
 */
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

// QCoro::waitFor never returns when the task throws; this one hands the failure back.
template <typename T>
T waitTask(QCoro::Task<T> task) {
  std::exception_ptr failure;
  std::optional<T> out;
  auto run = [&]() -> QCoro::Task<> {
    try {
      out = co_await task;
    } catch (...) {
      // Stored, not rethrown, so run() itself ends normally and waitFor can return.
      failure = std::current_exception();
    }
  };
  QCoro::waitFor(run());
  if (failure) std::rethrow_exception(failure);
  return std::move(*out);
}

inline void waitTask(QCoro::Task<void> task) {
  std::exception_ptr failure;
  auto run = [&]() -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  QCoro::waitFor(run());
  if (failure) std::rethrow_exception(failure);
}
