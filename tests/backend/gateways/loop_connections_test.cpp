// A gateway of two loops with a pool of two: each loop keeps two connections (its share of one and
// one beside it), and past them a reserve counted over both loops gives a member one at a time. A
// reserve connection let go on one loop serves a call that waits for it on the other, and what a burst
// opened past what the loops keep is closed once idle.
#include <sched.h>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/call_gate.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/backend/support/in_process_gateway.h"
#include "tests/support/event_wait.h"

namespace {

using pobitest::HttpResponse;

bool answeredWithin(std::future<HttpResponse>& call, int seconds) {
  return call.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
}

class TwoLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    // A gateway serves with a loop for each core it may run on: started on two, it takes them with it.
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "this test runs on one core: a gateway of two loops needs two";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
      if (CPU_ISSET(cpu, &mine)) {
        CPU_SET(cpu, &two);
        ++taken;
      }
    // The gate's view is made before the gateway reads the catalogue: made after, its first calls
    // may find no such view (404) until its reload.
    { pobitest::CallGate made; }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    gateway_ = std::make_unique<pobitest::GatewayProcess>(std::map<QString, QString>{
        {"POBI_POOL_SIZE", "2"},
        {"POBI_STATEMENT_TIMEOUT_MS", "120000"},
        {"POBI_DB_URL", QString::fromStdString(pobitest::authenticatorConnectionString(application_))}});
    try {
      gateway_->start();
    } catch (...) {
      sched_setaffinity(0, sizeof mine, &mine);
      throw;
    }
    sched_setaffinity(0, sizeof mine, &mine);
  }

  // The gateway hands the connections it takes to its loops in turn, the first to the first loop: a
  // call sent here once those before it were sent lands on the loop asked for (after an answer of
  // /health on the other where needed).
  std::future<HttpResponse> call(int loop, const std::string& token,
                                 const std::string& target = pobitest::CallGate::kRead) {
    while (sent_ % 2 != loop) send("/health", {}).answer();
    auto sent = std::make_shared<pobitest::SentRequest>(send(target, token));
    return std::async(std::launch::async, [sent] { return sent->answer(); });
  }
  // One call answered, for a caller's first: her session and her organisation are known after it.
  void known(const pobitest::TestMember& m) {
    ASSERT_EQ(call(sent_ % 2, m.token, "/rest/v1/profiles?select=id&id=eq." + m.id).get().status, 200) << m.fullName;
  }

  // The gateway's sessions of the database: open, waiting on a lock, and idle. Besides its calls' own,
  // it opens one for a moment to reload its catalogue (any test's change of a schema asks for that),
  // busy while it is open.
  struct Sessions {
    int open = 0;
    int waiting = 0;
    int idle = 0;
  };
  Sessions sessions() {
    if (!superuser_) superuser_ = pobitest::superuser();
    pqxx::nontransaction tx(*superuser_);
    auto r = tx.exec_params1(
        "select count(*), count(*) filter (where wait_event_type = 'Lock'), count(*) filter (where state = 'idle') "
        "from pg_stat_activity where application_name = $1",
        application_);
    return {r[0].as<int>(), r[1].as<int>(), r[2].as<int>()};
  }

  const std::string application_ = "pobi-two-loops-" + pobitest::uniqueSuffix();
  std::unique_ptr<pobitest::GatewayProcess> gateway_;

 private:
  pobitest::SentRequest send(const std::string& target, const std::string& token) {
    pobitest::HeaderMap headers{{"apikey", pobitest::backendEnv().anonKey}};
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    ++sent_;
    return pobitest::SentRequest("127.0.0.1", gateway_->port(), "GET", target, headers);
  }
  int sent_ = 0;
  std::unique_ptr<pqxx::connection> superuser_;
};

// The slow calls end with the test, whatever it found: made after the calls, it goes before them.
struct OpenAtEnd {
  std::vector<pobitest::CallGate*> gates;
  ~OpenAtEnd() {
    for (auto* gate : gates) gate->open();
  }
};

// A member's second call takes the reserve on the first loop; her third, on the second loop where two
// others hold all it keeps, waits for that one. Once her calls on the first loop end, it is answered.
TEST_F(TwoLoops, AReserveConnectionLetGoOnOneLoopServesACallWaitingOnTheOther) {
  const auto member = pobitest::makeOrg({"worker"}).members[0];
  const auto first = pobitest::makeUser("Holds the second loop");
  const auto second = pobitest::makeUser("Holds it too");
  const auto later = pobitest::makeOrg({"worker"}).members[0];
  for (const auto* m : {&member, &first, &second, &later}) {
    known(*m);
    if (HasFatalFailure()) return;
  }
  std::deque<std::future<HttpResponse>> calls;
  pobitest::CallGate hers, theirs;
  OpenAtEnd openAtEnd{{&hers, &theirs}};
  hers.shut({member.id});
  theirs.shut({first.id, second.id, later.id});
  auto reached = [](const pobitest::CallGate& gate, int n) {
    return pobitest::waitUntil([&] { return gate.waiting() >= n; }, 60'000);
  };

  auto& common = calls.emplace_back(call(0, member.token));
  ASSERT_TRUE(reached(hers, 1));
  auto& firstHolds = calls.emplace_back(call(1, first.token));
  ASSERT_TRUE(reached(theirs, 1));
  auto& reserve = calls.emplace_back(call(0, member.token));
  ASSERT_TRUE(reached(hers, 2)) << "her second call on the first loop is not served from the reserve";
  auto& secondHolds = calls.emplace_back(call(1, second.token));
  ASSERT_TRUE(reached(theirs, 2));
  auto& waits = calls.emplace_back(call(1, member.token));
  // The loop takes its calls in the order they came: once the next one is served, hers waits.
  auto& next = calls.emplace_back(call(1, later.token));
  ASSERT_TRUE(reached(theirs, 3)) << "another member's call on the second loop finds no reserve";
  EXPECT_EQ(hers.waiting(), 2);
  EXPECT_FALSE(answeredWithin(waits, 0));

  hers.open();
  for (auto* done : {&common, &reserve, &waits}) {
    const bool ready = answeredWithin(*done, 15);
    if (!ready) theirs.open();  // so that the calls stuck behind them end too
    ASSERT_TRUE(ready) << (done == &waits ? "her call on the second loop still waits for the reserve"
                                          : "her call on the first loop");
    EXPECT_EQ(done->get().status, 200);
  }
  theirs.open();
  for (auto* held : {&firstHolds, &secondHolds, &next}) EXPECT_EQ(held->get().status, 200);
}

// Five members of each of two organisations, two calls each on each loop: the loops' four and eight of
// the reserve wait on the database. Once they are answered and idle, the gateway closes what it opened
// past what the loops keep.
TEST_F(TwoLoops, WhatABurstOpenedPastWhatTheLoopsKeepClosesOnceIdle) {
  constexpr int kKept = 4;  // two loops, each its share of the pool and one beside it
  std::vector<pobitest::TestMember> members;
  for (int org = 0; org < 2; ++org) {
    const auto made = pobitest::makeOrg({"worker", "worker", "worker", "worker", "worker"});
    members.insert(members.end(), made.members.begin(), made.members.end());
  }
  std::vector<std::string> ids;
  for (const auto& m : members) {
    known(m);
    if (HasFatalFailure()) return;
    ids.push_back(m.id);
  }
  std::vector<std::future<HttpResponse>> burst;
  pobitest::CallGate gate;
  OpenAtEnd openAtEnd{{&gate}};
  gate.shut(ids);
  for (int round = 0; round < 2; ++round)
    for (const auto& m : members)
      for (int loop : {0, 1}) burst.push_back(call(loop, m.token));
  constexpr int kHeld = kKept + 8;  // and each organisation four of the reserve, a member one
  // Counted on the gateway's own sessions: the gate's count takes in whatever waits behind them.
  Sessions peak;
  ASSERT_TRUE(pobitest::waitUntil(
      [&] {
        peak = sessions();
        return peak.waiting >= kHeld;
      },
      60'000))
      << peak.waiting << " of the gateway's sessions waiting";
  const int open = peak.open, waiting = peak.waiting;

  gate.open();
  for (auto& c : burst) EXPECT_EQ(c.get().status, 200);
  int now = open;
  EXPECT_TRUE(pobitest::waitUntil(
      [&] {
        now = sessions().idle;
        return now <= open - waiting + kKept;
      },
      60'000))
      << "of " << open << " sessions with " << waiting << " calls waiting, " << now << " are still open and idle";
}

}  // namespace
