// Calls that wait on the database, with one gateway and with three as served (a loop per core, the
// usual pool): one, two, three and ten members of one organisation, one member each of two, two
// accounts with no organisation, two paused members, a member who has just switched organisation
// beside three of the one she left (also on a gateway that hears no row changes), four members each
// of two organisations; their calls replays of their checklist lines, REST reads or procedures. While
// they all still wait, a colleague of theirs, a member of a third organisation and an account with no
// organisation are each answered. When the statement timeout cuts a member's calls off, each answers
// 503 in plain words, whatever its size, with nothing written.
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/call_gate.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/backend/support/in_process_gateway.h"
#include "tests/backend/support/locked_line.h"
#include "tests/support/event_wait.h"

namespace {

constexpr int kSlowCalls = 18;

// `count` gateways as served, or one run in this process without realtime: it hears no row changes,
// so only a member's own calls can tell it that she may have moved.
struct Gateways {
  Gateways(int count, const QString& statementTimeoutMs, bool withoutRealtime = false) {
    if (withoutRealtime) {
      inProcess = std::make_unique<pobitest::InProcessGateway>([&](gw::Config& config) {
        config.poolSize = 16;
        config.statementTimeoutMs = statementTimeoutMs.toInt();
      });
      ports.push_back(inProcess->port());
      return;
    }
    for (int i = 0; i < count; ++i) {
      all.push_back(std::make_unique<pobitest::GatewayProcess>(std::map<QString, QString>{
          {"POBI_GATEWAYS", QString::number(count)},
          {"POBI_POOL_SIZE", "16"},
          {"POBI_STATEMENT_TIMEOUT_MS", statementTimeoutMs}}));
      all.back()->start();
      ports.push_back(all.back()->port());
    }
  }
  pobitest::HttpResponse send(size_t n, const std::string& method, const std::string& target, const std::string& token,
                              const std::string& body = {}) {
    return pobitest::httpRequestTo("127.0.0.1", ports[n], method, target,
                                   {{"apikey", pobitest::backendEnv().anonKey},
                                    {"Authorization", "Bearer " + token},
                                    {"Content-Type", "application/json"}},
                                   body);
  }
  pobitest::HttpResponse rpc(size_t n, const std::string& name, const std::string& token, const std::string& body) {
    return send(n, "POST", "/rest/v1/rpc/" + name, token, body);
  }
  std::vector<std::unique_ptr<pobitest::GatewayProcess>> all;
  std::unique_ptr<pobitest::InProcessGateway> inProcess;
  std::vector<int> ports;
};

bool answered(std::future<pobitest::HttpResponse>& call) {
  return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// What the slow callers call: replays of their own checklist lines whose rows the test holds, or
// reads and procedures held at a gate of their own.
enum class Slow { Replays, Reads, Procedures };

const char* nameOf(Slow calls) {
  return calls == Slow::Replays ? "replays" : calls == Slow::Reads ? "reads" : "procedures";
}

// Who waits: members of one organisation, of a second, accounts of the open sign-up in none, paused
// members of the first, and a member of the first who has just switched to a third; each case with
// slow calls of the kinds given, on one gateway and on three (on one only with `oneGatewayOnly`, on
// one that hears no row changes with `withoutRealtime`).
struct SlowCase {
  const char* name;
  std::vector<Slow> calls;
  int ofA = 0;
  int ofB = 0;
  int withoutOrg = 0;
  int paused = 0;
  bool switched = false;
  int callsEach = 0;  // on each gateway; 0: eighteen at least, and three for every loop
  bool oneGatewayOnly = false;
  bool colleagueAsks = true;  // else the organisations hold all they may, and their colleagues wait their turn
  bool withoutRealtime = false;
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

// Who takes part: the slow callers, and those who call beside them.
struct Roster {
  struct Quick {
    const char* who;
    pobitest::TestMember member;
    std::string org;  // what current_org_id answers her, "null" for none
  };
  std::vector<pobitest::TestMember> slow;
  std::vector<Quick> quick;
};

// The slow callers' calls on the first `count` gateways, enough to take every connection a loop has
// if a member, an organisation or the callers without one could. Once they all wait, each quick
// caller asks each of those gateways twice, by a one-row read and by a procedure. A call that queued
// behind them would wait for as long as the test holds them.
void everyoneElseIsAnswered(Gateways& gateways, int count, Slow calls, const SlowCase& c) {
  SCOPED_TRACE(std::string(nameOf(calls)) + " on " + std::to_string(count) + " gateway" + (count > 1 ? "s" : ""));
  const int slowCalls = c.callsEach ? c.callsEach : std::max<int>(kSlowCalls, 3 * std::thread::hardware_concurrency());
  Roster roster;
  std::optional<pobitest::LockedLine> line;
  std::optional<pobitest::CallGate> gate;
  std::optional<pobitest::TestMember> switcher;
  std::string firstOrg;
  if (calls == Slow::Replays) {
    line.emplace(c.ofA + 1);  // the last one's line stays free: she is the colleague
    for (int m = 0; m < c.ofA; ++m) roster.slow.push_back(line->worker(m));
    roster.quick.push_back({"a colleague", line->worker(c.ofA), "\"" + line->org().id + "\""});
  } else {
    gate.emplace();
    const int ofA = c.ofA + c.paused + (c.switched ? 1 : 0);
    if (ofA > 0) {
      std::vector<std::string> roles{"admin"};
      roles.resize(ofA + 1, "worker");
      const auto a = pobitest::makeOrg(roles);
      firstOrg = a.id;
      for (int m = 0; m < c.ofA + c.paused; ++m) roster.slow.push_back(a.members[m + 1]);
      for (int m = c.ofA; m < c.ofA + c.paused; ++m) {
        pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                              {a.id, a.members[m + 1].id});
        pobitest::asSuperuser("update public.profiles set active = false where id = $1", {a.members[m + 1].id});
      }
      if (c.switched) switcher = a.members.back();
      if (c.colleagueAsks) roster.quick.push_back({"a colleague", a.admin(), "\"" + a.id + "\""});
    }
    if (c.ofB > 0) {
      std::vector<std::string> roles{"admin"};
      roles.resize(c.ofB + 1, "worker");
      const auto b = pobitest::makeOrg(roles);
      for (int m = 0; m < c.ofB; ++m) roster.slow.push_back(b.members[m + 1]);
      if (c.colleagueAsks)
        roster.quick.push_back({"a colleague in the second organisation", b.admin(), "\"" + b.id + "\""});
    }
    for (int m = 0; m < c.withoutOrg; ++m) roster.slow.push_back(pobitest::makeUser("Signed up"));
  }
  const auto third = pobitest::makeOrg({"admin"});
  roster.quick.push_back({"a member of a third organisation", third.admin(), "\"" + third.id + "\""});
  roster.quick.push_back({"an account with no organisation", pobitest::makeUser("Just signed up"), "null"});

  if (switcher) {
    // A read of hers has every gateway know her old organisation (after a procedure a gateway asks
    // again, as it may have written). The first serves her switch; the others learn of it from the
    // change of her profile, and have heard it once a channel of hers on them tells it.
    pobitest::addMembership(third.id, switcher->id, "worker");
    ASSERT_EQ(gateways.rpc(0, "current_org_id", switcher->token, "{}").body, "\"" + firstOrg + "\"");
    for (int g = 0; g < count; ++g)
      ASSERT_EQ(gateways.send(g, "GET", "/rest/v1/profiles?select=id&id=eq." + switcher->id, switcher->token).status,
                200);
    const std::string channel = "switch-" + pobitest::uniqueSuffix();
    const nlohmann::json herProfile = {
        {"event", "UPDATE"}, {"schema", "public"}, {"table", "profiles"}, {"filter", "id=eq." + switcher->id}};
    std::vector<std::unique_ptr<rttest::WsClient>> others;
    for (int g = 1; g < count; ++g) {
      others.push_back(std::make_unique<rttest::WsClient>(gateways.ports[g], pobitest::backendEnv().anonKey));
      const auto joined =
          others.back()->join(channel, {{"postgres_changes", nlohmann::json::array({herProfile})}}, switcher->token);
      ASSERT_EQ(joined["status"], "ok") << joined.dump();
      ASSERT_EQ(others.back()->next(rttest::topicOf(channel), "system")["payload"].value("status", ""), "ok");
    }
    // Her reads stamp her last-seen, maybe after `since`: the change heard must be her switch.
    ASSERT_TRUE(pobitest::lastSeenStamped(switcher->id));
    const std::string since = rttest::dbNow();
    const auto moved = gateways.rpc(0, "switch_org", switcher->token, nlohmann::json{{"target", third.id}}.dump());
    ASSERT_EQ(moved.status, 200) << moved.body;
    for (auto& ws : others) ws->nextChange(rttest::topicOf(channel), since, 30'000);
    roster.slow.push_back(*switcher);
  }

  std::vector<std::string> slowIds;
  for (const auto& m : roster.slow) slowIds.push_back(m.id);
  if (line) line->hold();
  if (gate) gate->shut(slowIds);
  auto waiting = [&] { return line ? line->waiting() : gate->waiting(); };
  auto letGo = [&] {
    if (line) line->letGo();
    if (gate) gate->open();
  };
  // A failed step ends the case with the slow calls let go, so they end too.
  struct LetGoFirst {
    std::function<void()> letGo;
    ~LetGoFirst() { letGo(); }
  } letGoFirst{letGo};

  // Each caller's calls one after another: the gateway hands connections to its loops in turn, so
  // every loop gets calls of every caller.
  std::vector<std::future<pobitest::HttpResponse>> slow;
  for (int g = 0; g < count; ++g)
    for (size_t m = 0; m < roster.slow.size(); ++m)
      for (int i = 0; i < slowCalls; ++i)
        slow.push_back(std::async(std::launch::async, [&, g, m] {
          const std::string& token = roster.slow[m].token;
          switch (calls) {
            case Slow::Replays:
              return gateways.rpc(g, "hk_replay_v1", token, pobitest::LockedLine::replay(line->line(m), 1));
            case Slow::Reads:
              return gateways.send(g, "GET", pobitest::CallGate::kRead, token);
            case Slow::Procedures:
              break;
          }
          return gateways.rpc(g, pobitest::CallGate::kProcedure, token, "{}");
        }));
  // Until they have all reached the database or a queue of a gateway: as many wait in the database
  // as the gateways let in, and that number stops growing.
  int last = -1;
  auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(pobitest::waitUntil(
      [&] {
        const int now = waiting();
        const auto at = std::chrono::steady_clock::now();
        if (now != last) {
          last = now;
          since = at;
        }
        return now >= count && at - since >= std::chrono::milliseconds(500);
      },
      60'000))
      << waiting() << " waiting in the database";

  for (int g = 0; g < count; ++g)
    for (int round = 0; round < 2; ++round)
      for (const auto& q : roster.quick) {
        auto call = std::async(std::launch::async, [&, g, round] {
          return round == 0 ? gateways.send(g, "GET", "/rest/v1/profiles?select=id&id=eq." + q.member.id, q.member.token)
                            : gateways.rpc(g, "current_org_id", q.member.token, "{}");
        });
        const bool ready = call.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
        if (!ready) letGo();  // so that the call stuck behind them ends too
        ASSERT_TRUE(ready) << "gateway " << g + 1 << ": " << q.who << " waits behind the slow calls ("
                           << (round == 0 ? "a read" : "a procedure") << ")";
        const auto r = call.get();
        EXPECT_EQ(r.status, 200) << q.who << ": " << r.body;
        if (round == 1) EXPECT_EQ(r.body, q.org) << q.who;
      }
  for (auto& call : slow) EXPECT_FALSE(answered(call)) << "a slow call ended before they were let go";
  letGo();
  for (auto& call : slow) {
    const auto r = call.get();
    EXPECT_EQ(r.status, 200) << r.body;
  }
}

class SlowCalls : public testing::TestWithParam<SlowCase> {};

// Three gateways for each case, its rows one after another: those on one gateway ask the first alone.
TEST_P(SlowCalls, EveryoneElseIsAnsweredWhileTheyWait) {
  const SlowCase& c = GetParam();
  // The gate's view is made before the gateways read the catalogue: made after, their first calls
  // may find no such view (404) until they reload.
  { pobitest::CallGate made; }
  Gateways gateways(c.oneGatewayOnly ? 1 : 3, "120000", c.withoutRealtime);
  for (Slow calls : c.calls)
    for (int count : {1, 3}) {
      if (count > 1 && c.oneGatewayOnly) continue;
      everyoneElseIsAnswered(gateways, count, calls, c);
      if (HasFatalFailure()) return;
    }
}

// Procedures of members of one organisation are their replays.
INSTANTIATE_TEST_SUITE_P(
    SlowCalls, SlowCalls,
    testing::Values(SlowCase{"OneMember", {Slow::Replays, Slow::Reads}, 1},
                    SlowCase{"TwoMembers", {Slow::Replays, Slow::Reads}, 2},
                    SlowCase{"ThreeMembers", {Slow::Replays, Slow::Reads}, 3},
                    SlowCase{"OneMemberEachOfTwoOrganisations", {Slow::Reads, Slow::Procedures}, 1, 1},
                    SlowCase{"TwoAccountsWithoutAnOrganisation", {Slow::Reads, Slow::Procedures}, 0, 0, 2},
                    SlowCase{"TwoPausedMembers", {Slow::Reads, Slow::Procedures}, 0, 0, 0, 2},
                    SlowCase{"AMemberJustSwitchedBesideThreeSheLeft", {Slow::Reads, Slow::Procedures}, 3, 0, 0, 0, true},
                    // Only her own call can tell this gateway she switched.
                    SlowCase{.name = "AMemberJustSwitchedBesideThreeSheLeftWithoutRealtime",
                             .calls = {Slow::Reads},
                             .ofA = 3,
                             .switched = true,
                             .oneGatewayOnly = true,
                             .withoutRealtime = true},
                    // Two organisations holding all of the reserve they may leave one for anyone else.
                    SlowCase{.name = "FourMembersEachOfTwoOrganisations",
                             .calls = {Slow::Reads, Slow::Procedures},
                             .ofA = 4,
                             .ofB = 4,
                             .callsEach = 24,
                             .colleagueAsks = false},
                    // Ten members reading leave the others room only where each read counts for their
                    // organisation.
                    SlowCase{"TenMembersReading", {Slow::Reads}, 10, 0, 0, 0, false, 16, true, false}),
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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the gateways are child processes
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
