// Two members of a direct chat, each on a gateway of their own over one database, as behind a load
// balancer: each hears the other's messages and read marks on the chat's channel, and sees the other
// come and go on the organisation's presence channel.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"

namespace {

using rttest::json;
using rttest::topicOf;

// Max uses gateway 0 and Ann gateway 1 for requests and sockets alike, so whatever one hears of
// the other has crossed from one process to the other.
TEST(ChatTwoGateways, MessagesReadMarksAndPresenceReachTheOtherMemberLive) {
  // Both gateways keep their data under this one directory. It is declared before them, so it is
  // removed only after both are gone.
  QTemporaryDir shared;
  std::vector<std::unique_ptr<pobitest::GatewayProcess>> gateways;
  for (int i = 0; i < 2; ++i) {
    gateways.push_back(std::make_unique<pobitest::GatewayProcess>(std::map<QString, QString>{
        {"POBI_GATEWAYS", "2"}, {"POBI_DATA_DIR", shared.filePath("data")}}));
    gateways.back()->start();
  }
  // Takes the gateway's number, so each write goes in through a chosen process; the member is
  // known only by the token passed along.
  auto send = [&](int n, const std::string& method, const std::string& target, const std::string& token,
                  const json& body) {
    return pobitest::httpRequestTo("127.0.0.1", gateways[n]->port(), method, target,
                                   {{"apikey", pobitest::backendEnv().anonKey},
                                    {"Authorization", "Bearer " + token},
                                    {"Content-Type", "application/json"},
                                    {"Prefer", "return=representation"}},
                                   body.dump());
  };
  auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& max = org.byRole("manager");
  const auto& ann = org.byRole("worker");
  const std::string dm =
      json::parse(send(0, "POST", "/rest/v1/rpc/open_dm", max.token, {{"p_other", ann.id}}).body).get<std::string>();

  // Each on their own gateway: the chat's row changes, and the team's presence.
  const json changes = json::array({{{"event", "INSERT"}, {"schema", "public"}, {"table", "chat_messages"},
                                     {"filter", "channel_id=eq." + dm}},
                                    {{"event", "UPDATE"}, {"schema", "public"}, {"table", "chat_members"},
                                     {"filter", "channel_id=eq." + dm}}});
  const std::string chat = "chat-" + dm + "-1";
  const std::string presence = "presence:" + org.id;
  std::vector<std::unique_ptr<rttest::WsClient>> sockets;
  // Max is set up completely before Ann joins, so her arrival is news to his open presence
  // channel. Awaiting each reply makes sure a subscription stands before anything is written.
  for (auto [n, member] : {std::pair{0, &max}, std::pair{1, &ann}}) {
    sockets.push_back(std::make_unique<rttest::WsClient>(gateways[n]->port(), pobitest::backendEnv().anonKey));
    json reply = sockets.back()->join(chat, {{"private", true}, {"postgres_changes", changes}}, member->token);
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
    ASSERT_EQ(sockets.back()
                  ->join(presence, {{"private", true}, {"presence", {{"key", member->id}}}}, member->token)["status"],
              "ok");
    // Joining the channel does not announce anyone; this "track" message does. The reply is
    // matched by its ref, since other messages may arrive on the socket in between.
    const std::string ref = sockets.back()->push(topicOf(presence), "presence",
                                                 {{"type", "presence"}, {"event", "track"},
                                                  {"payload", {{"user_id", member->id}, {"presence_mode", "auto"}}}});
    ASSERT_EQ(sockets.back()->reply(ref)["payload"]["status"], "ok");
  }
  auto& onMax = *sockets[0];
  auto& onAnn = *sockets[1];
  // Ann's arrival may reach Max as a diff or within a full state, so her id is searched for in the
  // whole payload. Waiting for it here matters for the end of the test: her leaving can only be
  // reported to him once she was there.
  onMax.waitFor([&](const json& m) {
    return m["topic"] == topicOf(presence) && (m["event"] == "presence_diff" || m["event"] == "presence_state") &&
           m["payload"].dump().find(ann.id) != std::string::npos;
  });

  // Ann writes through her gateway; Max hears it through his, and the other way round.
  ASSERT_EQ(send(1, "POST", "/rest/v1/chat_messages", ann.token,
                 {{"id", pobitest::superuserValue("select gen_random_uuid()")}, {"org_id", org.id},
                  {"channel_id", dm}, {"sender_id", ann.id}, {"body", "Flat 2 is done"}})
                .status,
            201);
  auto isRow = [&](const char* table) {
    // The table's name is captured by value, because isRow's parameter is gone by the time waitFor
    // calls the inner function.
    return [&, table](const json& m) {
      return m["topic"] == topicOf(chat) && m["event"] == "postgres_changes" && m["payload"]["data"]["table"] == table;
    };
  };
  EXPECT_EQ(onMax.waitFor(isRow("chat_messages"))["payload"]["data"]["record"]["body"], "Flat 2 is done");
  ASSERT_EQ(send(0, "POST", "/rest/v1/rpc/mark_chat_read", max.token, {{"p_channel", dm}}).status / 100, 2);
  const json read = onAnn.waitFor(isRow("chat_members"))["payload"]["data"]["record"];
  EXPECT_EQ(read["user_id"], max.id);
  // Message times carry microseconds, so a mark cut to the whole second would fall before a
  // message it covers: 10:00:05 against 10:00:05.25 would look unread.
  EXPECT_NE(read["last_read_at"].get<std::string>().find('.'), std::string::npos) << "with its microseconds";

  // Ann closes the app: Max sees her leave.
  onAnn.close();
  // The entries in "leaves" are keyed by the presence key given at the join, which is the member's
  // id. Closing the socket is enough; Ann sends no message to say she is leaving.
  onMax.waitFor([&](const json& m) {
    return m["topic"] == topicOf(presence) && m["event"] == "presence_diff" &&
           m["payload"]["leaves"].contains(ann.id);
  }, 20'000);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's application object has to exist before the tests use Qt's process and event classes, and
  // it lives until the last test has run.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
