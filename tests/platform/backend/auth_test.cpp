/*
 * Drives the backend client's sign-in, refresh, update and sign-out against a scripted transport,
 * a fake clock and an in-memory session store. A test queues an answer or installs a handler, runs
 * the call to its end, then compares the request sent, the events raised, the session held and the
 * text stored. Answers must be set before the call that uses them. Time moves when a test advances
 * the clock, so expiry and timer refreshes happen at known seconds.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "platform/async/clock.h"
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::FakeTransport;
using pobitest::jsonResponse;
using pobitest::run;

namespace {

// A body that is not a JSON object gives an empty object, so a comparison with expected fields
// fails instead of crashing.
QJsonObject sentBody(const HttpRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Tokens carry their segments in the URL-safe alphabet without trailing "=", so the decoder under
// test has to cope with missing padding.
QString b64url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The last part is a fixed text, not a real signature; this suits tests that read claims without
// verifying the token.
QString tokenWith(const QJsonObject& claims) {
  return b64url(R"({"alg":"HS256","typ":"JWT"})") + "." + b64url(QJsonDocument(claims).toJson()) + ".sig";
}

// In seconds, as expires_at is, while the fake clock counts milliseconds. Expiries are written as
// offsets from it: + 3600 is an hour left, - 10 is already expired.
constexpr qint64 kStartSecs = 1'800'000'000;

// expires_in stays at 3600 whatever expiresAt says, so a test sets the session's real end through
// expiresAt alone.
QByteArray sessionJson(const QString& access, const QString& refresh, qint64 expiresAt, const QString& userId = "u1") {
  return QJsonDocument(QJsonObject{{"access_token", access},
                                   {"refresh_token", refresh},
                                   {"token_type", "bearer"},
                                   {"expires_in", 3600},
                                   {"expires_at", expiresAt},
                                   {"user", QJsonObject{{"id", userId}, {"email", "kim@example.test"}}}})
      .toJson(QJsonDocument::Compact);
}

// Holds what a client is built on, so several clients made in one test share the same clock,
// transport, store and event list. Clients are locals of the test body and are destroyed before
// these members, which their options and event callback refer to.
class AuthTest : public ::testing::Test {
 protected:
  // Pass false to keep the clock's refresh timer out of a test that moves time past the expiry.
  std::unique_ptr<BackendClient> makeClient(bool autoRefresh = true) {
    AuthOptions options;
    options.sessionStore = store;
    options.clock = &clock;
    options.autoRefreshToken = autoRefresh;
    auto c = std::make_unique<BackendClient>(QStringLiteral("http://backend.test"), QStringLiteral("anon-key"),
                                             transport, options);
    // Connected before the client is returned, so events raised by initialize() are recorded too.
    // The callback uses the fixture through this, which therefore has to outlive the client.
    QObject::connect(&c->auth(), &AuthClient::authStateChanged,
                     [this](const AuthState& s) { events.push_back(s); });
    return c;
  }

  // Leaves the client holding access-1 and refresh-1. The answer is queued first because the
  // request consumes it; the call also adds one request and one event to the shared lists.
  void signIn(BackendClient& c, qint64 expiresAt) {
    transport->answer(jsonResponse(200, sessionJson("access-1", "refresh-1", expiresAt)));
    run(c.auth().signInWithPassword({.email = "kim@example.test", .password = "pw"}));
  }

  [[nodiscard]] qint64 nowSecs() const { return clock.nowMs() / 1000; }

  FakeClock clock{kStartSecs * 1000};
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  std::shared_ptr<MemorySessionStore> store = std::make_shared<MemorySessionStore>();
  std::vector<AuthState> events;
};

TEST(AuthHelpers, PkceChallengeIsTheS256OfTheVerifier) {
  // Worked out apart: base64url without padding of the SHA-256 of the verifier's bytes.
  EXPECT_EQ(pkceChallengeFor("dBjftJeZ4CVP-mJ92K9qpgdgiQ4r2pGk1T3uDSCL3mA"),
            QStringLiteral("YJQTzVadbii8buybxsqGhUl_rQbEmG2baV7HekCz-mM"));
  // RFC 7636 sets 43 characters as the shortest verifier. Two calls must differ, since each
  // sign-in needs its own secret.
  const QString verifier = generatePkceVerifier();
  EXPECT_GE(verifier.size(), 43);
  EXPECT_NE(verifier, generatePkceVerifier());
}

TEST(AuthHelpers, TokenClaimsDecodeWithOrWithoutPadding) {
  const QJsonObject claims{{"session_id", "s-1"}, {"aal", "aal1"}, {"amr", QJsonArray{QJsonObject{{"method", "otp"}}}}};
  // Lengths that need one, two or no padding characters all decode.
  for (const QString& extra : {QString(), QStringLiteral("x"), QStringLiteral("xy")}) {
    // Each extra character lengthens the JSON by one byte, so the three rounds cover every
    // remainder modulo 3 and with it each padding case.
    QJsonObject c = claims;
    c.insert("pad", extra);
    const auto decoded = decodeJwtClaims(tokenWith(c));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->value("session_id").toString(), QStringLiteral("s-1"));
    EXPECT_EQ(decoded->value("amr").toArray().at(0).toObject().value("method").toString(), QStringLiteral("otp"));
  }
  // Three separate refusals: no second segment, a segment with characters outside the alphabet,
  // and valid JSON that is an array instead of an object.
  EXPECT_FALSE(decodeJwtClaims("no-dots").has_value());
  EXPECT_FALSE(decodeJwtClaims("a.%%%.c").has_value());
  EXPECT_FALSE(decodeJwtClaims("a." + b64url("[1,2]") + ".c").has_value());
}

TEST_F(AuthTest, PasswordSignInStoresTheSessionAndRestUsesItsToken) {
  auto client = makeClient();
  signIn(*client, kStartSecs + 3600);

  const HttpRequest& sent = transport->requests.at(0);
  EXPECT_EQ(sent.url.path(), QStringLiteral("/auth/v1/token"));
  EXPECT_EQ(QUrlQuery(sent.url).queryItemValue("grant_type"), QStringLiteral("password"));
  EXPECT_EQ(sentBody(sent), (QJsonObject{{"email", "kim@example.test"}, {"password", "pw"}}));
  EXPECT_EQ(sent.header("apikey"), QByteArray("anon-key"));

  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, AuthChangeEvent::signedIn);
  EXPECT_EQ(client->auth().currentUser()->id(), QStringLiteral("u1"));
  ASSERT_TRUE(store->get().has_value());
  EXPECT_EQ(QJsonDocument::fromJson(store->get()->toUtf8()).object().value("refresh_token").toString(),
            QStringLiteral("refresh-1"));

  // The query goes through the same client, so it must be signed with the session's access token
  // and not the anon key.
  run(client->from("flats").select().rows());
  EXPECT_EQ(transport->last().header("Authorization"), QByteArray("Bearer access-1"));
}

TEST_F(AuthTest, PhoneSignInSendsThePhone) {
  auto client = makeClient();
  transport->answer(jsonResponse(200, sessionJson("a", "r", kStartSecs + 3600)));
  run(client->auth().signInWithPassword({.phone = "+447700900123", .password = "pw"}));
  // The whole body is compared, so an unset email must be left out, not sent as an empty field.
  EXPECT_EQ(sentBody(transport->last()), (QJsonObject{{"phone", "+447700900123"}, {"password", "pw"}}));
}

TEST_F(AuthTest, EmailCodeThenExchangeUsesTheMatchingVerifier) {
  auto client = makeClient();
  transport->answer(jsonResponse(200, "{}"));
  // The client sends the challenge now and keeps the verifier behind it until the code is
  // exchanged.
  run(client->auth().signInWithOtp({.email = "kim@example.test", .shouldCreateUser = false,
                                    .data = QJsonObject{{"full_name", "Kim"}}}));
  const QJsonObject otp = sentBody(transport->last());
  EXPECT_EQ(transport->last().url.path(), QStringLiteral("/auth/v1/otp"));
  EXPECT_EQ(otp.value("create_user"), QJsonValue(false));
  EXPECT_EQ(otp.value("data").toObject().value("full_name").toString(), QStringLiteral("Kim"));
  EXPECT_EQ(otp.value("code_challenge_method").toString(), QStringLiteral("s256"));

  transport->answer(jsonResponse(200, sessionJson("a", "r", kStartSecs + 3600)));
  run(client->auth().exchangeCodeForSession("code-1"));
  const QJsonObject exchange = sentBody(transport->last());
  EXPECT_EQ(QUrlQuery(transport->last().url).queryItemValue("grant_type"), QStringLiteral("pkce"));
  EXPECT_EQ(exchange.value("auth_code").toString(), QStringLiteral("code-1"));
  // The verifier is random, so the test can't name it. Hashing the one sent in the exchange must
  // give the challenge sent earlier, which shows that both requests used the same verifier.
  EXPECT_EQ(pkceChallengeFor(exchange.value("code_verifier").toString()), otp.value("code_challenge").toString());
  EXPECT_EQ(events.back().event, AuthChangeEvent::signedIn);

  // The verifier is spent.
  EXPECT_THROW(run(client->auth().exchangeCodeForSession("code-2")), AuthException);
}

TEST_F(AuthTest, PhoneCodeAndVerificationKinds) {
  auto client = makeClient();
  transport->answer(jsonResponse(200, "{}"));
  // Shows the defaults: create_user is true, data is an empty object and the channel is sms. The
  // exact comparison also shows that a phone request carries no code challenge.
  run(client->auth().signInWithOtp({.phone = "+447700900123"}));
  EXPECT_EQ(sentBody(transport->last()),
            (QJsonObject{{"phone", "+447700900123"}, {"create_user", true}, {"data", QJsonObject{}}, {"channel", "sms"}}));

  transport->answer(jsonResponse(200, sessionJson("a", "r", kStartSecs + 3600)));
  run(client->auth().verifyOtp({.type = OtpType::sms, .token = "123456", .phone = "+447700900123"}));
  EXPECT_EQ(sentBody(transport->last()),
            (QJsonObject{{"type", "sms"}, {"token", "123456"}, {"phone", "+447700900123"}}));
  EXPECT_EQ(events.back().event, AuthChangeEvent::signedIn);

  transport->answer(jsonResponse(200, sessionJson("a2", "r2", kStartSecs + 3600)));
  // Recovery answers with a session like the other kinds, but the event differs, so listeners can
  // tell it from an ordinary sign-in.
  run(client->auth().verifyOtp({.type = OtpType::recovery, .token = "654321", .email = "kim@example.test"}));
  EXPECT_EQ(sentBody(transport->last()).value("type").toString(), QStringLiteral("recovery"));
  EXPECT_EQ(events.back().event, AuthChangeEvent::passwordRecovery);
  // Two-word kinds go to the service in snake case, so the enumerator's own spelling would not do.
  EXPECT_EQ(otpTypeName(OtpType::phoneChange), QStringLiteral("phone_change"));
  EXPECT_EQ(otpTypeName(OtpType::emailChange), QStringLiteral("email_change"));
}

// One failed answer and the exception it must become. The code is empty when the body has no
// error_code, and weak says whether the more specific weak-password type is expected.
struct AuthFailureCase {
  const char* name;
  int status;
  const char* body;
  const char* message;
  std::optional<QString> code;
  bool weak;
};

TEST_F(AuthTest, ServiceFailuresKeepMessageStatusAndCode) {
  // The message comes from msg, error_description or, when the body is not JSON, the raw text. In
  // the second row "invalid_grant" must not be taken for a code.
  const AuthFailureCase cases[] = {
      {"current shape", 400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})",
       "Invalid login credentials", QStringLiteral("invalid_credentials"), false},
      {"oauth shape", 400, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Not Found"})",
       "Invalid Refresh Token: Not Found", std::nullopt, false},
      {"rate limit", 429, R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"Too many"})", "Too many",
       QStringLiteral("over_email_send_rate_limit"), false},
      {"weak password", 422,
       R"({"code":422,"error_code":"weak_password","msg":"Password is too weak","weak_password":{"reasons":["length"]}})",
       "Password is too weak", QStringLiteral("weak_password"), true},
      {"not json", 500, "upstream failed", "upstream failed", std::nullopt, false},
  };
  auto client = makeClient();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport->answer(jsonResponse(c.status, c.body));
    try {
      run(client->auth().signInWithPassword({.email = "kim@example.test", .password = "x"}));
      // Without this line a call that wrongly succeeded would pass unnoticed. It does not throw,
      // so the remaining cases still run.
      ADD_FAILURE() << "expected a failure";
    } catch (const AuthException& e) {
      EXPECT_EQ(e.message, QString::fromLatin1(c.message));
      EXPECT_EQ(e.statusCode, QString::number(c.status));
      EXPECT_EQ(e.code, c.code);
      // The subclass is caught through its base, so the cast finds the real type; the other rows
      // must yield null here.
      EXPECT_EQ(dynamic_cast<const AuthWeakPasswordException*>(&e) != nullptr, c.weak);
    }
  }
  // Checked once after the loop: none of the failed sign-ins may leave a session or raise an
  // event.
  EXPECT_FALSE(client->auth().currentSession().has_value());
  EXPECT_TRUE(events.empty());
}

TEST_F(AuthTest, StoredSessionIsRestoredAtStartWithoutARequest) {
  // The store is filled before the client starts. The access token is a decodable one here because
  // currentClaims() below reads session_id out of it.
  store->set(QString::fromUtf8(sessionJson(tokenWith({{"session_id", "s-9"}}), "r", kStartSecs + 3600)));
  auto client = makeClient();
  run(client->initialize());
  EXPECT_TRUE(transport->requests.empty());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, AuthChangeEvent::initialSession);
  ASSERT_TRUE(events[0].session.has_value());
  EXPECT_EQ(client->auth().currentClaims()->value("session_id").toString(), QStringLiteral("s-9"));
}

TEST_F(AuthTest, ExpiredStoredSessionIsRefreshedOrDroppedAtStart) {
  // Ten seconds past its expiry, so the start has to refresh before it can report a session.
  store->set(QString::fromUtf8(sessionJson("old", "r-old", kStartSecs - 10)));
  auto client = makeClient();
  transport->answer(jsonResponse(200, sessionJson("new", "r-new", kStartSecs + 3600)));
  run(client->initialize());
  EXPECT_EQ(sentBody(transport->last()), (QJsonObject{{"refresh_token", "r-old"}}));
  EXPECT_EQ(QUrlQuery(transport->last().url).queryItemValue("grant_type"), QStringLiteral("refresh_token"));
  // The refresh comes first, so the initialSession event already carries the new token and no
  // listener sees the expired one there.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, AuthChangeEvent::tokenRefreshed);
  EXPECT_EQ(events[1].event, AuthChangeEvent::initialSession);
  EXPECT_EQ(events[1].session->accessToken, QStringLiteral("new"));

  // A refused refresh token ends the session for good.
  events.clear();
  // The first refresh stored new tokens, so the expired session is put back for a second client on
  // the same store.
  store->set(QString::fromUtf8(sessionJson("old", "r-old", kStartSecs - 10)));
  auto second = makeClient();
  transport->answer(jsonResponse(400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
  run(second->initialize());
  EXPECT_FALSE(second->auth().currentSession().has_value());
  EXPECT_FALSE(store->get().has_value());
  // The initial event still comes, with no session in it, so code waiting for the start gets its
  // answer.
  EXPECT_EQ(events.back().event, AuthChangeEvent::initialSession);
  EXPECT_FALSE(events.back().session.has_value());

  // Unreadable stored text is dropped.
  store->set("not json");
  auto third = makeClient();
  run(third->initialize());
  EXPECT_FALSE(store->get().has_value());
}

TEST_F(AuthTest, RefreshWithoutAnAnswerKeepsTheSession) {
  store->set(QString::fromUtf8(sessionJson("old", "r-old", kStartSecs - 10)));
  auto client = makeClient();
  // Throwing stands for no reply at all, unlike the 400 of a refused token. The refresh token may
  // still be good, so the session stays in memory and in the store.
  transport->answer([](const HttpRequest&) -> HttpResponse {
    throw TransportException("SocketException: Connection refused");
  });
  run(client->initialize());
  EXPECT_TRUE(client->auth().currentSession().has_value());
  EXPECT_TRUE(store->get().has_value());

  // A request then fails with the network's failure instead of going out unsigned.
  transport->answer([](const HttpRequest&) -> HttpResponse {
    throw TransportException("SocketException: Connection refused");
  });
  // The token is still expired, so the query needs a refresh first; that takes the second failing
  // answer, and its exception reaches the caller.
  EXPECT_THROW(run(client->from("flats").select().rows()), TransportException);
}

TEST_F(AuthTest, ClockTimerRefreshesOnceLessThanAMinuteRemains) {
  auto client = makeClient();
  signIn(*client, kStartSecs + 3600);
  std::vector<qint64> refreshedAt;
  // A handler replaces queued answers because the refresh starts inside advance(). Recording the
  // time of each call shows both when it ran and that it ran once.
  transport->handler = [&](const HttpRequest& r) {
    refreshedAt.push_back(nowSecs());
    EXPECT_EQ(sentBody(r), (QJsonObject{{"refresh_token", "refresh-1"}}));
    return jsonResponse(200, sessionJson("access-2", "refresh-2", nowSecs() + 3600));
  };

  // Stops 70 s before expiry, too early for a refresh. The next 30 s hold ticks at 3540, 3550 and
  // 3560: the first sees exactly 60 s left, which is not under 60, the second sees 50 and
  // refreshes, and the third finds a new hour.
  clock.advance((3600 - 70) * 1000);
  EXPECT_TRUE(refreshedAt.empty());
  clock.advance(30 * 1000);
  // The ticks come every 10 s; the first one with under 60 s left refreshes.
  ASSERT_EQ(refreshedAt.size(), 1u);
  EXPECT_EQ(refreshedAt[0], kStartSecs + 3550);
  EXPECT_EQ(client->auth().currentSession()->accessToken, QStringLiteral("access-2"));
  EXPECT_EQ(events.back().event, AuthChangeEvent::tokenRefreshed);

  // Signed out, the timer stops.
  transport->handler = [](const HttpRequest&) { return jsonResponse(204, ""); };
  // A tick that kept rescheduling itself would show up as a pending timer below.
  run(client->auth().signOut());
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AuthTest, ConcurrentRequestsWithAnExpiredTokenShareOneRefresh) {
  // Automatic refresh is off, so advancing 4000 s leaves the one-hour token 400 s past its end,
  // and the refresh has to come from the queries.
  auto client = makeClient(false);
  signIn(*client, kStartSecs + 3600);
  clock.advance(4000 * 1000);
  // Sign-in uses the same token path as refresh, so its request is removed before refreshes are
  // counted.
  transport->requests.clear();
  transport->yieldFirst = true;
  transport->handler = [this](const HttpRequest& r) {
    if (r.url.path() == QStringLiteral("/auth/v1/token")) return jsonResponse(200, sessionJson("fresh", "r2", nowSecs() + 3600));
    return jsonResponse(200, "[]");
  };

  auto both = [](BackendClient* c) -> QCoro::Task<void> {
    // Both queries are created before either is awaited so that they overlap; awaiting the first
    // before creating the second would run them in turn and prove nothing about sharing.
    auto a = c->from("flats").select().rows();
    auto b = c->from("tasks").select().rows();
    co_await a;
    co_await b;
  };
  run(both(client.get()));

  int refreshes = 0;
  for (const auto& r : transport->requests) {
    if (r.url.path() == QStringLiteral("/auth/v1/token")) ++refreshes;
    else EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer fresh"));
  }
  EXPECT_EQ(refreshes, 1);
  // One refresh and two queries. A second refresh would make it four, and the loop has checked
  // that both queries carry the new token.
  EXPECT_EQ(transport->requests.size(), 3u);
}

TEST_F(AuthTest, UpdateUserSendsOnlyWhatIsSetAndKeepsTheSession) {
  auto client = makeClient();
  signIn(*client, kStartSecs + 3600);
  // The answer is a bare user without tokens, so the client has to put it into the session it
  // already holds.
  transport->answer(jsonResponse(200, R"({"id":"u1","email":"kim@example.test","user_metadata":{"has_password":true}})"));
  const AuthUser user =
      run(client->auth().updateUser({.password = "new-pw", .data = QJsonObject{{"has_password", true}}}));
  EXPECT_EQ(transport->last().method, "PUT");
  EXPECT_EQ(transport->last().url.path(), QStringLiteral("/auth/v1/user"));
  EXPECT_EQ(transport->last().header("Authorization"), QByteArray("Bearer access-1"));
  // The exact match shows that the unset email is not sent, so an update of one field can't blank
  // another.
  EXPECT_EQ(sentBody(transport->last()), (QJsonObject{{"password", "new-pw"}, {"data", QJsonObject{{"has_password", true}}}}));
  EXPECT_TRUE(user.userMetadata().value("has_password").toBool());
  EXPECT_EQ(events.back().event, AuthChangeEvent::userUpdated);
  EXPECT_TRUE(client->auth().currentUser()->userMetadata().value("has_password").toBool());
  // The stored copy must change as well; otherwise the next start would restore the old metadata.
  EXPECT_TRUE(QJsonDocument::fromJson(store->get()->toUtf8()).object()["user"].toObject()["user_metadata"]
                  .toObject()["has_password"].toBool());
}

TEST_F(AuthTest, SignOutClearsTheDeviceEvenWhenTheServiceFails) {
  auto client = makeClient();
  signIn(*client, kStartSecs + 3600);
  transport->answer(jsonResponse(500, R"({"msg":"boom"})"));
  // The caller still learns of the failure, but the local session, the stored text and the
  // signedOut event are handled as for a success.
  EXPECT_THROW(run(client->auth().signOut(SignOutScope::global)), AuthException);
  EXPECT_EQ(QUrlQuery(transport->last().url).queryItemValue("scope"), QStringLiteral("global"));
  // The request needs the token of the session being ended, so that token has to be read before
  // the session is cleared.
  EXPECT_EQ(transport->last().header("Authorization"), QByteArray("Bearer access-1"));
  EXPECT_FALSE(client->auth().currentSession().has_value());
  EXPECT_FALSE(store->get().has_value());
  EXPECT_EQ(events.back().event, AuthChangeEvent::signedOut);

  // An already expired token on the service is no failure.
  signIn(*client, kStartSecs + 3600);
  transport->answer(jsonResponse(401, R"({"msg":"invalid JWT"})"));
  EXPECT_NO_THROW(run(client->auth().signOut()));
  EXPECT_FALSE(client->auth().currentSession().has_value());

  // Signed out already: nothing to send.
  const size_t before = transport->requests.size();
  run(client->auth().signOut());
  EXPECT_EQ(transport->requests.size(), before);
  // Unlike signOut(), which quietly does nothing without a session, an update can't be sent
  // unsigned and therefore throws.
  EXPECT_THROW(run(client->auth().updateUser({.password = "x"})), AuthSessionMissingException);
}

TEST_F(AuthTest, LateListenersLearnTheCurrentStateFirst) {
  auto client = makeClient();
  signIn(*client, kStartSecs + 3600);

  std::vector<AuthChangeEvent> seen;
  // The subscription is kept in a local because destroying it would end the listening before the
  // replay arrives.
  auto subscription = client->auth().onAuthStateChange().listen([&](const AuthState& s) { seen.push_back(s.event); });
  EXPECT_TRUE(seen.empty());  // the replay comes on a later turn
  clock.flush();
  QCoreApplication::processEvents();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], AuthChangeEvent::signedIn);

  // A newer event that arrives before the replay wins: no stale replay after it.
  std::vector<AuthChangeEvent> second;
  // Listens while signed in, then signs out before the loop turns, so the replay of signedIn is
  // still waiting when the new event comes.
  auto other = client->auth().onAuthStateChange().listen([&](const AuthState& s) { second.push_back(s.event); });
  transport->answer(jsonResponse(204, ""));
  run(client->auth().signOut());
  QCoreApplication::processEvents();
  // Comparing the whole list catches both a late signedIn and a repeated signedOut.
  EXPECT_EQ(second, std::vector<AuthChangeEvent>{AuthChangeEvent::signedOut});
  EXPECT_EQ(seen.back(), AuthChangeEvent::signedOut);
}

}  // namespace
