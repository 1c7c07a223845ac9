// Requests answered on the gateway's event loop: a statement that runs long parks only its own
// request, as does an answer that comes in pieces, more requests than the loop has connections wait
// their turn for one, and writes and reads far larger than a socket's buffers go through whole.
#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backend/gateway/pg_conn.h"
#include "backend/gateway/server.h"
#include "tests/backend/rest/rest_fixture.h"

namespace {

TEST(RestServing, ASlowStatementHoldsUpNoOtherRequestOfItsLoop) {
  resttest::ensureTestSchema();
  auto user = pobitest::makeUser();
  // One loop with two connections: the slow call holds one, the quick reads share the other.
  resttest::LocalGateway gateway([](gw::Config& c) { c.poolSize = 2; });
  const pobitest::HeaderMap headers = {{"apikey", pobitest::backendEnv().anonKey},
                                       {"Authorization", "Bearer " + user.token},
                                       {"Content-Type", "application/json"}};
  auto slow = std::async(std::launch::async,
                         [&] { return gateway.send("POST", "/rest/v1/rpc/test_slow", headers, "{}").status; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the slow call is on its way

  std::vector<std::future<int>> quick;
  for (int i = 0; i < 6; ++i)
    quick.push_back(std::async(std::launch::async, [&] {
      return gateway.send("GET", "/rest/v1/app_release_config?select=platform", headers).status;
    }));
  for (auto& q : quick) EXPECT_EQ(q.get(), 200);
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the quick reads were answered only after the slow call";
  EXPECT_EQ(slow.get(), 200);
}

// A large answer is read piece by piece as it comes, and the loop serves its other requests in
// between: one sent while the pieces still come is answered long before the last of them.
TEST(RestServing, AnAnswerThatComesInPiecesHoldsUpNoOtherRequestOfItsLoop) {
  const std::string app = "rest-pieces-" + pobitest::uniqueSuffix();
  const std::string conninfo = pobitest::authenticatorConnectionString(app);
  gw::Server server(
      "127.0.0.1", 0,
      [&](const gw::Request& r) {
        if (r.path != "/large") return gw::Response::json(200, "{}");
        gw::PgConnection db(conninfo);
        // The first row at once, then one every 20 ms, each far larger than what the database
        // gathers before it sends.
        gw::PgResult rows = db.exec(
            "select case when g > 1 then pg_sleep(0.02) end, repeat('x', 30000) from generate_series(1, 100) g");
        const bool whole = rows && PQresultStatus(rows.get()) == PGRES_TUPLES_OK && PQntuples(rows.get()) == 100;
        return gw::Response::json(whole ? 200 : 500, "{}");
      },
      8192, 8192);
  server.setLoopRoutes([](const gw::Request&) { return true; });
  server.start(1, 1);  // one loop for all of them
  auto large = std::async(std::launch::async,
                          [port = server.port()] { return pobitest::httpRequestTo("127.0.0.1", port, "GET", "/large").status; });
  {
    // Until the first row is on its way and the database sleeps before the second.
    auto super = pobitest::superuser();
    pqxx::nontransaction tx(*super);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tx.exec_params1("select count(*) from pg_stat_activity where application_name = $1 and wait_event = 'PgSleep'",
                           app)[0]
               .as<int>() == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the large answer never started";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(pobitest::httpRequestTo("127.0.0.1", server.port(), "GET", "/quick").status, 200);
  EXPECT_EQ(large.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the quick request was answered only once the large answer was in";
  EXPECT_EQ(large.get(), 200);
  server.stop();
}

// A database that takes no more connections: another member's request waits for one its loop holds
// already instead of failing on the spare connection it could not open.
TEST(RestServing, ARequestWaitsForALoopsConnectionWhenTheDatabaseTakesNoMore) {
  std::string role = "pool_probe_" + pobitest::uniqueSuffix();
  std::replace(role.begin(), role.end(), '-', '_');
  const std::string app = "rest-full-" + pobitest::uniqueSuffix();
  {
    auto super = pobitest::superuser();
    pqxx::nontransaction(*super).exec("create role " + role + " login connection limit 1");
  }
  const long long key = 7'300'000 + std::random_device{}() % 100'000;
  gw::Config config;
  config.databaseUrl = "host=" + pobitest::backendEnv().pgHost + " port=" + pobitest::backendEnv().pgPort +
                       " dbname=" + pobitest::backendEnv().pgDatabase + " user=" + role + " application_name=" + app;
  config.poolSize = 4;
  gw::Server server(
      "127.0.0.1", 0,
      [&](const gw::Request& r) {
        try {
          auto lease = gw::PgConnections::of(config).acquireAlone(r.path);
          gw::PgResult res = (*lease)->exec(r.path == "/held" ? "select pg_advisory_lock_shared(" + std::to_string(key) +
                                                                    "), pg_advisory_unlock_shared(" + std::to_string(key) + ")"
                                                              : "select 1");
          return gw::Response::json(res && PQresultStatus(res.get()) == PGRES_TUPLES_OK ? 200 : 500, "{}");
        } catch (const std::exception&) {
          return gw::Response::json(503, "{}");
        }
      },
      8192, 8192);
  server.setLoopRoutes([](const gw::Request&) { return true; });
  server.start(1, 4);
  auto super = pobitest::superuser();
  pqxx::nontransaction tx(*super);
  tx.exec("select pg_advisory_lock(" + std::to_string(key) + ")");
  auto held = std::async(std::launch::async,
                         [port = server.port()] { return pobitest::httpRequestTo("127.0.0.1", port, "GET", "/held").status; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (tx.exec_params1("select count(*) from pg_stat_activity where application_name = $1 and wait_event_type = 'Lock'",
                         app)[0]
             .as<int>() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the first request never reached the lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto other = std::async(std::launch::async,
                          [port = server.port()] { return pobitest::httpRequestTo("127.0.0.1", port, "GET", "/other").status; });
  // Refused at once without the wait; with it, it stays until the first gives its connection back.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout) << "answered " << other.get();
  tx.exec("select pg_advisory_unlock(" + std::to_string(key) + ")");
  EXPECT_EQ(held.get(), 200);
  if (other.valid()) EXPECT_EQ(other.get(), 200);
  server.stop();
  tx.exec("select pg_terminate_backend(pid) from pg_stat_activity where usename = '" + role + "'");
  for (int i = 0; i < 200; ++i) {
    try {
      tx.exec("drop role " + role);
      break;
    } catch (const pqxx::sql_error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // its sessions are still closing
    }
  }
}

TEST(RestServing, LargeWritesAndReadsGoThroughWhole) {
  resttest::ensureTestSchema();
  auto org = pobitest::makeOrg({"admin"});
  resttest::LocalGateway gateway([](gw::Config& c) { c.poolSize = 1; });
  const pobitest::HeaderMap headers = {{"apikey", pobitest::backendEnv().anonKey},
                                       {"Authorization", "Bearer " + org.admin().token},
                                       {"Content-Type", "application/json"}};
  const int first = 2000000 + static_cast<int>(std::random_device{}() % 1000000) * 400;
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < 400; ++i)
    rows.push_back({{"id", first + i}, {"name", std::to_string(i) + std::string(8000, static_cast<char>('a' + i % 26))}, {"qty", i}});
  auto written = gateway.send("POST", "/rest/v1/test_items", headers, rows.dump());  // 3 MB
  ASSERT_EQ(written.status, 201) << written.body.substr(0, 300);

  const std::string range = "id=gte." + std::to_string(first) + "&id=lt." + std::to_string(first + 400);
  auto read = gateway.send("GET", "/rest/v1/test_items?select=id,name,qty&order=id&" + range, headers);
  ASSERT_EQ(read.status, 200) << read.body.substr(0, 300);
  auto back = read.json();
  ASSERT_EQ(back.size(), 400u);
  EXPECT_EQ(back[399]["name"], rows[399]["name"]);
  EXPECT_EQ(back[0]["qty"], 0);
  EXPECT_EQ(gateway.send("DELETE", "/rest/v1/test_items?" + range, headers).status, 204);
}

}  // namespace
