// The report address, the envelope on the wire, and what the client adds to or drops from events.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "platform/crash/crash_client.h"
#include "tests/platform/crash/crash_test_support.h"

using namespace pobi;
using crashtest::RecordingSender;
using crashtest::SentEnvelope;

namespace {

TEST(Dsn, ParsesAddressesIntoEnvelopeUrlAndAuthHeader) {
  struct Case {
    const char* dsn;
    const char* envelope;
  } cases[] = {
      {"https://abc123@o1.reports.example/42", "https://o1.reports.example/api/42/envelope/"},
      {"http://k@127.0.0.1:54321/1", "http://127.0.0.1:54321/api/1/envelope/"},
      {"https://k@host.example/sub/path/7/", "https://host.example/sub/path/api/7/envelope/"},
  };
  for (const auto& c : cases) {
    const Dsn d = Dsn::parse(c.dsn);
    EXPECT_EQ(d.envelopeUrl().toString(), c.envelope) << c.dsn;
  }
  EXPECT_EQ(Dsn::parse("https://abc123@host/42").authHeader(),
            "Sentry sentry_version=7, sentry_key=abc123, sentry_client=pobi/1.0");

  // In order: empty, not a URL, a scheme that is neither http nor https, no key, no project, no
  // host. parse throws for each one, while tryParse answers with nothing.
  for (const char* bad : {"", "not a url", "ftp://k@host/1", "https://host.example/1", "https://k@host.example/",
                          "https://k@/1"}) {
    EXPECT_THROW(Dsn::parse(bad), DsnError) << bad;
    EXPECT_FALSE(Dsn::tryParse(bad)) << bad;
  }
}

TEST(Envelope, HeaderItemAndEventLines) {
  CrashEvent event;
  event.eventId = newEventId();
  event.environment = "production";
  event.userId = "member-1";
  event.tags = {{"pobi.what", "save flat"}, {"role", "admin"}};
  // The frames are listed innermost first here; the envelope must carry them the other way round.
  event.exceptions.push_back({"SocketException", "SocketException: Connection refused", {"inner()", "outer()"}});
  event.message = "it broke";
  Breadcrumb crumb;
  crumb.type = "http";
  crumb.data.insert("url", "http://h/rest/v1/flats");
  event.breadcrumbs.push_back(crumb);

  const Dsn dsn = Dsn::parse("http://key@127.0.0.1:9/3");
  // A fixed time makes sent_at predictable down to the millisecond: 1'700'000'000'123 ms after the
  // epoch is 22:13:20.123 on 2023-11-14.
  const QByteArray raw = buildEnvelope(event, dsn, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
  ASSERT_TRUE(raw.endsWith('\n'));
  const SentEnvelope e = crashtest::readEnvelope({}, {}, raw);

  EXPECT_EQ(event.eventId.size(), 32);
  EXPECT_EQ(e.header.value("event_id").toString(), event.eventId);
  EXPECT_EQ(e.header.value("sent_at").toString(), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(e.header.value("dsn").toString(), "http://key@127.0.0.1:9/3");
  EXPECT_EQ(e.item.value("type").toString(), "event");
  // The length counts the bytes of the event line without its newline, which split has removed. A
  // reader that trusts a wrong length would cut the event short or run past it.
  EXPECT_EQ(e.item.value("length").toInt(), raw.split('\n')[2].size());

  const QJsonObject& ev = e.event;
  EXPECT_EQ(ev.value("event_id").toString(), event.eventId);
  EXPECT_EQ(ev.value("platform").toString(), "native");
  EXPECT_EQ(ev.value("level").toString(), "error");
  EXPECT_EQ(ev.value("environment").toString(), "production");
  EXPECT_EQ(ev.value("user").toObject().value("id").toString(), "member-1");
  EXPECT_EQ(crashtest::tag(ev, "pobi.what"), "save flat");
  EXPECT_EQ(ev.value("message").toObject().value("formatted").toString(), "it broke");
  const QJsonObject ex = ev.value("exception").toObject().value("values").toArray().at(0).toObject();
  EXPECT_EQ(ex.value("type").toString(), "SocketException");
  EXPECT_EQ(ex.value("value").toString(), "SocketException: Connection refused");
  const QJsonArray frames = ex.value("stacktrace").toObject().value("frames").toArray();
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames.at(0).toObject().value("function").toString(), "outer()");  // outermost first
  const QJsonArray crumbs = ev.value("breadcrumbs").toObject().value("values").toArray();
  ASSERT_EQ(crumbs.size(), 1);
  EXPECT_EQ(crumbs.at(0).toObject().value("data").toObject().value("url").toString(), "http://h/rest/v1/flats");

  // Type, value and message joined by spaces. A beforeSend filter can match on this text, as a
  // later test does.
  EXPECT_EQ(event.searchText(), "SocketException SocketException: Connection refused it broke");
}

// Clients made here share the fixture's sent vector, which outlives them because each is a local
// of the test body.
class CrashClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<CrashClient> make(CrashOptions options) {
    // Fills in an address only when the test gave none. A client meant to have no address
    // therefore has to be built without make().
    if (options.dsn.isEmpty()) options.dsn = "http://pk@127.0.0.1:1/5";
    return std::make_unique<CrashClient>(std::move(options), std::make_unique<RecordingSender>(&sent));
  }
  std::vector<SentEnvelope> sent;
};

TEST_F(CrashClientTest, ScopeUserTagsAndTrailGoWithEveryEventAndEventTagsWin) {
  auto client = make({.environment = "staging", .maxBreadcrumbs = 2});
  // The recording sender answers during the send itself, so the spy must be connected before the
  // first capture or it would miss the signal.
  QSignalSpy delivered(client.get(), &CrashClient::eventSent);
  client->configureScope([](CrashScope& s) {
    s.userId = "u1";
    s.tags["role"] = "worker";
    s.tags["pobi.what"] = "scope value";
  });
  // Three crumbs for two places: "one" is pushed out, and "two" and "three" remain in that order.
  for (const char* m : {"one", "two", "three"}) client->addBreadcrumb(Breadcrumb{.message = m});

  // The tag given here also exists in the scope. The event's value wins for this event, while
  // "role" still comes from the scope.
  const QString id = client->captureException({"StateError", "Bad state: x", {}}, {{"pobi.what", "slow query: a"}});
  ASSERT_EQ(sent.size(), 1u);
  const SentEnvelope& e = sent[0];
  EXPECT_EQ(e.url.toString(), "http://127.0.0.1:1/api/5/envelope/");
  EXPECT_EQ(e.auth, "Sentry sentry_version=7, sentry_key=pk, sentry_client=pobi/1.0");
  EXPECT_EQ(e.event.value("event_id").toString(), id);
  EXPECT_EQ(e.event.value("environment").toString(), "staging");
  EXPECT_EQ(e.event.value("user").toObject().value("id").toString(), "u1");
  EXPECT_EQ(crashtest::tag(e.event, "role"), "worker");
  EXPECT_EQ(crashtest::tag(e.event, "pobi.what"), "slow query: a");
  const QJsonArray crumbs = e.event.value("breadcrumbs").toObject().value("values").toArray();
  ASSERT_EQ(crumbs.size(), 2);  // the oldest fell off
  EXPECT_EQ(crumbs.at(0).toObject().value("message").toString(), "two");
  ASSERT_EQ(delivered.size(), 1);
  EXPECT_EQ(delivered[0][0].toString(), id);
  // 200 is the status RecordingSender reports unless told otherwise.
  EXPECT_EQ(delivered[0][1].toInt(), 200);

  // Event tags stay with their event.
  client->captureMessage("later");
  // The override was not written back into the scope, so the next event shows the scope's own
  // value again.
  EXPECT_EQ(crashtest::tag(sent.back().event, "pobi.what"), "scope value");
  EXPECT_EQ(sent.back().event.value("level").toString(), "info");
}

TEST_F(CrashClientTest, BeforeSendDropsOrRewritesAndNothingIsSentWithoutAddress) {
  // The hook gets its own copy of the event: an empty answer drops it, and a returned event is
  // sent with whatever changes were made.
  auto client = make({.beforeSend = [](CrashEvent e) -> std::optional<CrashEvent> {
    if (e.searchText().contains("drop me")) return std::nullopt;
    e.tags["seen"] = "yes";
    return e;
  }});
  QSignalSpy dropped(client.get(), &CrashClient::eventDropped);
  // A dropped event answers with an empty id and one eventDropped signal, so a caller can tell
  // that there is no report to refer to.
  EXPECT_TRUE(client->captureMessage("please drop me").isEmpty());
  EXPECT_EQ(dropped.size(), 1);
  EXPECT_FALSE(client->captureMessage("keep").isEmpty());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(crashtest::tag(sent[0].event, "seen"), "yes");

  // Built directly because make() would supply an address. An empty address means switched off,
  // not an error.
  CrashClient off(CrashOptions{});
  EXPECT_FALSE(off.isActive());
  EXPECT_TRUE(off.captureMessage("anything").isEmpty());

  auto none = make({.sampleRate = 0.0});
  EXPECT_TRUE(none->captureMessage("sampled out").isEmpty());
  // Still only the "keep" event from before: neither the client without an address nor the one
  // with rate 0 added an envelope.
  EXPECT_EQ(sent.size(), 1u);

  // An address that is present but has no key fails at construction, unlike an empty one.
  EXPECT_THROW(CrashClient(CrashOptions{.dsn = "https://nokey.example/1"}), DsnError);
}

// The hub is shared by the whole process, so this test expects to find it off and must leave it
// off.
TEST(CrashHub, OffUntilStartedAndToolkitWarningsBecomeBreadcrumbs) {
  EXPECT_EQ(crashHub(), nullptr);
  addCrashBreadcrumb(Breadcrumb{.message = "nowhere"});  // no reporter: nothing happens

  std::vector<SentEnvelope> sent;
  // A failed start must leave no half-made hub behind, which the next line checks.
  EXPECT_THROW(startCrashHub(CrashOptions{.dsn = "bad"}), DsnError);
  EXPECT_EQ(crashHub(), nullptr);
  CrashClient* hub = startCrashHub(CrashOptions{.dsn = "http://k@127.0.0.1:1/1"},
                                   std::make_unique<RecordingSender>(&sent));
  ASSERT_EQ(crashHub(), hub);
  // Goes through Qt's message handling, which the running hub listens to. The warning becomes a
  // crumb; the debug line after it does not.
  qWarning("disk is nearly full");
  qDebug("chatter");
  // A copy of the scope, so the checks below look at one fixed state.
  const CrashScope scope = hub->scope();
  ASSERT_EQ(scope.breadcrumbs.size(), 1u);
  EXPECT_EQ(scope.breadcrumbs.front().message, "disk is nearly full");
  EXPECT_EQ(scope.breadcrumbs.front().level, "warning");

  // Stops the hub while sent is still alive, since the hub's sender holds a bare pointer to it.
  stopCrashHub();
  EXPECT_EQ(crashHub(), nullptr);
  qWarning("after stop");  // the previous handler is back; nothing to record into
}

}  // namespace
