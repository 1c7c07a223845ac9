// Against the local backend: the organisation's live feed reaches only its own members, a
// deactivated member is signed out with the reason, a token the server calls expired is refreshed
// rather than taken for a member who is gone, and pauses read as the organisation's own.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/forced_sign_out.h"
#include "app/core/auth/profile_watchdog.h"
#include "app/core/auth/session_reset.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/pauses/work_pause.h"
#include "tests/app/core/live/live_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Each client gets its own in-memory session store unless the caller passes one, so two members
// can be signed in side by side in one process. Passing a store lets a test plant a session before
// the client starts.
std::unique_ptr<pobi::BackendClient> clientFor(std::shared_ptr<pobi::SessionStore> store = nullptr) {
  const auto& env = pobitest::backendEnv();
  pobi::AuthOptions options;
  options.sessionStore = store ? store : std::make_shared<pobi::MemorySessionStore>();
  return std::make_unique<pobi::BackendClient>(q(env.url), q(env.anonKey), nullptr, options);
}

// Runs the sign-in through before returning; callers rely on that, for instance by dereferencing
// currentSession() straight afterwards.
void signIn(pobi::BackendClient& client, const pobitest::TestMember& m) {
  pobitest::run(client.auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
}

// Matches by the start of the topic because the watchdog adds a changing tail to it on each join.
// Only the joined state counts: a channel still joining would miss a row written now.
bool joined(pobi::BackendClient& client, const QString& topicStart) {
  for (auto* ch : client.realtime().channels())
    if (ch->name().startsWith(topicStart) && ch->state() == pobi::RealtimeChannel::State::joined) return true;
  return false;
}

// Written as superuser, past the row policies, so no member's client takes part and the feed alone
// can tell the watchdogs.
void insertPause(const std::string& orgId) {
  pobitest::asSuperuser("insert into public.work_pauses (org_id) values ($1::uuid)", {orgId});
}

// One member's session: the real providers over the member's client, the live watchdog kept alive,
// and a registry that counts what ran.
struct MemberApp {
  // The container holds plain pointers to the client and the registry, so both are declared before
  // it: members are destroyed in reverse order, the subscription first, then the container, then
  // what it points to.
  std::unique_ptr<pobi::BackendClient> client = clientFor();
  app::LiveInvalidations routines;
  int pausesRefreshed = 0;
  int settingsRefreshed = 0;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep;

  explicit MemberApp(const pobitest::TestMember& m) {
    // Signs in before the container exists, so the watchdog's first look at the profile already
    // has a session behind it.
    signIn(*client, m);
    // The routines capture this, so a MemberApp must stay where it was built. Registering the name
    // of a core routine takes it over, so these count runs instead of refreshing anything.
    routines.add("invalidateWorkPauses", [this](pobi::ProviderContainer&) { ++pausesRefreshed; });
    routines.add("orgSettingsProvider", [this](pobi::ProviderContainer&) { ++settingsRefreshed; });
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {app::supabaseClientProvider.overrideWithValue(client.get()),
                      app::liveInvalidationsProvider.overrideWithValue(&routines)}});
    keep = c->listen(app::orgLiveWatchdogProvider, [] {});
  }
};

// How long a change may take to reach a watchdog.
constexpr int kArrivalMs = 45'000;

TEST(LiveFeedOnTheBackend, ARowChangeReachesOnlyItsOrganisationsWatchdog) {
  const auto a = pobitest::makeOrg({"worker"});
  const auto b = pobitest::makeOrg({"worker"});
  MemberApp inA(a.byRole("worker"));
  MemberApp inB(b.byRole("worker"));
  // Both channels have to be joined before the first insert, since a row written earlier would not
  // be delivered and the waits below would run out.
  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return joined(*inA.client, "org-live-" + q(a.id)) && joined(*inB.client, "org-live-" + q(b.id)); },
      15'000));

  // No time is promised for a change to arrive; on a loaded machine the gateway's listener runs
  // seconds behind, so the waits allow for that.
  insertPause(a.id);
  ASSERT_TRUE(pobitest::waitUntil([&] { return inA.pausesRefreshed == 1; }, kArrivalMs));
  // Written only once A has heard its own row, so the two inserts cannot fall into one burst at A.
  insertPause(b.id);
  ASSERT_TRUE(pobitest::waitUntil([&] { return inB.pausesRefreshed == 1; }, kArrivalMs));
  // Another burst's worth of time for anything that went astray.
  pobitest::waitUntil([] { return false; }, 2 * int(app::kLiveMaxWaitMs));
  // The wait above has a condition that never holds, so it just keeps events running for twice the
  // longest burst. A row that reached the wrong organisation in that time would raise a count to
  // 2.
  EXPECT_EQ(inA.pausesRefreshed, 1);
  EXPECT_EQ(inB.pausesRefreshed, 1);
}

// Another admin moves the week's first day: a member's window rebuilds what reads the settings.
TEST(LiveFeedOnTheBackend, ASettingsChangeReachesTheOrganisationsWatchdog) {
  const auto org = pobitest::makeOrg({"worker"});
  MemberApp member(org.byRole("worker"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return joined(*member.client, "org-live-" + q(org.id)); }, 15'000));
  // An update that matches no row raises no change, so the organisation must already have its
  // settings row here.
  pobitest::asSuperuser("update public.org_settings set week_start = 7 where org_id = $1::uuid", {org.id});
  EXPECT_TRUE(pobitest::waitUntil([&] { return member.settingsRefreshed == 1; }, kArrivalMs));
}

TEST(ForcedSignOutOnTheBackend, ADeactivatedMemberIsSignedOutWithTheReason) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  QTemporaryDir dir;
  // Declared after the temporary directory and so destroyed before it, while the folder still
  // exists.
  pobi::Prefs prefs(dir.path());
  auto client = clientFor();
  signIn(*client, worker);
  pobi::ProviderContainer c({.overrides = {app::supabaseClientProvider.overrideWithValue(client.get()),
                                           app::sharedPreferencesProvider.overrideWithValue(&prefs)}});
  // Both providers are held for the whole test: one notices the change to the profile, the other
  // carries out the sign-out.
  pobi::Subscription forced = c.listen(app::forcedSignOutProvider, [] {});
  pobi::Subscription watchdog = c.listen(app::profileWatchdogProvider, [] {});
  ASSERT_TRUE(pobitest::waitUntil(
      [&] {
        // The value is optional twice over: the first check says the read has finished,
        // has_value() that it found a profile. The own-profile channel must be joined as well, or
        // the deactivation could pass unheard.
        const auto p = c.read(app::profileProvider);
        return p.valueOrNull() && p.valueOrNull()->has_value() && joined(*client, "own-profile-" + q(worker.id));
      },
      15'000));

  // Goes through the admin's own call to the server function rather than SQL, so the function's
  // permission check and side effects are part of the test.
  const auto r = org.admin().client().send(
      "POST", "/functions/v1/admin-users",
      nlohmann::json{{"action", "set_active"}, {"user_id", worker.id}, {"active", false}}.dump());
  ASSERT_LT(r.status, 300) << r.body;
  ASSERT_TRUE(pobitest::waitUntil([&] { return !client->auth().currentSession().has_value(); }, 15'000));
  // Read with no further wait, so the reason has to be stored by the time the session is gone.
  EXPECT_EQ(prefs.getString("forced_sign_out_reason"), "inactive");
}

TEST(ForcedSignOutOnTheBackend, AnExpiredTokenIsRefreshedAndItsMemberIsNotTakenForRemoved) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  // A session whose access token the server already calls expired while the device still trusts it.
  auto store = std::make_shared<pobi::MemorySessionStore>();
  {
    // This client keeps its own store, so the shared one stays empty until the altered session is
    // put into it.
    auto first = clientFor();
    signIn(*first, worker);
    pobi::Session stale = *first->auth().currentSession();
    const auto claims = pobi::decodeJwtClaims(stale.accessToken);
    ASSERT_TRUE(claims.has_value());
    // Only the access token is swapped. The -60 puts its expiry in the past for the server, while
    // the session's own expiry and refresh token stay as issued, so the device sees no reason to
    // refresh by itself. The real session_id is carried over so the token still belongs to a live
    // session.
    stale.accessToken = q(pobitest::accessTokenFor(
        worker.id, "authenticated", -60, {{"session_id", claims->value("session_id").toString().toStdString()}}));
    store->set(QString::fromUtf8(QJsonDocument(stale.toJson()).toJson(QJsonDocument::Compact)));
  }
  auto client = clientFor(store);
  pobitest::run(client->initialize());
  // The baseline for the wait further down: any other access token there means a refresh took
  // place.
  const QString staleToken = client->auth().currentSession()->accessToken;

  // The member's row in this organisation goes; the account and another membership stay.
  const auto other = pobitest::makeOrg({"admin"});
  // This second membership is what the later checks rest on: it leaves one row to read and keeps
  // the session from being restarted.
  pobitest::addMembership(other.id, worker.id, "worker");
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // Both deletes share one transaction, so no reader sees the profile gone while the membership
    // is still there.
    tx.exec_params("delete from public.profiles where id = $1::uuid", worker.id);
    tx.exec_params("delete from public.org_memberships where user_id = $1::uuid and org_id = $2::uuid", worker.id,
                   org.id);
    tx.commit();
  }

  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  // The override below captures this by reference. It starts with a member so that the listener
  // sees a profile disappear rather than one that was never there.
  std::optional<app::Profile> profile = livetest::member(q(worker.id), q(org.id));
  int restarts = 0;
  pobi::ProviderContainer c({.overrides = {
                                 app::supabaseClientProvider.overrideWithValue(client.get()),
                                 app::sharedPreferencesProvider.overrideWithValue(&prefs),
                                 app::profileProvider.overrideWith(
                                     [&profile](pobi::Ref&) -> QCoro::Task<app::ProfileValue> { co_return app::ProfileValue(profile); }),
                                 app::restartSessionProvider.overrideWithValue([&restarts] { ++restarts; }),
                             }});
  pobi::Subscription forced = c.listen(app::forcedSignOutProvider, [] {});
  // Changing the variable alone is not noticed: the provider has to be invalidated to read it
  // again, and flush() makes that happen now.
  profile.reset();
  c.invalidate(app::profileProvider);
  c.flush();

  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return client->auth().currentSession() && client->auth().currentSession()->accessToken != staleToken; },
      10'000))
      << "the stale token is refreshed";
  // The memberships read follows; give it its turn.
  pobitest::waitUntil([&] { return c.read(app::myMembershipsProvider).hasValue(); }, 10'000);
  // Lets queued events run, so a sign-out still on its way would show before the checks that
  // nothing happened.
  livetest::pump();
  EXPECT_TRUE(client->auth().currentSession().has_value()) << "not signed out as removed";
  EXPECT_FALSE(prefs.contains("forced_sign_out_reason"));
  EXPECT_EQ(restarts, 0) << "another organisation is left, so no fresh session without a profile";
  ASSERT_TRUE(c.read(app::myMembershipsProvider).hasValue());
  EXPECT_EQ(c.read(app::myMembershipsProvider).value().size(), 1);
}

// On a summer day London's day runs from 23:00 UTC the evening before: a pause at 00:10 there is the
// day's, one at 23:50 the evening before is not.
TEST(WorkPausesOnTheBackend, AMemberReadsTheirOrganisationsPausesByWorkAndByDay) {
  const auto org = pobitest::makeOrg({"worker"});
  const auto other = pobitest::makeOrg({"worker"});
  // The suffix fills the last group of the uuid, so its first 12 characters must be hex digits or
  // the casts below fail. A fresh id for each run keeps rows left by earlier runs out of the
  // results.
  const std::string shift = "00000000-0000-4000-8000-" + pobitest::uniqueSuffix().substr(0, 12);
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const char* insert =
        "insert into public.work_pauses (org_id, shift_id, paused_at, resumed_at, seconds) "
        "values ($1::uuid, $2::uuid, $3::timestamptz, $4::timestamptz, $5)";
    // In London time this is 23:50 to 23:55 on 30 June, so it belongs to that day and not to 1
    // July.
    tx.exec_params(insert, org.id, shift, "2027-06-30 22:50Z", "2027-06-30 22:55Z", 300);
    // Starts at 00:10 on 1 July in London. The 600.7 seconds are read back as 600, so the fraction
    // is dropped and not rounded.
    tx.exec_params(insert, org.id, shift, "2027-06-30 23:10Z", "2027-06-30 23:20Z", 600.7);
    // Starts at 23:50 on 1 July in London, ten minutes before that day ends. The nulls make it a
    // pause that is still open.
    tx.exec_params(insert, org.id, shift, "2027-07-01 22:50Z", nullptr, nullptr);
    // Uses the same shift id on purpose, so only the organisation can keep this row out of the
    // results.
    tx.exec_params(insert, other.id, shift, "2027-07-01 10:00Z", nullptr, nullptr);
    tx.commit();
  }
  auto client = clientFor();
  signIn(*client, org.byRole("worker"));
  pobi::ProviderContainer c({.overrides = {app::supabaseClientProvider.overrideWithValue(client.get())}});

  const auto pauses =
      pobitest::run(c.future(app::workPausesProvider(app::PausedWork{q(shift), app::PauseTarget::shift})));
  ASSERT_EQ(pauses.size(), 3) << "the other organisation's pause of the same work is not visible";
  EXPECT_FALSE(pauses[0].resumedAt.has_value()) << "newest first";
  EXPECT_EQ(pauses[1].seconds, 600);

  // The day of 1 July runs from 23:00Z on 30 June to 23:00Z on 1 July, which takes in the 23:10Z
  // and 22:50Z pauses. The result is keyed by the work's id, and each list runs oldest first, the
  // reverse of the list for one piece of work.
  const auto day = pobitest::run(c.future(app::dayWorkPausesProvider(QDate(2027, 7, 1))));
  ASSERT_EQ(day.keys(), QStringList{q(shift)});
  ASSERT_EQ(day[q(shift)].size(), 2);
  EXPECT_EQ(day[q(shift)][0].seconds, 600) << "oldest first";
  EXPECT_FALSE(day[q(shift)][1].resumedAt.has_value());
  const auto dayBefore = pobitest::run(c.future(app::dayWorkPausesProvider(QDate(2027, 6, 30))));
  // value() gives an empty list for a missing key, so a lost pause fails the size check instead of
  // reading past the end.
  ASSERT_EQ(dayBefore.value(q(shift)).size(), 1);
  EXPECT_EQ(dayBefore.value(q(shift))[0].seconds, 300);
}

}  // namespace
