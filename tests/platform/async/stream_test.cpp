/*
 * Checks how a stream controller delivers values, errors and completion to its listeners. Values
 * added while listeners are attached reach them before add() returns, whereas the done event of an
 * already closed or empty stream waits for a turn of the event loop. Each subscription object
 * controls its listener's lifetime, so the tests hold it in a local and end it by cancelling or by
 * leaving scope.
 */
#include "platform/async/stream.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// An exception_ptr can't be read directly, so it is rethrown and caught. The pointer must not be
// null, and an exception not derived from std::exception passes on to the caller.
QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    }
}

TEST(StreamTest, BroadcastsToCurrentListenersUntilCancelledOrDestroyed)
{
    pobi::StreamController<int> ctl;
    std::vector<int> a, b;
    auto subA = ctl.stream().listen([&](int v) { a.push_back(v); });
    ctl.add(1);
    {
        auto subB = ctl.stream().listen([&](int v) { b.push_back(v); });
        ctl.add(2);
    } // subB destroyed
    ctl.add(3);
    subA.cancel();
    ctl.add(4);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b, (std::vector<int>{2}));
    EXPECT_FALSE(ctl.hasListeners());
}

TEST(StreamTest, ErrorsDoneAndListenHooks)
{
    int listens = 0, cancels = 0;
    pobi::StreamController<QString> ctl([&] { ++listens; }, [&] { ++cancels; });
    QStringList seen;
    bool done = false;
    auto s1 = ctl.stream().listen([&](const QString& v) { seen << v; },
                                  [&](std::exception_ptr e) { seen << "error:" + errorText(e); },
                                  [&] { done = true; });
    auto s2 = ctl.stream().listen([](const QString&) {});
    // Two listeners give one call, as the listen hook runs for the first. Cancelling s2 leaves s1
    // attached, so the cancel hook has not run yet.
    EXPECT_EQ(listens, 1);
    s2.cancel();
    EXPECT_EQ(cancels, 0);
    ctl.add("x");
    ctl.addError(std::runtime_error("bad"));
    // An error does not end the subscription: "y" still arrives after "error:bad". After close(),
    // further values are dropped.
    ctl.add("y");
    ctl.close();
    ctl.add("ignored");
    EXPECT_EQ(seen, (QStringList{"x", "error:bad", "y"}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(s1.isActive() && ctl.hasListeners());

    // A listener that arrives after the close only gets its done event, on a later turn.
    bool lateDone = false;
    auto late = ctl.stream().listen([](const QString&) {}, {}, [&] { lateDone = true; });
    EXPECT_FALSE(lateDone);
    QCoreApplication::processEvents();
    EXPECT_TRUE(lateDone);
}

TEST(StreamTest, ListenerMayCancelItselfDuringDeliveryAndMapTransforms)
{
    pobi::StreamController<int> ctl;
    std::vector<QString> mapped;
    // Declared before listen() because the callback cancels through this variable, which is
    // assigned when listen() returns.
    pobi::StreamSubscription self;
    int selfCalls = 0;
    self = ctl.stream().listen([&](int) {
        ++selfCalls;
        self.cancel();
    });
    auto sub = ctl.stream().map([](int v) { return QString::number(v * 2); }).listen([&](const QString& v) {
        mapped.push_back(v);
    });
    // The first listener cancels itself in the middle of this delivery, yet the mapped listener
    // still gets its value: 1 becomes "2", then 2 becomes "4".
    ctl.add(1);
    ctl.add(2);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(mapped, (std::vector<QString>{"2", "4"}));
}

TEST(StreamTest, EmptyStreamIsDoneOnALaterTurn)
{
    bool done = false, data = false;
    auto sub = pobi::Stream<int>::empty().listen([&](int) { data = true; }, {}, [&] { done = true; });
    EXPECT_FALSE(done);
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
    EXPECT_FALSE(data);
}

} // namespace
