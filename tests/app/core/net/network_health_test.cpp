/*
 * Tests how the app judges its connection from the outcome of requests. NetworkWatchClient wraps a
 * transport, picks a time limit for each request and tells NetworkHealth what happened, and the
 * health object holds one state: online, poor or offline. The first tests use a scripted transport
 * that answers at once, the probe test uses a clock moved by hand, and the last group uses real
 * sockets with short limits. In all of them an answer means online, a time-out means poor and a
 * failed connection means offline, while an unrelated error leaves the state as it was.
 */
#include "app/core/net/network_health.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/net/offline.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "tests/app/core/net/stall_server.h"

namespace {

using app::NetworkState;

// Shared by the waiting test and the running coroutine, so it lives in a shared_ptr: a request
// that outlasts its wait still has somewhere to write. When done is set, either response or error
// is filled.
struct SendOutcome {
  bool done = false;
  std::optional<pobi::HttpResponse> response;
  std::exception_ptr error;
  std::function<void()> onDone;
};

// The arguments are taken by value because they are moved or copied into the coroutine's frame,
// which can outlive the caller's expression. No exception of the request gets out; it is stored
// for the test to examine.
QCoro::Task<void> driveSend(std::shared_ptr<pobi::HttpTransport> client, pobi::HttpRequest request,
                            std::shared_ptr<SendOutcome> out) {
  try {
    out->response = co_await client->send(std::move(request));
  } catch (...) {
    out->error = std::current_exception();
  }
  // Set before the callback, so whoever is woken already sees a finished outcome.
  out->done = true;
  if (out->onDone) out->onDone();
}

// Runs the event loop until the request ends, at most `boundMs`.
std::shared_ptr<SendOutcome> sendAndWait(std::shared_ptr<pobi::HttpTransport> client, const QString& url,
                                         QByteArray method = "GET", int boundMs = 15000) {
  auto out = std::make_shared<SendOutcome>();
  pobi::HttpRequest request;
  request.method = std::move(method);
  request.url = QUrl(url);
  QEventLoop loop;
  // This holds a reference to a local loop, so it has to be cleared before the function returns.
  // Otherwise a request that ends after the time bound would call a loop that is gone.
  out->onDone = [&loop] { loop.quit(); };
  driveSend(std::move(client), std::move(request), out);
  // A scripted transport finishes inside the call above. Its quit comes before the loop runs and
  // has no effect, so entering exec then would wait for the whole bound.
  if (!out->done) {
    // The loop is the timer's context, so a timer still pending when the request ends is dropped
    // with the loop.
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  out->onDone = {};
  return out;
}

QString errorText(const SendOutcome& out) { return app::failureText(out.error); }

const app::AppLocalizations& en() {
  // Built on first use and kept to the end of the process, so the returned reference stays valid.
  static const auto texts = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
  return *texts;
}

// Answers from a function; records the last request it saw.
class ScriptedTransport : public pobi::HttpTransport {
 public:
  explicit ScriptedTransport(std::function<pobi::HttpResponse(const pobi::HttpRequest&)> answer)
      : answer_(std::move(answer)) {}
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // Recorded before the answer is made, so a test can look at the request even if the function
    // throws.
    last = request;
    // Nothing is awaited here, so the answer or exception is ready by the time the caller's first
    // co_await returns.
    co_return answer_(request);
  }
  pobi::HttpRequest last;

 private:
  std::function<pobi::HttpResponse(const pobi::HttpRequest&)> answer_;
};

// Every change of the state, in order.
struct Transitions {
  // The connection is bound to `context`, so it ends with this object. Changes made before it was
  // built are not recorded.
  explicit Transitions(app::NetworkHealth& health) {
    QObject::connect(&health.state, &app::NetworkStateValue::changed, &context,
                     [this](NetworkState s) { seen.push_back(s); });
  }
  QObject context;
  std::vector<NetworkState> seen;
};

TEST(RequestLimit, ByPathAndMethod) {
  struct Case {
    const char* method;
    const char* url;
    qint64 limitMs;
  };
  // Reading a stored object gets 60 s, while any other tested method on the object path gets 180
  // s. Functions get 100 s whatever the method, and the rest gets 20 s.
  const Case cases[] = {
      {"GET", "https://b.example/storage/v1/object/public/proofs/a.jpg", 60'000},
      {"GET", "https://b.example/storage/v1/object/sign/proofs/a.jpg?token=x", 60'000},
      {"POST", "https://b.example/storage/v1/object/proofs/a.jpg", 180'000},
      {"DELETE", "https://b.example/storage/v1/object/proofs", 180'000},
      {"POST", "https://b.example/functions/v1/ai-assistant", 100'000},
      {"GET", "https://b.example/functions/v1/share-in", 100'000},
      {"GET", "https://b.example/rest/v1/flats?select=id", 20'000},
      {"POST", "https://b.example/rest/v1/rpc/clock_in_v1", 20'000},
      {"POST", "https://b.example/auth/v1/token?grant_type=password", 20'000},
      // Only the path counts, not the query.
      {"GET", "https://b.example/rest/v1/flats?note=/functions/v1/", 20'000},
      // Storage calls outside the object path are ordinary requests.
      {"GET", "https://b.example/storage/v1/bucket", 20'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::requestLimitFor(QByteArray(c.method), QUrl(QString::fromUtf8(c.url))), c.limitMs)
        << c.method << " " << c.url;
  }
}

TEST(NetworkHealth, FailuresMoveTheStateByKind) {
  struct Case {
    const char* name;
    NetworkState from;
    std::exception_ptr failure;
    NetworkState to;
  };
  // A transport failure is told apart by its text, so the cases need wordings that real failures
  // carry.
  auto transport = [](const char* text) {
    return std::make_exception_ptr(pobi::TransportException(QString::fromUtf8(text)));
  };
  // The "timed out beats network down" case matches both kinds by its text, so it pins the order
  // in which they are tested. A server refusal leaves the state alone here, even though the server
  // must have answered. The last case throws a plain int, which has no message to read and must
  // still be handled.
  const Case cases[] = {
      {"time-out while offline", NetworkState::offline, std::make_exception_ptr(pobi::TimeoutException(20000)),
       NetworkState::poor},
      {"failed lookup while poor", NetworkState::poor, transport("SocketException: Failed host lookup: 'x'"),
       NetworkState::offline},
      {"other failure while poor", NetworkState::poor, std::make_exception_ptr(std::runtime_error("boom")),
       NetworkState::poor},
      {"server refusal while offline", NetworkState::offline,
       std::make_exception_ptr(pobi::PostgrestException(QStringLiteral("nope"), QStringLiteral("42501"))),
       NetworkState::offline},
      {"timed out beats network down", NetworkState::online,
       transport("SocketException: Connection timed out (Network is unreachable)"), NetworkState::poor},
      {"closed connection", NetworkState::online, transport("ClientException: Connection closed while receiving"),
       NetworkState::offline},
      {"crash reporter's noise list", NetworkState::online,
       std::make_exception_ptr(std::runtime_error("read: Connection reset by peer")), NetworkState::offline},
      {"not a std::exception", NetworkState::poor, std::make_exception_ptr(7), NetworkState::poor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so no state is carried over from the one before.
    app::NetworkHealth health;
    health.state.setValue(c.from);
    health.sawFailure(c.failure);
    EXPECT_EQ(health.state.value(), c.to);
  }
}

TEST(NetworkHealth, NotifiesOnlyOnChange) {
  app::NetworkHealth health;
  Transitions transitions(health);
  // The state starts as online, so this success is no change and must not be signalled; the list
  // below would otherwise begin with online.
  health.sawSuccess();
  health.sawFailure(pobi::TimeoutException(100));
  health.sawFailure(pobi::TimeoutException(100));
  health.sawFailure(std::runtime_error("unrelated"));
  health.sawSuccess();
  // Five reports make two signals: the second time-out repeats poor, and the unrelated error does
  // not touch the state.
  EXPECT_EQ(transitions.seen, (std::vector<NetworkState>{NetworkState::poor, NetworkState::online}));
  EXPECT_EQ(&app::NetworkHealth::instance(), &app::NetworkHealth::instance());
}

TEST(NetworkWatchClient, AnyAnswerIsOnlineAndTheLimitReachesTheTransport) {
  app::NetworkHealth health;
  health.state.setValue(NetworkState::offline);
  // A 503 is a failure for the caller but proves that the network works, so the state goes to
  // online.
  auto inner = std::make_shared<ScriptedTransport>([](const pobi::HttpRequest&) {
    pobi::HttpResponse r;
    r.status = 503;
    r.body = "busy";
    return r;
  });
  // The client gets a plain pointer to the health object, which therefore has to outlive it.
  auto client = std::make_shared<app::NetworkWatchClient>(inner, &health);
  const auto out = sendAndWait(client, QStringLiteral("https://b.example/functions/v1/admin-users"), "POST");
  ASSERT_TRUE(out->response);
  EXPECT_EQ(out->response->status, 503);
  EXPECT_EQ(out->response->body, QByteArray("busy"));
  EXPECT_EQ(health.state.value(), NetworkState::online);
  // The path is a function call, so the limit is 100 s, and it travels inside the request to the
  // transport that enforces it.
  EXPECT_EQ(inner->last.idleTimeoutMs, 100'000);
}

TEST(NetworkWatchClient, AFailureIsReportedThenRaisedUnchanged) {
  app::NetworkHealth health;
  // The path chooses the failure: a lookup error that concerns the network, or a logic error that
  // does not.
  auto inner = std::make_shared<ScriptedTransport>([](const pobi::HttpRequest& r) -> pobi::HttpResponse {
    if (r.url.path().contains(QLatin1String("lookup")))
      throw pobi::TransportException(QStringLiteral("SocketException: Failed host lookup: 'b.example'"));
    throw std::logic_error("not a network failure");
  });
  auto client = std::make_shared<app::NetworkWatchClient>(inner, &health);

  auto out = sendAndWait(client, QStringLiteral("https://b.example/lookup"));
  ASSERT_TRUE(out->error);
  // The exact type and text must survive the wrapper, because callers higher up choose their
  // message from them.
  EXPECT_THROW(std::rethrow_exception(out->error), pobi::TransportException);
  EXPECT_EQ(errorText(*out), QStringLiteral("SocketException: Failed host lookup: 'b.example'"));
  EXPECT_EQ(health.state.value(), NetworkState::offline);

  out = sendAndWait(client, QStringLiteral("https://b.example/rest/v1/flats"));
  EXPECT_THROW(std::rethrow_exception(out->error), std::logic_error);
  // Still offline from the first request; the logic error neither repairs nor worsens the state.
  EXPECT_EQ(health.state.value(), NetworkState::offline);
}

TEST(HealthProbe, AsksTheAuthHealthEndpointAndGivesUpAfterEightSeconds) {
  pobi::FakeClock clock;
  app::NetworkHealth health;
  health.state.setValue(NetworkState::offline);
  auto answering = std::make_shared<ScriptedTransport>([](const pobi::HttpRequest&) {
    pobi::HttpResponse r;
    r.status = 200;
    return r;
  });
  // The base address ends in a slash here and has none in the second half of the test; the checked
  // address must not get a double slash. The probe sets no state itself: the wrapped client
  // reports the answer.
  health.probe = app::healthProbe(std::make_shared<app::NetworkWatchClient>(answering, &health),
                                  QUrl(QStringLiteral("https://b.example/")), QStringLiteral("anon-key"), &clock);
  bool failed = false;
  // Probe and flag are passed as parameters, not captured, because this closure is a temporary
  // that dies at the end of the statement while a coroutine may still need them. The scripted
  // transport answers at once, so the flag can be checked straight away.
  [](auto probe, bool& failed) -> QCoro::Task<void> {
    try {
      co_await probe();
    } catch (...) {
      failed = true;
    }
  }(health.probe, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(answering->last.url, QUrl(QStringLiteral("https://b.example/auth/v1/health")));
  EXPECT_EQ(answering->last.header("apikey"), QByteArray("anon-key"));
  EXPECT_EQ(health.state.value(), NetworkState::online);

  // A transport that never answers: the probe gives up after 8 s on the clock.
  class Hanging : public pobi::HttpTransport {
   public:
    explicit Hanging(pobi::Clock& c) : clock(c) {}
    QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest) override {
      // Sleeps an hour on the test's clock, far beyond the probe's limit, and costs no real time.
      co_await clock.sleep(3'600'000);
      co_return pobi::HttpResponse{};
    }
    pobi::Clock& clock;
  };
  auto probe = app::healthProbe(std::make_shared<Hanging>(clock), QUrl(QStringLiteral("https://b.example")),
                                QStringLiteral("k"), &clock);
  // This coroutine is still suspended when the statement that starts it ends, so the outcome and
  // flag are shared pointers copied into its frame.
  auto outcome = std::make_shared<std::exception_ptr>();
  auto settled = std::make_shared<bool>(false);
  [](auto probe, auto outcome, auto settled) -> QCoro::Task<void> {
    try {
      co_await probe();
    } catch (...) {
      *outcome = std::current_exception();
    }
    *settled = true;
  }(probe, outcome, settled);
  // One millisecond short of the limit nothing has happened, and the next one ends the wait.
  // Together the two steps pin the limit exactly.
  clock.advance(app::kHealthProbeLimitMs - 1);
  EXPECT_FALSE(*settled);
  clock.advance(1);
  ASSERT_TRUE(*settled);
  EXPECT_THROW(std::rethrow_exception(*outcome), pobi::TimeoutException);
  clock.advance(3'600'000);  // let the abandoned request finish
}

// The real transport against real sockets, with short limits so the tests stay quick.
class NetworkWatchRealSockets : public ::testing::Test {
 protected:
  std::shared_ptr<app::NetworkWatchClient> client(qint64 limitMs) {
    // The third argument replaces the limits chosen by path, so a test can time out after 300 ms
    // and not after 20 s.
    return std::make_shared<app::NetworkWatchClient>(std::make_shared<pobi::QNetworkTransport>(), &health,
                                                     [limitMs](const pobi::HttpRequest&) { return limitMs; });
  }
  // Declared before transitions, which connects to it while being built; the members are destroyed
  // in reverse order.
  app::NetworkHealth health;
  Transitions transitions{health};
};

TEST_F(NetworkWatchRealSockets, RefusedConnectionIsOffline) {
  quint16 closedPort = 0;
  {
    // The system picks a free port, and leaving this block closes the listener again. That gives a
    // port number on which very probably nobody listens, so the connection is refused at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  const auto out = sendAndWait(client(5000), QStringLiteral("http://127.0.0.1:%1/rest/v1/flats").arg(closedPort));
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->error);
  EXPECT_TRUE(errorText(*out).contains(QLatin1String("SocketException: Connection refused"))) << errorText(*out).toStdString();
  EXPECT_TRUE(app::looksOffline(out->error));
  EXPECT_EQ(app::failureReason(en(), out->error), en().failOffline());
  // Exactly one change: the refusal is reported once and no state is passed through on the way.
  EXPECT_EQ(transitions.seen, std::vector<NetworkState>{NetworkState::offline});
}

TEST_F(NetworkWatchRealSockets, FailedNameLookupIsOffline) {
  // The .invalid ending is reserved and does not resolve. The wait of 30 s is longer than the
  // request's own 20 s, so the request ends by itself before the test stops waiting.
  const auto out = sendAndWait(client(20000), QStringLiteral("http://nonexistent.invalid/rest/v1/flats"), "GET", 30000);
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->error);
  EXPECT_TRUE(errorText(*out).contains(QLatin1String("Failed host lookup"))) << errorText(*out).toStdString();
  EXPECT_EQ(app::failureReason(en(), out->error), en().failOffline());
  EXPECT_EQ(health.state.value(), NetworkState::offline);
}

TEST_F(NetworkWatchRealSockets, SilentServerTimesOutAsPoor) {
  nettest::StallServer server(nettest::StallServer::Mode::silent);
  ASSERT_TRUE(server.isListening());
  // The state is moved away from online first, so the later step to poor is seen to come from
  // offline. This change is recorded too and is the first entry expected below.
  health.state.setValue(NetworkState::offline);
  const auto out = sendAndWait(client(300), server.url(QStringLiteral("/rest/v1/flats")));
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->error);
  try {
    std::rethrow_exception(out->error);
  } catch (const pobi::TimeoutException& e) {
    EXPECT_EQ(e.durationMs(), 300);
    // A time-out before any answer must read differently from one in the middle of a body, which
    // the next test covers.
    EXPECT_NE(e.message(), QStringLiteral("body stalled"));
  } catch (...) {
    ADD_FAILURE() << "expected a time-out, got " << errorText(*out).toStdString();
  }
  EXPECT_EQ(app::failureReason(en(), out->error), en().failTimeout());
  EXPECT_EQ(transitions.seen, (std::vector<NetworkState>{NetworkState::offline, NetworkState::poor}));
}

TEST_F(NetworkWatchRealSockets, StalledBodyFailsAfterTheHeadWasSeen) {
  nettest::StallServer server(nettest::StallServer::Mode::stallAfterHead);
  ASSERT_TRUE(server.isListening());
  health.state.setValue(NetworkState::offline);
  const auto out = sendAndWait(client(300), server.url(QStringLiteral("/storage/v1/object/proofs/a.jpg")));
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->error);
  // The 300 ms limit shows in the text as a duration with six decimals. The server did send its
  // head, so this message names the body.
  EXPECT_TRUE(errorText(*out).startsWith(QLatin1String("TimeoutException after 0:00:00.300000: body stalled")))
      << errorText(*out).toStdString();
  // The head put the state online; the stall made it poor.
  EXPECT_EQ(transitions.seen,
            (std::vector<NetworkState>{NetworkState::offline, NetworkState::online, NetworkState::poor}));
}

TEST_F(NetworkWatchRealSockets, TricklingBodyIsNeverCut) {
  // Twenty-five chunks 60 ms apart take about 1.5 s in all, longer than the 1 s idle limit; the wide
  // margin between the gaps and the limit keeps a busy machine from turning a gap into a stall.
  nettest::StallServer server(nettest::StallServer::Mode::trickle, 25, 16, 60);
  ASSERT_TRUE(server.isListening());
  const auto out = sendAndWait(client(1000), server.url(QStringLiteral("/storage/v1/object/proofs/a.jpg")));
  ASSERT_TRUE(out->done);
  // The limit counts the silence between chunks, not the whole transfer: each gap of 60 ms is well
  // below 1'000 ms, although the sum is above it.
  ASSERT_FALSE(out->error) << errorText(*out).toStdString();
  ASSERT_TRUE(out->response);
  EXPECT_EQ(out->response->status, 200);
  // 25 chunks of 16 bytes are 400 bytes; comparing the whole body shows that no chunk was lost or
  // repeated.
  EXPECT_EQ(out->response->body, QByteArray(25 * 16, 'y'));
  EXPECT_EQ(health.state.value(), NetworkState::online);
}

}  // namespace
