// Auto-dispose, keep-alive links, cancel and resume, mounted refs and container disposal.
#include "state_test_support.h"

#include <gtest/gtest.h>

using statetest::pump;

namespace {

// Counts the hook calls and keeps the link outside the provider, where a test can close it.
// takeLink must be set before a build, since the body looks at it only then.
struct LifeLog {
    int builds = 0;
    int disposes = 0;
    int cancels = 0;
    int resumes = 0;
    std::optional<pobi::KeepAliveLink> link;
    bool takeLink = false;
};
LifeLog g_life;

// Returns its build number, so a read tells kept state (1) from state built anew (2).
inline const pobi::Provider<int> lifeAutoProvider{"lifeAutoProvider", [](pobi::Ref& ref) {
    g_life.builds += 1;
    ref.onDispose([] { g_life.disposes += 1; });
    ref.onCancel([] { g_life.cancels += 1; });
    ref.onResume([] { g_life.resumes += 1; });
    if (g_life.takeLink)
        g_life.link = ref.keepAlive();
    return g_life.builds;
}, pobi::Lifetime::autoDispose};

inline const pobi::Provider<int> lifeWatcherProvider{"lifeWatcherProvider",
    [](pobi::Ref& ref) { return ref.watch(lifeAutoProvider) + 1; }, pobi::Lifetime::autoDispose};

class LifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { g_life = LifeLog{}; }
};

TEST_F(LifetimeTest, AutoDisposeWaitsForTheTurnAndAReturningListenerCancelsIt)
{
    pobi::ProviderContainer c;
    {
        auto sub = c.listen(lifeAutoProvider, [] {});
        EXPECT_EQ(c.listenerCount(lifeAutoProvider), 1);
    }
    // The cancel hook runs as soon as the last listener goes, with no pump; only the disposal is
    // put off.
    EXPECT_EQ(g_life.cancels, 1);
    EXPECT_TRUE(c.exists(lifeAutoProvider)) << "disposal waits for the end of the turn";
    auto back = c.listen(lifeAutoProvider, [] {}); // comes back within the turn
    EXPECT_EQ(g_life.resumes, 1);
    pump();
    EXPECT_TRUE(c.exists(lifeAutoProvider));
    EXPECT_EQ(g_life.builds, 1);

    back.close();
    pump();
    EXPECT_FALSE(c.exists(lifeAutoProvider));
    EXPECT_EQ(g_life.disposes, 1);
    EXPECT_EQ(c.read(lifeAutoProvider), 2) << "built anew after disposal";
    pump();
    EXPECT_FALSE(c.exists(lifeAutoProvider)) << "a read alone does not keep it";
}

TEST_F(LifetimeTest, DependentsCountAsListenersAndReleaseTheChainWhenTheyGo)
{
    pobi::ProviderContainer c;
    auto sub = c.listen(lifeWatcherProvider, [] {});
    EXPECT_EQ(c.read(lifeWatcherProvider), 2);
    // Nobody listens to this provider directly; its one listener is the watcher.
    EXPECT_EQ(c.listenerCount(lifeAutoProvider), 1);
    c.invalidate(lifeWatcherProvider);
    pump();
    EXPECT_EQ(g_life.cancels, 0) << "a rebuild that watches again never lets go";
    sub.close();
    pump();
    // The inner provider can go only after the watcher that holds it, so this pump leaves turns
    // for that second step.
    pump();
    EXPECT_FALSE(c.exists(lifeWatcherProvider));
    EXPECT_FALSE(c.exists(lifeAutoProvider));
}

TEST_F(LifetimeTest, KeepAliveLinkHoldsUntilClosedOrRebuilt)
{
    pobi::ProviderContainer c;
    g_life.takeLink = true;
    (void)c.read(lifeAutoProvider);
    pump();
    // There is no listener, so the link alone holds it here.
    EXPECT_TRUE(c.exists(lifeAutoProvider));
    ASSERT_TRUE(g_life.link && g_life.link->isOpen());
    g_life.link->close();
    // Closing the link does not dispose on the spot either; that waits for the pump.
    EXPECT_TRUE(c.exists(lifeAutoProvider));
    pump();
    EXPECT_FALSE(c.exists(lifeAutoProvider));

    // A rebuild drops the old build's link; the new build takes its own.
    (void)c.read(lifeAutoProvider);
    // Copied because the rebuild overwrites g_life.link. Copies share one state, so this one can
    // report that its link was closed.
    auto first = *g_life.link;
    c.invalidate(lifeAutoProvider);
    (void)c.read(lifeAutoProvider);
    EXPECT_FALSE(first.isOpen());
    EXPECT_TRUE(g_life.link->isOpen());
    pump();
    EXPECT_TRUE(c.exists(lifeAutoProvider));
}

// ----- lingering after the last listener, built from the library's pieces

pobi::FakeClock* g_lingerClock = nullptr;
int g_lingerBuilds = 0;
// Its own link keeps it alive with no listener. The three hooks share one timer: cancel starts it
// to close the link after 600000, resume stops it, and dispose stops it so that it cannot fire for
// a build that is gone.
inline const pobi::Provider<int> lifeLingerProvider{"lifeLingerProvider", [](pobi::Ref& ref) {
    g_lingerBuilds += 1;
    auto link = ref.keepAlive();
    auto release = std::make_shared<pobi::Timer>();
    ref.onCancel([release, link, clock = g_lingerClock]() mutable {
        release->start(*clock, 600000, [link]() mutable { link.close(); });
    });
    ref.onResume([release] { release->cancel(); });
    ref.onDispose([release] { release->cancel(); });
    return g_lingerBuilds;
}, pobi::Lifetime::autoDispose};

TEST_F(LifetimeTest, ALinkClosedByATimerLetsAProviderLingerAfterItsLastListener)
{
    pobi::FakeClock clock;
    // Must be set before the first listen, since the body copies the pointer while building. It is
    // cleared at the end because the clock is local to this test.
    g_lingerClock = &clock;
    g_lingerBuilds = 0;
    pobi::ProviderContainer c({.clock = &clock});
    auto sub = c.listen(lifeLingerProvider, [] {});
    sub.close();
    clock.advance(599000);
    pump();
    auto again = c.listen(lifeLingerProvider, [] {}); // back within the linger: kept state
    EXPECT_EQ(c.read(lifeLingerProvider), 1);
    again.close();
    // The two waits make 1198000, more than one full timer. The provider survives because its
    // return stopped the first timer and the second leaving started another.
    clock.advance(599000);
    pump();
    EXPECT_TRUE(c.exists(lifeLingerProvider)) << "the timer restarted when the listener left again";
    // 599000 + 2000 passes 600000, so the link closes and the pump can dispose.
    clock.advance(2000);
    pump();
    EXPECT_FALSE(c.exists(lifeLingerProvider));
    EXPECT_EQ(c.read(lifeLingerProvider), 2);
    g_lingerClock = nullptr;
}

// ----- mounted refs and disposal of a whole container

pobi::FakeClock* g_lifeClock = nullptr;
std::vector<bool> g_mountedAfterWait;
// A rebuild does not cut the wait short: a stale load still wakes and reaches the line that asks
// whether its ref is mounted.
inline const pobi::FutureProvider<int> lifeSlowProvider{"lifeSlowProvider", [](pobi::Ref& ref) -> QCoro::Task<int> {
    ref.onDispose([] { g_life.disposes += 1; });
    co_await g_lifeClock->sleep(1000);
    g_mountedAfterWait.push_back(ref.mounted());
    co_return 1;
}};

TEST_F(LifetimeTest, RefsStopBeingMountedOnRebuildAndContainerDisposal)
{
    pobi::FakeClock clock;
    g_lifeClock = &clock;
    g_mountedAfterWait.clear();
    auto c = std::make_unique<pobi::ProviderContainer>();
    auto sub = c->listen(lifeSlowProvider, [] {});
    clock.advance(500);
    c->invalidate(lifeSlowProvider);
    c->flush(); // second load starts; the first one's Ref is stale
    EXPECT_EQ(g_life.disposes, 1);
    clock.advance(500);
    // The first load began at 0 and wakes at 1000; the second began at 500 and is still waiting.
    EXPECT_EQ(g_mountedAfterWait, std::vector<bool>{false});

    c.reset(); // disposal mid-load
    EXPECT_EQ(g_life.disposes, 2);
    EXPECT_FALSE(sub.isActive());
    // Carries the clock past 1500, where the second load wakes after its container has gone.
    clock.advance(1000);
    EXPECT_EQ(g_mountedAfterWait, (std::vector<bool>{false, false}));
    g_lifeClock = nullptr;
}

TEST_F(LifetimeTest, DisposedContainerRunsEveryOnDisposeAndRefusesUse)
{
    pobi::ProviderContainer c;
    g_life.takeLink = true;
    (void)c.read(lifeAutoProvider);
    auto sub = c.listen(lifeWatcherProvider, [] {});
    c.dispose();
    // The watcher shared the build made by the read, so there is one state to dispose, although a
    // link and a dependent both held it.
    EXPECT_EQ(g_life.disposes, 1);
    EXPECT_TRUE(c.isDisposed());
    EXPECT_FALSE(sub.isActive());
    EXPECT_THROW((void)c.read(lifeAutoProvider), pobi::StateError);
    sub.close(); // harmless after disposal
}

} // namespace
