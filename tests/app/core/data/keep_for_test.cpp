// keepFor on the fake clock: linger after the last listener, stale refresh on return, maxAge rebuilds.
#include "data_test_support.h"

#include "app/core/data/keep_for.h"

#include <gtest/gtest.h>

using datatest::pump;

namespace {

int g_keptBuilds = 0;
int g_agedBuilds = 0;

inline const pobi::Provider<int> keptCountProvider{"keptCountProvider",
    [](pobi::Ref& ref) {
        app::KeepFor::keepFor(ref);
        return ++g_keptBuilds;
    },
    pobi::Lifetime::autoDispose};

inline const pobi::Provider<int> agedCountProvider{"agedCountProvider",
    [](pobi::Ref& ref) {
        app::KeepFor::keepFor(ref, {.maxAgeMs = 3'000'000});
        return ++g_agedBuilds;
    },
    pobi::Lifetime::autoDispose};

struct KeepForFixture : ::testing::Test {
    void SetUp() override
    {
        g_keptBuilds = 0;
        g_agedBuilds = 0;
    }
    // Moves the fake clock and lets the queued work of that moment run.
    void after(qint64 ms)
    {
        clock.advance(ms);
        pump();
    }
    pobi::FakeClock clock;
    pobi::ProviderContainer c{{.clock = &clock}};
};

struct AwayCase {
    const char* name;
    qint64 listenedMs;   // how long the first listener stayed
    qint64 awayMs;       // how long nobody listened
    bool kept;           // the old value is still there on return
    int buildsAfter;     // builds once the return has settled
};

class KeepForAwayTest : public KeepForFixture, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(KeepForAwayTest, ReturningListenerFindsWhatTheLingerLeft)
{
    const auto& p = GetParam();
    {
        auto first = c.listen(keptCountProvider, [] {});
        after(p.listenedMs);
    }
    pump();
    after(p.awayMs);
    EXPECT_EQ(c.exists(keptCountProvider), p.kept);

    std::vector<int> seen;
    auto back = c.listen(keptCountProvider, [&](const int& v) { seen.push_back(v); }, true);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), p.kept ? 1 : 2) << "the kept value shows at once";
    pump();
    EXPECT_EQ(g_keptBuilds, p.buildsAfter);
    EXPECT_EQ(seen.back(), p.buildsAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepForAwayTest,
    ::testing::Values(
        // Built over 30 s ago: kept, then rebuilt once in the background.
        AwayCase{"StaleBack599s", 40'000, 599'000, true, 2},
        // Fresh on return (built 15 s before): kept and not rebuilt.
        AwayCase{"FreshBack5s", 10'000, 5'000, true, 1},
        // Gone after the linger: built anew.
        AwayCase{"Back601s", 40'000, 601'000, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeepForFixture, ContinuouslyListenedIsNeverRefreshedWithoutMaxAge)
{
    auto sub = c.listen(keptCountProvider, [] {});
    for (int minute = 0; minute < 60; ++minute)
        after(60'000);
    EXPECT_EQ(g_keptBuilds, 1);
}

TEST_F(KeepForFixture, MaxAgeRebuildsEveryPeriodFromTheLastBuild)
{
    auto sub = c.listen(agedCountProvider, [] {});
    after(2'999'000);
    EXPECT_EQ(g_agedBuilds, 1);
    after(1'000);
    EXPECT_EQ(g_agedBuilds, 2);
    after(2'999'000);
    EXPECT_EQ(g_agedBuilds, 2);
    after(1'000);
    EXPECT_EQ(g_agedBuilds, 3);
    EXPECT_EQ(c.read(agedCountProvider), 3);
}

TEST_F(KeepForFixture, ReadWithoutListenersLingersAndThenGoes)
{
    EXPECT_EQ(c.read(keptCountProvider), 1);
    pump(); // the turn of the read ends: the linger starts
    after(599'000);
    EXPECT_TRUE(c.exists(keptCountProvider));
    after(1'000);
    EXPECT_FALSE(c.exists(keptCountProvider)) << "a provider that nobody listened to still lets go";
}

TEST_F(KeepForFixture, ADisposedProviderLeavesNoTimersBehind)
{
    {
        auto sub = c.listen(agedCountProvider, [] {});
        after(1'000);
    }
    after(600'000);
    ASSERT_FALSE(c.exists(agedCountProvider));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

} // namespace
