// A member is seen as she works: her calls move her profile's last-seen stamp, at most once a minute
// on the gateway's clock and never over a stamp under a minute old, whichever gateway she calls; no
// other member's stamp moves, nor does a call refused its token or one of the service naming her, and
// a call is answered while its stamp still waits on the database. Being seen is no change of her
// profile: its "updated_at" stays.
//
// Stamps are written one after another in the order the calls came, so once a later member's call
// has been stamped, an earlier call would have been too: that is how a stamp that never comes is
// told apart from one still on its way.
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"
#include "tests/support/event_wait.h"

namespace {

using nlohmann::json;
using pobitest::superuserValue;

std::string seenAt(const pobitest::TestMember& m) {
  return superuserValue("select last_seen_at::text from public.profiles where id = $1", {m.id});
}

std::string updatedAt(const pobitest::TestMember& m) {
  return superuserValue("select updated_at::text from public.profiles where id = $1", {m.id});
}

// Her stamp set well over a minute back, as the database holds it; answers it.
std::string pinBack(const pobitest::TestMember& m) {
  pobitest::asSuperuser("update public.profiles set last_seen_at = now() - interval '10 minutes' where id = $1",
                        {m.id});
  return seenAt(m);
}

bool movesFrom(const pobitest::TestMember& m, const std::string& before) {
  return pobitest::waitUntil([&] { return seenAt(m) != before; }, 20'000);
}

pobitest::HeaderMap headersOf(const std::string& token) {
  pobitest::HeaderMap h{{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", "application/json"}};
  if (!token.empty()) h["Authorization"] = "Bearer " + token;
  return h;
}

int callShared(const std::string& token) {
  return pobitest::httpRequest("POST", "/rest/v1/rpc/current_org_id", headersOf(token), "{}").status;
}

int callOn(pobitest::InProcessGateway& gw, const std::string& token) {
  return gw.send("POST", "/rest/v1/rpc/current_org_id", headersOf(token), "{}").status;
}

TEST(LastSeen, HerCallsMoveHerStampAtMostOnceAMinuteAndNoOneElsesNorARefusedCall) {
  auto org = pobitest::makeOrg({"worker", "worker", "worker"});
  const auto& ana = org.members[0];
  const auto& ben = org.members[1];
  const auto& cy = org.members[2];
  const std::string anaBack = pinBack(ana);
  const std::string benBack = pinBack(ben);
  const std::string before = superuserValue("select now()::text");
  const std::string changed = updatedAt(ana);

  ASSERT_EQ(callShared(ana.token), 200);
  ASSERT_TRUE(movesFrom(ana, anaBack));
  EXPECT_EQ(superuserValue("select (last_seen_at >= $2::timestamptz)::text from public.profiles where id = $1",
                           {ana.id, before}),
            "true");
  EXPECT_EQ(updatedAt(ana), changed) << "being seen is no change of her profile";
  EXPECT_EQ(seenAt(ben), benBack);
  EXPECT_EQ(seenAt(cy), "<null>");

  // Within the minute her next call writes nothing, even over a stamp the database holds as old.
  const std::string anaAgain = pinBack(ana);
  ASSERT_EQ(callShared(ana.token), 200);
  // Refused calls naming Cy: an expired token, one signed with another key, one whose session ended;
  // then one with the key alone and one of the service that names her.
  json claims = {{"sub", cy.id}, {"role", "authenticated"}, {"aud", "authenticated"}, {"exp", 4102444800LL}};
  auto signIn = pobitest::httpRequest("POST", "/auth/v1/token?grant_type=password", headersOf(""),
                                      json{{"email", cy.email}, {"password", cy.password}}.dump());
  ASSERT_EQ(signIn.status, 200) << signIn.body;
  const std::string ended = signIn.json().at("access_token");
  ASSERT_LT(pobitest::httpRequest("POST", "/auth/v1/logout?scope=local", headersOf(ended)).status, 300);
  EXPECT_EQ(seenAt(cy), "<null>") << "signing in and out is no call";
  for (const auto& [what, token] : std::vector<std::pair<const char*, std::string>>{
           {"expired", pobitest::accessTokenFor(cy.id, "authenticated", -60)},
           {"another key", gw::signJwt(claims, std::string(40, 'k'))},
           {"ended session", ended}})
    EXPECT_EQ(callShared(token), 401) << what;
  EXPECT_EQ(callShared(""), 200) << "the key alone";
  EXPECT_EQ(callShared(pobitest::accessTokenFor(cy.id, "service_role")), 200) << "the service naming her";
  ASSERT_EQ(callShared(ben.token), 200);
  ASSERT_TRUE(movesFrom(ben, benBack));
  EXPECT_EQ(seenAt(ana), anaAgain);
  EXPECT_EQ(seenAt(cy), "<null>");
}

// One gateway's clock spaces her stamps by a minute; a second gateway, which has not seen her yet,
// leaves a stamp under a minute old as it is.
TEST(LastSeen, TheGatewaysClockSpacesHerStampsAndAnotherGatewayLeavesAFreshOne) {
  pobitest::InProcessGateway one({}, {.manualClock = true});
  pobitest::InProcessGateway two;
  auto org = pobitest::makeOrg({"worker", "worker", "worker"});
  const auto& ana = org.members[0];
  const auto& ben = org.members[1];
  const auto& cy = org.members[2];

  const std::string back = pinBack(ana);
  ASSERT_EQ(callOn(one, ana.token), 200);
  ASSERT_TRUE(movesFrom(ana, back));

  const std::string again = pinBack(ana);
  one.advanceClock(59);
  ASSERT_EQ(callOn(one, ana.token), 200);
  ASSERT_EQ(callOn(one, ben.token), 200);
  ASSERT_TRUE(movesFrom(ben, "<null>"));
  EXPECT_EQ(seenAt(ana), again) << "stamped again within the minute";

  one.advanceClock(1);
  ASSERT_EQ(callOn(one, ana.token), 200);
  ASSERT_TRUE(movesFrom(ana, again)) << "not stamped once the minute is over";

  const std::string fresh = seenAt(ana);
  ASSERT_EQ(callOn(two, ana.token), 200);
  ASSERT_EQ(callOn(two, cy.token), 200);
  ASSERT_TRUE(movesFrom(cy, "<null>"));
  EXPECT_EQ(seenAt(ana), fresh) << "the second gateway wrote over a stamp under a minute old";
}

// Her profile's row is held by another transaction: her call is answered while its stamp waits for
// the row, and the stamp lands once the row is let go.
TEST(LastSeen, ACallIsAnsweredWhileItsStampWaitsForHerRow) {
  pobitest::InProcessGateway gw;
  auto org = pobitest::makeOrg({"worker"});
  const auto& ana = org.members[0];
  auto holder = pobitest::superuser();
  auto held = std::make_unique<pqxx::work>(*holder);
  held->exec_params("select 1 from public.profiles where id = $1 for update", ana.id);
  const int holderPid = held->exec1("select pg_backend_pid()")[0].as<int>();

  auto call = std::async(std::launch::async, [&] { return callOn(gw, ana.token); });
  const bool answered = call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!answered) held.reset();  // lets the call end
  ASSERT_TRUE(answered) << "the call waited for its stamp";
  EXPECT_EQ(call.get(), 200);
  EXPECT_TRUE(pobitest::waitUntil(
      [&] {
        return superuserValue("select count(*)::text from pg_stat_activity where $1::int = any(pg_blocking_pids(pid))",
                              {std::to_string(holderPid)}) != "0";
      },
      20'000))
      << "no stamp waits for her row";
  EXPECT_EQ(seenAt(ana), "<null>");
  held->commit();
  EXPECT_TRUE(movesFrom(ana, "<null>"));
}

}  // namespace
