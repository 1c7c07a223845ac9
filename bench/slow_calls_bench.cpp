// Another member's one-row call (current_org_id) beside one member's 18 calls that wait on the
// database (replays of a checklist line whose row another transaction holds), on one gateway as
// served: p50 and p99 of the quick call, from 4 clients over a fresh connection each time, with
// nothing waiting and with the 18 waiting. A quick call stuck behind them waits until the window
// ends and the row is let go, so its figure is the window's length.
//   slow_calls_bench [--reference <pobi-backend of another build>] [--seconds <window>]
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gateway_pair.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/locked_line.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSlowCalls = 18;
constexpr int kClients = 4;

pobitest::HttpResponse rpc(int port, const char* name, const std::string& token, const std::string& body) {
  return pobitest::httpRequestTo("127.0.0.1", port, "POST", std::string("/rest/v1/rpc/") + name,
                                 {{"apikey", pobitest::backendEnv().anonKey},
                                  {"Authorization", "Bearer " + token},
                                  {"Content-Type", "application/json"}},
                                 body);
}

// The quick call's latencies in ms over `seconds`; `failed` counts answers other than 200.
std::vector<double> quickCalls(int port, const std::string& token, double seconds, std::atomic<int>& failed) {
  std::vector<std::vector<double>> each(kClients);
  std::vector<std::thread> clients;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      while (Clock::now() < until) {
        const auto t0 = Clock::now();
        if (rpc(port, "current_org_id", token, "{}").status != 200) ++failed;
        each[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    });
  for (auto& t : clients) t.join();
  std::vector<double> all;
  for (auto& v : each) all.insert(all.end(), v.begin(), v.end());
  return all;
}

void measure(const char* label, const pobitest::GatewayProcess& gateway, pobitest::LockedLine& line,
             const pobitest::TestMember& other, double seconds) {
  std::atomic<int> failed{0};
  const auto alone = benchsupport::percentiles(quickCalls(gateway.port(), other.token, seconds, failed));

  line.hold();
  std::vector<std::future<int>> slow;
  for (int i = 0; i < kSlowCalls; ++i)
    slow.push_back(std::async(std::launch::async, [&] {
      return rpc(gateway.port(), "hk_replay_v1", line.worker().token, line.replay(1)).status;
    }));
  // Until most of them wait in the database: the connections of every loop, or as many as one member
  // may hold.
  const auto bound = Clock::now() + std::chrono::seconds(30);
  while (line.waiting() < 12 && Clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int waiting = line.waiting();
  // The window's clients run beside a timer that lets the row go when the window ends.
  auto letGo = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    line.letGo();
  });
  const auto beside = benchsupport::percentiles(quickCalls(gateway.port(), other.token, seconds, failed));
  letGo.get();
  int slowFailed = 0;
  for (auto& s : slow) slowFailed += s.get() == 200 ? 0 : 1;

  std::printf("  %-10s alone: p50 %7.2f ms  p99 %8.2f ms (%zu calls)   beside %d waiting: p50 %7.2f ms  p99 %8.2f ms "
              "(%zu calls)%s\n",
              label, alone.p50, alone.p99, alone.n, waiting, beside.p50, beside.p99, beside.n,
              failed || slowFailed ? "  (some calls failed)" : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.5, std::atof(argv[i + 1]));
  // The slow calls wait for as long as the row is held, never cut off by the statement timeout.
  auto gateways = benchsupport::startGateways(argc, argv, {{"POBI_STATEMENT_TIMEOUT_MS", "120000"}});
  pobitest::LockedLine line;
  const auto other = pobitest::makeOrg({"admin"});
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  std::printf("another member's one-row call, %d clients, beside one member's %d calls waiting on a row (aim: "
              "p99 under 100 ms):\n",
              kClients, kSlowCalls);
  measure("this build", *gateways.current, line, other.admin(), seconds);
  if (gateways.reference) measure("reference", *gateways.reference, line, other.admin(), seconds);
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
