#pragma once
// Guards around what a tap starts: one action at a time, only the newest value of a quickly
// flipped setting written, where and when the last tap happened, and reading what a tap needs.

#include "app/core/data/read_now.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// Drops a second run while the first still waits.
class OneAtATime {
 public:
  [[nodiscard]] bool busy() const { return *busy_; }
  // None at once when an action is running; else the action's result (or its failure raised).
  template <typename T>
  QCoro::Task<std::optional<T>> run(std::function<QCoro::Task<T>()> action) {
    if (*busy_) co_return std::nullopt;
    auto busy = busy_;
    *busy = true;
    try {
      T result = co_await action();
      *busy = false;
      co_return result;
    } catch (...) {
      *busy = false;
      throw;
    }
  }
  // For actions without a result: whether it ran.
  QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action);

 private:
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};

struct WriteFailure {
  std::exception_ptr error;
};

// Writes a setting the member may flip quickly: the running drain writes the newest value when its
// write returns; a failure ends the drain and is reported once.
template <typename T>
class LatestWrite {
 public:
  using Write = std::function<QCoro::Task<void>(T)>;
  explicit LatestWrite(T confirmed) : s_(std::make_shared<State>()) { s_->confirmed = std::move(confirmed); }

  [[nodiscard]] const T& confirmed() const { return s_->confirmed; }
  [[nodiscard]] bool draining() const { return s_->draining; }

  // The drain's outcome (none for success) when this call started one; no task when one was running.
  std::optional<QCoro::Task<std::optional<WriteFailure>>> send(T value, Write write) {
    s_->pending = std::move(value);
    s_->dirty = true;
    if (s_->draining) return std::nullopt;
    s_->draining = true;
    return drain(s_, std::move(write));
  }

 private:
  struct State {
    T confirmed{};
    std::optional<T> pending;
    bool dirty = false;
    bool draining = false;
  };
  static QCoro::Task<std::optional<WriteFailure>> drain(std::shared_ptr<State> s, Write write) {
    while (s->dirty) {
      T value = *s->pending;
      s->dirty = false;
      try {
        co_await write(value);
        s->confirmed = value;
      } catch (...) {
        s->dirty = false;
        s->draining = false;
        co_return WriteFailure{std::current_exception()};
      }
    }
    s->draining = false;
    co_return std::nullopt;
  }
  std::shared_ptr<State> s_;
};

// Where the last press went down and when the last release happened, counted in frames (window
// repaints) and milliseconds. Listening costs nothing while nothing happens.
class RecentTap {
 public:
  RecentTap() = delete;
  static void ensureListening();
  // A release at most 3 frames and at most 500 ms ago.
  [[nodiscard]] static bool justNow();
  [[nodiscard]] static std::optional<QPointF> lastDown();
  // Tests: the frame counter and the clock behind justNow.
  static void countFrame();
  [[nodiscard]] static qint64 frames();
  static void setElapsedForTest(std::function<qint64()> msSinceRelease);
  static void recordRelease();
};

namespace detail {
[[nodiscard]] const AppLocalizations& guardTexts();
}

struct ReadForTapOptions {
  std::vector<const pobi::ProviderBase*> base;
  std::function<void()> retry;
  std::function<QString(const AppLocalizations&, std::exception_ptr)> say;
};

// What a tap needs from a provider; none when the view went away meanwhile or the read failed (then
// one failure toast with the retry, and a report under `label`).
template <typename P>
QCoro::Task<std::optional<typename P::Data>> readForTap(QWidget* view, pobi::ProviderContainer& container,
                                                        const P& provider, QString label,
                                                        ReadForTapOptions options = {}) {
  QPointer<QWidget> asker(view);
  std::exception_ptr failure;
  try {
    auto value = co_await readNow(container, provider, options.base);
    if (!asker) co_return std::nullopt;
    co_return value;
  } catch (...) {
    failure = std::current_exception();
  }
  CrashReporting::report(label, failure);
  if (!asker) co_return std::nullopt;
  const AppLocalizations& l = detail::guardTexts();
  std::optional<FeedbackAction> action;
  if (options.retry) action = FeedbackAction{l.commonRetry(), options.retry};
  if (options.say)
    AppFeedback::show(asker, options.say(l, failure), FeedbackKind::error, action);
  else
    AppFeedback::show(asker, l.commonSomethingWentWrong(), FeedbackKind::error, action, std::nullopt,
                      failureReason(l, failure));
  co_return std::nullopt;
}

}  // namespace app
