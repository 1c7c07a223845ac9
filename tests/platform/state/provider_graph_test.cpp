// Dependencies, change propagation, notifiers, families and overrides.
#include "state_test_support.h"

#include <QDate>
#include <gtest/gtest.h>

#include <map>

using statetest::pump;

namespace {

// An int that starts at 1 and moves when a test calls set, which makes it the hand-driven root of
// the graph below.
class Counter : public pobi::Notifier<int> {
public:
    int build() override { return 1; }
    void set(int v) { setState(v); }
};

inline const pobi::NotifierProvider<Counter> graphSourceProvider{"graphSourceProvider"};

// Body runs per provider, under a short name. The provider bodies capture nothing, so the counts
// have to be global; they outlive each container, and SetUp must empty them before exact counts
// mean anything.
std::map<QString, int> g_graphBuilds;
// The pairs the diamond body read, in build order. A pair such as (2, 107) would show one arm
// still old while the other is new.
std::vector<std::pair<int, int>> g_diamondSeen;

inline const pobi::Provider<int> graphDoubleProvider{"graphDoubleProvider", [](pobi::Ref& ref) {
    g_graphBuilds["double"] += 1;
    return ref.watch(graphSourceProvider) * 2;
}};
inline const pobi::Provider<int> graphPlusProvider{"graphPlusProvider", [](pobi::Ref& ref) {
    g_graphBuilds["plus"] += 1;
    return ref.watch(graphSourceProvider) + 100;
}};
// Reaches the source along two paths. With the source at 1 it reads 2 and 101 and returns 103.
inline const pobi::Provider<int> graphDiamondProvider{"graphDiamondProvider", [](pobi::Ref& ref) {
    g_graphBuilds["diamond"] += 1;
    const int a = ref.watch(graphDoubleProvider);
    const int b = ref.watch(graphPlusProvider);
    g_diamondSeen.emplace_back(a, b);
    return a + b;
}};
// Depends on the source only through whether it is even, so most changes stop here.
inline const pobi::Provider<bool> graphParityProvider{"graphParityProvider", [](pobi::Ref& ref) {
    g_graphBuilds["parity"] += 1;
    return ref.watch(graphSourceProvider) % 2 == 0;
}};
// Watches the parity and not the number, so a step from 1 to 3 should leave it alone while 3 to 4
// should rebuild it.
inline const pobi::Provider<QString> graphParityTextProvider{"graphParityTextProvider", [](pobi::Ref& ref) {
    g_graphBuilds["parityText"] += 1;
    return ref.watch(graphParityProvider) ? QStringLiteral("even") : QStringLiteral("odd");
}};

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_graphBuilds.clear();
        g_diamondSeen.clear();
    }
};

TEST_F(GraphTest, DiamondRebuildsOncePerChangeAndNeverSeesAMix)
{
    pobi::ProviderContainer c;
    std::vector<std::pair<const int*, int>> heard;
    std::vector<int> previous;
    // The trailing true asks for a call at once. That first call has no previous value, so prev is
    // null and -1 is stored, which no sum here can be.
    auto sub = c.listen(graphDiamondProvider, [&](const int* prev, const int& next) {
        previous.push_back(prev ? *prev : -1);
        heard.emplace_back(prev, next);
    }, true);
    EXPECT_EQ(c.read(graphDiamondProvider), 2 + 101);
    EXPECT_EQ(previous, std::vector<int>{-1});

    c.notifier(graphSourceProvider).set(5);
    c.notifier(graphSourceProvider).set(7); // two changes in one turn: one rebuild when flushed
    EXPECT_EQ(g_graphBuilds["diamond"], 1) << "rebuilds wait for the flush";
    pump();
    EXPECT_EQ(g_graphBuilds["diamond"], 2);
    EXPECT_EQ(g_graphBuilds["double"], 2);
    EXPECT_EQ(g_graphBuilds["plus"], 2);
    // The 5 is never built: the flush sees only the last value, and 7 * 2 = 14, 7 + 100 = 107.
    EXPECT_EQ(g_diamondSeen.back(), std::make_pair(14, 107));
    // Both arms saw the same source value when half of a plus 100 equals b, as in 14 / 2 + 100 =
    // 107. An old double beside a new plus would give 101 against 107.
    for (auto [a, b] : g_diamondSeen)
        EXPECT_EQ(a / 2 + 100, b) << "mixed old and new values";
    // Two calls in all: the immediate one, and one whose previous value is the first sum, 2 + 101.
    // The skipped 5 caused none.
    EXPECT_EQ(previous, (std::vector<int>{-1, 103}));

    // A read right after a change is fresh without waiting for the flush.
    c.notifier(graphSourceProvider).set(10);
    EXPECT_EQ(c.read(graphDiamondProvider), 20 + 110);
    pump();
    // The read already did the third rebuild, so the turns run by pump must not add a fourth.
    EXPECT_EQ(g_graphBuilds["diamond"], 3);
}

TEST_F(GraphTest, UnchangedValuesStopPropagation)
{
    pobi::ProviderContainer c;
    auto sub = c.listen(graphParityTextProvider, [] {});
    EXPECT_EQ(c.read(graphParityTextProvider), "odd");
    c.notifier(graphSourceProvider).set(3);
    pump();
    // 3 is odd too, but the parity body has to run to find that out, so its count rises while the
    // text's stays at 1.
    EXPECT_EQ(g_graphBuilds["parity"], 2);
    EXPECT_EQ(g_graphBuilds["parityText"], 1) << "parity stayed odd";
    c.notifier(graphSourceProvider).set(4);
    pump();
    EXPECT_EQ(g_graphBuilds["parityText"], 2);
    EXPECT_EQ(c.read(graphParityTextProvider), "even");

    // Setting a notifier to the state it has is no change at all.
    int heard = 0;
    // Without the trailing true there is no immediate call, so heard counts nothing but later
    // changes.
    auto sourceSub = c.listen(graphSourceProvider, [&] { ++heard; });
    c.notifier(graphSourceProvider).set(4);
    // Checked with no pump, since a listener on a notifier is called within set; the ref.listen
    // test at the end depends on the same.
    EXPECT_EQ(heard, 0);
}

// ----- many providers invalidated in one pass

int g_massEpoch = 0;
// No fixture clears these counters and the test compares them with counts from zero, so another
// test that built these providers would upset it.
std::map<int, int> g_massLeafBuilds, g_massMidBuilds;
int g_massTotalBuilds = 0;
constexpr int kMassCount = 200;

// The epoch is a plain global that nobody watches, so the graph learns of a new one only through
// an invalidation. Leaf 3 is 3000 in epoch 0 and 3001 in epoch 1.
inline const pobi::ProviderFamily<int, int> massLeafProvider{"massLeafProvider", [](pobi::Ref&, const int& i) {
    g_massLeafBuilds[i] += 1;
    return i * 1000 + g_massEpoch;
}};
inline const pobi::ProviderFamily<int, int> massMidProvider{"massMidProvider", [](pobi::Ref& ref, const int& i) {
    g_massMidBuilds[i] += 1;
    return ref.watch(massLeafProvider(i)) + 1;
}};
// Joins all 200 mids, so a pass that invalidates every leaf reaches this body along 200 paths at
// once.
inline const pobi::Provider<qint64> massTotalProvider{"massTotalProvider", [](pobi::Ref& ref) {
    g_massTotalBuilds += 1;
    qint64 sum = 0;
    for (int i = 0; i < kMassCount; ++i)
        sum += ref.watch(massMidProvider(i));
    return sum;
}};

TEST(MassInvalidationTest, TwoHundredInvalidatedInOnePassRebuildEachDependentOnce)
{
    pobi::ProviderContainer c;
    int totalHeard = 0;
    auto totalSub = c.listen(massTotalProvider, [&] { ++totalHeard; });
    std::vector<pobi::Subscription> midSubs;
    std::vector<int> midHeard(kMassCount, 0);
    // Each listener takes i by value and the vector by reference, which works because midHeard has
    // its full size beforehand and is never reallocated.
    for (int i = 0; i < kMassCount; ++i)
        midSubs.push_back(c.listen(massMidProvider(i), [&midHeard, i] { ++midHeard[i]; }));
    ASSERT_EQ(g_massTotalBuilds, 1);

    g_massEpoch = 1;
    for (int i = 0; i < kMassCount; ++i)
        c.invalidate(massLeafProvider(i));
    // Invalidating runs no body of the total yet; the work waits for the pump.
    EXPECT_EQ(g_massTotalBuilds, 1);
    pump();

    EXPECT_EQ(g_massTotalBuilds, 2);
    EXPECT_EQ(totalHeard, 1);
    for (int i = 0; i < kMassCount; ++i) {
        ASSERT_EQ(g_massLeafBuilds[i], 2) << i;
        ASSERT_EQ(g_massMidBuilds[i], 2) << i;
        ASSERT_EQ(midHeard[i], 1) << i;
    }
    // The indexes 0 to 199 add up to 19900, times 1000. Each of the 200 mids adds 1 for the epoch
    // and 1 of its own, so the sum is 19900400.
    EXPECT_EQ(c.read(massTotalProvider), qint64(kMassCount) * (kMassCount - 1) / 2 * 1000 + 2 * kMassCount);

    // The whole family in one call does the same.
    g_massEpoch = 2;
    c.invalidate(massLeafProvider);
    pump();
    EXPECT_EQ(g_massTotalBuilds, 3);
    EXPECT_EQ(g_massMidBuilds[kMassCount - 1], 3);
}

// ----- families keyed by value

struct FlatDay {
    QString flatId;
    QDate day;
    bool operator==(const FlatDay&) const = default;
};
// Has to cover the same fields as operator==. Equal keys with different hashes could end up as two
// members for one flat and day.
size_t qHash(const FlatDay& k, size_t seed = 0) { return qHashMulti(seed, k.flatId, k.day); }

int g_familyBuilds = 0;
inline const pobi::ProviderFamily<QString, QString> familyTextProvider{"familyTextProvider",
    [](pobi::Ref&, const QString& s) { ++g_familyBuilds; return s.toUpper(); }};
inline const pobi::ProviderFamily<int, QDate> familyDateProvider{"familyDateProvider",
    [](pobi::Ref&, const QDate& d) { ++g_familyBuilds; return d.day(); }};
inline const pobi::ProviderFamily<QString, FlatDay> familyStructProvider{"familyStructProvider",
    [](pobi::Ref&, const FlatDay& k) { ++g_familyBuilds; return k.flatId + "@" + k.day.toString(Qt::ISODate); }};

TEST(FamilyTest, MembersAreKeyedByValue)
{
    pobi::ProviderContainer c;
    g_familyBuilds = 0;
    const QString a1 = QStringLiteral("flat-a");
    const QString a2 = QString("flat-") + QChar('a'); // equal text, another object
    EXPECT_EQ(c.read(familyTextProvider(a1)), "FLAT-A");
    EXPECT_EQ(c.read(familyTextProvider(a2)), "FLAT-A");
    EXPECT_EQ(c.read(familyTextProvider("flat-b")), "FLAT-B");
    EXPECT_EQ(c.read(familyDateProvider(QDate(2024, 3, 9))), 9);
    EXPECT_EQ(c.read(familyDateProvider(QDate(2024, 3, 9))), 9);
    EXPECT_EQ(c.read(familyStructProvider({"f1", QDate(2024, 1, 2)})), "f1@2024-01-02");
    EXPECT_EQ(c.read(familyStructProvider({"f1", QDate(2024, 1, 2)})), "f1@2024-01-02");
    EXPECT_EQ(c.read(familyStructProvider({"f1", QDate(2024, 1, 3)})), "f1@2024-01-03");
    // Eight reads, five builds: two texts, one date and two flat days. The other three reads meet
    // a member that is already there.
    EXPECT_EQ(g_familyBuilds, 5);
    EXPECT_TRUE(c.exists(familyTextProvider(a2)));
    // This member has been named but never read, and naming one does not create it.
    EXPECT_FALSE(c.exists(familyTextProvider("flat-c")));
}

// One notifier per argument, made from it; changing one member leaves the others alone.
class TallyOf : public pobi::Notifier<QString> {
public:
    explicit TallyOf(QString key) : key_(std::move(key)) {}
    QString build() override { return key_ + ":0"; }
    void bump(int n) { setState(key_ + ":" + QString::number(n)); }

private:
    QString key_;
};
// The factory gives the notifier away through the unique_ptr, so the tests hold plain references
// from c.notifier and never delete one.
inline const pobi::NotifierProviderFamily<TallyOf, QString> familyTallyProvider{"familyTallyProvider",
    [](pobi::Ref&, const QString& key) { return std::make_unique<TallyOf>(key); }};

TEST(FamilyTest, NotifierMembersAreMadeFromTheirArgument)
{
    pobi::ProviderContainer c;
    QStringList seen;
    auto sub = c.listen(familyTallyProvider("b"), [&](const QString& next) { seen << next; });
    // Member a has not been read yet, so asking for its notifier has to create it. The bump must
    // then survive the read below, and b's listener must stay silent.
    c.notifier(familyTallyProvider("a")).bump(3);
    EXPECT_EQ(c.read(familyTallyProvider("a")), "a:3");
    EXPECT_EQ(c.read(familyTallyProvider("b")), "b:0");
    EXPECT_EQ(&c.notifier(familyTallyProvider(QString("a"))), &c.notifier(familyTallyProvider("a")));
    c.notifier(familyTallyProvider("b")).bump(1);
    EXPECT_EQ(seen, QStringList{"b:1"});
}

// ----- overrides

struct Prefs {
    QString path;
};
// The return type is spelled out because a body that only throws would be deduced as void.
inline const pobi::Provider<std::shared_ptr<Prefs>> overridePrefsProvider{"overridePrefsProvider",
    [](pobi::Ref&) -> std::shared_ptr<Prefs> { throw pobi::UnimplementedError("override in main"); }};
// Dereferences the pointer at once, so an override must supply a Prefs and not a null pointer.
inline const pobi::Provider<QString> overridePathProvider{"overridePathProvider",
    [](pobi::Ref& ref) { return ref.watch(overridePrefsProvider)->path; }};
inline const pobi::ProviderFamily<int, int> overrideSquareProvider{"overrideSquareProvider",
    [](pobi::Ref&, const int& n) { return n * n; }};

TEST(OverrideTest, OwnBodyFailsAndTheOverrideServes)
{
    pobi::ProviderContainer bare;
    // Reads the dependent and not the failing provider itself, so the error also has to pass
    // through watch with its type and text intact.
    try {
        (void)bare.read(overridePathProvider);
        FAIL() << "expected the provider's own failure";
    } catch (const pobi::UnimplementedError& e) {
        EXPECT_STREQ(e.what(), "override in main");
    }

    // Two forms of override: a ready value, and a new body, which for a family still receives the
    // argument.
    pobi::ProviderContainer c({.overrides = {overridePrefsProvider.overrideWithValue(
                                                 std::make_shared<Prefs>(Prefs{"/tmp/prefs.json"})),
                                             overrideSquareProvider.overrideWith([](pobi::Ref&, const int& n) {
                                                 return -n;
                                             })}});
    EXPECT_EQ(c.read(overridePathProvider), "/tmp/prefs.json");
    EXPECT_EQ(c.read(overrideSquareProvider(4)), -4);
    // Overrides belong to the container they were given to, so bare still squares 4.
    EXPECT_EQ(bare.read(overrideSquareProvider(4)), 16);
}

// ----- listening from providers

int g_echoHeard = 0;
// Adds 1000 for an immediate call and the difference for a change, so the total tells which calls
// came. It listens and does not watch, so a new source value does not rebuild it.
inline const pobi::Provider<int> graphEchoProvider{"graphEchoProvider", [](pobi::Ref& ref) {
    ref.listen(graphSourceProvider, [](const int* prev, const int& next) {
        g_echoHeard += prev ? next - *prev : 1000;
    }, true);
    return 0;
}};

TEST(RefListenTest, ListensWhileTheBuildLivesAndFiresImmediatelyWhenAsked)
{
    pobi::ProviderContainer c;
    g_echoHeard = 0;
    (void)c.read(graphEchoProvider);
    EXPECT_EQ(g_echoHeard, 1000);
    c.notifier(graphSourceProvider).set(4);
    // The source went from 1 to 4, which adds 3.
    EXPECT_EQ(g_echoHeard, 1003);
    c.invalidate(graphEchoProvider);
    (void)c.read(graphEchoProvider); // the new build listens again; the old listener is gone
    EXPECT_EQ(g_echoHeard, 2003);
    c.notifier(graphSourceProvider).set(5);
    // 5 - 4 adds 1. Had the first build's listener survived, the total would be 2005.
    EXPECT_EQ(g_echoHeard, 2004);
}

} // namespace
