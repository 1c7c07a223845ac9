// A realtime channel lives no longer than the access token it was joined with, nor than its sign-in
// session; an organisation's presence channel is for its members, whatever the client asks for, and
// only while they are members.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace {

using rttest::json;

// The realtime websocket over the shared database, on a clock the test moves.
std::unique_ptr<pobitest::InProcessGateway> clockedRealtime() {
  return std::make_unique<pobitest::InProcessGateway>(
      [](gw::Config& config) {
        config.databaseUrl = pobitest::authenticatorConnectionString("security-realtime-test");
      },
      pobitest::InProcessGateway::Options{.realtime = true, .manualClock = true});
}

// The first row after the expiry ends the channel, also when rows reached it while the token held:
// who gets a table's rows is known by then, and must be asked again.
TEST(RealtimeRules, ChannelStopsWhenItsTokenExpires) {
  auto org = pobitest::makeOrg({"admin"});
  auto insertPause = [&] { pobitest::asSuperuser("insert into public.work_pauses (org_id) values ($1)", {org.id}); };
  for (bool heardBefore : {false, true}) {
    SCOPED_TRACE(heardBefore ? "after a row it heard" : "its first row");
    auto gw = clockedRealtime();
    rttest::WsClient ws(gw->port(), pobitest::backendEnv().anonKey);
    const std::string name = "expiry-" + org.id;
    json reply = ws.join(name,
                         {{"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"},
                                                             {"table", "work_pauses"}}})}},
                         pobitest::accessTokenFor(org.admin().id, "authenticated", 60));
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
    const std::string topic = rttest::topicOf(name);
    ASSERT_EQ(ws.next(topic, "system")["payload"].value("status", ""), "ok");  // subscribed
    if (heardBefore) {
      insertPause();
      ASSERT_EQ(ws.next(topic, "postgres_changes")["payload"]["data"]["table"], "work_pauses");
    }

    gw->advanceClock(120);
    insertPause();
    // The next word on the channel is the notice that it ended, not the change.
    json first = ws.waitFor([&](const json& m) {
      return m.value("topic", "") == topic && m.value("event", "") != "presence_state";
    });
    EXPECT_EQ(first["event"], "system") << first.dump();
    EXPECT_EQ(first["payload"].value("status", ""), "error") << first.dump();
    EXPECT_NE(first["payload"].value("message", "").find("expired"), std::string::npos) << first.dump();
    EXPECT_EQ(ws.next(topic, "phx_close")["event"], "phx_close");
  }
}

}  // namespace

namespace {

// Presence of an organisation is its members': the server decides that a topic is private, whatever
// the client's flag says, and a member is present under their own id.
TEST(RealtimeRules, OrganisationPresenceIsForItsMembersWhateverTheFlag) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& listener = org.admin();
  const auto& member = org.byRole("worker");
  const auto& outsider = other.admin();
  const int port = rttest::sharedGateway().port();
  const std::string name = "presence:" + org.id;
  const std::string topic = rttest::topicOf(name);
  auto config = [](bool isPrivate, const std::string& key) {
    return json{{"private", isPrivate}, {"presence", {{"key", key}}}, {"broadcast", {{"self", false}}}};
  };

  rttest::WsClient heard(port, pobitest::backendEnv().anonKey);
  ASSERT_EQ(heard.join(name, config(true, listener.id), listener.token)["status"], "ok");
  heard.next(topic, "presence_state");

  struct Case {
    const char* who;
    bool flag;
    std::string token;  // "" for the public key alone
    bool joins;
  } cases[] = {
      {"public key, not private", false, "", false},
      {"public key, private", true, "", false},
      {"another organisation, not private", false, outsider.token, false},
      {"another organisation, private", true, outsider.token, false},
      {"member, not private", false, member.token, true},
      {"member, private", true, member.token, true},
  };
  for (const auto& c : cases) {
    rttest::WsClient ws(port, pobitest::backendEnv().anonKey);
    json reply = ws.join(name, config(c.flag, "someone-else"), c.token);
    EXPECT_EQ(reply["status"], c.joins ? "ok" : "error") << c.who << ": " << reply.dump();

    // What it tracks and says reaches the members only when it joined, and under its own id.
    std::string tracked = ws.push(topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"at", c.who}}}});
    ws.push(topic, "broadcast", {{"type", "broadcast"}, {"event", "hello"}, {"payload", {{"from", c.who}}}});
    EXPECT_EQ(ws.reply(tracked)["payload"]["status"], c.joins ? "ok" : "error") << c.who;
    if (c.joins) {
      json diff = heard.next(topic, "presence_diff")["payload"]["joins"];
      EXPECT_TRUE(diff.contains(member.id)) << c.who << ": " << diff.dump();
      EXPECT_FALSE(diff.contains("someone-else")) << c.who;
      EXPECT_EQ(heard.next(topic, "broadcast")["payload"]["payload"]["from"], c.who);
    }
    // And what the members say reaches it only when it joined.
    heard.push(topic, "broadcast", {{"type", "broadcast"}, {"event", "news"}, {"payload", {{"to", c.who}}}});
    if (c.joins)
      EXPECT_EQ(ws.next(topic, "broadcast")["payload"]["payload"]["to"], c.who);
    else
      EXPECT_THROW(ws.next(topic, "broadcast", 300), std::runtime_error) << c.who << " heard the organisation";
    ws.close();
    if (c.joins) heard.next(topic, "presence_diff");  // its leave
  }
  // Nothing from the refused ones came through in between.
  EXPECT_THROW(heard.next(topic, "broadcast", 200), std::runtime_error);
}

// A session that ends (a sign-out, or a soft-deleted account whose sessions were left) ends the
// channels joined with its token at once, not only on the periodic check: no row written after it
// reaches them.
TEST(RealtimeRules, ChannelStopsWhenItsSessionEnds) {
  pobitest::InProcessGateway gw(
      [](gw::Config& config) {
        config.databaseUrl = pobitest::authenticatorConnectionString("security-session-test");
        config.sessionCheckSeconds = 60;  // only the ended session's announcement explains a quick end
      },
      pobitest::InProcessGateway::Options{.realtime = true});
  const auto& env = pobitest::backendEnv();
  auto org = pobitest::makeOrg({"worker", "worker"});
  struct Case {
    const char* what;
    std::function<void(const pobitest::TestMember&, const std::string& token)> end;
  } cases[] = {
      {"signed out",
       [&](const pobitest::TestMember&, const std::string& token) {
         auto out = gw.send("POST", "/auth/v1/logout", {{"apikey", env.anonKey}, {"Authorization", "Bearer " + token}});
         ASSERT_EQ(out.status, 204) << out.body;
       }},
      {"account deleted",
       [](const pobitest::TestMember& me, const std::string&) {
         pobitest::asSuperuser("update auth.users set deleted_at = now() where id = $1", {me.id});
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& me = org.byRole("worker", n++);
    auto signedIn = gw.send("POST", "/auth/v1/token?grant_type=password",
                            {{"apikey", env.anonKey}, {"Content-Type", "application/json"}},
                            json{{"email", me.email}, {"password", me.password}}.dump());
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const std::string token = signedIn.json()["access_token"];

    rttest::WsClient ws(gw.port(), env.anonKey);
    const std::string name = "session-" + pobitest::uniqueSuffix();
    const json mine = {{"event", "UPDATE"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "id=eq." + me.id}};
    ASSERT_EQ(ws.join(name, {{"postgres_changes", json::array({mine})}}, token)["status"], "ok");
    const std::string topic = rttest::topicOf(name);
    ASSERT_EQ(ws.next(topic, "system")["payload"].value("status", ""), "ok");  // subscribed
    // A call of hers stamps her last-seen, a sign-out too, maybe after `since`: once one stamp is in,
    // no row of hers but the test's own is written after it. Her profile's rows written as she was
    // made may still be on their way; what matters is the end.
    ASSERT_EQ(gw.send("GET", "/rest/v1/profiles?select=id&id=eq." + me.id,
                      {{"apikey", env.anonKey}, {"Authorization", "Bearer " + token}})
                  .status,
              200);
    ASSERT_TRUE(pobitest::lastSeenStamped(me.id));
    const std::string since = rttest::dbNow();
    c.end(me, token);
    pobitest::asSuperuser("update public.profiles set full_name = 'After the end' where id = $1", {me.id});

    json first = ws.waitFor([&](const json& m) {
      return m.value("topic", "") == topic && m.value("event", "") != "presence_state" &&
             !rttest::writtenBefore(m, since);
    });
    EXPECT_EQ(first["event"], "system") << first.dump();
    EXPECT_EQ(first["payload"]["status"], "error");
    EXPECT_EQ(first["payload"]["message"], "Session has ended");
    ws.next(topic, "phx_close");
    EXPECT_EQ(ws.join(name + "-again", json::object(), token)["status"], "error") << "the ended token joined again";
  }
}

// A member removed from an organisation leaves its presence and broadcasts as soon as the removal is
// made; a removal that went unannounced ends their channel on the next token they send, or on the
// periodic check. The members who stay keep hearing each other.
TEST(RealtimeRules, ARemovedMemberLeavesTheOrganisationsPresenceAtOnce) {
  enum class Noticed { byTheChange, byANewToken, byThePeriodicCheck };
  const std::string dropMembership = "delete from public.org_memberships where org_id = $1 and user_id = $2";
  const std::string endMembership = "update public.org_memberships set active = false where org_id = $1 and user_id = $2";
  const std::string removeProfile =
      "update public.profiles set removed_at = now(), active = false where id = $2 and org_id = $1";
  const std::string pauseProfile = "update public.profiles set active = false where id = $2 and org_id = $1";
  struct Case {
    const char* what;
    bool currentOrganisation;          // the organisation is the one the leaver's profile is in
    std::vector<std::string> removal;  // $1 the organisation, $2 the leaver
    Noticed noticed;                   // the removal is announced only when noticed by the change
  } cases[] = {
      {"removed", true, {dropMembership, removeProfile}, Noticed::byTheChange},
      {"deactivated", true, {endMembership, pauseProfile}, Noticed::byTheChange},
      {"removed from a second organisation", false, {dropMembership}, Noticed::byTheChange},
      {"deactivated in a second organisation", false, {endMembership}, Noticed::byTheChange},
      {"removed unannounced", true, {endMembership, removeProfile}, Noticed::byANewToken},
      {"removed unannounced from a second organisation", false, {endMembership}, Noticed::byThePeriodicCheck},
  };
  // The periodic check of one gateway is slow enough not to be what ends a channel.
  auto gateway = [](int checkSeconds) {
    return std::make_unique<pobitest::InProcessGateway>(
        [checkSeconds](gw::Config& config) {
          config.databaseUrl = pobitest::authenticatorConnectionString("security-membership-test");
          config.sessionCheckSeconds = checkSeconds;
        },
        pobitest::InProcessGateway::Options{.realtime = true});
  };
  auto slow = gateway(3600);
  auto watchful = gateway(1);
  const std::string anonKey = pobitest::backendEnv().anonKey;
  // The admin and the first worker stay throughout; each case has a leaver of its own, from the
  // organisation or from another one where their profile is.
  const auto org = pobitest::makeOrg({"admin", "worker", "worker", "worker", "worker"});
  const auto home = pobitest::makeOrg({"worker", "worker", "worker"});
  const auto& admin = org.admin();
  const auto& stayer = org.byRole("worker", 0);
  int nextHere = 1, nextAway = 0;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& leaver = c.currentOrganisation ? org.byRole("worker", nextHere++) : home.byRole("worker", nextAway++);
    if (!c.currentOrganisation) pobitest::addMembership(org.id, leaver.id, "worker");
    const int port = (c.noticed == Noticed::byThePeriodicCheck ? watchful : slow)->port();
    const std::string name = "presence:" + org.id;
    const std::string topic = rttest::topicOf(name);

    rttest::WsClient adminWs(port, anonKey), stayerWs(port, anonKey), leaverWs(port, anonKey);
    const std::vector<std::pair<rttest::WsClient*, const pobitest::TestMember*>> all = {
        {&adminWs, &admin}, {&stayerWs, &stayer}, {&leaverWs, &leaver}};
    for (auto& [ws, who] : all) {
      json config{{"private", true}, {"presence", {{"key", who->id}}}, {"broadcast", {{"self", false}}}};
      ASSERT_EQ(ws->join(name, config, who->token)["status"], "ok");
    }
    for (auto& [ws, who] : all)
      ASSERT_EQ(ws->reply(ws->push(topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"on", true}}}}))
                    ["payload"]["status"],
                "ok");
    auto presenceOf = [&](const char* side, const std::string& id) {
      return [&topic, side, id](const json& m) {
        return m.value("topic", "") == topic && m.value("event", "") == "presence_diff" &&
               m.at("payload").contains(side) && m.at("payload").at(side).contains(id);
      };
    };
    // The stayer's entry, told apart by its ref from the one of their socket of the case before.
    const json stayerJoin = adminWs.waitFor(presenceOf("joins", stayer.id))["payload"]["joins"][stayer.id];
    const std::string stayerRef = stayerJoin["metas"][0].value("phx_ref", "");
    adminWs.waitFor(presenceOf("joins", leaver.id));

    {
      auto db = pobitest::superuser();
      pqxx::work tx(*db);
      // Triggers off for this transaction alone: the realtime announcement stays unsent.
      if (c.noticed != Noticed::byTheChange) tx.exec("set local session_replication_role = replica");
      for (const auto& statement : c.removal) tx.exec_params(statement, org.id, leaver.id);
      tx.commit();
    }
    if (c.noticed == Noticed::byANewToken)
      leaverWs.push(topic, "access_token", {{"access_token", pobitest::accessTokenFor(leaver.id)}});

    // The leaver is told and let go; the others see them leave.
    json told = leaverWs.next(topic, "system");
    EXPECT_EQ(told["payload"]["status"], "error") << told.dump();
    EXPECT_NE(told["payload"].value("message", "").find("Unauthorized"), std::string::npos) << told.dump();
    leaverWs.next(topic, "phx_close");
    adminWs.waitFor(presenceOf("leaves", leaver.id));
    stayerWs.waitFor(presenceOf("leaves", leaver.id));

    // What the team says no longer reaches the leaver, and what the leaver says reaches nobody.
    adminWs.push(topic, "broadcast", {{"type", "broadcast"}, {"event", "news"}, {"payload", {{"from", "admin"}}}});
    EXPECT_EQ(stayerWs.next(topic, "broadcast")["payload"]["payload"]["from"], "admin");
    const std::string said =
        leaverWs.push(topic, "broadcast", {{"type", "broadcast"}, {"event", "news"}, {"payload", {{"from", "leaver"}}}});
    EXPECT_EQ(leaverWs.reply(said)["payload"]["status"], "error");
    stayerWs.push(topic, "broadcast", {{"type", "broadcast"}, {"event", "news"}, {"payload", {{"from", "stayer"}}}});
    EXPECT_EQ(adminWs.next(topic, "broadcast")["payload"]["payload"]["from"], "stayer");
    EXPECT_THROW(leaverWs.next(topic, "broadcast", 300), std::runtime_error) << "the leaver still hears the team";
    EXPECT_THROW(adminWs.next(topic, "broadcast", 100), std::runtime_error) << "the leaver was heard";
    EXPECT_THROW(stayerWs.next(topic, "broadcast", 100), std::runtime_error) << "the leaver was heard";
    // The stayer kept their place in the organisation's presence.
    auto stayerLeft = [&topic, &stayerRef](const json& m) {
      if (m.value("topic", "") != topic || m.value("event", "") != "presence_diff") return false;
      for (const auto& entry : m.at("payload").at("leaves"))
        for (const auto& meta : entry.at("metas"))
          if (meta.value("phx_ref", "") == stayerRef) return true;
      return false;
    };
    EXPECT_THROW(adminWs.waitFor(stayerLeft, 100), std::runtime_error);
  }
}

}  // namespace

namespace {

// A topic left and joined again on one socket by a worker of another organisation hears only that
// organisation's rows, however often it happens, whenever the client sends the join and whatever
// refs it gives it, in either wire version, and whatever backlog of the first one's rows the gateway
// is working through meanwhile.
TEST(RealtimeRules, ATopicJoinedAgainByAnotherOrganisationHearsOnlyItsOwnRows) {
  const auto strays = rttest::rowsOfAnotherOrgAcrossRejoins({rttest::sharedGateway().port()}, 40);
  EXPECT_TRUE(strays.empty()) << strays.size() << " rows of the first organisation, the first " << strays.front();
}

}  // namespace

namespace {

// A join whose topic, filter value, presence key or token holds U+0000 is refused, and the lane it
// would have shared goes on checking the rows of the other members on it.
TEST(RealtimeRules, AJoinTextHoldingUPlus0000IsRefusedAndTheLaneGoesOn) {
  EXPECT_EQ(rttest::nulJoinsBesideAListener(rttest::sharedGateway().port()), "");
}

}  // namespace
