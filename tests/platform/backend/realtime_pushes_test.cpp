// Channel pushes against a scripted websocket server: every waiting push ends once, whatever ends it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

#include "platform/backend/realtime.h"

using namespace pobi;

namespace {

bool pushWaitUntil(const std::function<bool()>& done, int boundMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// Runs for the full 100 ms with no condition to end it early, so that a second, unwanted
// resumption gets the chance to show up in the counters.
void pushSettleEvents() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Accepts joins at once and holds every other push until the test answers it.
class ScriptedServer {
 public:
  ScriptedServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      // Holds one connection at a time: a new one replaces, and so deletes, the socket before it.
      // This lets a client connect again after a drop.
      peer_.reset(server_.nextPendingConnection());
      QObject::connect(peer_.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        // A join is answered at once with an empty list of change bindings. Messages on the topic
        // "phoenix", which Phoenix clients use for heartbeats, are dropped so they cannot shift
        // the indexes in held. What remains is stored in order of arrival.
        if (m.value("event").toString() == QLatin1String("phx_join"))
          reply(m, true, QJsonObject{{"postgres_changes", QJsonArray{}}});
        else if (m.value("topic").toString() != QLatin1String("phoenix"))
          held.append(m);
      });
    });
  }

  [[nodiscard]] QUrl url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket").arg(server_.serverPort()));
  }

  // Takes topic, ref and join_ref from the push itself; the ref is what ties the answer to one
  // push when several are waiting.
  void reply(const QJsonObject& push, bool ok, const QJsonObject& response = {}) {
    send(push.value("topic").toString(), "phx_reply",
         QJsonObject{{"status", ok ? "ok" : "error"}, {"response", response}}, push.value("ref"),
         push.value("join_ref"));
  }
  // Left out, ref and join_ref go out as JSON null. The close and error cases pass the join_ref of
  // a held push, so that the message belongs to the channel's current join.
  void send(const QString& topic, const QString& event, const QJsonObject& payload, const QJsonValue& ref = {},
            const QJsonValue& joinRef = {}) {
    const QJsonObject m{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", joinRef}};
    peer_->sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
  }
  // abort() cuts the connection without the websocket closing handshake, unlike an orderly close.
  void drop() { peer_->abort(); }

  QList<QJsonObject> held;

 private:
  QWebSocketServer server_{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
  // Declared after server_, so it is destroyed first. The server is the parent of its sockets and
  // would otherwise delete this one before the pointer does.
  std::unique_ptr<QWebSocket> peer_;
};

// How a push ended, and how many times its waiter came back.
struct Outcome {
  // A count and not a flag, so that a waiter coming back twice is seen.
  int resumed = 0;
  bool ok = false;
};

// Both parameters are taken by value and live in the coroutine's frame, so the push and the
// outcome stay valid after the caller has moved on. ok is written before resumed, so a non-zero
// count means that ok is final.
QCoro::Task<void> recordInto(QCoro::Task<bool> push, std::shared_ptr<Outcome> into) {
  const bool ok = co_await std::move(push);
  into->ok = ok;
  ++into->resumed;
}

struct InFlight {
  std::shared_ptr<Outcome> first = std::make_shared<Outcome>();
  std::shared_ptr<Outcome> second = std::make_shared<Outcome>();
  [[nodiscard]] bool ended() const { return first->resumed && second->resumed; }
};

class RealtimePushes : public ::testing::Test {
 public:
  RealtimeChannel* joined(const QString& name) {
    auto* channel = client_.channel(name);
    channel->subscribe();
    EXPECT_TRUE(pushWaitUntil([&] { return channel->state() == RealtimeChannel::State::joined; }));
    return channel;
  }
  // Two presence pushes on one channel, both held by the server.
  InFlight twoInFlight(RealtimeChannel* channel) {
    InFlight pushes;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Calling track() before untrack() makes held[0] the track push and held[1] the
    // untrack push, provided held was empty before.
    recordInto(channel->track(QJsonObject{{"n", 1}}), pushes.first);
    recordInto(channel->untrack(), pushes.second);
    EXPECT_TRUE(pushWaitUntil([&] { return server_.held.size() == 2; }));
    return pushes;
  }

  // The order of these members matters: client_ takes the server's address and the clock in its
  // initialiser, and is destroyed before both.
  ScriptedServer server_;
  FakeClock clock_;
  RealtimeClient client_{server_.url(), "key", &clock_};
};

TEST_F(RealtimePushes, TwoPushesOnOneChannelGetTheirOwnAnswersInEitherOrder) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "answered last first" : "answered in order");
    server_.held.clear();
    auto* channel = joined(reversed ? QStringLiteral("reversed") : QStringLiteral("in-order"));
    const InFlight pushes = twoInFlight(channel);
    const auto& first = pushes.first;
    const auto& second = pushes.second;
    const QJsonObject firstPush = server_.held[0], secondPush = server_.held[1];
    // Both answers in one write, so the client reads them together.
    if (reversed) {
      // The two answers differ so that a mix-up shows. If answers were matched by arrival, this
      // round would give first false and second true; matched by ref, first is true and second
      // false.
      server_.reply(secondPush, false);
      server_.reply(firstPush, true);
    } else {
      server_.reply(firstPush, true);
      server_.reply(secondPush, false);
    }
    ASSERT_TRUE(pushWaitUntil([&] { return pushes.ended(); }));
    pushSettleEvents();
    EXPECT_EQ(first->resumed, 1);
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(second->resumed, 1);
    EXPECT_FALSE(second->ok);
  }
}

TEST_F(RealtimePushes, WaitingPushesEndOnceWhenNoAnswerCanCome) {
  struct Case {
    const char* name;
    // The channel pointer is passed by reference so that the case that deletes the channel can set
    // the test's own pointer to null.
    std::function<void(RealtimePushes&, RealtimeChannel*&)> end;
  };
  const Case cases[] = {
      {"the client closes the socket", [](RealtimePushes& t, RealtimeChannel*&) { t.client_.disconnectSocket(); }},
      {"the server drops the connection", [](RealtimePushes& t, RealtimeChannel*&) { t.server_.drop(); }},
      {"the server closes the channel",
       [](RealtimePushes& t, RealtimeChannel*& ch) { t.server_.send(ch->topic(), "phx_close", {}, {}, t.server_.held[0].value("join_ref")); }},
      {"the server reports a channel error",
       [](RealtimePushes& t, RealtimeChannel*& ch) { t.server_.send(ch->topic(), "phx_error", {}, {}, t.server_.held[0].value("join_ref")); }},
      {"nothing answers in time", [](RealtimePushes& t, RealtimeChannel*&) { t.clock_.advance(RealtimeClient::kDefaultTimeoutMs); }},
      {"the channel leaves",
       [](RealtimePushes& t, RealtimeChannel*& ch) {
         // Leaving is a push too, the third one after track and untrack, so it sits at held[2]. It
         // is answered with ok, yet the two older pushes must still end with false.
         ch->unsubscribe();
         ASSERT_TRUE(pushWaitUntil([&] { return t.server_.held.size() == 3; }));
         t.server_.reply(t.server_.held[2], true);
       }},
      {"the channel is destroyed",
       [](RealtimePushes&, RealtimeChannel*& ch) {
         delete ch;
         ch = nullptr;
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.held.clear();
    // A new name for each case (room-1, room-2 and so on) gives a new channel on the same client.
    // After a case that lost the socket, joined() also has to bring the connection back.
    auto* channel = joined(QStringLiteral("room-%1").arg(++n));
    const InFlight pushes = twoInFlight(channel);
    const auto& first = pushes.first;
    const auto& second = pushes.second;
    // The fake clock moves in the time-out case alone, so in the other cases the pushes cannot
    // have ended by running out of time.
    c.end(*this, channel);
    ASSERT_TRUE(pushWaitUntil([&] { return pushes.ended(); }));
    pushSettleEvents();
    EXPECT_EQ(first->resumed, 1);
    EXPECT_FALSE(first->ok);
    EXPECT_EQ(second->resumed, 1);
    EXPECT_FALSE(second->ok);
    // A late answer finds nothing waiting.
    if (channel && client_.isConnected()) {
      server_.reply(server_.held[0], true);
      pushSettleEvents();
      EXPECT_EQ(first->resumed, 1);
    }
  }
}

}  // namespace
