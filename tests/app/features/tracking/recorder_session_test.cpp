// The recorder's watch of the sign-in: which sign-outs reach crash reporting, once per refused
// refresh token, with what sentence; and what the device keeps of the refused tokens.
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_out.h"
#include "app/core/domain/tracking/data/recorder_session.h"
#include "app/core/env/app_config.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/util/fnv_hash.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"
#include "tests/platform/crash/crash_test_support.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::describeSignOut;
using pobi::AuthChangeEvent;
using pobi::SignOutReason;

// This has to match the reported label word for word, because reports() keeps just the envelopes
// that carry it.
const QString kLabel = QStringLiteral("backend signed the app out");
const QString kTail = QStringLiteral(" — the worker has been sent to the login screen");

// Runs the sign-in watch in a provider container, with crash reports caught in `sent` instead of
// going out. A test calls watch() once, sends sign-in states through say(), and reads the
// resulting sentences from reports().
struct SessionWatch : ::testing::Test {
  std::vector<crashtest::SentEnvelope> sent;
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::FakeClock clock{QDateTime::currentMSecsSinceEpoch()};
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(transport);
  pobi::StreamController<pobi::AuthState> auth;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription watching;

  // A hub left running by an earlier test is stopped first, and the configuration is in place
  // before crash reporting starts. The refused tokens are also kept outside this fixture, so they
  // are reset for each test.
  void SetUp() override {
    pobi::Clock::setInstance(&clock);
    pobi::stopCrashHub();
    app::AppConfig::current = app::AppConfig{"http://127.0.0.1:1", "anon", std::nullopt, "http://pk@127.0.0.1:1/9"};
    pobitest::run(app::CrashReporting::runApp([] {}, std::make_unique<crashtest::RecordingSender>(&sent)));
    app::resetRecorderSessionForTests();
  }
  // The subscription goes before the container it listens to. The clock is taken out last, because
  // the global pointer refers to a member of this fixture.
  void TearDown() override {
    watching = {};
    c.reset();
    pobi::stopCrashHub();
    app::AppConfig::current.reset();
    pobi::Clock::setInstance(nullptr);
  }
  // The shells' watch over `over`, with the sign-in states this test hands it.
  void watch(pobi::BackendClient* over, bool scripted = true) {
    std::vector<pobi::Override> overrides{app::supabaseClientProvider.overrideWithValue(over),
                                          app::sharedPreferencesProvider.overrideWithValue(&prefs)};
    // When scripted, the states come from this fixture's own stream. Otherwise the provider is
    // left alone and the client's real auth events drive the watch.
    if (scripted)
      overrides.push_back(app::authChangesProvider.overrideWith([this](pobi::Ref&) { return auth.stream(); }));
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = overrides});
    watching = c->listen(app::trackingSessionSyncProvider, [] {});
    settle();
  }
  void say(AuthChangeEvent event, std::optional<SignOutReason> reason = std::nullopt) {
    auth.add(pobi::AuthState{event, std::nullopt, reason});
    settle();
  }
  void settle() {
    // Several rounds are needed because a flush can queue events, and those events can make
    // providers due for another flush.
    for (int i = 0; i < 4; ++i) {
      if (c) c->flush();
      QCoreApplication::processEvents();
    }
  }
  // The sentences reported under the sign-out label, in order.
  QStringList reports() const {
    QStringList out;
    for (const crashtest::SentEnvelope& e : sent) {
      if (crashtest::tag(e.event, "pobi.what") != kLabel) continue;
      // A missing part of the event reads as an empty string here, so a malformed report still
      // takes up an entry and shows in the comparison.
      out << e.event.value("exception").toObject().value("values").toArray().at(0).toObject().value("value").toString();
    }
    return out;
  }
};

TEST(DescribeSignOut, EachReasonHasItsSentence) {
  // The last auth error becomes part of the sentence when there is one, so this starts from a
  // clean state to get the bare sentences.
  app::resetRecorderSessionForTests();
  const std::pair<std::optional<SignOutReason>, const char*> cases[] = {
      {SignOutReason::refreshTokenRefused, "the refresh token was rejected (invalid or expired)"},
      {SignOutReason::sessionMissingData, "the stored session was missing data"},
      {SignOutReason::userAsked, "the user asked to sign out"},
      {std::nullopt, "no reason was given by the auth client"},
  };
  for (const auto& [reason, text] : cases) EXPECT_EQ(describeSignOut(reason), QString::fromUtf8(text) + kTail);
}

TEST_F(SessionWatch, OnlyASignOutTheMemberDidNotAskForIsReportedAndOncePerToken) {
  watch(client.get());
  say(AuthChangeEvent::signedOut, SignOutReason::userAsked);
  // From here a sign-out counts as asked for, so even a refused token stays silent. The linger
  // keeps that up for a while after the end, measured on the fake clock.
  app::SigningOut::begin();
  say(AuthChangeEvent::signedOut, SignOutReason::refreshTokenRefused);
  app::SigningOut::endAfterLinger(clock);
  clock.advance(app::SigningOut::kLingerMs - 1);
  say(AuthChangeEvent::signedOut, SignOutReason::refreshTokenRefused);
  EXPECT_TRUE(reports().isEmpty()) << "asked for, or within the linger of a sign-out asked for";

  // This millisecond brings the clock to exactly kLingerMs, where the silence is over. The silent
  // refusals before it cannot have marked the token as reported, or the next one would be dropped
  // too.
  clock.advance(1);
  say(AuthChangeEvent::signedOut, SignOutReason::refreshTokenRefused);
  say(AuthChangeEvent::signedOut, SignOutReason::refreshTokenRefused);
  EXPECT_EQ(reports(), QStringList{describeSignOut(SignOutReason::refreshTokenRefused)}) << "the same token once";
  EXPECT_EQ(prefs.getStringList(app::kRefusedRefreshTokensKey), QStringList{app::fnvHashHex("refresh")})
      << "a fingerprint, never the token";
  EXPECT_TRUE(app::wasRefused("refresh", app::refusedFingerprints()));

  // A sign-in forgets them: the same token would be reported again.
  say(AuthChangeEvent::signedIn);
  EXPECT_FALSE(prefs.contains(app::kRefusedRefreshTokensKey));
  EXPECT_TRUE(app::refusedFingerprints().isEmpty());
  say(AuthChangeEvent::signedOut);
  EXPECT_EQ(reports().size(), 2);
  EXPECT_EQ(reports().last(), describeSignOut(std::nullopt));
}

TEST_F(SessionWatch, WithoutATokenEachSignOutIsReportedAndCarriesTheLastAuthError) {
  // This client starts with an empty session store, so there is no refresh token to take a
  // fingerprint of. Without one, repeats cannot be recognised, and both sign-outs below are
  // reported.
  auto signedOut = std::make_unique<pobi::BackendClient>(
      "http://backend.test", "anon", transport,
      pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
  pobitest::run(signedOut->initialize());
  watch(signedOut.get());
  say(AuthChangeEvent::signedOut, SignOutReason::refreshTokenRefused);
  // An error on the auth stream makes no sign-out report by itself. It is kept and put into the
  // next one, between the reason and the closing words, so the count stays at two.
  auth.addError(std::runtime_error("refresh failed: 400 invalid_grant"));
  settle();
  say(AuthChangeEvent::signedOut, SignOutReason::refreshTokenRefused);
  ASSERT_EQ(reports().size(), 2);
  EXPECT_EQ(reports().last(), QStringLiteral("the refresh token was rejected (invalid or expired) — last auth error: "
                                             "refresh failed: 400 invalid_grant") +
                                  kTail);
  EXPECT_FALSE(prefs.contains(app::kRefusedRefreshTokensKey));
}

TEST_F(SessionWatch, ARefreshTheServiceRefusesReachesTheReportWithItsReason) {
  // The auth client itself says why: its refresh token was refused.
  transport->handler = [](const pobi::HttpRequest&) {
    return timeclocktest::restError(400, "refresh_token_not_found", "Invalid Refresh Token");
  };
  watch(client.get(), /*scripted=*/false);
  // The refusal may surface as an exception. It is swallowed because the test judges what follows:
  // the session is gone and one report was made.
  try {
    pobitest::run(client->auth().refreshSession());
  } catch (const std::exception&) {
  }
  settle();
  EXPECT_FALSE(client->auth().currentSession());
  EXPECT_EQ(reports(), QStringList{describeSignOut(SignOutReason::refreshTokenRefused)});
}

}  // namespace
