// A realtime channel lives no longer than the access token it was joined with, nor than its sign-in
// session; an organisation's presence channel is for its members, whatever the client asks for.
#include <memory>

#include <gtest/gtest.h>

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

TEST(RealtimeRules, ChannelStopsWhenItsTokenExpires) {
  auto org = pobitest::makeOrg({"admin"});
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

  gw->advanceClock(120);
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec_params("insert into public.work_pauses (org_id) values ($1)", org.id);
    tx.commit();
  }
  // The next word on the channel is the notice that it ended, not the change.
  json first = ws.waitFor([&](const json& m) {
    return m.value("topic", "") == topic && m.value("event", "") != "presence_state";
  });
  EXPECT_EQ(first["event"], "system") << first.dump();
  EXPECT_EQ(first["payload"].value("status", ""), "error") << first.dump();
  EXPECT_NE(first["payload"].value("message", "").find("expired"), std::string::npos) << first.dump();
  EXPECT_EQ(ws.next(topic, "phx_close")["event"], "phx_close");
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

// A signed-out session ends the channels joined with its token, not only its expiry.
TEST(RealtimeRules, ChannelStopsWhenItsSessionEnds) {
  pobitest::InProcessGateway gw(
      [](gw::Config& config) {
        config.databaseUrl = pobitest::authenticatorConnectionString("security-session-test");
        config.sessionCheckSeconds = 1;
      },
      pobitest::InProcessGateway::Options{.realtime = true});
  const auto& env = pobitest::backendEnv();
  const std::string email = "rt-session-" + pobitest::uniqueSuffix() + "@example.test";
  auto signedUp = gw.send("POST", "/auth/v1/signup", {{"apikey", env.anonKey}, {"Content-Type", "application/json"}},
                          json{{"email", email}, {"password", "secret1"}}.dump());
  ASSERT_EQ(signedUp.status, 200) << signedUp.body;
  const std::string token = signedUp.json()["access_token"];

  rttest::WsClient ws(gw.port(), env.anonKey);
  const std::string name = "session-" + pobitest::uniqueSuffix();
  ASSERT_EQ(ws.join(name, json::object(), token)["status"], "ok");
  auto out = gw.send("POST", "/auth/v1/logout", {{"apikey", env.anonKey}, {"Authorization", "Bearer " + token}});
  ASSERT_EQ(out.status, 204) << out.body;

  const std::string topic = rttest::topicOf(name);
  json sys = ws.waitFor([&](const json& m) { return m.value("topic", "") == topic && m.value("event", "") == "system"; });
  EXPECT_EQ(sys["payload"]["status"], "error");
  EXPECT_EQ(sys["payload"]["message"], "Session has ended");
  ws.next(topic, "phx_close");
  EXPECT_EQ(ws.join(name + "-again", json::object(), token)["status"], "error") << "the ended token joined again";
}

}  // namespace
