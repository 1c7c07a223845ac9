/*
 * Asks the host over a method channel whether low power is on, and lets overlapping callers share
 * one query. isLowPower starts or joins the Query in `running`; drive fills it through ask and
 * then resumes the waiters. ask also notes in `presence` whether the channel is there, and
 * lowPowerChanges waits for that before it listens for events. This state is global and has no
 * lock, so the calls belong on one thread.
 */
#include "app/core/platform/power_mode.h"

#include "platform/channels/channels.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace app {

// Named rather than anonymous: coroutine frames hold these.
namespace power_detail {

// Stays unknown until a query ends in an answer, MissingPlugin or PlatformFailure; another
// exception leaves it as it was.
enum class Presence { unknown, yes, no };

struct Query {
  bool done = false;
  bool value = false;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;
};

Presence presence = Presence::unknown;
std::shared_ptr<Query> running;

struct QueryAwaiter {
  Query* query;
  bool await_ready() const noexcept { return query->done; }
  void await_suspend(std::coroutine_handle<> h) { query->waiters.push_back(h); }
  void await_resume() const noexcept {}
};

QCoro::Task<bool> ask() {
  try {
    const QVariant answer = co_await pobi::Channels::instance().invokeMethod(
        QString::fromLatin1(pobi::channel::kPower), QStringLiteral("isLowPower"));
    // An empty answer: the machine has no power service to ask, said without an exception.
    presence = answer.isValid() ? Presence::yes : Presence::no;
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
  } catch (const pobi::MissingPlugin&) {
    presence = Presence::no;
  } catch (const pobi::PlatformFailure&) {
    // A platform failure still proves that something handles the channel, so changes can be
    // listened to although this answer is false.
    presence = Presence::yes;
  }
  co_return false;
}

QCoro::Task<void> drive(std::shared_ptr<Query> query) {
  try {
    query->value = co_await ask();
  } catch (...) {
    query->error = std::current_exception();
  }
  // Done is set and `running` cleared before anyone resumes, so a waiter that asks again starts a
  // new query instead of joining this one. The comparison spares a newer query begun after a test
  // reset.
  query->done = true;
  if (running == query) running.reset();
  for (auto h : std::exchange(query->waiters, {})) h.resume();
}

QCoro::Task<bool> channelPresent() {
  if (presence == Presence::unknown) co_await isLowPower();
  co_return presence == Presence::yes;
}

}  // namespace power_detail

using namespace power_detail;

QCoro::Task<bool> isLowPower() {
  std::shared_ptr<Query> query = running;
  if (!query) {
    query = std::make_shared<Query>();
    running = query;
    drive(query);
  }
  // drive runs at once up to its first real wait, so the query may already be done here.
  if (!query->done) co_await QueryAwaiter{query.get()};
  if (query->error) std::rethrow_exception(query->error);
  co_return query->value;
}

pobi::Stream<bool> lowPowerChanges() {
  return pobi::Stream<bool>([](pobi::StreamHandlers<bool> h) {
    struct Listening {
      bool cancelled = false;
      pobi::EventSubscription events;
    };
    auto state = std::make_shared<Listening>();
    std::weak_ptr<Listening> weak = state;
    // The coroutine takes its values as parameters, not captures, because the lambda object is
    // gone after this statement while the frame lives on. The weak pointer lets a dropped
    // subscription end the wait without listening.
    [](std::weak_ptr<Listening> weak, pobi::StreamHandlers<bool> h) -> QCoro::Task<void> {
      const bool present = co_await channelPresent();
      auto s = weak.lock();
      if (!s || s->cancelled) co_return;
      if (!present) {
        if (h.onDone) h.onDone();
        co_return;
      }
      s->events = pobi::Channels::instance().listen(
          QString::fromLatin1(pobi::channel::kPowerChanges), {},
          [onData = h.onData](const QVariant& e) {
            if (onData) onData(e.typeId() == QMetaType::Bool && e.toBool());
          },
          [onError = h.onError](const pobi::PlatformFailure& f) {
            if (onError) onError(std::make_exception_ptr(f));
          },
          h.onDone);
    }(weak, h);
    return pobi::StreamSubscription([state] {
      state->cancelled = true;
      state->events.cancel();
    });
  });
}

void resetPowerModeForTests() {
  presence = Presence::unknown;
  running.reset();
}

}  // namespace app
