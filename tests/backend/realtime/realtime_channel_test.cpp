// The channel protocol itself: joins and their refusals, heartbeat, presence, broadcast and token
// updates.
#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;
using rttest::topicOf;

// Drives one shared gateway through WebSocket clients opened with the anonymous API key; a
// member's own token comes in later, with a join or a token update. A push returns the ref its
// reply is looked up by, while messages the gateway sends unasked are awaited by topic and event.
// Channel names where clients meet carry an organisation id or a unique suffix, which keeps tests
// on the same gateway apart. Where silence has to be shown, a later message is sent and must be
// the next to arrive.
std::unique_ptr<rttest::WsClient> connectTo() {
  return std::make_unique<rttest::WsClient>(rttest::sharedGateway().port(), pobitest::backendEnv().anonKey);
}

TEST(RealtimeChannel, UpgradeNeedsAValidKey) {
  int port = rttest::sharedGateway().port();
  // 101 is HTTP's Switching Protocols, the answer that turns the request into a WebSocket; with
  // 401 there is no socket to join a channel on.
  EXPECT_EQ(rttest::upgradeStatus(port, pobitest::backendEnv().anonKey), 101);
  EXPECT_EQ(rttest::upgradeStatus(port, "not-a-key"), 401);
  // A member's token is no API key.
  EXPECT_EQ(rttest::upgradeStatus(port, pobitest::accessTokenFor(pobitest::makeUser().id)), 401);
}

TEST(RealtimeChannel, JoinsThatCannotBeHonouredAreRefused) {
  auto user = pobitest::makeUser();
  // The negative lifetime gives a token that has already run out, for a real user and role, so
  // expiry is what the refusal rests on.
  const std::string expired = pobitest::accessTokenFor(user.id, "authenticated", -60);
  struct Case {
    const char* what;
    json changes;
    std::string token;
    std::string name = {};  // the channel's own, when it matters
  } cases[] = {
      {"unknown table", json::array({{{"event", "*"}, {"schema", "public"}, {"table", "no_such_table"}}}), user.token},
      {"other schema", json::array({{{"event", "*"}, {"schema", "auth"}, {"table", "users"}}}), user.token},
      {"unknown event", json::array({{{"event", "TRUNCATE"}, {"schema", "public"}, {"table", "profiles"}}}), user.token},
      {"operator other than eq",
       json::array({{{"event", "*"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "id=neq.x"}}}), user.token},
      {"unknown filter column",
       json::array({{{"event", "*"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "nope=eq.1"}}}), user.token},
      {"value of the wrong type",
       json::array({{{"event", "*"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "id=eq.not-a-uuid"}}}),
       user.token},
      {"expired token", json::array({{{"event", "*"}, {"schema", "public"}, {"table", "profiles"}}}), expired},
      {"token of another secret", json::array(), gw::signJwt({{"sub", user.id}, {"role", "authenticated"}},
                                                             std::string(40, 'x'))},
      // "realtime:" and 247 bytes, 133 letters: the bound counts bytes.
      {"a topic too long for the presence the gateways share", json::array(), user.token,
       [] {
         std::string name;
         for (int i = 0; i < 123; ++i) name += "\u00e9";
         return name + "t";
       }()},
  };
  auto ws = connectTo();
  int n = 0;
  for (auto& c : cases) {
    ++n;
    // A case without a name gets one from its number, refused-1, refused-2 and so on, so no case
    // depends on what became of an earlier topic.
    json reply = ws->join(c.name.empty() ? "refused-" + std::to_string(n) : c.name, {{"postgres_changes", c.changes}},
                          c.token);
    EXPECT_EQ(reply["status"], "error") << c.what;
    // Indexing a missing key of a mutable JSON object gives null, so a refusal without a reason
    // fails the check instead of throwing.
    EXPECT_TRUE(reply["response"]["reason"].is_string()) << c.what;
  }
  // The longest topic there may be joins: "realtime:" and 246 bytes.
  EXPECT_EQ(ws->join(std::string(246, 't'), {{"postgres_changes", json::array()}}, user.token)["status"], "ok");
  // The socket is still good after refusals, and topics never joined answer as unmatched.
  std::string hb = ws->push("phoenix", "heartbeat", json::object());
  EXPECT_EQ(ws->reply(hb)["payload"]["status"], "ok");
  std::string stray = ws->push(topicOf("never-joined"), "broadcast", {{"type", "broadcast"}, {"event", "x"}});
  EXPECT_EQ(ws->reply(stray)["payload"]["response"]["reason"], "unmatched topic");
}

TEST(RealtimeChannel, PresenceJoinAndLeaveReachTheOtherMember) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& m1 = org.admin();
  const auto& m2 = org.byRole("worker");
  const std::string name = "presence:" + org.id;
  const std::string topic = topicOf(name);
  // The key is what a member is filed under: the ids passed here are the ones looked up later in
  // presence_state, joins and leaves.
  auto config = [](const std::string& key) {
    return json{{"private", true}, {"presence", {{"key", key}}}, {"broadcast", {{"self", false}, {"ack", false}}}};
  };

  auto outsider = connectTo();
  // This token is good but belongs to another organisation than the one in the channel name. The
  // join after it sends no member token at all.
  EXPECT_EQ(outsider->join(name, config(other.admin().id), other.admin().token)["status"], "error");
  EXPECT_EQ(outsider->join(name, config("anon"))["status"], "error");

  auto ws1 = connectTo();
  ASSERT_EQ(ws1->join(name, config(m1.id), m1.token)["status"], "ok");
  // Joining alone does not list a member; the state stays empty until a track is pushed.
  EXPECT_EQ(ws1->next(topic, "presence_state")["payload"], json::object());
  std::string tracked = ws1->push(topic, "presence", {{"type", "presence"}, {"event", "track"},
                                                      {"payload", {{"user_id", m1.id}, {"presence_mode", "auto"}}}});
  // Waiting for this reply puts the track before ws2's join, so the state ws2 receives must
  // already hold m1.
  EXPECT_EQ(ws1->reply(tracked)["payload"]["status"], "ok");

  auto ws2 = connectTo();
  ASSERT_EQ(ws2->join(name, config(m2.id), m2.token)["status"], "ok");
  json state = ws2->next(topic, "presence_state")["payload"];
  ASSERT_TRUE(state.contains(m1.id)) << state.dump();
  EXPECT_EQ(state[m1.id]["metas"][0]["presence_mode"], "auto");
  EXPECT_TRUE(state[m1.id]["metas"][0]["phx_ref"].is_string());

  ws2->push(topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"user_id", m2.id}}}});
  // Waits by content, because a diff that does not name m2, such as one about ws1's own track, is
  // not the one meant.
  json joined = ws1->waitFor([&](const json& m) {
    return m["event"] == "presence_diff" && m["payload"]["joins"].contains(m2.id);
  });
  EXPECT_EQ(joined["payload"]["leaves"], json::object());

  // Leaving the channel, and dropping the socket, both count as leaving.
  ws1->push(topic, "phx_leave", json::object());
  json left = ws2->waitFor([&](const json& m) {
    return m["event"] == "presence_diff" && m["payload"]["leaves"].contains(m1.id);
  });
  EXPECT_EQ(left["payload"]["leaves"][m1.id]["metas"][0]["user_id"], m1.id);
  EXPECT_EQ(ws1->next(topic, "phx_close")["topic"], topic);

  auto ws3 = connectTo();
  // ws1 has left the channel, so a new socket has to watch ws2 go. It joins before ws2 closes, or
  // the departure could be over before it was there to get the diff.
  ASSERT_EQ(ws3->join(name, config(m1.id), m1.token)["status"], "ok");
  ws2->close();
  json gone = ws3->waitFor([&](const json& m) {
    return m["event"] == "presence_diff" && m["payload"]["leaves"].contains(m2.id);
  });
  EXPECT_TRUE(gone["payload"]["joins"].empty());
}

TEST(RealtimeChannel, BroadcastReachesTheOthersAndTheSenderOnlyWhenAsked) {
  auto ws1 = connectTo();
  auto ws2 = connectTo();
  const std::string topic = topicOf("room-" + pobitest::uniqueSuffix());
  // Cuts the nine bytes of "realtime:", since join takes the bare name and push the full topic.
  const std::string name = topic.substr(9);
  ASSERT_EQ(ws1->join(name, {{"broadcast", {{"self", true}, {"ack", true}}}})["status"], "ok");
  ASSERT_EQ(ws2->join(name, {{"broadcast", {{"self", false}, {"ack", false}}}})["status"], "ok");

  std::string ref = ws1->push(topic, "broadcast", {{"type", "broadcast"}, {"event", "wave"}, {"payload", {{"n", 1}}}});
  EXPECT_EQ(ws1->reply(ref)["payload"]["status"], "ok");
  // The outer payload is the broadcast envelope with its type and event; the inner one is what the
  // sender put in, here n = 1.
  EXPECT_EQ(ws1->next(topic, "broadcast")["payload"]["payload"]["n"], 1);
  json heard = ws2->next(topic, "broadcast")["payload"];
  EXPECT_EQ(heard["event"], "wave");

  // ws2 does not hear itself: what ws1 says next is the next thing it gets.
  ws2->push(topic, "broadcast", {{"type", "broadcast"}, {"event", "echo"}, {"payload", json::object()}});
  // ws1 reads echo before it sends after, so echo has been through the gateway by then. Had it
  // also gone back to ws2, it would reach ws2 ahead of after.
  EXPECT_EQ(ws1->next(topic, "broadcast")["payload"]["event"], "echo");
  ws1->push(topic, "broadcast", {{"type", "broadcast"}, {"event", "after"}, {"payload", json::object()}});
  EXPECT_EQ(ws2->next(topic, "broadcast")["payload"]["event"], "after");
}

TEST(RealtimeChannel, TokenUpdatesKeepTheMemberAndABadOneClosesTheChannel) {
  auto org = pobitest::makeOrg({"admin"});
  const auto& m = org.admin();
  auto ws = connectTo();
  const std::string topic = topicOf("tokens-" + org.id);
  json changes = json::array({{{"event", "UPDATE"}, {"schema", "public"}, {"table", "profiles"},
                               {"filter", "id=eq." + m.id}}});
  ASSERT_EQ(ws->join(topic.substr(9), {{"postgres_changes", changes}}, m.token)["status"], "ok");

  ws->push(topic, "access_token", {{"access_token", pobitest::accessTokenFor(m.id, "authenticated", 7200)}});
  // The heartbeat follows the token on the same socket, so its reply shows that the gateway has
  // received the new token before the row changes.
  std::string hb = ws->push("phoenix", "heartbeat", json::object());
  ws->reply(hb);
  const std::string since = rttest::dbNow();
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // Without the commit below, pqxx would roll the update back as tx goes out of scope, and there
    // would be no change to hear.
    tx.exec_params("update public.profiles set title = 'Renewed' where id = $1", m.id);
    tx.commit();
  }
  EXPECT_EQ(ws->nextChange(topic, since)["payload"]["data"]["record"]["title"], "Renewed");

  ws->push(topic, "access_token", {{"access_token", pobitest::accessTokenFor(m.id, "authenticated", -5)}});
  // Asks for status error because a join with postgres_changes also brings a system message, with
  // status ok. The lambda's m is the message and hides the member m.
  json sys = ws->waitFor([&](const json& m) { return m["event"] == "system" && m["payload"]["status"] == "error"; });
  EXPECT_EQ(sys["topic"], topic);
  ws->next(topic, "phx_close");
  std::string after = ws->push(topic, "broadcast", {{"type", "broadcast"}, {"event", "x"}});
  EXPECT_EQ(ws->reply(after)["payload"]["status"], "error");
}

}  // namespace
