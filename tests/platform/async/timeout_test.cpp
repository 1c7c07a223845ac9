/*
 * Runs coroutines under a time limit and checks which ends first, the work or the limit. Small
 * helper tasks sleep on a fake clock and then return or throw, and capture() turns the result into
 * a plain record that can be inspected between advances. Each case starts its task first and then
 * moves the clock, so the order of completion is fixed.
 */
#include "platform/async/timeout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The clock is held by reference across the suspension, so it must outlive the task.
QCoro::Task<int> valueAfter(pobi::Clock& clock, qint64 ms, int value)
{
    co_await clock.sleep(ms);
    co_return value;
}

QCoro::Task<int> failAfter(pobi::Clock& clock, qint64 ms)
{
    co_await clock.sleep(ms);
    throw std::runtime_error("boom");
}

struct Outcome {
    bool done = false;
    std::optional<int> value;
    QString error;
};

// Writes through a reference after suspending, so the Outcome must outlive the task. The timeout
// handler stands first so that expiry is reported through text(); done is set after success and
// after either handled failure.
QCoro::Task<void> capture(QCoro::Task<int> task, Outcome& out)
{
    try {
        out.value = co_await std::move(task);
    } catch (const pobi::TimeoutException& e) {
        out.error = e.text();
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    out.done = true;
}

TEST(WithTimeoutTest, ValueErrorAndExpiryOnTheFakeClock)
{
    pobi::FakeClock clock;

    Outcome inTime;
    auto a = capture(pobi::withTimeout(valueAfter(clock, 100, 7), 5000, &clock), inTime);
    clock.advance(100);
    EXPECT_TRUE(inTime.done);
    EXPECT_EQ(inTime.value, 7);
    EXPECT_EQ(clock.pendingTimers(), 0) << "the limit's timer is cancelled once the work is done";

    Outcome failed;
    auto b = capture(pobi::withTimeout(failAfter(clock, 10), 5000, &clock), failed);
    clock.advance(10);
    EXPECT_EQ(failed.error, "boom");

    Outcome late;
    // The work needs 20001 ms against a limit of 20000, so the limit wins by one millisecond. The
    // last advance carries the clock past 20001, when the abandoned work finishes.
    auto c = capture(pobi::withTimeout(valueAfter(clock, 20001, 1), 20000, &clock), late);
    clock.advance(19999);
    EXPECT_FALSE(late.done);
    clock.advance(1);
    EXPECT_TRUE(late.done);
    EXPECT_FALSE(late.value.has_value());
    EXPECT_EQ(late.error, "TimeoutException after 0:00:20.000000: Future not completed");
    clock.advance(10); // the work finishing afterwards changes nothing
    EXPECT_FALSE(late.value.has_value());
}

TEST(WithTimeoutTest, VoidTasksAndOwnMessageUseTheProcessClock)
{
    pobi::FakeClock clock;
    pobi::ScopedClock scoped(clock);
    QString error;
    bool finished = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            // With a null clock the limit runs on the process-wide clock, which the ScopedClock
            // above has made the fake one; otherwise advance() would not trigger it.
            co_await pobi::withTimeout(clock.sleep(9000), 8000, nullptr, QStringLiteral("body stalled"));
            finished = true;
        } catch (const pobi::TimeoutException& e) {
            error = e.text();
            EXPECT_EQ(e.durationMs(), 8000);
        }
    };
    auto task = run();
    clock.advance(8000);
    EXPECT_FALSE(finished);
    EXPECT_EQ(error, "TimeoutException after 0:00:08.000000: body stalled");
    clock.advance(1000); // the abandoned work still ends quietly
    EXPECT_FALSE(finished);
}

TEST(WithTimeoutTest, DurationText)
{
    EXPECT_EQ(pobi::formatTimeoutDuration(0), "0:00:00.000000");
    EXPECT_EQ(pobi::formatTimeoutDuration(100000), "0:01:40.000000");
    // 3723004 ms is 3600000 + 120000 + 3000 + 4, so 1 h, 2 min, 3 s and 4 ms; the fraction has six
    // digits, hence 004000.
    EXPECT_EQ(pobi::formatTimeoutDuration(3723004), "1:02:03.004000");
}

} // namespace
