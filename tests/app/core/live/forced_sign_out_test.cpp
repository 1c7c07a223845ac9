// The forced sign-out and the account check behind it, on fakes: who is signed out with which
// reason, and which refusals of the token do not count as a missing member.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/forced_sign_out.h"
#include "app/core/auth/profile_watchdog.h"
#include "app/core/auth/session_reset.h"
#include "app/core/auth/sign_out.h"
#include "app/core/orgs/org_memberships.h"
#include "tests/app/core/live/live_test_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::AuthUserExists;
using livetest::Event;

// Tests what happens when a member loses the account or the profile, at three levels: the forced
// sign-out, the account check it asks, and the watchdog that reloads the profile. SignOutRig
// shares its state objects with the fake coroutines, so a test can change an answer after the
// container is built. Its tests change the profile with next, pump the event loop, then read the
// stored reason and the counters. AccountCheck runs a BackendClient over a fake transport whose
// answers are queued in the order of the requests.
struct CheckState {
  AuthUserExists answer = AuthUserExists::unknown;
  int asked = 0;
  // Above zero, the check stays open until the fake clock has moved this far. It needs clock to be
  // set, which the rig does in its constructor.
  int holdMs = 0;
  pobi::Clock* clock = nullptr;
};

// The state is passed by value, so the suspended coroutine keeps its own share of it. The call is
// counted before the sleep, which makes a check still in progress visible, and the answer is read
// after it.
QCoro::Task<AuthUserExists> fakeCheck(std::shared_ptr<CheckState> s) {
  ++s->asked;
  if (s->holdMs > 0) co_await s->clock->sleep(s->holdMs);
  co_return s->answer;
}

struct SignOutState {
  int calls = 0;
  bool fails = false;
};

QCoro::Task<void> fakeSignOut(std::shared_ptr<SignOutState> s) {
  ++s->calls;
  // Thrown inside a coroutine, so the error reaches whoever awaits the sign-out, not the code that
  // merely starts it.
  if (s->fails) throw std::runtime_error("SocketException: Connection refused");
  co_return;
}

// The overrides capture this and the address of prefs, so the container is declared after the
// state they use and destroyed before it. The subscription comes last and is released first.
struct SignOutRig {
  pobi::FakeClock clock;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<CheckState> check = std::make_shared<CheckState>();
  std::shared_ptr<SignOutState> signOut = std::make_shared<SignOutState>();
  // Read anew at each load of the profile provider; an empty value stands for a missing row.
  std::optional<app::Profile> profile;
  QList<app::OrgMembership> memberships;
  std::vector<app::ForcedSignOutReason> reported;
  int restarts = 0;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep;

  explicit SignOutRig(std::optional<app::Profile> first) : profile(std::move(first)) {
    check->clock = &clock;
    pobi::ProviderContainer::Options o;
    o.clock = &clock;
    o.overrides = {
        app::sharedPreferencesProvider.overrideWithValue(&prefs),
        app::currentUserIdProvider.overrideWithValue(QStringLiteral("m1")),
        app::profileProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<app::ProfileValue> { co_return app::ProfileValue(profile); }),
        app::authUserExistsProvider.overrideWithValue([s = check] { return fakeCheck(s); }),
        app::signOutProvider.overrideWithValue([s = signOut] { return fakeSignOut(s); }),
        app::forcedSignOutReporterProvider.overrideWithValue(
            [this](app::ForcedSignOutReason r) { reported.push_back(r); }),
        app::myMembershipsProvider.overrideWith(
            [this](pobi::Ref&) -> QCoro::Task<QList<app::OrgMembership>> { co_return QList<app::OrgMembership>(memberships); }),
        app::restartSessionProvider.overrideWithValue([this] { ++restarts; }),
    };
    c = std::make_unique<pobi::ProviderContainer>(std::move(o));
    // Listening builds the forced sign-out provider and keeps it following the profile. Nothing
    // else in the rig reads it, so without this subscription no case would react.
    keep = c->listen(app::forcedSignOutProvider, [] {});
  }
  // The field is set before the invalidation, because the reload reads it, and flush carries the
  // reload out at once.
  void next(std::optional<app::Profile> now) {
    profile = std::move(now);
    c->invalidate(app::profileProvider);
    c->flush();
  }
  [[nodiscard]] std::optional<QString> storedReason() const { return prefs.getString("forced_sign_out_reason"); }
};

app::Profile active() { return livetest::member("m1", "o1"); }
// The same member and team as active(), so the active flag is the only difference the provider
// sees.
app::Profile inactive() { return livetest::member("m1", "o1", {{"active", false}}); }

TEST(ForcedSignOut, SignsOutTheDeactivatedAndTheRemovedOnlyWithItsReason) {
  // A deactivated row is enough for a sign-out. A vanished row needs the account to be gone as
  // well; if the account is there, the teams decide: none restarts the session, while two leave
  // everything alone. An unknown account changes nothing.
  struct Case {
    const char* what;
    // False means that no profile was ever loaded. Such a newcomer is not signed out even though
    // the account check would say no.
    bool seenBefore;
    bool deactivated;  // else the row is gone
    AuthUserExists account;
    int otherTeams;
    std::optional<QString> reason;
    int signOuts;
    int restarts;
  } cases[] = {
      {"deactivated", true, true, AuthUserExists::yes, 0, "inactive", 1, 0},
      {"row and account gone", true, false, AuthUserExists::no, 0, "removed", 1, 0},
      {"a newcomer without a profile", false, false, AuthUserExists::no, 0, std::nullopt, 0, 0},
      {"row gone, account there, no team left", true, false, AuthUserExists::yes, 0, std::nullopt, 0, 1},
      {"row gone, account there, other teams", true, false, AuthUserExists::yes, 2, std::nullopt, 0, 0},
      {"account cannot be asked", true, false, AuthUserExists::unknown, 0, std::nullopt, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SignOutRig rig(k.seenBefore ? std::optional(active()) : std::nullopt);
    rig.check->answer = k.account;
    for (int i = 0; i < k.otherTeams; ++i) rig.memberships << app::OrgMembership{.orgId = QString("t%1").arg(i)};
    rig.next(k.deactivated ? std::optional(inactive()) : std::nullopt);
    // Lets the account check, the membership load and the sign-out finish before anything is
    // compared.
    livetest::pump();
    EXPECT_EQ(rig.storedReason(), k.reason);
    EXPECT_EQ(rig.signOut->calls, k.signOuts);
    EXPECT_EQ(rig.restarts, k.restarts);
    EXPECT_EQ(rig.reported.size(), size_t(k.signOuts));
    // The account is asked about only when a profile seen earlier has vanished. Deactivation is
    // already plain from the row, and a newcomer has lost nothing.
    EXPECT_EQ(rig.check->asked, !k.deactivated && k.seenBefore ? 1 : 0);
  }
}

TEST(ForcedSignOut, OneAccountCheckAtATimeAndAFailedSignOutTakesTheReasonBack) {
  SignOutRig rig(active());
  rig.check->answer = AuthUserExists::no;
  // Keeps the first check open while the second missing profile arrives, so a second check running
  // beside it would raise asked to 2.
  rig.check->holdMs = 1'000;
  rig.signOut->fails = true;
  rig.next(std::nullopt);
  rig.next(std::nullopt);
  EXPECT_EQ(rig.check->asked, 1);
  rig.clock.advance(1'000);
  livetest::pump();
  EXPECT_EQ(rig.signOut->calls, 1);
  // The reason must not outlive a sign-out that failed, or it would be stored for a member who
  // still has a session.
  EXPECT_EQ(rig.storedReason(), std::nullopt) << "still signed in: no reason to explain";
  // The reporter has heard the reason all the same; only the stored copy is withdrawn.
  ASSERT_EQ(rig.reported.size(), 1u);
  EXPECT_EQ(rig.reported[0], app::ForcedSignOutReason::removed);

  // The check is free again for the next state.
  rig.next(std::nullopt);
  // A count of 2 shows that the guard against parallel checks was released even though the
  // sign-out threw.
  EXPECT_EQ(rig.check->asked, 2);
}

// The account check against a scripted authentication service.
class AccountCheck : public ::testing::Test {
 protected:
  // In seconds, as in expires_at, while the fake clock takes milliseconds, hence the factor 1000
  // below. The sessions expire 3600 seconds later, so a refresh in these tests comes from a
  // refused token, not from its age.
  static constexpr qint64 kNowSecs = 1'800'000'000;
  void SetUp() override {
    pobi::AuthOptions o;
    o.clock = &clock;
    // A background refresh would take a scripted answer meant for another request and upset the
    // request counts.
    o.autoRefreshToken = false;
    client = std::make_unique<pobi::BackendClient>("http://backend.test", "anon", transport, o);
    transport->answer(pobitest::jsonResponse(200, session("access-1", "refresh-1")));
    pobitest::run(client->auth().signInWithPassword({.email = "kim@example.test", .password = "pw"}));
  }
  static QByteArray session(const QString& access, const QString& refresh) {
    return QJsonDocument(QJsonObject{{"access_token", access},
                                     {"refresh_token", refresh},
                                     {"expires_in", 3600},
                                     {"expires_at", kNowSecs + 3600},
                                     {"user", QJsonObject{{"id", "m1"}}}})
        .toJson(QJsonDocument::Compact);
  }
  // The status alone does not decide: 403 with user_not_found means the member is gone, while 403
  // with session_not_found leads to a refresh first.
  static pobi::HttpResponse refusal(int status, const char* code) {
    return pobitest::jsonResponse(status, QJsonDocument(QJsonObject{{"code", status}, {"error_code", code}, {"msg", code}})
                                              .toJson(QJsonDocument::Compact));
  }
  static pobi::HttpResponse user() { return pobitest::jsonResponse(200, R"({"id":"m1"})"); }
  // Used only in the failure message, to show which requests were really made.
  QStringList paths() const {
    QStringList out;
    for (const auto& r : transport->requests) out << r.url.path() + (r.url.query().isEmpty() ? "" : "?" + r.url.query());
    return out;
  }

  pobi::FakeClock clock{kNowSecs * 1000};
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  std::unique_ptr<pobi::BackendClient> client;
};

TEST_F(AccountCheck, ARefusedTokenIsRefreshedAndAskedAgainBeforeTheMemberCountsAsGone) {
  // The request count shows the path taken: 1 when the first answer settles it, 2 when the refresh
  // itself is refused, 3 when the refresh works and the user is asked for again. Only a fresh
  // token refused as well turns the session error into a no.
  struct Case {
    const char* what;
    std::vector<pobi::HttpResponse> answers;
    AuthUserExists expected;
    int requests;
  } cases[] = {
      {"found", {user()}, AuthUserExists::yes, 1},
      {"the service says the user is gone", {refusal(403, "user_not_found")}, AuthUserExists::no, 1},
      {"expired token, fresh one finds the user",
       {refusal(401, "bad_jwt"), pobitest::jsonResponse(200, session("access-2", "refresh-2")), user()},
       AuthUserExists::yes, 3},
      {"revoked session that cannot be refreshed",
       {refusal(403, "session_not_found"), refusal(400, "refresh_token_not_found")}, AuthUserExists::unknown, 2},
      {"a fresh token refused too",
       {refusal(403, "session_not_found"), pobitest::jsonResponse(200, session("access-2", "refresh-2")),
        refusal(403, "session_not_found")},
       AuthUserExists::no, 3},
      {"a server failure", {refusal(500, "unexpected_failure")}, AuthUserExists::unknown, 1},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Signs in again with a new client, because the case before may have replaced or lost the
    // session.
    SetUp();
    // Drops the sign-in that SetUp has just made, so only the requests of the check are counted.
    transport->requests.clear();
    for (auto& a : k.answers) transport->answer(a);
    EXPECT_EQ(pobitest::run(app::authUserExistsOn(&client->auth())), k.expected);
    EXPECT_EQ(int(transport->requests.size()), k.requests) << paths().join(" ").toStdString();
  }

  transport->requests.clear();
  transport->answer([](const pobi::HttpRequest&) -> pobi::HttpResponse {
    // A connection that fails says nothing about the member, so the result is unknown and not no.
    throw pobi::TransportException("SocketException: Connection refused");
  });
  EXPECT_EQ(pobitest::run(app::authUserExistsOn(&client->auth())), AuthUserExists::unknown);
  pobitest::run(client->auth().signOut());
  EXPECT_EQ(pobitest::run(app::authUserExistsOn(&client->auth())), AuthUserExists::unknown) << "no session";
}

TEST(ProfileWatchdog, ReloadsOnVisibleChangesAndDeletionsAndLetsBookkeepingPass) {
  pobi::FakeClock clock;
  auto feed = std::make_shared<livetest::FakeFeed>();
  int loads = 0;
  // Captured by reference in the override, so the later reset takes effect once the provider is
  // invalidated.
  std::optional<QString> uid = QStringLiteral("m1");
  pobi::ProviderContainer::Options o;
  o.clock = &clock;
  o.overrides = {app::liveFeedProvider.overrideWithValue(feed),
                 app::currentUserIdProvider.overrideWith([&uid](pobi::Ref&) { return uid; }),
                 app::profileProvider.overrideWith([&loads](pobi::Ref&) -> QCoro::Task<app::ProfileValue> {
                   ++loads;
                   co_return livetest::member("m1", "o1", {{"full_name", "Kim"}});
                 })};
  pobi::ProviderContainer c(std::move(o));
  // Keeps the profile loaded, which gives the first of the counted loads and lets each
  // invalidation lead to a new one.
  pobi::Subscription profile = c.listen(app::profileProvider, [] {});
  pobi::Subscription keep = c.listen(app::profileWatchdogProvider, [] {});
  ASSERT_EQ(feed->opened.size(), 1u);
  auto& ch = feed->last();
  EXPECT_TRUE(ch.topic().startsWith("own-profile-m1-"));
  ASSERT_EQ(ch.listeners.size(), 2u);
  // The first listener is limited to the member's own row; the second is there for deletions.
  EXPECT_EQ(ch.listeners[0].filter, "id=eq.m1");
  EXPECT_EQ(ch.listeners[1].event, Event::remove);

  const QJsonObject row{{"id", "m1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Kim"}};
  // Differs from the loaded profile in last_seen_at alone, so the event arrives but loads stays at
  // 1.
  QJsonObject seen = row;
  seen.insert("last_seen_at", "2024-01-01T10:00:00Z");
  ch.send("profiles", Event::update, seen);
  c.flush();
  EXPECT_EQ(loads, 1) << "a change of bookkeeping columns reloads nothing";
  QJsonObject renamed = row;
  renamed.insert("full_name", "Kim Lee");
  ch.send("profiles", Event::update, renamed);
  c.flush();
  EXPECT_EQ(loads, 2);
  // The deletion carries nothing but the id, so the reload cannot depend on comparing the other
  // columns.
  ch.send("profiles", Event::remove, {{"id", "m1"}});
  c.flush();
  EXPECT_EQ(loads, 3);

  // A dropped channel joins again, with a new topic.
  ch.report(livetest::Status::channelError);
  // Advances by exactly the rejoin delay, so a watchdog that waited any longer would fail the next
  // line.
  clock.advance(app::kOwnProfileRejoinMs);
  ASSERT_EQ(feed->opened.size(), 2u);
  EXPECT_TRUE(feed->opened[0]->removed);
  EXPECT_NE(feed->opened[1]->topic(), feed->opened[0]->topic());

  // Signed out: no channel.
  uid.reset();
  c.invalidate(app::currentUserIdProvider);
  c.flush();
  EXPECT_TRUE(feed->last().removed);
  // Still 2: the old channel was closed and no third was opened for a missing user.
  EXPECT_EQ(feed->opened.size(), 2u);
}

}  // namespace
