// Requests answered on the gateway's event loop: a statement that runs long parks only its own
// request, and more requests than the loop has connections wait their turn for one.
#include <chrono>
#include <future>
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

}  // namespace
