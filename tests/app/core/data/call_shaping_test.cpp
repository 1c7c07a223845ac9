// Coalesced runs, the refresh gate, local overrides and fresh links, on the fake clock.
#include "data_test_support.h"

#include "app/core/data/coalesced.h"
#include "app/core/data/fresh_link.h"
#include "app/core/data/list_slices.h"
#include "app/core/data/local_overrides.h"
#include "app/core/data/refresh_gate.h"

#include <gtest/gtest.h>

#include <stdexcept>

using datatest::follow;
using datatest::pump;

namespace {

// ----- Coalesced

struct CoalescedFixture : ::testing::Test {
    // Declared before coalesced, whose body sleeps on it: members are destroyed in reverse order,
    // so the clock goes last.
    pobi::FakeClock clock;
    int runs = 0;
    int failOnRun = 0; // 1-based run that raises, 0 for none
    app::Coalesced coalesced{[this]() -> QCoro::Task<void> {
        // Counted when a run starts, not when it ends, so runs already includes a run that is
        // still sleeping.
        const int run = ++runs;
        // Holds the run open until the test advances the clock by 100, which leaves room for calls
        // that arrive in the middle of it.
        co_await clock.sleep(100);
        if (run == failOnRun)
            throw std::runtime_error("mark read failed");
    }};
};

// Three calls make two runs. The first run takes 0 to 100 ms, the two calls made meanwhile share a
// single second run from 100 to 200 ms, and only the starter's task spans both.
TEST_F(CoalescedFixture, CallsDuringARunFoldIntoExactlyOneMoreRun)
{
    auto first = follow(coalesced.call());
    auto second = follow(coalesced.call());
    auto third = follow(coalesced.call());
    EXPECT_FALSE(first->done);
    EXPECT_TRUE(second->done) << "a folded call completes at once";
    EXPECT_TRUE(third->done);

    clock.advance(100);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(first->done) << "the starter waits for the extra run as well";
    clock.advance(100);
    EXPECT_TRUE(first->done);
    EXPECT_EQ(first->error, "");
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(coalesced.isRunning());

    clock.advance(1000);
    EXPECT_EQ(runs, 2) << "nothing more runs without a call";
}

TEST_F(CoalescedFixture, AFailureReachesOnlyTheStarterAndTheNextCallStartsAfresh)
{
    failOnRun = 1;
    auto first = follow(coalesced.call());
    auto folded = follow(coalesced.call());
    // Run 1 raises here. The folded call had already completed without an error, so the starter is
    // the only one left to hear of it.
    clock.advance(100);

    EXPECT_TRUE(first->done);
    EXPECT_EQ(first->error, "mark read failed");
    EXPECT_EQ(folded->error, "");
    EXPECT_EQ(runs, 1) << "the folded call is lost with the failed run";
    // The running mark must be dropped on the failure path too, or the next call would fold into a
    // run that no longer exists.
    EXPECT_FALSE(coalesced.isRunning());

    auto next = follow(coalesced.call());
    EXPECT_FALSE(next->done) << "a new call runs, it is not folded into the failed run";
    clock.advance(100);
    EXPECT_TRUE(next->done);
    EXPECT_EQ(runs, 2);
}

// ----- RefreshGate

TEST(RefreshGateTest, LetsAKeyThroughOncePer120Seconds)
{
    pobi::FakeClock clock;
    app::RefreshGate gate(&clock);
    struct Step {
        qint64 atMs;
        QString key;
        bool due;
    };
    // The window includes its end: 120'000 passes. The refusal at 119'000 does not restart it, or
    // that pass would fail. At 200'000 only 80'000 ms have gone by since the last pass, and
    // "tab:2" is due again at 239'000, exactly 120'000 after its own.
    const std::vector<Step> steps{
        {0, "shared", true},
        {0, "shared", false},
        {119'000, "shared", false},
        {119'000, "tab:2", true}, // keys are independent
        {120'000, "shared", true},
        {200'000, "shared", false}, // the window restarts from the last pass, not the first
        {239'000, "tab:2", true},
    };
    qint64 now = 0;
    for (const auto& s : steps) {
        // The steps hold absolute times but the clock moves by differences, so they must stay in
        // rising order.
        clock.advance(s.atMs - now);
        now = s.atMs;
        EXPECT_EQ(gate.due(s.key), s.due) << s.key.toStdString() << " at " << s.atMs;
    }
    // "shared" last passed at 120'000, which is 119'000 ms ago, so without the clear it would
    // still be refused.
    gate.clear();
    EXPECT_TRUE(gate.due("shared"));
}

TEST(RefreshGateTest, EachContainerHasItsOwnGate)
{
    // Both containers use this one clock, so the different answers below can come only from
    // separate gates. It is declared first to outlive them.
    pobi::FakeClock clock;
    pobi::ProviderContainer a({.clock = &clock});
    pobi::ProviderContainer b({.clock = &clock});
    EXPECT_TRUE(a.read(app::refreshGateProvider)->due("live-gap"));
    EXPECT_FALSE(a.read(app::refreshGateProvider)->due("live-gap"));
    EXPECT_TRUE(b.read(app::refreshGateProvider)->due("live-gap")) << "a new session starts with an open gate";
    clock.advance(120'000);
    EXPECT_TRUE(a.read(app::refreshGateProvider)->due("live-gap")) << "the gate runs on the container's clock";
}

// ----- LocalOverrides

using TitleOverrides = app::LocalOverrides<std::optional<QString>>;
inline const pobi::NotifierProvider<TitleOverrides> testTitleOverridesProvider{"testTitleOverridesProvider"};

// What a screen shows: the override when the key is present, whatever its value, else the server's.
std::optional<QString> shownTitle(const TitleOverrides::Map& overrides, const QString& id,
                                  const std::optional<QString>& server)
{
    // Looked up with constFind because value() would return an empty optional for a missing key,
    // which could not be told from an override that removes the title.
    const auto it = overrides.constFind(id);
    return it != overrides.constEnd() ? *it : server;
}

TEST(LocalOverridesTest, APresentKeyOverridesEvenWithNoneUntilCleared)
{
    pobi::ProviderContainer c;
    int changes = 0;
    auto sub = c.listen(testTitleOverridesProvider, [&] { ++changes; });
    auto& overrides = c.notifier(testTitleOverridesProvider);
    const std::optional<QString> server = QStringLiteral("Supervisor");

    EXPECT_EQ(shownTitle(c.read(testTitleOverridesProvider), "p1", server), server);
    overrides.set("p1", std::nullopt); // the member removed the title; the write is on its way
    overrides.set("p2", QStringLiteral("Lead"));
    EXPECT_EQ(shownTitle(c.read(testTitleOverridesProvider), "p1", server), std::nullopt);
    EXPECT_EQ(shownTitle(c.read(testTitleOverridesProvider), "p2", server), QStringLiteral("Lead"));

    overrides.clear("p1"); // the write failed (or the row was read again): the server's copy shows
    EXPECT_EQ(shownTitle(c.read(testTitleOverridesProvider), "p1", server), server);
    EXPECT_TRUE(c.read(testTitleOverridesProvider).contains("p2")) << "other keys stay";

    overrides.clearAll();
    EXPECT_TRUE(c.read(testTitleOverridesProvider).isEmpty());
    // Two sets, one clear and one clearAll make one change each; the reads in between add none.
    EXPECT_EQ(changes, 4);
}

// ----- freshLinkFrom

struct LinkScript {
    int fetches = 0;
    int failFetch = 0; // 1-based fetch that fails
};
// Global because the provider below is a namespace-level object that cannot capture a test's
// locals. Each test resets it first, so that tokens count from 1 again.
LinkScript g_link;

inline const pobi::FutureProvider<QString> testSignedLinkProvider{
    "testSignedLinkProvider",
    [](pobi::Ref&) -> QCoro::Task<QString> {
        // The fetch number ends up in the token, so a link shows which fetch produced it. A failed
        // fetch uses up its number as well.
        const int n = ++g_link.fetches;
        if (n == g_link.failFetch)
            throw std::runtime_error("link refused");
        co_return QStringLiteral("https://files.example/a.jpg?token=%1").arg(n);
    },
    pobi::Lifetime::autoDispose};

TEST(FreshLinkTest, FirstCallTakesTheCachedLinkEveryLaterCallFetchesANewOne)
{
    g_link = {};
    pobi::ProviderContainer c;
    // Listening starts fetch 1 and keeps the autoDispose provider up, so the getter's first call
    // finds a link ready and adds no fetch.
    auto viewer = c.listen(testSignedLinkProvider, [] {});
    ASSERT_EQ(g_link.fetches, 1);

    auto get = app::freshLinkFrom(c, testSignedLinkProvider);
    auto first = follow(get());
    EXPECT_EQ(first->value, QStringLiteral("https://files.example/a.jpg?token=1"));
    EXPECT_EQ(g_link.fetches, 1);
    auto second = follow(get());
    EXPECT_EQ(second->value, QStringLiteral("https://files.example/a.jpg?token=2"));
    auto third = follow(get());
    EXPECT_EQ(third->value, QStringLiteral("https://files.example/a.jpg?token=3"));
}

TEST(FreshLinkTest, AFailedLinkIsFetchedAgainAndAFailureReachesTheCaller)
{
    // Only failFetch is named, so fetches starts at 0. Fetch 1 fails for the listener, the first
    // get makes fetch 2, the second get runs into the failure set for fetch 3, and the third get
    // receives token 4.
    g_link = {.failFetch = 1};
    pobi::ProviderContainer c;
    auto get = app::freshLinkFrom(c, testSignedLinkProvider);
    auto viewer = c.listen(testSignedLinkProvider, [] {}); // the first load fails
    auto first = follow(get());
    EXPECT_EQ(first->value, QStringLiteral("https://files.example/a.jpg?token=2"))
        << "a settled failure is not handed out, it is fetched again";

    g_link.failFetch = 3;
    auto second = follow(get());
    EXPECT_TRUE(second->done);
    EXPECT_EQ(second->error, "link refused");
    auto third = follow(get());
    EXPECT_EQ(third->value, QStringLiteral("https://files.example/a.jpg?token=4"));
}

TEST(FreshLinkTest, UnlistenedProviderStaysUpForTheCallAndAnEndedContainerIsAnError)
{
    g_link = {};
    // Held by pointer so that the test can end the container while the getter made from it lives
    // on.
    auto c = std::make_unique<pobi::ProviderContainer>();
    auto get = app::freshLinkFrom(*c, testSignedLinkProvider);
    auto first = follow(get());
    EXPECT_EQ(first->value, QStringLiteral("https://files.example/a.jpg?token=1"));
    // The provider has no listener left after the call, and its disposal is looked for only once
    // the event loop has turned.
    pump();
    EXPECT_FALSE(c->exists(testSignedLinkProvider)) << "the getter lets go once the call is over";

    c.reset();
    // The failure has to arrive through the task like any other error, so a caller needs no
    // separate check for an ended container.
    auto late = follow(get());
    EXPECT_TRUE(late->done);
    EXPECT_FALSE(late->value.has_value());
    EXPECT_FALSE(late->error.isEmpty());
}

// ----- Lists of ids in slices

TEST(ListSlices, ALongListGoesInOrderedSlicesOneCallAfterAnotherAndTheAnswersAddUp) {
    QStringList ids;
    for (int i = 0; i < 2001; ++i)
        ids << QString::number(i);
    // An empty list gives one empty slice, not none. Otherwise the slices are full up to the last,
    // which holds the rest: 2001 ids at 1000 each give 1000, 1000 and 1.
    struct Case {
        int count;
        int most;
        QList<int> sizes;
    } cases[] = {{0, 1000, {0}}, {1, 1000, {1}}, {1000, 1000, {1000}}, {1001, 1000, {1000, 1}},
                 {2001, 1000, {1000, 1000, 1}}, {450, 200, {200, 200, 50}}};
    for (const Case& c : cases) {
        QList<int> sizes;
        QStringList back;
        for (const QStringList& slice : app::listSlices(ids.mid(0, c.count), c.most)) {
            sizes << int(slice.size());
            back += slice;
        }
        EXPECT_EQ(sizes, c.sizes) << c.count;
        // Joining the slices must give back the input, which catches lost, doubled or reordered
        // ids that the sizes alone would miss.
        EXPECT_EQ(back, ids.mid(0, c.count)) << c.count;
    }

    // Each call waits for the one before; their answers are summed; a failed slice ends the run.
    pobi::FakeClock clock;
    int running = 0, most = 0, calls = 0, failOn = 0;
    QList<int> seen;
    auto call = [&](QStringList slice) -> QCoro::Task<int> {
        // Calls in flight are counted before the sleep and most keeps the peak, so two overlapping
        // calls would leave it at 2.
        most = std::max(most, ++running);
        co_await clock.sleep(10);
        --running;
        seen << int(slice.size());
        // The size is noted before this check, so a failing slice still appears in seen. calls is
        // at least 1 here, so a failOn of 0 never matches.
        if (++calls == failOn)
            throw std::runtime_error("refused");
        co_return int(slice.size());
    };
    auto sum = [](int a, int b) { return a + b; };
    auto total = datatest::follow(app::inSlices(ids.mid(0, 1500), 1000, 0, call, sum));
    // Advances in small steps because the second call starts its sleep only after the first one
    // has finished.
    while (!total->done)
        clock.advance(10);
    EXPECT_EQ(total->value, 1500);
    EXPECT_EQ(seen, (QList<int>{1000, 500}));
    EXPECT_EQ(most, 1);
    seen.clear();
    // Reset so that failOn counts from this run's first call. Of the slices 1000, 1000 and 1, the
    // second fails and the last is never asked for.
    calls = 0;
    failOn = 2;
    auto failed = datatest::follow(app::inSlices(ids, 1000, 0, call, sum));
    while (!failed->done)
        clock.advance(10);
    EXPECT_EQ(failed->error, "refused");
    EXPECT_EQ(seen, (QList<int>{1000, 1000})) << "nothing after the failed slice";
}

} // namespace
