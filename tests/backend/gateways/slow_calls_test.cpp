// Calls of one, two and three members of one organisation that wait on the database, with one gateway
// and with three as served (a loop per core, the usual pool): another organisation's call is answered
// while they all still wait, and when the statement timeout cuts a member's calls off each answers 503
// in plain words, whatever its size, with nothing written.
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/backend/support/locked_line.h"
#include "tests/support/event_wait.h"

namespace {

constexpr int kSlowCalls = 18;

struct Gateways {
  Gateways(int count, const QString& statementTimeoutMs) {
    for (int i = 0; i < count; ++i) {
      all.push_back(std::make_unique<pobitest::GatewayProcess>(std::map<QString, QString>{
          {"POBI_GATEWAYS", QString::number(count)},
          {"POBI_POOL_SIZE", "16"},
          {"POBI_STATEMENT_TIMEOUT_MS", statementTimeoutMs}}));
      all.back()->start();
    }
  }
  pobitest::HttpResponse rpc(size_t n, const std::string& name, const std::string& token, const std::string& body) {
    return pobitest::httpRequestTo("127.0.0.1", all[n]->port(), "POST", "/rest/v1/rpc/" + name,
                                   {{"apikey", pobitest::backendEnv().anonKey},
                                    {"Authorization", "Bearer " + token},
                                    {"Content-Type", "application/json"}},
                                   body);
  }
  std::vector<std::unique_ptr<pobitest::GatewayProcess>> all;
};

bool answered(std::future<pobitest::HttpResponse>& call) {
  return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The members of one organisation replay their own lines on each gateway, all waiting on the lines'
// locks: eighteen calls of each at least, and three of each for every loop, enough to take every
// connection a loop has if one member, or one organisation, could. Another organisation's admin asks
// each gateway for her organisation meanwhile. A call that queued behind them would wait for as long
// as the test holds the locks.
struct SlowCase {
  const char* name;
  int gateways;
  int members;
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowCallsOfOneOrganisation : public testing::TestWithParam<SlowCase> {};

TEST_P(SlowCallsOfOneOrganisation, AnotherOrganisationsCallIsAnsweredWhileTheyWait) {
  const int count = GetParam().gateways;
  const int members = GetParam().members;
  const int slowCalls = std::max<int>(kSlowCalls, 3 * std::thread::hardware_concurrency());
  Gateways gateways(count, "120000");
  pobitest::LockedLine line(members);
  const auto other = pobitest::makeOrg({"admin"});
  line.hold();
  std::vector<std::future<pobitest::HttpResponse>> slow;
  // A failed step ends the test with the lock let go, so the slow calls end too.
  struct LetGoFirst {
    pobitest::LockedLine& line;
    ~LetGoFirst() { line.letGo(); }
  } letGoFirst{line};
  // Each member's calls one after another: the gateway hands connections to its loops in turn, so
  // every loop gets calls of every member.
  for (int g = 0; g < count; ++g)
    for (int m = 0; m < members; ++m)
      for (int i = 0; i < slowCalls; ++i)
        slow.push_back(std::async(std::launch::async, [&, g, m] {
          return gateways.rpc(g, "hk_replay_v1", line.worker(m).token, pobitest::LockedLine::replay(line.line(m), 1));
        }));
  // Most of them in the database: more than one loop's share of the pool could hold, on any machine.
  ASSERT_TRUE(pobitest::waitUntil([&] { return line.waiting() >= count * 12; }, 60'000))
      << line.waiting() << " waiting on the lock";

  for (int g = 0; g < count; ++g) {
    for (int i = 0; i < 5; ++i) {
      auto quick = std::async(std::launch::async, [&, g] {
        return gateways.rpc(g, "current_org_id", other.admin().token, "{}");
      });
      const bool ready = quick.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
      if (!ready) line.letGo();  // so that the call stuck behind them ends too
      ASSERT_TRUE(ready) << "gateway " << g + 1 << ": the call waits behind the slow ones";
      const auto r = quick.get();
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(r.body, "\"" + other.id + "\"");
    }
  }
  for (auto& call : slow) EXPECT_FALSE(answered(call)) << "a slow call ended before the lock went";
  line.letGo();
  for (auto& call : slow) EXPECT_EQ(call.get().status, 200);
}

INSTANTIATE_TEST_SUITE_P(SlowCalls, SlowCallsOfOneOrganisation,
                         testing::Values(SlowCase{"OneMemberOnOneGateway", 1, 1},
                                         SlowCase{"TwoMembersOnOneGateway", 1, 2},
                                         SlowCase{"ThreeMembersOnOneGateway", 1, 3},
                                         SlowCase{"OneMemberOnThreeGateways", 3, 1},
                                         SlowCase{"TwoMembersOnThreeGateways", 3, 2},
                                         SlowCase{"ThreeMembersOnThreeGateways", 3, 3}),
                         [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

// Eighteen replays of one worker waiting on the line, and one of more than 64 KiB on each gateway,
// cut off by a short statement timeout: a timeout is no fault of the server, and the app reads the
// code to try later.
void timedOutCallsAnswer503InPlainWords(int count) {
  Gateways gateways(count, "1000");
  pobitest::LockedLine line;
  line.hold();
  const std::string large = line.replay(90, 800);
  ASSERT_GT(large.size(), 64u * 1024);
  std::vector<std::future<pobitest::HttpResponse>> calls;
  for (int g = 0; g < count; ++g) {
    calls.push_back(std::async(std::launch::async, [&, g] {
      return gateways.rpc(g, "hk_replay_v1", line.worker().token, large);
    }));
    for (int i = 0; i < kSlowCalls / count; ++i)
      calls.push_back(std::async(std::launch::async, [&, g] {
        return gateways.rpc(g, "hk_replay_v1", line.worker().token, line.replay(1));
      }));
  }
  for (auto& call : calls) {
    const auto r = call.get();
    EXPECT_EQ(r.status, 503) << r.body.substr(0, 300);
    EXPECT_EQ(r.errorField(), "57014");
    EXPECT_EQ(r.errorField("message"), "The database took too long to answer; try again shortly.");
  }
  line.letGo();
  EXPECT_EQ(pobitest::superuserValue("select status from public.assignment_checklist_items where id = $1", {line.line()}),
            "pending");
  for (int g = 0; g < count; ++g)
    EXPECT_EQ(gateways.rpc(g, "hk_replay_v1", line.worker().token, line.replay(1)).status, 200) << "gateway " << g + 1;
}

TEST(SlowCalls, ATimedOutCallAnswers503InPlainWordsWhateverItsSizeOnOneGateway) { timedOutCallsAnswer503InPlainWords(1); }

TEST(SlowCalls, ATimedOutCallAnswers503InPlainWordsWhateverItsSizeOnThreeGateways) {
  timedOutCallsAnswer503InPlainWords(3);
}

}  // namespace
