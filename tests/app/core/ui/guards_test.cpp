/*
 * Tests the guards that stand between a tap and the work it starts: dropping a second tap, writing
 * only the newest value, telling how recent a tap was, and reading a provider for a tap. The
 * guards hand back coroutine tasks, so finish and drainThrough turn the event loop until a task is
 * done and give its result as a plain value. Gate stands in for a slow write, holding it open
 * until the test lets it through, so that further values can arrive meanwhile.
 */
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "platform/async/clock.h"
#include "tests/support/event_wait.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Runs a task to its end on the event loop.
template <typename T>
T finish(QCoro::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  std::exception_ptr failure;
  // The closure has a name so that it outlives the coroutine, which reaches the captured locals
  // through it after every suspension.
  auto run = [&]() -> QCoro::Task<void> {
    try {
      out = co_await std::move(task);
    } catch (...) {
      // The exception is carried out of the coroutine and thrown again below, in the caller's own
      // stack, where EXPECT_THROW can catch it.
      failure = std::current_exception();
    }
    done = true;
  };
  auto t = run();
  pobitest::waitUntil([&] { return done; }, 2000);
  if (failure) std::rethrow_exception(failure);
  return *out;
}

// A write the test lets through by hand.
struct Gate {
  // Holds the values in the order their writes finished; a refused write leaves nothing here.
  std::vector<bool> written;
  // One flag for each write begun, shared with the coroutine that waits on it. Flags are not
  // removed, so the size counts failed writes too.
  std::vector<std::shared_ptr<bool>> open;
  bool failNext = false;
  QCoro::Task<void> write(bool v) {
    auto mine = std::make_shared<bool>(false);
    open.push_back(mine);
    // Read when the write begins: changing failNext later does not alter a write already waiting.
    // It is not cleared here, so it holds for later writes as well.
    const bool fail = failNext;
    while (!*mine) co_await pobi::Clock::instance().sleep(1);
    if (fail) throw std::runtime_error("refused");
    written.push_back(v);
  }
  // Opens only the writes begun so far; one that begins afterwards waits for the next call.
  void release() {
    for (auto& o : open) *o = true;
  }
};

// Lets every write of a drain through as it comes and gives the drain's outcome.
std::optional<WriteFailure> drainThrough(Gate& gate, QCoro::Task<std::optional<WriteFailure>> drain) {
  std::optional<WriteFailure> outcome;
  bool done = false;
  auto watch = [&]() -> QCoro::Task<void> {
    outcome = co_await std::move(drain);
    done = true;
  }();
  // The release sits inside the polled condition because a drain may begin a second write once the
  // first is through, and that one needs a release of its own.
  pobitest::waitUntil([&] {
    gate.release();
    return done;
  }, 2000);
  return outcome;
}

TEST(ActionGuardsTest, OneAtATimeDropsTheSecondTapAndRunsAgainAfterAFailure) {
  OneAtATime guard;
  int runs = 0;
  auto gate = std::make_shared<bool>(false);
  std::function<QCoro::Task<int>()> action = [&, gate]() -> QCoro::Task<int> {
    // Counted before the first wait, so runs tells how many times the action was started, not
    // finished.
    ++runs;
    while (!*gate) co_await pobi::Clock::instance().sleep(1);
    co_return runs;
  };
  // The task is kept, not awaited: the action has begun and hangs on the closed gate when the
  // second tap comes.
  auto first = guard.run(action);
  EXPECT_EQ(finish(guard.run(action)), std::nullopt);
  *gate = true;
  EXPECT_EQ(finish(std::move(first)), 1);
  EXPECT_EQ(runs, 1);
  // The co_return after the throw is what makes this lambda a coroutine; without it the exception
  // would leave the call itself and not the task.
  std::function<QCoro::Task<void>()> failing = []() -> QCoro::Task<void> { throw std::runtime_error("no"); co_return; };
  EXPECT_THROW(finish(guard.run(failing)), std::runtime_error);
  EXPECT_FALSE(guard.busy());
  // The gate is still open, so this run goes straight through; the dropped tap never counted,
  // hence 2 and not 3.
  EXPECT_EQ(finish(guard.run(action)), 2);
}

TEST(ActionGuardsTest, LatestWriteWritesTheNewestValueOnly) {
  LatestWrite<bool> setting(false);
  Gate gate;
  auto write = [&](bool v) { return gate.write(v); };
  auto drain = setting.send(true, write);
  ASSERT_TRUE(drain.has_value());
  // Only the call that starts the writing gets a drain; calls made while it runs leave their value
  // behind and get nothing.
  EXPECT_FALSE(setting.send(false, write).has_value());
  EXPECT_FALSE(setting.send(true, write).has_value());
  const std::optional<WriteFailure> outcome = drainThrough(gate, std::move(*drain));
  EXPECT_FALSE(outcome.has_value());
  EXPECT_EQ(gate.written, (std::vector<bool>{true, true})) << "on, then the newest pending value; never off";
  EXPECT_TRUE(setting.confirmed());
}

TEST(ActionGuardsTest, LatestWriteReportsAFailureOnceAndKeepsTheConfirmedValue) {
  LatestWrite<bool> setting(false);
  Gate gate;
  gate.failNext = true;
  auto write = [&](bool v) { return gate.write(v); };
  auto drain = setting.send(true, write);
  EXPECT_FALSE(setting.send(false, write).has_value());
  const std::optional<WriteFailure> outcome = drainThrough(gate, std::move(*drain));
  ASSERT_TRUE(outcome.has_value());
  // The one flag belongs to the refused write of true; the pending false never reached
  // Gate::write.
  EXPECT_EQ(gate.open.size(), 1u) << "values asked for during the failing write are not written";
  EXPECT_FALSE(setting.confirmed());
  EXPECT_FALSE(setting.draining());
}

TEST(ActionGuardsTest, RecentTapCountsFramesAndMilliseconds) {
  qint64 ms = 0;
  // The clock is a local variable here, so time moves only when the test says so.
  RecentTap::setElapsedForTest([&] { return ms; });
  RecentTap::recordRelease();
  EXPECT_TRUE(RecentTap::justNow());
  for (int i = 0; i < 3; ++i) RecentTap::countFrame();
  EXPECT_TRUE(RecentTap::justNow());
  RecentTap::countFrame();
  EXPECT_FALSE(RecentTap::justNow()) << "four frames later";
  // A new release starts the frame count again, which leaves the elapsed time as the only limit
  // under test below.
  RecentTap::recordRelease();
  ms = 600;
  EXPECT_FALSE(RecentTap::justNow()) << "600 ms later";
  // The answer is worked out at each call: after a no at 600 ms, setting the clock back to 500
  // gives yes again.
  ms = 500;
  EXPECT_TRUE(RecentTap::justNow());
  // The replacement refers to a local of this test, so it has to go before the test returns.
  RecentTap::setElapsedForTest({});
}

int loads = 0;
bool failLoads = false;
const pobi::FutureProvider<int> baseProvider{QStringLiteral("baseProvider"), [](pobi::Ref&) -> QCoro::Task<int> {
                                               co_return 1;
                                             }};
const pobi::FutureProvider<int> peopleProvider{QStringLiteral("peopleProvider"), [](pobi::Ref& ref) -> QCoro::Task<int> {
                                                 // Counted before the await and the throw, so a load
                                                 // that fails adds one as well.
                                                 ++loads;
                                                 const int base = co_await ref.future(baseProvider);
                                                 if (failLoads) throw std::runtime_error("HK002 refused");
                                                 co_return 41 + base;
                                               }};

TEST(ActionGuardsTest, ReadForTapUsesHeldDataRetriesFailuresAndStaysQuietWhenTheViewWent) {
  pobi::ProviderContainer container;
  QWidget view;
  view.resize(400, 300);
  view.show();
  loads = 0;
  failLoads = false;
  auto sub = container.listen(peopleProvider, [] {});
  EXPECT_EQ(finish(readForTap(&view, container, peopleProvider, QStringLiteral("people"))), 42);
  EXPECT_EQ(finish(readForTap(&view, container, peopleProvider, QStringLiteral("people"))), 42);
  EXPECT_EQ(loads, 1) << "held data needs no new load";

  failLoads = true;
  container.invalidate(peopleProvider);
  EXPECT_EQ(finish(readForTap(&view, container, peopleProvider, QStringLiteral("people"))), std::nullopt);
  ASSERT_NE(ToastHost::of(&view)->current(), nullptr);
  // Taken after the failed load, so the check below counts only the load made by the retry.
  const int before = loads;
  failLoads = false;
  EXPECT_EQ(finish(readForTap(&view, container, peopleProvider, QStringLiteral("people"), ReadForTapOptions{{&baseProvider}, {}, {}})), 42);
  EXPECT_EQ(loads, before + 1) << "a failed provider is asked again";

  auto* gone = new QWidget;
  failLoads = true;
  container.invalidate(peopleProvider);
  auto task = readForTap(gone, container, peopleProvider, QStringLiteral("people"));
  // The view goes while its read is still under way; the task must then end with no value.
  delete gone;
  EXPECT_EQ(finish(std::move(task)), std::nullopt);
}

}  // namespace
}  // namespace app
