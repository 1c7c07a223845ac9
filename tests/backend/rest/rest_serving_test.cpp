// Requests answered on the gateway's event loop: a statement that runs long parks only its own
// request, more requests than the loop has connections wait their turn for one, and writes and
// reads far larger than a socket's buffers go through whole.
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
