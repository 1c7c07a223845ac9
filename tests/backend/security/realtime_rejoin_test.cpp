// A rejoin under way while the old session's check runs. The test holds the sessions table locked
// while the check waits, which holds up every session check of the database meanwhile: it runs with
// no other test beside it, or theirs would pile up behind its lock and run out of time.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace {

using rttest::json;

// The check of a channel's session answers for the join it looked at: a client whose session ended
// and who joined the topic again with a new session's token while the check was under way keeps its
// new join. The ending goes unannounced and the check is the one a gateway makes when its listener
// comes back; the sessions are held locked until the new join is in.
TEST(RealtimeRules, ARejoinWithANewSessionOutlivesTheCheckOfTheOldOne) {
  const std::string app = "security-rejoin-" + pobitest::uniqueSuffix();
  pobitest::InProcessGateway gw(
      [&](gw::Config& config) {
        config.databaseUrl = pobitest::authenticatorConnectionString(app);
        config.sessionCheckSeconds = 3600;  // the new session is known open for the whole test
      },
      pobitest::InProcessGateway::Options{.realtime = true});
  const auto& env = pobitest::backendEnv();
  auto org = pobitest::makeOrg({"worker"});
  const auto& me = org.byRole("worker");
  auto signIn = [&] {
    auto r = gw.send("POST", "/auth/v1/token?grant_type=password",
                     {{"apikey", env.anonKey}, {"Content-Type", "application/json"}},
                     json{{"email", me.email}, {"password", me.password}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json()["access_token"].get<std::string>();
  };
  auto sessionOf = [](const std::string& token) {
    const size_t from = token.find('.') + 1;
    return json::parse(gw::base64UrlDecode(token.substr(from, token.rfind('.') - from)).value())["session_id"]
        .get<std::string>();
  };
  const std::string old = signIn(), fresh = signIn();
  ASSERT_NE(sessionOf(old), sessionOf(fresh));
  ASSERT_EQ(gw.send("GET", "/rest/v1/app_release_config?select=platform",
                    {{"apikey", env.anonKey}, {"Authorization", "Bearer " + fresh}})
                .status,
            200);

  rttest::WsClient ws(gw.port(), env.anonKey);
  const std::string name = "rejoin-" + pobitest::uniqueSuffix();
  const std::string topic = rttest::topicOf(name);
  const json config = {
      {"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"}, {"table", "work_pauses"}}})}};
  ASSERT_EQ(ws.join(name, config, old)["status"], "ok");
  ASSERT_EQ(ws.next(topic, "system")["payload"].value("status", ""), "ok");

  auto super = pobitest::superuser();
  {
    auto held = std::make_unique<pqxx::work>(*super);
    held->exec("lock table auth.sessions in access exclusive mode");
    held->exec("set local session_replication_role = replica");  // the ending goes unannounced
    held->exec_params("delete from auth.sessions where id = $1::uuid", sessionOf(old));
    {
      auto db = pobitest::superuser();
      pqxx::nontransaction tx(*db);
      ASSERT_GT(tx.exec_params("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where application_name = $1 and query ilike 'listen%'",
                               app)
                    .size(),
                0u)
          << "no listener to cut";
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (tx.exec_params1("select count(*) from pg_stat_activity where application_name = $1 "
                             "and wait_event_type = 'Lock' and query like '%jsonb_array_elements%'",
                             app)[0]
                 .as<int>() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the listener's check of the sessions never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    ASSERT_EQ(ws.join(name, config, fresh)["status"], "ok");
    held->commit();
  }
  const json subscribed = ws.next(topic, "system");
  ASSERT_EQ(subscribed["payload"].value("status", ""), "ok");
  const json rejoined = subscribed["join_ref"];
  pobitest::asSuperuser("insert into public.work_pauses (org_id) values ($1)", {org.id});

  // What comes next to the new join is the row, not the end of the old session.
  json first = ws.waitFor([&](const json& m) {
    return m.value("topic", "") == topic && m.value("join_ref", json()) == rejoined &&
           m.value("event", "") != "presence_state";
  });
  EXPECT_EQ(first["event"], "postgres_changes") << first.dump();
}

}  // namespace
