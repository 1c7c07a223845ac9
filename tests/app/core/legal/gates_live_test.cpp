// Against the local backend: legal acceptances per organisation, the update wall for a forced minimum
// build, and the limits on sign-in lookups and codes.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_error_text.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/legal/legal_providers.h"
#include "app/core/widgets/update/update_gate.h"
#include "app/core/update/update_providers.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QDateTime>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;

namespace {

// One member's signed-in client and a session container over it.
struct Session {
  // Signing in has to come before fresh(), which loads the member's own profile through this
  // client.
  explicit Session(const pobitest::TestMember& m, pobi::Clock* clock = nullptr)
      : client(QString::fromStdString(pobitest::backendEnv().url), QString::fromStdString(pobitest::backendEnv().anonKey),
               nullptr) {
    pobitest::run(client.initialize());
    pobitest::run(client.auth().signInWithPassword(
        {.email = QString::fromStdString(m.email), .password = QString::fromStdString(m.password)}));
    fresh(clock);
  }
  // A new container, as after an organisation switch, with the member's profile loaded as the gate
  // has it before anyone can agree.
  void fresh(pobi::Clock* clock = nullptr) {
    // Client, prefs and the sign-in outlive the old container, so flags remembered in prefs are
    // still there for the new one.
    if (container) container->dispose();
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs)},
        .clock = clock});
    const ProfileValue profile = pobitest::run(container->future(profileProvider), 20'000);
    // An exception also works when fresh() runs inside the constructor, where gtest's fatal
    // assertions cannot be used, and it fails the test at once.
    if (!profile) throw std::runtime_error("the member has no profile");
  }
  ~Session() { container->dispose(); }
  template <typename P>
  auto load(const P& provider) {
    return pobitest::run(container->future(provider), 20'000);
  }

  // The order of these members matters: prefs is built on the path of dir, and the container is
  // given pointers to prefs and client, so it is declared last and destroyed first.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::BackendClient client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

// Writes the profile row directly, past the app, so a session that is already open needs fresh()
// afterwards. The SQL takes the organisation as $1 and the member as $2, the reverse of the
// parameters.
void switchOrganisation(const std::string& userId, const std::string& orgId) {
  pobitest::asSuperuser("update public.profiles set org_id = $1::uuid where id = $2::uuid", {orgId, userId});
}

TEST(LegalLive, AnAcceptanceCountsOnlyInItsOrganisation) {
  const auto a = pobitest::makeOrg({"manager", "admin"});
  const auto b = pobitest::makeOrg({"admin"});
  const auto& m = a.byRole("manager");
  pobitest::addMembership(b.id, m.id, "manager");

  Session s(m);
  EXPECT_FALSE(s.load(orgTermsAcceptedProvider));
  pobitest::run(s.container->read(acceptTermsProvider)());
  EXPECT_TRUE(s.load(orgTermsAcceptedProvider));
  // Accepting also leaves a local flag under the member's id, and it is still in prefs when the
  // organisation changes below.
  EXPECT_TRUE(rememberedLegal(&s.prefs, kOrgPaperworkFlag, QString::fromStdString(m.id)));
  pobitest::run(s.container->read(acceptTermsProvider)());  // accepting twice is harmless

  // Another admin of the same organisation passes on the manager's acceptance.
  Session admin(a.byRole("admin"));
  // This session has its own temporary prefs, so the answer cannot come from the manager's local
  // flag.
  EXPECT_TRUE(admin.load(orgTermsAcceptedProvider));

  // In the other organisation the manager meets the gate again, and so does its admin.
  switchOrganisation(m.id, b.id);
  s.fresh();
  // False although prefs is the same as before the switch: a flag remembered in the first
  // organisation must not open the gate in the second.
  EXPECT_FALSE(s.load(orgTermsAcceptedProvider));
  Session other(b.admin());
  EXPECT_FALSE(other.load(orgTermsAcceptedProvider));
}

TEST(LegalLive, WorkersAcknowledgeOnlyForThemselves) {
  const auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& first = org.byRole("worker", 0);
  const auto& second = org.byRole("worker", 1);
  // A row written in another member's name is recorded as the writer's own.
  const auto forged = first.client().post(
      "policy_acceptances",
      {{"org_id", org.id}, {"user_id", second.id}, {"doc", "tracking_notice"}, {"version", "2026-11-16"}},
      {{"Prefer", "return=representation"}});
  ASSERT_LT(forged.status, 300) << forged.body;
  // The Prefer header makes the backend send back the stored row, which shows whose id was kept:
  // the caller's, not the one sent.
  EXPECT_EQ(forged.json()[0]["user_id"], first.id);

  Session w1(first);
  Session w2(second);
  // The first worker has not acknowledged through the app yet; the posted row alone already
  // counts.
  EXPECT_TRUE(w1.load(trackingNoticeSeenProvider));
  EXPECT_FALSE(w2.load(trackingNoticeSeenProvider)) << "another worker's row does not count";
  pobitest::run(w1.container->read(acknowledgeTrackingProvider)());  // again: harmless
  pobitest::run(w2.container->read(acknowledgeTrackingProvider)());
  EXPECT_TRUE(w2.load(trackingNoticeSeenProvider));

  // The paperwork is not a worker's to accept.
  EXPECT_FALSE(w1.load(orgTermsAcceptedProvider));
  const auto refused = first.client().post(
      "policy_acceptances", {{"org_id", org.id}, {"user_id", first.id}, {"doc", "terms"}, {"version", "2026-11-16"}});
  EXPECT_GE(refused.status, 400) << refused.body;
}

// Sets this platform's minimum build for the length of a scope, then puts the old value back.
class ForcedMinimum {
 public:
  // The old value is read and the new one written in one transaction, and without commit() pqxx
  // would roll the update back. The platform's row has to exist for [0][0] to be read.
  explicit ForcedMinimum(int min) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    previous_ = tx.exec("select min_supported_build from public.app_release_config where platform = 'macos'")[0][0].as<int>();
    tx.exec_params("update public.app_release_config set min_supported_build = $1 where platform = 'macos'", min);
    tx.commit();
  }
  // Runs however the scope is left, so a failed assertion does not leave the raised minimum behind
  // for other tests on this database.
  ~ForcedMinimum() {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("update public.app_release_config set min_supported_build = $1 where platform = 'macos'", previous_);
    tx.commit();
  }

 private:
  int previous_ = 0;
};

TEST(UpdateLive, AForcedMinimumBuildRaisesTheWall) {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
  const auto org = pobitest::makeOrg({"worker"});
  pobi::FakeClock clock;
  // The clock is declared before the session and the gate's holder after it, so the gate is
  // destroyed first, then the container it was given, then the clock.
  Session s(org.byRole("worker"), &clock);
  const int build = parseBuildNumber(appBuildNumberText());
  auto* gate = new UpdateGate(*s.container, new QLabel("app"));
  std::unique_ptr<QWidget> holder(gate);
  gate->resize(390, 844);
  gate->show();
  {
    // One above the running build: build 41 would get a minimum of 42 and fall short of it.
    ForcedMinimum forced(build + 1);
    // Passes the gate's arming delay on the fake clock instead of waiting it out; the minimum has
    // to be raised before this.
    clock.advance(UpdateGate::kArmAfterMs);
    EXPECT_TRUE(pobitest::waitUntil([&] { return gate->wallShown(); }, 15'000));
  }
  // Back to a minimum this build meets: the next read lifts the wall.
  s.container->invalidate(releaseConfigProvider);
  EXPECT_TRUE(pobitest::waitUntil([&] { return !gate->wallShown(); }, 15'000));
}

pobitest::HttpResponse usernameAvailable(const pobitest::TestMember& m, const std::string& username) {
  return m.client().rpc("username_available", {{"p_username", username}});
}

TEST(LookupLimitsLive, UsernameQuestionsAreLimitedPerCallerAndName) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& asker = org.admin();
  const std::string name = "free" + pobitest::uniqueSuffix().substr(0, 8);
  // The windows are fixed ten-minute slots: a run that crosses a slot's end starts again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Whole-number division gives the slot: seconds 1,200,000 to 1,200,599 give 2000, and
    // 1,200,600 gives 2001.
    const qint64 slot = QDateTime::currentSecsSinceEpoch() / 600;
    int firstRefusal = 0;
    pobitest::HttpResponse last;
    // Stops at the first 429: twenty answers of 200 and then a refusal give 21, and no refusal
    // leaves 0.
    for (int i = 1; i <= 21 && firstRefusal == 0; ++i) {
      last = usernameAvailable(asker, name);
      if (last.status == 429) firstRefusal = i;
      else ASSERT_EQ(last.status, 200) << last.body;
    }
    if (QDateTime::currentSecsSinceEpoch() / 600 != slot) continue;
    EXPECT_EQ(firstRefusal, 21);
    EXPECT_EQ(last.json()["message"], "over_request_rate_limit");
    // Both calls come after the asker's count for this name is used up, so a count kept by caller
    // alone or by name alone would refuse one of them.
    EXPECT_EQ(usernameAvailable(asker, name + "x").status, 200) << "another name is its own count";
    EXPECT_EQ(usernameAvailable(org.byRole("worker"), name).status, 200) << "another caller is too";
    return;
  }
  FAIL() << "two slot ends in a row";
}

TEST(LookupLimitsLive, CodeAndPasswordLimitsReadAsTooManyTries) {
  const auto en = lookupAppLocalizations(L10nLocale("en"));
  const auto user = pobitest::makeUser("Limit Tester");
  pobi::BackendClient client(QString::fromStdString(pobitest::backendEnv().url),
                             QString::fromStdString(pobitest::backendEnv().anonKey), nullptr);
  pobitest::run(client.initialize());
  const QString email = QString::fromStdString(user.email);
  // Stands outside the try, so a failure of the first code fails the test; the refusal is expected
  // from the second.
  pobitest::run(client.auth().signInWithOtp({.email = email}));
  std::exception_ptr second;
  try {
    pobitest::run(client.auth().signInWithOtp({.email = email}));
  } catch (...) {
    second = std::current_exception();
  }
  ASSERT_TRUE(second) << "a second code within the minute is refused";
  EXPECT_TRUE(isAuthRateLimited(second));
  EXPECT_EQ(authErrorText(second, *en, std::nullopt, "test"), en->authTooManyTries());

  std::exception_ptr last;
  // Each failure overwrites the one before, so the checks judge the latest. Earlier tries may fail
  // as plain wrong passwords, so the number of tries has to be high enough to reach the limit.
  for (int i = 0; i < 12; ++i) {
    try {
      pobitest::run(client.auth().signInWithPassword({.email = email, .password = "wrong-" + QString::number(i)}));
    } catch (...) {
      last = std::current_exception();
    }
  }
  ASSERT_TRUE(last);
  EXPECT_TRUE(isAuthRateLimited(last));
  EXPECT_EQ(authErrorText(last, *en, std::nullopt, "test"), en->authTooManyTries());
}

}  // namespace
