/*
 * Checks the time and scheduling primitives by driving them from outside and recording which
 * callbacks ran. The fake-clock tests move time by hand with advance(), so due times can be
 * checked to the millisecond without waiting. The system-clock and microtask tests depend on the
 * Qt event loop turning instead. Callbacks capture the test's locals by reference and report
 * through counters, flags or lists that are compared afterwards.
 */
#include "tests/support/event_wait.h"
#include "platform/async/clock.h"
#include "platform/async/microtask.h"
#include "platform/async/mounted.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(FakeClockTest, FiresDueTimersInTimeOrderIncludingOnesScheduledDuringTheAdvance)
{
    pobi::FakeClock clock(1000);
    std::vector<std::pair<QString, qint64>> fired;
    // Reads the clock inside the callback, so the recorded pairs also show that nowMs() equals the
    // timer's own due time while it fires, not the end of the advance.
    auto note = [&](const char* name) { fired.emplace_back(QString::fromLatin1(name), clock.nowMs()); };

    clock.schedule(300, [&] { note("c"); });
    clock.schedule(100, [&] {
        note("a");
        clock.schedule(50, [&] { note("a+50"); });   // due at 1150, inside this advance
        clock.schedule(500, [&] { note("a+500"); }); // due at 1600, outside it
    });
    clock.schedule(100, [&] { note("b"); }); // same due time as "a": scheduling order wins
    const auto cancelled = clock.schedule(200, [&] { note("cancelled"); });
    clock.cancel(cancelled);

    // Moves 1000 to 1400. The nested 50 ms timer counts from its parent's firing time, 1100, so it
    // is due at 1150 and runs before "c" at 1300.
    clock.advance(400);
    const std::vector<std::pair<QString, qint64>> expected{
        {"a", 1100}, {"b", 1100}, {"a+50", 1150}, {"c", 1300}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.nowMs(), 1400);
    EXPECT_EQ(clock.pendingTimers(), 1);
    EXPECT_EQ(clock.nextDueMs(), 1600);

    // Stops at 1599, one short of the remaining timer; the next millisecond reaches 1600 exactly,
    // so a due time is inclusive.
    clock.advance(199);
    EXPECT_EQ(fired.size(), 4u);
    clock.advance(1);
    EXPECT_EQ(fired.back(), std::make_pair(QString("a+500"), qint64(1600)));
}

TEST(FakeClockTest, SleepResumesOnlyWhenTimeReachesIt)
{
    pobi::FakeClock clock;
    bool resumed = false;
    // The lambda is a named local because a coroutine's captures live in the lambda object, which
    // must outlast the suspended task.
    auto run = [&]() -> QCoro::Task<void> {
        co_await clock.sleep(1000);
        resumed = true;
    };
    auto task = run();
    clock.advance(999);
    EXPECT_FALSE(resumed);
    clock.advance(1);
    EXPECT_TRUE(resumed);
}

TEST(FakeClockTest, ScopedClockReplacesTheProcessWideClock)
{
    pobi::FakeClock clock(42);
    {
        pobi::ScopedClock scoped(clock);
        EXPECT_EQ(pobi::Clock::instance().nowMs(), 42);
    }
    EXPECT_NE(&pobi::Clock::instance(), &clock);
}

TEST(TimerTest, RearmingAndDestroyingCancel)
{
    pobi::FakeClock clock;
    // The steps 1, 10 and 100 differ so that the sum tells which callbacks ran.
    int fired = 0;
    {
        pobi::Timer timer;
        timer.start(clock, 100, [&] { fired += 1; });
        timer.start(clock, 200, [&] { fired += 10; }); // replaces the first
        clock.advance(150);
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(timer.isActive());
        clock.advance(50);
        EXPECT_EQ(fired, 10);
        EXPECT_FALSE(timer.isActive());
        // Still armed for 200 + 100 = 300 when the timer leaves scope. The later advance(1000)
        // passes that time, so a missed cancel would raise the sum to 110.
        timer.start(clock, 100, [&] { fired += 100; });
    }
    clock.advance(1000);
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

bool spinUntil(const std::function<bool()>& done, int boundMs = 5000) {
  return pobitest::waitUntil(done, boundMs);
}

TEST(SystemClockTest, TimersFireOnTheEventLoopAndCancelledOnesDoNot)
{
    pobi::SystemClock clock;
    bool fired = false, cancelledFired = false;
    // Due before the 10 ms timer, so an uncancelled callback would normally have run by the time
    // the wait below ends.
    const auto id = clock.schedule(5, [&] { cancelledFired = true; });
    clock.schedule(10, [&] { fired = true; });
    clock.cancel(id);
    EXPECT_FALSE(fired); // never synchronous
    ASSERT_TRUE(spinUntil([&] { return fired; }));
    EXPECT_FALSE(cancelledFired);
}

TEST(MicrotaskTest, RunsOnALaterTurnAndIsDroppedWithItsContext)
{
    std::vector<int> order;
    auto context = std::make_unique<QObject>();
    pobi::microtask([&] { order.push_back(1); });
    pobi::microtask(context.get(), [&] { order.push_back(2); });
    pobi::microtask([&] { order.push_back(3); });
    order.push_back(0);
    // The context must go before the event loop turns; the queued 2 is then dropped while 1 and 3
    // keep their order.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
}

TEST(MountedTest, FalseOnceTheObjectIsGone)
{
    auto object = std::make_unique<QObject>();
    pobi::Mounted mounted(object.get());
    EXPECT_TRUE(mounted);
    object.reset();
    EXPECT_FALSE(mounted);
}

} // namespace
