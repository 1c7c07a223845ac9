// PostgreSQL crashes under a running gateway and comes back: what was answered as written is there,
// the outage is a plain 503, and the first requests after it do not fail on connections that died.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace {

using nlohmann::json;
using pobitest::HeaderMap;
using pobitest::HttpResponse;

// scripts/backend db-crash | db-start: the cluster stopped as a crash stops it, and started again.
void cluster(const std::string& command) {
  const char* root = std::getenv("POBI_SOURCE_DIR");
  ASSERT_TRUE(root && *root) << "POBI_SOURCE_DIR is not set";
  std::string line = "bash '" + std::string(root) + "/scripts/backend' " + command + " >/dev/null";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// The shared gateway hears row changes again: its listener reconnects on its own after a restart, and
// the tests that run next may count on it. Changes made before it is back are not heard, so rows keep
// coming until one is; the socket waits once, since a read given up on leaves it unusable.
void awaitSharedRealtime() {
  auto org = pobitest::makeOrg({"admin"});
  rttest::WsClient ws(pobitest::backendEnv().port, pobitest::backendEnv().anonKey);
  const json changes = {{"postgres_changes", json::array({{{"event", "INSERT"}, {"schema", "public"},
                                                           {"table", "work_pauses"}, {"filter", "org_id=eq." + org.id}}})}};
  ASSERT_EQ(ws.join("restart-settle", changes, org.admin().token)["status"], "ok");
  std::atomic<bool> heard{false};
  std::string writeFailure;
  std::thread writer([&] {
    try {
      auto db = pobitest::superuser();
      for (int i = 0; i < 60 && !heard; ++i) {
        pqxx::work tx(*db);
        tx.exec_params("insert into public.work_pauses (org_id) values ($1)", org.id);
        tx.commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    } catch (const std::exception& e) {
      writeFailure = e.what();
    }
  });
  try {
    ws.next(rttest::topicOf("restart-settle"), "postgres_changes", 15000);
  } catch (const std::runtime_error& e) {
    ADD_FAILURE() << "the shared gateway never heard row changes again: " << e.what();
  }
  heard = true;
  writer.join();
  EXPECT_EQ(writeFailure, "");
}

std::string randomUuid() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += hex[rng() % 16];
  }
  return out;
}

void ensureDurableTable() {
  pobitest::ensureTestSchema({.lockKey = 727405,
                              .versionTable = "pobi_meta.restart_test_schema",
                              .version = "restart-1",
                              .sql = "drop table if exists public.test_durable_rows;"
                                     "create table public.test_durable_rows (id uuid primary key,"
                                     "  written_at timestamptz not null default now());"
                                     "alter table public.test_durable_rows enable row level security;",
                              .probes = {"test_durable_rows?limit=0"}});
}

// The driver's own words name the socket and the port; none of that is for the caller.
void expectPlainUnavailable(const HttpResponse& r, const std::string& what) {
  const auto& env = pobitest::backendEnv();
  EXPECT_EQ(r.status, 503) << what << ": " << r.body;
  for (const std::string& word : {env.pgHost, env.pgPort, std::string(".s.PGSQL"), std::string("socket"),
                                  std::string("connection to server")})
    EXPECT_EQ(r.body.find(word), std::string::npos) << what << " shows \"" << word << "\": " << r.body;
}

// Inserts through the shared gateway, as fast as four clients go, keeping the ids answered 2xx.
class WriteStream {
 public:
  WriteStream() {
    for (int w = 0; w < 4; ++w) writers_.emplace_back([this] { write(); });
  }
  ~WriteStream() { stop(); }
  size_t acknowledged() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_.size();
  }
  // Stops and gives the ids that were answered 2xx.
  std::vector<std::string> stop() {
    stop_ = true;
    for (auto& t : writers_)
      if (t.joinable()) t.join();
    return ids_;
  }

 private:
  void write() {
    auto service = pobitest::serviceClient();
    while (!stop_) {
      const std::string id = randomUuid();
      try {
        auto r = service.post("test_durable_rows", {{"id", id}}, {{"Prefer", "return=minimal"}});
        if (r.status / 100 == 2) {
          std::lock_guard<std::mutex> lock(mutex_);
          ids_.push_back(id);
        }
      } catch (const std::exception&) {
        // Not answered, so not counted.
      }
    }
  }
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> ids_;
  std::vector<std::thread> writers_;
};

// One crash, as it is the slow part: PostgreSQL is stopped the way a crash stops it while inserts
// stream in, and started again.
TEST(DatabaseRestart, ACrashLosesNoAnsweredWriteAndTheGatewaysCarryOn) {
  ensureDurableTable();
  const auto dataDir = std::filesystem::temp_directory_path() / ("restart-" + pobitest::uniqueSuffix());
  pobitest::InProcessGateway gw(
      [&](gw::Config& config) {
        config.dataDir = dataDir.string();
        config.poolSize = 3;
      },
      pobitest::InProcessGateway::Options{.workerThreads = 2, .realtime = true});
  auto org = pobitest::makeOrg({"admin"});
  const auto& m = org.admin();
  const auto& env = pobitest::backendEnv();
  const HeaderMap asMember = {{"apikey", env.anonKey}, {"Authorization", "Bearer " + m.token},
                              {"Content-Type", "application/json"}};
  const HeaderMap anon = {{"apikey", env.anonKey}, {"Content-Type", "application/json"}};
  const std::string signIn = json{{"email", m.email}, {"password", m.password}}.dump();

  // One request of each kind, through this gateway and the shared one, so their pools hold connections.
  struct Call {
    const char* what;
    std::function<HttpResponse()> send;
  } calls[] = {
      {"a REST read", [&] { return gw.send("GET", "/rest/v1/profiles?select=id", asMember); }},
      {"a sign-in", [&] { return gw.send("POST", "/auth/v1/token?grant_type=password", anon, signIn); }},
      {"a storage list", [&] { return gw.send("POST", "/storage/v1/object/list/avatars", asMember, "{}"); }},
      {"a function", [&] {
         return gw.send("POST", "/functions/v1/claim-username", asMember, R"({"action":"set_name","full_name":"Back"})");
       }},
      {"a REST read on the shared gateway", [&] { return m.client().get("profiles?select=id"); }},
      {"a sign-in on the shared gateway",
       [&] { return pobitest::httpRequest("POST", "/auth/v1/token?grant_type=password", anon, signIn); }},
  };
  for (auto& c : calls) ASSERT_EQ(c.send().status, 200) << c.what;
  const json filtered = {{"postgres_changes", json::array({{{"event", "*"}, {"schema", "public"}, {"table", "profiles"},
                                                            {"filter", "id=eq." + m.id}}})}};
  {
    rttest::WsClient ws(gw.port(), env.anonKey);
    ASSERT_EQ(ws.join("restart-before", filtered, m.token)["status"], "ok");
  }

  // Recovery replays what was written since the last checkpoint; only this test's writes, then.
  {
    auto db = pobitest::superuser();
    pqxx::nontransaction(*db).exec("checkpoint");
  }
  WriteStream stream;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (stream.acknowledged() < 300 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  cluster("db-crash");
  const std::vector<std::string> acknowledged = stream.stop();

  // While it is down: a plain 503, with nothing of the driver's words.
  expectPlainUnavailable(calls[1].send(), "a sign-in while the database is down");
  expectPlainUnavailable(calls[0].send(), "a REST read while the database is down");
  expectPlainUnavailable(calls[5].send(), "a sign-in on the shared gateway while the database is down");
  cluster("db-start");

  // Back: no request fails on a connection from before.
  for (auto& c : calls) {
    auto r = c.send();
    EXPECT_EQ(r.status, 200) << c.what << " after the restart: " << r.body;
  }
  {
    rttest::WsClient ws(gw.port(), env.anonKey);
    EXPECT_EQ(ws.join("restart-after", filtered, m.token)["status"], "ok");
  }

  // Every insert that was answered as written is there.
  ASSERT_GE(acknowledged.size(), 300u) << "the writes never got going";
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    auto kept = tx.exec_params1("select count(*) from public.test_durable_rows "
                                "where id in (select (jsonb_array_elements_text($1::jsonb))::uuid)",
                                json(acknowledged).dump());
    EXPECT_EQ(kept[0].as<size_t>(), acknowledged.size()) << "rows answered 2xx were lost in the crash";
  }
  awaitSharedRealtime();
  std::filesystem::remove_all(dataDir);
}

}  // namespace
