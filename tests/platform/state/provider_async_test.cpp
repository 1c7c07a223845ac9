// Future and stream providers, retry rule and observer, driven by the fake clock.
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using statetest::pump;

namespace {

// What the loads of the future provider below do, step by step.
struct LoadScript {
    // Loads sleep on this clock, so they end only when a test advances it.
    pobi::FakeClock* clock = nullptr;
    int calls = 0;
    int value = 0;
    bool fail = false;
    QString failText = QStringLiteral("boom");
};
// Global because the provider below captures nothing. SetUp puts it back to a fresh script for
// each test.
LoadScript g_load;

inline const pobi::FutureProvider<int> asyncCountProvider{"asyncCountProvider",
    [](pobi::Ref&) -> QCoro::Task<int> {
        g_load.calls += 1;
        // The script is copied before the first wait, so a test that changes g_load during a load
        // affects only the next one.
        const int value = g_load.value;
        const bool fail = g_load.fail;
        const QString text = g_load.failText;
        co_await g_load.clock->sleep(100);
        if (fail)
            throw std::runtime_error(text.toStdString());
        co_return value;
    }};

class FutureProviderTest : public ::testing::Test {
protected:
    // Only the clock is set; the other fields fall back to their defaults, so calls starts at 0
    // and loads succeed.
    void SetUp() override { g_load = LoadScript{&clock}; }
    pobi::FakeClock clock;
};

TEST_F(FutureProviderTest, KeepsPreviousValueWhileReloadingAndAfterAFailedReload)
{
    pobi::ProviderContainer c({.clock = &clock});
    std::vector<QString> seen;
    // Tests each flag by itself, because a state can carry a value and an error, or a value while
    // loading.
    auto describe = [](const pobi::AsyncValue<int>& v) {
        QString s = v.isLoading() ? "loading" : "settled";
        if (v.hasValue())
            s += " value=" + QString::number(v.value());
        if (v.hasError())
            s += " error=" + v.errorText();
        return s;
    };
    auto sub = c.listen(asyncCountProvider,
                        [&](const pobi::AsyncValue<int>& v) { seen.push_back(describe(v)); }, true);

    // Too late for the load already running, which copied 0 when it started. The next one copies
    // 2, so 1 never appears in seen.
    g_load.value = 1;
    clock.advance(100); // the first load was started by listen with value 0
    g_load.value = 2;
    c.invalidate(asyncCountProvider);
    // Lets the invalidated provider rebuild and start its load; only then can advancing the clock
    // finish that load.
    pump();
    clock.advance(100);
    g_load.fail = true;
    c.invalidate(asyncCountProvider);
    pump();
    clock.advance(100);

    const std::vector<QString> expected{
        "loading",
        "settled value=0",
        "loading value=0",
        "settled value=2",
        "loading value=2",
        "settled value=2 error=boom",
    };
    EXPECT_EQ(seen, expected);
    const auto now = c.read(asyncCountProvider);
    EXPECT_TRUE(now.hasError());
    // The failed reload leaves the last good value beside the error.
    EXPECT_EQ(now.value(), 2);
    // when() picks the error branch even though a value is there too.
    EXPECT_EQ(now.when([](int v) { return QString::number(v); }, [](auto) { return QStringLiteral("error"); },
                       [] { return QStringLiteral("loading"); }),
              "error");
}

TEST_F(FutureProviderTest, FutureAwaitsTheLoadAndARebuildIgnoresTheStaleOne)
{
    pobi::ProviderContainer c({.clock = &clock});
    std::optional<int> got;
    // The coroutine reaches c and got through this closure, so wait has to stay alive until the
    // task ends.
    auto wait = [&]() -> QCoro::Task<void> { got = co_await c.future(asyncCountProvider); };

    g_load.value = 5;
    // Starts the first load at 0 ms, due at 100. The rebuild at 50 ms starts another, due at 150,
    // and the waiting task must follow that one.
    auto task = wait();
    clock.advance(50);
    g_load.value = 6;
    c.invalidate(asyncCountProvider); // the 5-load is now stale
    c.flush();
    EXPECT_FALSE(got.has_value());
    clock.advance(50); // the stale load ends: not delivered
    EXPECT_FALSE(got.has_value());
    EXPECT_TRUE(c.read(asyncCountProvider).isLoading());
    clock.advance(50);
    // The await begun before the invalidation is answered by the newer load.
    EXPECT_EQ(got, 6);
    EXPECT_EQ(c.read(asyncCountProvider).value(), 6);
}

// ----- retry rule and observer

struct RecordingObserver : pobi::ProviderObserver {
    // Entries stand in the order of the calls: a verb and the provider's name, and for failures
    // the error text as well.
    QStringList events;
    void didAddProvider(const pobi::ProviderContext& ctx) override { events << "add " + ctx.name; }
    void didUpdateProvider(const pobi::ProviderContext& ctx) override { events << "update " + ctx.name; }
    void didDisposeProvider(const pobi::ProviderContext& ctx) override { events << "dispose " + ctx.name; }
    void providerDidFail(const pobi::ProviderContext& ctx, std::exception_ptr e) override
    {
        events << "fail " + ctx.name + ": " + pobi::exceptionText(e);
    }
};

std::optional<qint64> testRetryRule(int count, std::exception_ptr error)
{
    // Count is the number of retries so far: 0 gives 400 ms, 1 gives 800 ms, and 2 gives up. A
    // load that keeps failing therefore runs three times.
    if (pobi::exceptionText(error).contains("57014") || count > 1)
        return std::nullopt;
    return (count + 1) * 400;
}

TEST_F(FutureProviderTest, RetryRuleDelaysOnTheClockAndTheObserverHearsEveryFailure)
{
    struct Case {
        const char* error;
        std::vector<qint64> attemptsAt; // ms after the first load started
    };
    const std::vector<Case> cases{
        {"boom", {0, 500, 1400}},     // 100 ms load, then 400 ms and 800 ms waits
        {"code 57014", {0}},          // never retried
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.error);
        // Every load fails with the text of this case, and the call count starts again at 0.
        g_load = LoadScript{&clock, 0, 0, true, QString::fromLatin1(tc.error)};
        auto observer = std::make_shared<RecordingObserver>();
        pobi::ProviderContainer c({.observers = {observer}, .retry = testRetryRule, .clock = &clock});
        const qint64 start = clock.nowMs();
        std::vector<qint64> attempts;
        auto sub = c.listen(asyncCountProvider, [] {});
        // listen starts the first load at once, so that attempt is noted here, and seenCalls
        // begins at 1.
        attempts.push_back(clock.nowMs() - start);
        int seenCalls = 1;
        // For "boom" the loads run from 0, 500 and 1400 ms, and the last fails at 1500. The
        // remaining time would expose a retry too many.
        for (int step = 0; step < 40; ++step) { // 4 s in steps of 100 ms
            clock.advance(100);
            pump();
            if (g_load.calls != seenCalls) {
                seenCalls = g_load.calls;
                attempts.push_back(clock.nowMs() - start);
            }
        }
        EXPECT_EQ(attempts, tc.attemptsAt);
        // One failure is reported for each attempt, including those that are retried.
        EXPECT_EQ(observer->events.filter("fail ").size(), qsizetype(tc.attemptsAt.size()));
        EXPECT_EQ(observer->events.first(), "add asyncCountProvider");
        EXPECT_TRUE(observer->events.contains("fail asyncCountProvider: " + QString::fromLatin1(tc.error)));
        EXPECT_TRUE(c.read(asyncCountProvider).hasError());
        // Disposed by hand so the observer's last entry can be checked before the container goes
        // out of scope.
        c.dispose();
        EXPECT_EQ(observer->events.last(), "dispose asyncCountProvider");
    }
}

// The same load with a rule of its own: every 50 ms, three times, whatever the container says.
inline const pobi::FutureProvider<int> ownRetryProvider{"ownRetryProvider",
    [](pobi::Ref& ref) -> QCoro::Task<int> {
        // Set before the first wait, so the rule is already in place when the load fails.
        ref.retryWith([](int count, std::exception_ptr) -> std::optional<qint64> {
            return count < 3 ? std::optional<qint64>(50) : std::nullopt;
        });
        g_load.calls += 1;
        co_await g_load.clock->sleep(100);
        throw std::runtime_error("code 57014");
    }};

TEST_F(FutureProviderTest, AProvidersOwnRetryRuleReplacesTheContainers)
{
    g_load = LoadScript{&clock};
    pobi::ProviderContainer c({.retry = testRetryRule, .clock = &clock});
    auto sub = c.listen(ownRetryProvider, [] {});
    // Covers 2000 ms, while four loads of 100 ms and three waits of 50 ms need only 550.
    for (int step = 0; step < 40; ++step) {
        clock.advance(50);
        pump();
    }
    // The container's rule would not retry this failure at all.
    EXPECT_EQ(g_load.calls, 4);
    EXPECT_TRUE(c.read(ownRetryProvider).hasError());
}

TEST(ProviderNameTest, UnnamedProvidersAreNamedByTheirType)
{
    // With an empty name the provider falls back to a name taken from its type; a given name is
    // used as it stands.
    const pobi::Provider<int> unnamed{"", [](pobi::Ref&) { return 1; }};
    EXPECT_TRUE(unnamed.name().contains("Provider")) << unnamed.name().toStdString();
    EXPECT_EQ(asyncCountProvider.name(), "asyncCountProvider");
}

// ----- stream providers

pobi::StreamController<QString>* g_authEvents = nullptr;
// Reads the pointer each time it builds, so a test must set g_authEvents before it first listens.
inline const pobi::StreamProvider<QString> streamUserProvider{"streamUserProvider",
    [](pobi::Ref&) { return g_authEvents->stream(); }};

TEST(StreamProviderTest, EventsBecomeDataAndErrorsKeepTheLastValue)
{
    pobi::StreamController<QString> events;
    g_authEvents = &events;
    auto observer = std::make_shared<RecordingObserver>();
    // Held by pointer so the test can destroy the container while the stream is still alive and
    // look at its listeners.
    auto c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.observers = {observer}});
    std::vector<pobi::AsyncValue<QString>> seen;
    auto sub = c->listen(streamUserProvider, [&](const pobi::AsyncValue<QString>& v) { seen.push_back(v); }, true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].isLoading());

    events.add("u1");
    events.addError(std::runtime_error("socket closed"));
    events.add("u2");
    // The loading state plus three events, all delivered during the add calls with no pump in
    // between.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].value(), "u1");
    EXPECT_TRUE(seen[2].hasError());
    // The error does not wipe out "u1"; the next event then clears the error.
    EXPECT_EQ(seen[2].value(), "u1");
    EXPECT_EQ(seen[3].value(), "u2");
    EXPECT_FALSE(seen[3].hasError());
    EXPECT_TRUE(observer->events.contains("fail streamUserProvider: socket closed"));

    // A rebuild listens anew; disposal stops listening.
    c->invalidate(streamUserProvider);
    c->flush();
    // The new subscription has had no event yet, so the state is refreshing and still shows "u2".
    EXPECT_TRUE(c->read(streamUserProvider).isRefreshing());
    EXPECT_EQ(c->read(streamUserProvider).value(), "u2");
    c.reset();
    // sub is still in scope here; it is the end of the container that drops the stream.
    EXPECT_FALSE(events.hasListeners());
    // events is a local, so the global must not go on pointing at it after the test.
    g_authEvents = nullptr;
}

} // namespace
