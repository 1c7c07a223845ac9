// The retry rule and the slow-query observer, alone and installed on a container.
#include "app/core/perf/retry_policy.h"
#include "app/core/perf/slow_query_observer.h"
#include "platform/backend/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::exception_ptr statementTimeout()
{
    // 57014 is the PostgreSQL code for a cancelled query, and the code is what sets this error
    // apart from the other failures here.
    return std::make_exception_ptr(
        pobi::PostgrestException("canceling statement due to statement timeout", QStringLiteral("57014")));
}

TEST(RetryPolicyTest, TwoRetriesAt400And800MsButNeverForAStatementTimeout)
{
    const auto plain = std::make_exception_ptr(std::runtime_error("SocketException: Connection refused"));
    const auto refused = std::make_exception_ptr(pobi::PostgrestException("permission denied", QStringLiteral("42501")));
    const auto codeless = std::make_exception_ptr(pobi::PostgrestException("bad gateway"));
    struct Case {
        int count;
        std::exception_ptr error;
        std::optional<qint64> delay;
    };
    // The count is the number of retries already made: 0 gives 400 ms, 1 gives 800 ms, and from 2
    // on there is no delay, meaning give up. A server error with another code, or with none, is
    // retried like a plain one.
    const std::vector<Case> cases{
        {0, plain, 400}, {1, plain, 800}, {2, plain, std::nullopt}, {5, plain, std::nullopt},
        {0, refused, 400}, {0, codeless, 400},
        {0, statementTimeout(), std::nullopt}, {1, statementTimeout(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::appRetryPolicy(c.count, c.error), c.delay) << "retry count " << c.count;

    EXPECT_TRUE(app::isStatementTimeout(statementTimeout()));
    EXPECT_FALSE(app::isStatementTimeout(refused));
    EXPECT_FALSE(app::isStatementTimeout(codeless));
    // The digits in the message of another exception type must not match, and a null pointer is
    // simply not a timeout.
    EXPECT_FALSE(app::isStatementTimeout(std::make_exception_ptr(std::runtime_error("57014"))));
    EXPECT_FALSE(app::isStatementTimeout(nullptr));
}

// A load that fails as the test says, counting its tries.
struct FlatsScript {
    pobi::FakeClock* clock = nullptr;
    int tries = 0;
    std::exception_ptr failure;
};
// The provider below is a constant with a captureless loader, so tests reach it through this
// global. SetUp must point it at the current clock before any load.
FlatsScript g_flats;

inline const pobi::FutureProvider<int> slowFlatsProvider{"slowFlatsProvider", [](pobi::Ref&) -> QCoro::Task<int> {
    // Counted before the wait, so a try shows up as soon as it starts, 50 ms before it succeeds or
    // fails.
    g_flats.tries += 1;
    co_await g_flats.clock->sleep(50);
    if (g_flats.failure)
        std::rethrow_exception(g_flats.failure);
    co_return 1;
}};

struct SessionFixture : ::testing::Test {
    // Assigning a fresh value also sets tries back to 0 and clears the failure left by an earlier
    // test.
    void SetUp() override { g_flats = {&clock}; }

    std::unique_ptr<pobi::ProviderContainer> session()
    {
        auto observer = std::make_shared<app::SlowQueryObserver>(
            [this](const QString& what, std::exception_ptr error, const QString&) {
                reports.push_back(what);
                timeouts += app::isStatementTimeout(error) ? 1 : 0;
            });
        // The container keeps the fixture's clock and an observer that captures the fixture, so
        // tests hold it in a local that ends first.
        return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
            .observers = {observer}, .retry = app::appRetryPolicy, .clock = &clock});
    }

    pobi::FakeClock clock;
    std::vector<QString> reports;
    int timeouts = 0;
};

TEST_F(SessionFixture, AStatementTimeoutIsNotRetriedAndReportedOncePerSession)
{
    g_flats.failure = statementTimeout();
    auto c = session();
    auto sub = c->listen(slowFlatsProvider, [] {});
    // Ten seconds is well past both retry delays, so a single try proves that no retry was
    // scheduled.
    clock.advance(10'000);
    EXPECT_EQ(g_flats.tries, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "slow query: slowFlatsProvider");
    EXPECT_EQ(timeouts, 1) << "the report carries the failure";

    // Invalidating forces a second load, which fails the same way; the try count rises but the
    // report count does not.
    c->invalidate(slowFlatsProvider);
    c->flush();
    clock.advance(10'000);
    EXPECT_EQ(g_flats.tries, 2);
    EXPECT_EQ(reports.size(), 1u) << "the same provider is reported once per container";

    // The subscription is closed while its container still exists, since the next line replaces
    // and destroys that container.
    sub.close();
    c = session();
    auto again = c->listen(slowFlatsProvider, [] {});
    clock.advance(100);
    EXPECT_EQ(reports.size(), 2u) << "a new session reports it again";
}

TEST_F(SessionFixture, AnyOtherFailureIsTriedThreeTimesThenLeftFailed)
{
    g_flats.failure = std::make_exception_ptr(std::runtime_error("Failed host lookup"));
    auto c = session();
    auto sub = c->listen(slowFlatsProvider, [] {});
    // Timeline: the first try fails at 50 ms, the second starts at 450 and fails at 500, and the
    // third starts at 1300. Each delay is checked one millisecond early and then exactly on time.
    clock.advance(50);
    EXPECT_EQ(g_flats.tries, 1);
    clock.advance(399);
    c->flush();
    EXPECT_EQ(g_flats.tries, 1);
    clock.advance(1);
    c->flush();
    EXPECT_EQ(g_flats.tries, 2) << "first retry 400 ms after the failure";
    // 50 ms lets the second try fail, then 799 of the 800 ms delay pass.
    clock.advance(50 + 799);
    c->flush();
    EXPECT_EQ(g_flats.tries, 2);
    clock.advance(1);
    c->flush();
    EXPECT_EQ(g_flats.tries, 3) << "second retry 800 ms after the second failure";
    clock.advance(60'000);
    c->flush();
    EXPECT_EQ(g_flats.tries, 3);
    EXPECT_TRUE(c->read(slowFlatsProvider).hasError());
    // The slow-query observer stays silent for a failure that is not a statement timeout, even
    // once the retries are used up.
    EXPECT_TRUE(reports.empty());
}

} // namespace
