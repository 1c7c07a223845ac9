// A realtime channel lives no longer than the access token it was joined with.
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
