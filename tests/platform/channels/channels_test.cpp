/*
 * Plays both sides of a Channels object: each test registers handlers on a fresh instance, then
 * calls or listens as the app would. Method calls go through two helpers that wait for the
 * returned task, so a result or an exception surfaces right in the test body. The event test keeps
 * the sink its stream handler was given and pushes values by hand. A channel nobody serves ends on
 * a later turn of the event loop, so that test runs processEvents before it looks for the end.
 */
#include "platform/channels/channels.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"

using pobi::Channels;
using pobi::EventSink;
using pobi::MissingPlugin;
using pobi::PlatformFailure;

namespace {

QVariant call(Channels& c, const QString& ch, const QString& m, const QVariant& args = {}) {
  return waitTask(c.invokeMethod(ch, m, args));
}

// Sends no arguments; neutral is what comes back when the method is absent or its handler throws
// PlatformFailure.
QVariant callOr(Channels& c, const QString& ch, const QString& m, const QVariant& neutral) {
  return waitTask(c.invokeOr(ch, m, {}, neutral));
}

TEST(Channels, NothingRegisteredGivesTheCallersNeutralAnswer) {
  Channels c;
  c.setSyncMethodHandler("pobi/power", "isLowPower", [](const QVariant&) { return QVariant(true); });

  // The three differ from one another, so a fixed default inside invokeOr could match one of them
  // at most.
  const QVariant neutrals[] = {QVariant(false), QVariant(), QVariant(QVariantList{})};
  for (const QVariant& neutral : neutrals) {
    EXPECT_EQ(callOr(c, "pobi/timezone", "get", neutral), neutral);
    // A channel that exists but lacks the method is just as absent.
    EXPECT_EQ(callOr(c, "pobi/power", "other", neutral), neutral);
  }
  try {
    call(c, "pobi/share_in", "readJob");
    FAIL() << "expected MissingPlugin";
  } catch (const MissingPlugin& e) {
    EXPECT_EQ(e.channel, "pobi/share_in");
    EXPECT_EQ(e.method, "readJob");
  }
}

TEST(Channels, RegisteredHandlersAnswerAndFailuresKeepTheirKind) {
  Channels c;
  c.setSyncMethodHandler("echo", "sync", [](const QVariant& a) { return QVariant(a.toInt() + 1); });
  c.setMethodHandler("echo", "async", [](const QVariant& a) -> QCoro::Task<QVariant> {
    QTimer t;
    t.start(0);
    co_await t;  // answers on a later turn, like real native work
    co_return a.toString() + "!";
  });
  c.setSyncMethodHandler("echo", "refuse", [](const QVariant&) -> QVariant { throw PlatformFailure("bad", "no"); });
  c.setSyncMethodHandler("echo", "broken", [](const QVariant&) -> QVariant { throw std::logic_error("bug"); });

  EXPECT_EQ(call(c, "echo", "sync", 41), QVariant(42));
  EXPECT_EQ(call(c, "echo", "async", "hi"), QVariant("hi!"));

  try {
    call(c, "echo", "refuse");
    FAIL() << "expected PlatformFailure";
  } catch (const PlatformFailure& e) {
    EXPECT_EQ(e.code, "bad");
  }
  EXPECT_EQ(callOr(c, "echo", "refuse", false), QVariant(false));
  // Only "not there" and platform failures become neutral; a bug still surfaces.
  EXPECT_THROW(callOr(c, "echo", "broken", false), std::logic_error);

  // A null handler takes the registration away. Had the old one stayed, the call below would
  // answer 1, since empty arguments read as 0.
  c.setSyncMethodHandler("echo", "sync", nullptr);
  EXPECT_FALSE(c.hasMethodHandler("echo", "sync"));
  EXPECT_EQ(callOr(c, "echo", "sync", QVariant()), QVariant());
}

TEST(Channels, EventChannelWithoutHandlerIsAnEmptyStream) {
  Channels c;
  int events = 0, done = 0;
  // The subscription must be held in a variable: dropping it cancels it, as the inner scope below
  // shows.
  auto sub = c.listen("pobi/power/changes", {}, [&](const QVariant&) { ++events; }, {}, [&] { ++done; });
  EXPECT_EQ(done, 0);  // never during listen itself
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(sub.isActive());

  // Leaving before the end means no end is delivered.
  int lateDone = 0;
  {
    auto gone = c.listen("pobi/power/changes", {}, [](const QVariant&) {}, {}, [&] { ++lateDone; });
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(lateDone, 0);
}

TEST(Channels, EventChannelDeliversUntilCancelledOrEnded) {
  Channels c;
  EventSink sink;
  int cancels = 0;
  // The first callback runs on listen and the second on cancel. The sink is copied out so that the
  // test can play the native side.
  c.setStreamHandler("pobi/power/changes", {[&](const QVariant&, EventSink s) { sink = s; },
                                            [&](const QVariant&) { ++cancels; }});

  QVariantList seen;
  QStringList errors;
  int done = 0;
  auto sub = c.listen(
      "pobi/power/changes", {}, [&](const QVariant& v) { seen << v; },
      [&](const PlatformFailure& f) { errors << f.code; }, [&] { ++done; });
  sink.success(true);
  sink.error("E1", "oops");
  sink.success(false);
  EXPECT_EQ(seen, (QVariantList{true, false}));
  EXPECT_EQ(errors, QStringList{"E1"});

  // Cancelling twice must reach the handler once, hence a count of 1.
  sub.cancel();
  sub.cancel();
  EXPECT_EQ(cancels, 1);
  // The sink outlives its subscription, and what it sends after the cancel is dropped.
  sink.success(true);
  EXPECT_EQ(seen.size(), 2);
  EXPECT_FALSE(sink.isListening());

  // The native side ending the stream closes it without a cancel.
  auto second = c.listen("pobi/power/changes", {}, [&](const QVariant& v) { seen << v; }, {}, [&] { ++done; });
  sink.endOfStream();
  sink.success(true);
  // This 1 comes from the second stream alone: the cancelled first one reported no end.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(seen.size(), 2);
  second.cancel();
  EXPECT_EQ(cancels, 1);
}

}  // namespace
