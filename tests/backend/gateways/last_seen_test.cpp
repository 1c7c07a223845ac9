// A member is seen as she works: her calls move her profile's last-seen stamp, at most once a minute
// on the gateway's clock and never over a stamp under a minute old, whichever gateway she calls; no
// other member's stamp moves, nor does a call refused its token or one of the service naming her, and
// a call is answered while its stamp still waits on the database. Being seen is no change of her
// profile: its "updated_at" stays. A stamp ahead of the clock is written over. The stamp and the
// other bookkeeping of a profile are the backend's to write: no member's write of the profile, hers
// or the office's, sets them, while her own writes of her profile go on as before.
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

// A stamp ahead of the database's clock, however far, is no stamp of a call: her next call writes
// over it.
TEST(LastSeen, AStampAheadOfTheClockIsWrittenOverByHerNextCall) {
  auto org = pobitest::makeOrg({"worker", "worker"});
  struct Case {
    const char* what;
    const pobitest::TestMember& member;
    const char* stored;
  };
  for (const Case& c : std::vector<Case>{{"years ahead", org.members[0], "now() + interval '5 years'"},
                                         {"two minutes ahead", org.members[1], "now() + interval '2 minutes'"}}) {
    pobitest::asSuperuser("update public.profiles set last_seen_at = " + std::string(c.stored) + " where id = $1",
                          {c.member.id});
    const std::string ahead = seenAt(c.member);
    const std::string before = superuserValue("select now()::text");
    ASSERT_EQ(callShared(c.member.token), 200) << c.what;
    if (!movesFrom(c.member, ahead)) {
      ADD_FAILURE() << c.what << ": the stamp ahead stayed";
      continue;
    }
    EXPECT_EQ(superuserValue("select (last_seen_at between $2::timestamptz and now())::text from public.profiles "
                             "where id = $1",
                             {c.member.id, before}),
              "true")
        << c.what;
  }
}

// Her own writes, her manager's and her admin's, of the bookkeeping of her profile: each refused and
// the row left as it was. Her own writes of the rest of her profile, and the opening of the app, still
// go through.
TEST(LastSeen, NoMembersWriteSetsAProfilesBookkeepingAndHerOwnWritesGoOn) {
  // The clock stands still: once she is stamped, her calls stamp her no more.
  pobitest::InProcessGateway gw({}, {.manualClock = true});
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& ann = org.byRole("worker");
  ASSERT_EQ(callOn(gw, ann.token), 200);
  ASSERT_TRUE(movesFrom(ann, "<null>"));
  const auto setBookkeeping = [&] {
    pobitest::asSuperuser(
        "update public.profiles set last_seen_at = '2024-03-04T05:06:07Z', app_opened_at = '2024-03-04T05:00:00Z', "
        "session_count = 4, app_build = 412, app_patch = 3, app_platform = 'linux', other_orgs = 1 where id = $1",
        {ann.id});
  };
  setBookkeeping();
  const auto bookkeeping = [&] {
    return superuserValue("select row(last_seen_at, app_opened_at, session_count, app_build, app_patch, app_platform, "
                          "other_orgs)::text from public.profiles where id = $1",
                          {ann.id});
  };
  const std::string kept = bookkeeping();
  const std::string path = "/rest/v1/profiles?id=eq." + ann.id;
  const auto patch = [&](const std::string& token, const json& body) {
    return gw.send("PATCH", path, headersOf(token), body.dump());
  };

  enum class Kind { moment, number, text };
  const std::vector<std::pair<const char*, Kind>> columns = {
      {"last_seen_at", Kind::moment}, {"app_opened_at", Kind::moment}, {"session_count", Kind::number},
      {"app_build", Kind::number},    {"app_patch", Kind::number},     {"app_platform", Kind::text},
      {"other_orgs", Kind::number}};
  const auto valueOf = [](Kind kind, const std::string& year) -> json {
    if (year.empty()) return nullptr;
    if (kind == Kind::moment) return year + "-06-01T08:00:00Z";
    if (kind == Kind::text) return year;
    return std::stoi(year);
  };
  for (const auto& [who, writer] : std::vector<std::pair<const char*, const pobitest::TestMember*>>{
           {"herself", &ann}, {"her manager", &org.byRole("manager")}, {"her admin", &org.admin()}})
    for (const auto& [column, kind] : columns)
      for (const char* year : {"2031", "2001", ""}) {
        const json value = valueOf(kind, year);
        const std::string what = std::string(who) + " sets " + column + " to " + value.dump();
        auto r = patch(writer->token, {{column, value}});
        EXPECT_EQ(r.errorField(), "42501") << what << ": " << r.status << " " << r.body;
        if (bookkeeping() == kept) continue;
        ADD_FAILURE() << what << " changed the row";
        setBookkeeping();  // for the cases after it
      }

  const std::string avatar = ann.id + "/face.jpg";
  for (const auto& [column, value] : std::vector<std::pair<const char*, json>>{{"full_name", "Ann Other"},
                                                                               {"language", "de"},
                                                                               {"timezone", "Europe/Berlin"},
                                                                               {"avatar_url", avatar},
                                                                               {"avatar_url", nullptr},
                                                                               {"presence_mode", "away"},
                                                                               {"status_text", "On a break"}}) {
    auto r = patch(ann.token, {{column, value}});
    EXPECT_EQ(r.status, 204) << column << ": " << r.body;
    EXPECT_EQ(superuserValue("select " + std::string(column) + "::text from public.profiles where id = $1", {ann.id}),
              value.is_null() ? "<null>" : value.get<std::string>())
        << column;
  }
  EXPECT_EQ(bookkeeping(), kept) << "her own writes moved the bookkeeping";

  // Opening the app is the backend's own path: it records the build and stamps her.
  auto opened = gw.send("POST", "/rest/v1/rpc/record_app_open_v2", headersOf(ann.token),
                        json{{"p_build", 413}, {"p_patch", 1}, {"p_platform", "macos"}}.dump());
  ASSERT_LT(opened.status, 300) << opened.body;
  EXPECT_EQ(superuserValue("select concat_ws('|', app_build, app_patch, app_platform, app_opened_at > "
                           "'2024-03-04T05:00:00Z', last_seen_at > '2024-03-04T05:06:07Z') from public.profiles "
                           "where id = $1",
                           {ann.id}),
            "413|1|macos|t|t");
}

}  // namespace
