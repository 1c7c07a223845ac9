// A member's calls that wait on the database, with one gateway and with three as served (a loop per
// core, the usual pool): when the statement timeout cuts them off each answers 503 in plain words,
// whatever its size, with nothing written.
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/backend/support/locked_line.h"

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
