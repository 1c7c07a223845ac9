// The realtime channel client end to end against an in-process gateway over the fixture's database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include "platform/backend/backend_client.h"
#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::run;

namespace {

// Handles events until the condition holds; false after the bound.
bool rtWaitUntil(const std::function<bool()>& done, int boundMs = 8000) {
  // The condition is tested before the time, so one that already holds returns true without
  // handling an event, and one that comes true in the last round still counts. The 50 bounds a
  // round of event handling in milliseconds, so the condition is looked at again between rounds.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Writes the row over a direct superuser connection, so the change reaches the client through the
// gateway and not through its own request. The commit has to come before the return: until then no
// other session can see the row. exec_params1 throws unless exactly one row comes back.
std::string rtInsertPause(const std::string& orgId) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  auto id = tx.exec_params1("insert into public.work_pauses (org_id) values ($1) returning id", orgId)[0].as<std::string>();
  tx.commit();
  return id;
}

// Records what a channel reports. callback() captures the address of the log it is called on, so
// statuses land in that object and not in a copy of it.
struct StatusLog {
  // Keeps the statuses in order and with repeats, so a test can check how many came as well as
  // which came last.
  QList<RealtimeSubscribeStatus> seen;
  QString lastError;
  RealtimeChannel::StatusCallback callback() {
    return [this](RealtimeSubscribeStatus s, const QString& error) {
      seen.append(s);
      lastError = error;
    };
  }
  // An empty log gives false; the check also keeps QList::last() from being called on an empty
  // list, which Qt does not allow.
  bool last(RealtimeSubscribeStatus s) const { return !seen.isEmpty() && seen.last() == s; }
};

class RealtimeClientLive : public ::testing::Test {
 protected:
  // The sign-in has run to its end before the client is handed out, so channels opened on it have
  // a session to join with.
  std::unique_ptr<BackendClient> signedIn(int port, const pobitest::TestMember& member) {
    auto client = std::make_unique<BackendClient>(QStringLiteral("http://127.0.0.1:%1").arg(port),
                                                  QString::fromStdString(pobitest::backendEnv().anonKey), nullptr);
    run(client->auth().signInWithPassword({.email = QString::fromStdString(member.email),
                                           .password = QString::fromStdString(member.password)}));
    return client;
  }
};

TEST_F(RealtimeClientLive, RowChangesFlowThroughATokenRefreshAndRemovalCloses) {
  auto& gateway = rttest::sharedGateway();
  auto org = pobitest::makeOrg({"admin"});
  auto client = signedIn(gateway.port(), org.admin());
  const QString orgId = QString::fromStdString(org.id);

  QList<PostgresChangePayload> changes;
  StatusLog status;
  auto* channel = client->channel(QStringLiteral("org-live-%1-1").arg(orgId));
  // The filter narrows the changes to the organisation made for this test, so rows of other tests
  // on the shared gateway do not count. The listener is chained before subscribe(), so it is in
  // place when the join goes out.
  channel->onPostgresChanges(PostgresChangeEvent::all, "public", "work_pauses", "org_id=eq." + orgId,
                             [&](const PostgresChangePayload& c) { changes.append(c); })
      .subscribe(status.callback());
  // Waits for whichever status comes first, not for subscribed: a refused join then fails on the
  // next line with its error text instead of using up the 8 seconds.
  ASSERT_TRUE(rtWaitUntil([&] { return !status.seen.isEmpty(); }));
  ASSERT_TRUE(status.last(RealtimeSubscribeStatus::subscribed)) << status.lastError.toStdString();

  // A refreshed session is handed to the joined channel, which keeps delivering.
  run(client->auth().refreshSession());
  // Inserted after the refresh has completed, so the delivery below shows that the channel works
  // with the new token.
  const std::string id = rtInsertPause(org.id);
  ASSERT_TRUE(rtWaitUntil([&] { return !changes.isEmpty(); }));
  EXPECT_EQ(changes[0].eventType, PostgresChangeEvent::insert);
  EXPECT_EQ(changes[0].table, QStringLiteral("work_pauses"));
  EXPECT_EQ(changes[0].newRecord.value("id").toString().toStdString(), id);
  // Still the one subscribed status: neither the refresh nor the delivery made the channel report
  // an error or a second join.
  EXPECT_EQ(status.seen.size(), 1);

  // Once the removal has been awaited, closed is already in the log and the channel is off the
  // client's list, so the checks need no wait loop.
  run(client->removeChannel(channel));
  EXPECT_TRUE(status.last(RealtimeSubscribeStatus::closed));
  EXPECT_TRUE(client->realtime().channels().isEmpty());
}

TEST_F(RealtimeClientLive, RefusedJoinIsAChannelErrorAndSilenceATimeOut) {
  auto& gateway = rttest::sharedGateway();
  auto org = pobitest::makeOrg({"admin"});
  auto client = signedIn(gateway.port(), org.admin());
  StatusLog refused;
  client->channel("nowhere")
      ->onPostgresChanges(PostgresChangeEvent::insert, "public", "no_such_table", {}, [](const auto&) {})
      .subscribe(refused.callback());
  // The table named in the listener does not exist, and that alone turns the join down: the same
  // sign-in joins in the test above.
  ASSERT_TRUE(rtWaitUntil([&] { return !refused.seen.isEmpty(); }));
  EXPECT_TRUE(refused.last(RealtimeSubscribeStatus::channelError));
  EXPECT_FALSE(refused.lastError.isEmpty());

  // A server that takes the connection and never answers: the time-out runs on the fake clock.
  QTcpServer mute;
  // Listening is enough for the TCP connection to come about, but nothing here answers the
  // websocket handshake, so the join cannot succeed or be refused.
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
  FakeClock clock;
  RealtimeClient silent(QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket").arg(mute.serverPort())), "key",
                        &clock);
  StatusLog timedOut;
  silent.channel("quiet")->subscribe(timedOut.callback(), 5000);
  // Real events must run until the client has connected, while its time-out stands still on the
  // fake clock. waitForNewConnection(0) does not block; it picks up a connection that the event
  // round has not yet reported.
  ASSERT_TRUE(rtWaitUntil([&] { return mute.hasPendingConnections() || mute.waitForNewConnection(0); }));
  // Pins the limit exactly: at 4999 ms nothing is reported, and one more millisecond makes 5000
  // and brings timedOut. No events are handled in between, so the callback runs inside advance().
  clock.advance(4999);
  EXPECT_TRUE(timedOut.seen.isEmpty());
  clock.advance(1);
  EXPECT_EQ(timedOut.seen, QList<RealtimeSubscribeStatus>{RealtimeSubscribeStatus::timedOut});
}

TEST_F(RealtimeClientLive, PresenceAndBroadcastBetweenTwoMembers) {
  auto& gateway = rttest::sharedGateway();
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m1 = org.admin();
  const auto& m2 = org.byRole("worker");
  auto c1 = signedIn(gateway.port(), m1);
  auto c2 = signedIn(gateway.port(), m2);
  const QString name = "presence:" + QString::fromStdString(org.id);
  auto options = [](const std::string& key) {
    // The member's id serves as presence key, which is why the join and leave callbacks below can
    // be matched against m1.id.
    return RealtimeChannelOptions{.isPrivate = true, .presenceKey = QString::fromStdString(key)};
  };

  StatusLog s1, s2;
  QStringList joins, leaves, waves;
  int syncs = 0;
  auto* ch1 = c1->channel(name, options(m1.id));
  ch1->subscribe(s1.callback());
  auto* ch2 = c2->channel(name, options(m2.id));
  // The second member's channel does the listening; ch1 has no listeners and just tracks and
  // sends. A broadcast arrives as a whole message, so the sent fields are read from its "payload"
  // object.
  ch2->onPresenceJoin([&](const QString& key, const auto&, const auto&) { joins << key; })
      .onPresenceLeave([&](const QString& key, const auto&, const auto&) { leaves << key; })
      .onPresenceSync([&] { ++syncs; })
      .onBroadcast("wave", [&](const QJsonObject& m) { waves << m.value("payload").toObject().value("from").toString(); })
      .subscribe(s2.callback());
  // Both members are joined before m1 tracks or sends, so what ch2 hears comes from the steps
  // below and not from the order of the joins.
  ASSERT_TRUE(rtWaitUntil([&] { return !s1.seen.isEmpty() && !s2.seen.isEmpty(); }));
  ASSERT_TRUE(s1.last(RealtimeSubscribeStatus::subscribed)) << s1.lastError.toStdString();
  ASSERT_TRUE(s2.last(RealtimeSubscribeStatus::subscribed)) << s2.lastError.toStdString();

  EXPECT_TRUE(run(ch1->track(QJsonObject{{"user_id", QString::fromStdString(m1.id)}, {"presence_mode", "away"}})));
  const QString key1 = QString::fromStdString(m1.id);
  // The true from track() is the answer on m1's connection. The news reaches m2 over another
  // connection and may come later, so it needs its own wait.
  ASSERT_TRUE(rtWaitUntil([&] { return joins.contains(key1); }));
  const auto state = ch2->presenceState();
  // The state maps a key to a list of entries; one track() call under this key gives a list of
  // one.
  ASSERT_EQ(state.value(key1).size(), 1);
  EXPECT_EQ(state.value(key1).first().value("presence_mode").toString(), QStringLiteral("away"));
  // The tracked object held just user_id and presence_mode, so presence_ref was added on the way.
  EXPECT_FALSE(state.value(key1).first().value("presence_ref").toString().isEmpty());
  EXPECT_GT(syncs, 0);

  EXPECT_TRUE(run(ch1->sendBroadcast("wave", QJsonObject{{"from", "m1"}})));
  ASSERT_TRUE(rtWaitUntil([&] { return !waves.isEmpty(); }));
  EXPECT_EQ(waves, QStringList{"m1"});

  EXPECT_TRUE(run(ch1->untrack()));
  ASSERT_TRUE(rtWaitUntil([&] { return leaves.contains(key1); }));
  // m2 never tracked itself, so nothing is left once m1 is gone, although both are still
  // subscribed.
  EXPECT_TRUE(ch2->presenceState().isEmpty());

  // Someone outside the organisation may not join its private channel.
  auto outsiderOrg = pobitest::makeOrg({"admin"});
  auto outsider = signedIn(gateway.port(), outsiderOrg.admin());
  StatusLog so;
  // The outsider is signed in, is an admin elsewhere and uses the right channel name, so the
  // refusal comes from not belonging to this organisation.
  outsider->channel(name, options(outsiderOrg.admin().id))->subscribe(so.callback());
  ASSERT_TRUE(rtWaitUntil([&] { return !so.seen.isEmpty(); }));
  EXPECT_TRUE(so.last(RealtimeSubscribeStatus::channelError));
}

TEST_F(RealtimeClientLive, ChannelErrorOnServerLossThenSubscribingAgainWorks) {
  auto org = pobitest::makeOrg({"admin"});
  // A gateway of its own instead of the shared one, because this test destroys it. The port is
  // kept, since the client goes on using the address it was built with.
  auto first = std::make_unique<rttest::RealtimeGateway>();
  const int port = first->port();
  auto client = signedIn(port, org.admin());
  const QString orgId = QString::fromStdString(org.id);
  QStringList ids;
  StatusLog status;
  auto* channel = client->channel("org-live-" + orgId + "-7");
  channel->onPostgresChanges(PostgresChangeEvent::insert, "public", "work_pauses", "org_id=eq." + orgId,
                             [&](const PostgresChangePayload& c) { ids << c.newRecord.value("id").toString(); })
      .subscribe(status.callback());
  ASSERT_TRUE(rtWaitUntil([&] { return status.last(RealtimeSubscribeStatus::subscribed); }));

  first.reset();  // the server goes away
  // Two entries by now: subscribed, then the status for the lost server.
  ASSERT_TRUE(rtWaitUntil([&] { return status.seen.size() == 2; }));
  EXPECT_TRUE(status.last(RealtimeSubscribeStatus::channelError));
  EXPECT_FALSE(client->realtime().isConnected());

  rttest::RealtimeGateway second(port);
  // Subscribes again without a callback. The third status still lands in the log, so the callback
  // from the first subscribe() stays in force.
  channel->subscribe();
  ASSERT_TRUE(rtWaitUntil([&] { return status.seen.size() == 3; }));
  ASSERT_TRUE(status.last(RealtimeSubscribeStatus::subscribed)) << status.lastError.toStdString();
  const std::string id = rtInsertPause(org.id);
  ASSERT_TRUE(rtWaitUntil([&] { return !ids.isEmpty(); }));
  // The row comes through the listener registered before the loss; it did not have to be added
  // again.
  EXPECT_EQ(ids, QStringList{QString::fromStdString(id)});
  run(client->removeChannel(channel));
}

}  // namespace
