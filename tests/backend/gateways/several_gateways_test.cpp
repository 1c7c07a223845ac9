// Three gateways over one database, as a team behind a load balancer runs them: members on
// different gateways see each other's presence and broadcasts, row changes reach every gateway's
// subscribers once, stored objects and sign-in limits are the same on each, and a gateway that dies
// takes its members' presence with it but none of the writes it answered for.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"

namespace {

using pobitest::HttpResponse;
using rttest::json;
using rttest::topicOf;

constexpr int kExpirySeconds = 3;

class SeveralGateways : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shared_.isValid());
    for (int i = 0; i < 3; ++i) {
      gateways_.push_back(std::make_unique<pobitest::GatewayProcess>(std::map<QString, QString>{
          {"POBI_GATEWAYS", "3"},
          {"POBI_PRESENCE_EXPIRY_SECONDS", QString::number(kExpirySeconds)},
          // Long enough that only the ended session's announcement explains a quick refusal.
          {"POBI_SESSION_CHECK_SECONDS", "60"},
          {"POBI_DATA_DIR", shared_.filePath("data")}}));
      gateways_.back()->start();
    }
  }

  int port(int n) const { return gateways_[n - 1]->port(); }

  std::unique_ptr<rttest::WsClient> socketOn(int n) {
    return std::make_unique<rttest::WsClient>(port(n), pobitest::backendEnv().anonKey);
  }

  HttpResponse send(int n, const std::string& method, const std::string& target, const std::string& token,
                    const std::string& body = {}, const std::string& contentType = "application/json") {
    pobitest::HeaderMap headers{{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", contentType}};
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    return pobitest::httpRequestTo("127.0.0.1", port(n), method, target, headers, body);
  }

  static json presenceConfig(const std::string& key) {
    return json{{"private", true}, {"presence", {{"key", key}}}, {"broadcast", {{"self", false}, {"ack", true}}}};
  }

  static void track(rttest::WsClient& ws, const std::string& topic, const std::string& member) {
    std::string ref = ws.push(topic, "presence", {{"type", "presence"}, {"event", "track"},
                                                  {"payload", {{"user_id", member}}}});
    ASSERT_EQ(ws.reply(ref)["payload"]["status"], "ok");
  }

  static json presenceDiff(rttest::WsClient& ws, const char* side, const std::string& member, int boundMs = 5000) {
    return ws.waitFor(
        [&](const json& m) { return m["event"] == "presence_diff" && m["payload"][side].contains(member); }, boundMs);
  }

  QTemporaryDir shared_;  // the storage folder all three share
  std::vector<std::unique_ptr<pobitest::GatewayProcess>> gateways_;
};

TEST_F(SeveralGateways, PresenceAndBroadcastCrossGatewaysUnderThePrivateTopicRules) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& a = org.admin();
  const auto& b = org.byRole("worker");
  const std::string name = "presence:" + org.id;
  const std::string topic = topicOf(name);

  auto onOne = socketOn(1);
  ASSERT_EQ(onOne->join(name, presenceConfig(a.id), a.token)["status"], "ok");
  track(*onOne, topic, a.id);

  auto onTwo = socketOn(2);
  ASSERT_EQ(onTwo->join(name, presenceConfig(b.id), b.token)["status"], "ok");
  json state = onTwo->next(topic, "presence_state")["payload"];
  // A's track travels to the second gateway through the database: it is in the state, or, when it
  // arrives after the join on a busy machine, comes as a join.
  if (!state.contains(a.id)) state = presenceDiff(*onTwo, "joins", a.id)["payload"]["joins"];
  EXPECT_TRUE(state.contains(a.id)) << "who is present on another gateway: " << state.dump();
  track(*onTwo, topic, b.id);
  EXPECT_EQ(presenceDiff(*onOne, "joins", b.id)["payload"]["joins"][b.id]["metas"][0]["user_id"], b.id);

  // Someone of another team is refused on the third gateway as on any, and hears nothing.
  auto outsider = socketOn(3);
  EXPECT_EQ(outsider->join(name, presenceConfig(other.admin().id), other.admin().token)["status"], "error");

  std::string ref = onOne->push(topic, "broadcast", {{"type", "broadcast"}, {"event", "wave"}, {"payload", {{"n", 1}}}});
  EXPECT_EQ(onOne->reply(ref)["payload"]["status"], "ok");
  EXPECT_EQ(onTwo->next(topic, "broadcast")["payload"]["payload"]["n"], 1);
  // A long message too (past what one notification carries) arrives whole.
  const std::string note(12000, 'x');
  onTwo->push(topic, "broadcast", {{"type", "broadcast"}, {"event", "long"}, {"payload", {{"note", note}}}});
  EXPECT_EQ(onOne->next(topic, "broadcast")["payload"]["payload"]["note"], note);

  onTwo->push(topic, "phx_leave", json::object());
  EXPECT_TRUE(presenceDiff(*onOne, "leaves", b.id)["payload"]["joins"].empty());
}

TEST_F(SeveralGateways, RowChangeThroughTheThirdReachesSubscribersOnTheOthersOnce) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& a = org.admin();
  const auto& b = org.byRole("worker");
  const json change = {{"event", "UPDATE"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "id=eq." + a.id}};
  std::vector<std::unique_ptr<rttest::WsClient>> subscribers;
  for (auto [n, member] : {std::pair{1, &a}, std::pair{2, &b}}) {
    subscribers.push_back(socketOn(n));
    json reply = subscribers.back()->join("profiles-" + org.id, {{"postgres_changes", json::array({change})}},
                                          member->token);
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
  }

  const std::string renamed = "Renamed " + pobitest::uniqueSuffix();
  ASSERT_EQ(send(3, "PATCH", "/rest/v1/profiles?id=eq." + a.id, a.token, json{{"full_name", renamed}}.dump()).status,
            204);
  const std::string topic = topicOf("profiles-" + org.id);
  for (auto& ws : subscribers) {
    // The feed may still carry an earlier change of the row, and the row is read as it is when a
    // change goes out, so a late one already shows the new name: each change is told apart by its
    // commit time, and none may come twice.
    std::set<std::string> commits;
    std::string heard;
    for (int i = 0; i < 5; ++i) {
      json data;
      try {
        data = ws->next(topic, "postgres_changes", heard == renamed ? 1500 : 5000)["payload"]["data"];
      } catch (const std::exception&) {
        break;  // quiet: everything has come
      }
      EXPECT_TRUE(commits.insert(data["commit_timestamp"].get<std::string>()).second)
          << "delivered once: " << data["commit_timestamp"];
      heard = data["record"]["full_name"].get<std::string>();
    }
    EXPECT_EQ(heard, renamed);
    EXPECT_LT(commits.size(), 5u) << "the feed never went quiet";
  }
}

// A topic left and joined again by a worker of another organisation, on two sockets of each gateway
// at once (one per wire version), hears only that organisation's rows.
TEST_F(SeveralGateways, ATopicJoinedAgainByAnotherOrganisationHearsOnlyItsOwnRowsOnEach) {
  const auto strays = rttest::rowsOfAnotherOrgAcrossRejoins({port(1), port(2), port(3)}, 30);
  EXPECT_TRUE(strays.empty()) << strays.size() << " rows of the first organisation, the first " << strays.front();
}

// Each socket hears a team's rows in the order they were committed, across tables, while every
// gateway works through a backlog, also where a row was written again after the change it is sent for.
TEST_F(SeveralGateways, RowsOfSeveralTablesReachEverySocketInCommitOrderBehindABacklog) {
  const auto problems = rttest::rowsOutOfCommitOrderBehindABacklog({port(1), port(2), port(3)}, 4);
  EXPECT_TRUE(problems.empty()) << problems.size() << " things went wrong, the first: " << problems.front();
}

// Texts of a join that hold U+0000 are refused on every gateway, beside a listener whose rows go
// on; so presence tracked under "<topic>\u0000x" never shows in "<topic>" on the others, whose relay
// would have cut the topic at the U+0000.
TEST_F(SeveralGateways, JoinTextsHoldingUPlus0000AreRefusedOnEachAndNoPresenceCrossesUnderACutTopic) {
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(rttest::nulJoinsBesideAListener(port(n)), "") << "gateway " << n;

  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& hostile = org.admin();
  const auto& listener = org.byRole("worker", 0);
  const auto& marker = org.byRole("worker", 1);
  const std::string name = "presence:" + org.id;
  const std::string topic = topicOf(name);
  auto onOne = socketOn(1);
  const std::string cut = name + std::string(1, '\0') + "x";
  EXPECT_EQ(onOne->join(cut, presenceConfig(hostile.id), hostile.token)["status"], "error");
  const std::string tracked = onOne->push(topicOf(cut), "presence",
                                          {{"type", "presence"}, {"event", "track"}, {"payload", {{"n", 1}}}});
  EXPECT_EQ(onOne->reply(tracked)["payload"]["status"], "error");

  auto onTwo = socketOn(2);
  ASSERT_EQ(onTwo->join(name, presenceConfig(listener.id), listener.token)["status"], "ok");
  EXPECT_FALSE(onTwo->next(topic, "presence_state")["payload"].contains(hostile.id));
  // The relay keeps each gateway's order: once a later member of the first shows, an earlier one
  // would have.
  auto markerWs = socketOn(1);
  ASSERT_EQ(markerWs->join(name, presenceConfig(marker.id), marker.token)["status"], "ok");
  track(*markerWs, topic, marker.id);
  onTwo->waitFor([&](const json& m) {
    EXPECT_FALSE(m["event"] == "presence_diff" && m["payload"]["joins"].contains(hostile.id)) << m.dump();
    return m["event"] == "presence_diff" && m["payload"]["joins"].contains(marker.id);
  });
}

TEST_F(SeveralGateways, AnObjectStoredThroughOneIsReadThroughTheOthers) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& a = org.admin();
  const auto& b = org.byRole("worker");
  const std::string key = "/storage/v1/object/avatars/" + a.id + "/face-" + pobitest::uniqueSuffix() + ".png";
  ASSERT_EQ(send(1, "POST", key, a.token, "first picture", "image/png").status, 200);
  EXPECT_EQ(send(2, "GET", key, b.token).body, "first picture");

  // Replaced through the third, the new bytes are the only ones anyone gets.
  ASSERT_EQ(send(3, "PUT", key, a.token, "second picture", "image/png").status, 200);
  EXPECT_EQ(send(1, "GET", key, b.token).body, "second picture");
  EXPECT_EQ(send(2, "GET", key, a.token).body, "second picture");
  ASSERT_EQ(send(2, "DELETE", key, a.token).status, 200);
  EXPECT_EQ(send(1, "GET", key, a.token).status, 404);
  // Nothing half-written is left behind in the shared folder.
  EXPECT_TRUE(QDir(shared_.filePath("data/storage/incoming")).isEmpty());
}

TEST_F(SeveralGateways, ThePasswordTryLimitHoldsAcrossGateways) {
  auto member = pobitest::makeUser();
  auto signIn = [&](int n, const std::string& password) {
    return send(n, "POST", "/auth/v1/token?grant_type=password", "",
                json{{"email", member.email}, {"password", password}}.dump());
  };
  // Ten wrong tries, spread over the three: each gateway alone saw three or four.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(signIn(1 + i % 3, "wrong-" + std::to_string(i)).status, 400) << i;
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(signIn(n, member.password).status, 429) << "gateway " << n;
}

// REST refuses the ended session on the others at once, and their channels of it close before any row
// written after the sign-out.
TEST_F(SeveralGateways, ASignOutOnOneEndsTheSessionOnTheOthers) {
  auto org = pobitest::makeOrg({"worker"});
  const auto& member = org.byRole("worker");
  HttpResponse session = send(1, "POST", "/auth/v1/token?grant_type=password", "",
                              json{{"email", member.email}, {"password", member.password}}.dump());
  ASSERT_EQ(session.status, 200) << session.body;
  const std::string token = session.json()["access_token"];
  const std::string read = "/rest/v1/app_release_config?select=platform";
  ASSERT_EQ(send(3, "GET", read, token).status, 200);  // the third now holds the session as open
  const json mine = {{"event", "UPDATE"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "id=eq." + member.id}};
  const std::string name = "session-" + pobitest::uniqueSuffix();
  const std::string topic = topicOf(name);
  std::vector<std::unique_ptr<rttest::WsClient>> sockets;
  for (int n : {1, 3}) {
    sockets.push_back(socketOn(n));
    ASSERT_EQ(sockets.back()->join(name, {{"postgres_changes", json::array({mine})}}, token)["status"], "ok") << n;
    ASSERT_EQ(sockets.back()->next(topic, "system")["payload"].value("status", ""), "ok") << n;
  }

  // Her read above stamps her last-seen, maybe after `since`: once it is in, no row of hers but the
  // test's own is written after it. The rows written as she was made may still be on their way; what
  // matters is the end.
  ASSERT_TRUE(pobitest::lastSeenStamped(member.id));
  const std::string since = rttest::dbNow();
  ASSERT_LT(send(2, "POST", "/auth/v1/logout?scope=local", token).status, 300);
  int status = 0;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::chrono::steady_clock::now() < until && status != 401;)
    status = send(3, "GET", read, token).status;
  EXPECT_EQ(status, 401);
  pobitest::asSuperuser("update public.profiles set full_name = 'After sign-out' where id = $1", {member.id});
  for (auto& ws : sockets) {
    json first = ws->waitFor([&](const json& m) {
      return m.value("topic", "") == topic && m.value("event", "") != "presence_state" &&
             !rttest::writtenBefore(m, since);
    });
    EXPECT_EQ(first["event"], "system") << first.dump();
    EXPECT_EQ(first["payload"]["message"], "Session has ended") << first.dump();
    ws->next(topic, "phx_close");
  }
}

// A plain worker of Cara's organisation who runs one of her own adds nobody of Cara's to it, paused
// or active, and ends nobody's login, whichever gateway each step goes through.
TEST_F(SeveralGateways, NoGatewayLetsAnOrganisationTakeInOrDeleteAPersonItsAdminDoesNotRun) {
  auto caras = pobitest::makeOrg({"admin", "worker", "worker"});
  auto eve = pobitest::makeUser("Eve Owner");
  HttpResponse made = send(1, "POST", "/rest/v1/rpc/create_organisation_v2", eve.token,
                           json{{"p_name", "Eve's Flats"}}.dump());
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string eves = made.json().get<std::string>();
  pobitest::addMembership(caras.id, eve.id, "worker");
  const auto& vera = caras.byRole("worker");
  const auto& will = caras.byRole("worker", 1);
  ASSERT_EQ(send(2, "POST", "/functions/v1/admin-users", caras.admin().token,
                 json{{"action", "set_active"}, {"user_id", vera.id}, {"active", false}}.dump())
                .status,
            200);
  for (int n = 1; n <= 3; ++n)
    for (const auto* who : {&vera, &will}) {
      SCOPED_TRACE(who->fullName + " through gateway " + std::to_string(n));
      EXPECT_EQ(send(n, "POST", "/rest/v1/org_memberships", eve.token,
                     json{{"org_id", eves}, {"user_id", who->id}, {"role", "worker"}}.dump())
                    .status,
                403);
      EXPECT_EQ(send(n % 3 + 1, "POST", "/functions/v1/admin-users", eve.token,
                     json{{"action", "delete"}, {"user_id", who->id}}.dump())
                    .status,
                404);
      EXPECT_EQ(send((n + 1) % 3 + 1, "POST", "/auth/v1/token?grant_type=password", "",
                     json{{"email", who->email}, {"password", who->password}}.dump())
                    .status,
                200);
    }
  EXPECT_EQ(pobitest::superuserValue("select string_agg(user_id::text, ',') from public.org_memberships "
                                     "where org_id = $1",
                                     {eves}),
            eve.id);
  EXPECT_EQ(pobitest::superuserValue("select string_agg(active::text, ',' order by user_id::text) "
                                     "from public.org_memberships where org_id = $1 and user_id in ($2, $3)",
                                     {caras.id, vera.id, will.id}),
            vera.id < will.id ? "false,true" : "true,false");
}

// Sofia, added from the organisation she works in, is paused here and brought back, each step through
// another gateway, and stays on the team list meanwhile; a member removed from here and one who closed
// her account are out of the office's reach through every gateway.
TEST_F(SeveralGateways, APersonPausedHereWhileSheWorksElsewhereComesBackThroughAnyGatewayAndOneWhoLeftThroughNone) {
  auto here = pobitest::makeOrg({"admin", "manager"});
  auto home = pobitest::makeOrg({"admin", "worker", "worker", "worker"});
  const auto& owner = here.admin();
  pobitest::addMembership(home.id, owner.id, "admin");
  const auto& sofia = home.byRole("worker");
  const auto& rosa = home.byRole("worker", 1);
  const auto& dana = home.byRole("worker", 2);
  auto adminUsers = [&](int n, const pobitest::TestMember& by, const json& body) {
    return send(n, "POST", "/functions/v1/admin-users", by.token, body.dump()).status;
  };
  int n = 0;
  for (const auto* m : {&sofia, &rosa, &dana})
    ASSERT_EQ(adminUsers(++n, owner, {{"action", "attach"}, {"user_id", m->id}, {"role", "worker"},
                                      {"is_housekeeper", true}, {"is_handyman", false}}),
              200);
  auto listedActive = [&](int n) {
    const json rows = send(n, "GET", "/rest/v1/org_people?select=active&id=eq." + sofia.id,
                           here.byRole("manager").token)
                          .json();
    return rows.empty() ? std::string("none") : rows.at(0)["active"].dump();
  };
  for (n = 1; n <= 3; ++n) {
    SCOPED_TRACE("paused through gateway " + std::to_string(n));
    EXPECT_EQ(adminUsers(n, owner, {{"action", "set_active"}, {"user_id", sofia.id}, {"active", false}}), 200);
    EXPECT_EQ(listedActive(n % 3 + 1), "false");
    EXPECT_EQ(adminUsers((n + 1) % 3 + 1, owner, {{"action", "set_active"}, {"user_id", sofia.id}, {"active", true}}),
              200);
    EXPECT_EQ(listedActive(n), "true");
  }
  ASSERT_EQ(send(2, "POST", "/rest/v1/rpc/remove_member_from_org", owner.token, json{{"p_user", rosa.id}}.dump()).status,
            204);
  ASSERT_EQ(adminUsers(3, dana, {{"action", "delete_self"}}), 200);
  for (n = 1; n <= 3; ++n)
    for (const auto* gone : {&rosa, &dana}) {
      SCOPED_TRACE(gone->fullName + " through gateway " + std::to_string(n));
      EXPECT_EQ(adminUsers(n, owner, {{"action", "set_active"}, {"user_id", gone->id}, {"active", true}}), 404);
      EXPECT_EQ(send(n, "GET", "/rest/v1/org_people?select=id&id=eq." + gone->id, owner.token).json(), json::array());
    }
  EXPECT_EQ(pobitest::superuserValue("select string_agg(active::text, ',') from public.org_memberships "
                                     "where org_id = $1 and user_id in ($2, $3)",
                                     {here.id, rosa.id, dana.id}),
            "false,false");
}

// Ada, an admin of Vic's organisation but no owner there, brings Vic, its creator and owner, into one
// of her own and changes her login from there through no gateway; nor does she end for good the login
// of Mel, whom Vic's office only paused.
TEST_F(SeveralGateways, NoGatewayLetsAnAdminWhoIsNoOwnerChangeHerOwnersLoginFromAnotherOrganisation) {
  auto vics = pobitest::makeOrg({"admin", "worker"});
  const auto& vic = vics.admin();
  const auto& mel = vics.byRole("worker");
  pobitest::asSuperuser("update public.organizations set created_by = $2 where id = $1", {vics.id, vic.id});
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {vics.id, vic.id});
  const std::string address = "u" + pobitest::uniqueSuffix() + "@" +
                              pobitest::superuserValue("select public.username_domain()");
  pobitest::asSuperuser("update auth.users set email = $2 where id = $1", {vic.id, address});
  auto ada = pobitest::makeUser("Ada Admin");
  HttpResponse made = send(1, "POST", "/rest/v1/rpc/create_organisation_v2", ada.token,
                           json{{"p_name", "Ada's Flats"}}.dump());
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string adas = made.json().get<std::string>();
  pobitest::addMembership(vics.id, ada.id, "admin");
  for (const auto* who : {&vic, &mel})
    ASSERT_EQ(send(2, "POST", "/rest/v1/org_memberships", ada.token,
                   json{{"org_id", adas}, {"user_id", who->id}, {"role", "worker"}}.dump())
                  .status,
              201);
  ASSERT_EQ(send(3, "POST", "/functions/v1/admin-users", vic.token,
                 json{{"action", "set_active"}, {"user_id", mel.id}, {"active", false}}.dump())
                .status,
            200);
  const char* logins = "select string_agg(concat_ws('|', id, email, encrypted_password, deleted_at::text), ',' "
                       "order by id) from auth.users where id in ($1, $2)";
  const std::string before = pobitest::superuserValue(logins, {vic.id, mel.id});
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("through gateway " + std::to_string(n));
    auto adminUsers = [&](const json& body) {
      return send(n, "POST", "/functions/v1/admin-users", ada.token, body.dump());
    };
    EXPECT_EQ(adminUsers({{"action", "reset_password"}, {"user_id", vic.id}, {"password", "Taken-Over-1"}}).status,
              403);
    const std::string name = "taken." + pobitest::uniqueSuffix();
    EXPECT_EQ(adminUsers({{"action", "set_username"}, {"user_id", vic.id}, {"username", name}}).status, 403);
    EXPECT_EQ(adminUsers({{"action", "delete"}, {"user_id", mel.id}}).status, 409);
    EXPECT_EQ(send(n % 3 + 1, "POST", "/auth/v1/token?grant_type=password", "",
                   json{{"email", address}, {"password", vic.password}}.dump())
                  .status,
              200);
  }
  EXPECT_EQ(pobitest::superuserValue(logins, {vic.id, mel.id}), before);
}

// Fay, an admin of Ada's organisation but no owner, takes none of Ada's access by a table write, sets
// none of her worker's notices, changes nothing a member's other organisation shows and reads none of
// the pay figures that organisation wrote, whichever gateway each step goes through.
TEST_F(SeveralGateways, NoGatewayLetsOneOfficeTakeWhatAMembersOtherOrganisationsShare) {
  auto adas = pobitest::makeOrg({"admin", "admin", "worker"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  const auto& ada = adas.members[0];
  const auto& fay = adas.members[1];
  const auto& will = adas.members[2];
  const auto& hana = other.byRole("worker");
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2)", {adas.id, ada.id});
  pobitest::asSuperuser("update public.organizations set created_by = $2 where id = $1", {adas.id, ada.id});
  pobitest::asSuperuser("update public.profiles set is_owner = true where id = $1", {ada.id});
  pobitest::asSuperuser("update public.profiles set hourly_rate = 14.5, timezone = 'Europe/London' where id = $1",
                        {hana.id});
  pobitest::addMembership(adas.id, hana.id, "worker");
  auto state = [&] {
    return pobitest::superuserValue(
        "select string_agg(concat_ws(':', active, role, is_owner, push_enabled, timezone, title), ',' order by id) "
        "from public.profiles where id in ($1, $2, $3)",
        {ada.id, will.id, hana.id});
  };
  const std::string before = state();
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("through gateway " + std::to_string(n));
    EXPECT_EQ(send(n, "PATCH", "/rest/v1/profiles?id=eq." + ada.id, fay.token, json{{"active", false}}.dump()).status,
              403);
    EXPECT_EQ(
        send(n % 3 + 1, "PATCH", "/rest/v1/profiles?id=eq." + will.id, fay.token, json{{"push_enabled", false}}.dump())
            .status,
        403);
    EXPECT_EQ(send((n + 1) % 3 + 1, "POST", "/rest/v1/rpc/admin_update_member", fay.token,
                   json{{"p_user_id", hana.id}, {"p_role", "worker"}, {"p_is_housekeeper", false},
                        {"p_is_handyman", false}, {"p_timezone", "Asia/Tokyo"}}.dump())
                  .status,
              403);
    EXPECT_EQ(send(n, "POST", "/rest/v1/rpc/set_member_title", fay.token,
                   json{{"p_user", hana.id}, {"p_title", "Taken"}}.dump())
                  .status,
              403);
    HttpResponse pay = send(n % 3 + 1, "GET", "/rest/v1/org_people?select=hourly_rate&id=eq." + hana.id, fay.token);
    ASSERT_EQ(pay.status, 200) << pay.body;
    EXPECT_EQ(pay.json(), json::array({{{"hourly_rate", nullptr}}}));
  }
  EXPECT_EQ(state(), before);
  EXPECT_EQ(send(2, "POST", "/rest/v1/rpc/current_org_id", ada.token, "{}").json(), adas.id);
}

TEST_F(SeveralGateways, AKilledGatewayTakesItsPresenceButNoAnsweredWrite) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& a = org.admin();
  const auto& b = org.byRole("worker");
  const std::string name = "presence:" + org.id;
  const std::string topic = topicOf(name);
  auto onOne = socketOn(1);
  ASSERT_EQ(onOne->join(name, presenceConfig(a.id), a.token)["status"], "ok");
  auto onTwo = socketOn(2);
  ASSERT_EQ(onTwo->join(name, presenceConfig(b.id), b.token)["status"], "ok");
  track(*onTwo, topic, b.id);
  presenceDiff(*onOne, "joins", b.id);

  // Writes the second gateway answered for, right before it dies.
  std::vector<std::string> keys;
  for (int i = 0; i < 5; ++i) {
    keys.push_back("/storage/v1/object/avatars/" + b.id + "/kept-" + std::to_string(i) + ".png");
    ASSERT_EQ(send(2, "POST", keys.back(), b.token, "bytes " + std::to_string(i), "image/png").status, 200);
  }
  const std::string renamed = "Kept " + pobitest::uniqueSuffix();
  ASSERT_EQ(send(2, "PATCH", "/rest/v1/profiles?id=eq." + b.id, b.token, json{{"full_name", renamed}}.dump()).status,
            204);
  gateways_[1]->kill();

  const auto killed = std::chrono::steady_clock::now();
  presenceDiff(*onOne, "leaves", b.id, 4 * kExpirySeconds * 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(3 * kExpirySeconds))
      << "gone within the expiry and a sweep";
  auto late = socketOn(3);
  ASSERT_EQ(late->join(name, presenceConfig(a.id), a.token)["status"], "ok");
  EXPECT_FALSE(late->next(topic, "presence_state")["payload"].contains(b.id));

  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(send(1, "GET", keys[i], a.token).body, "bytes " + std::to_string(i));
  HttpResponse profile = send(3, "GET", "/rest/v1/profiles?select=full_name&id=eq." + b.id, a.token);
  EXPECT_EQ(profile.json()[0]["full_name"], renamed);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the gateways are child processes
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
