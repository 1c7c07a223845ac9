// Another organisation's one-row call (current_org_id) beside the calls of one, two and three members
// of one organisation that wait on the database (replays of their checklist lines, whose rows another
// transaction holds), 18 of each member at least and two for each loop, on one gateway as served: p50
// and p99 of the quick call, from 4 clients over a fresh connection each time, with nothing waiting
// and with each of those waiting. A quick call stuck behind them waits until the window ends and the
// rows are let go, so its figure is the window's length.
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

// The quick call beside the slow calls of the first `members` workers of `line`.
benchsupport::Percentiles beside(const pobitest::GatewayProcess& gateway, pobitest::LockedLine& line, int members,
                                 const pobitest::TestMember& other, double seconds, int& waiting, bool& failed) {
  const int each = std::max<int>(kSlowCalls, 2 * std::thread::hardware_concurrency());
  line.hold();
  std::vector<std::future<int>> slow;
  // Each member's calls one after another: the gateway hands connections to its loops in turn, so
  // every loop gets calls of every member.
  for (int m = 0; m < members; ++m)
    for (int i = 0; i < each; ++i)
      slow.push_back(std::async(std::launch::async, [&, m] {
        return rpc(gateway.port(), "hk_replay_v1", line.worker(m).token, pobitest::LockedLine::replay(line.line(m), 1))
            .status;
      }));
  // Until most of them wait in the database: the connections of every loop, or as many as one
  // organisation may hold.
  const auto bound = Clock::now() + std::chrono::seconds(30);
  while (line.waiting() < 12 && Clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  waiting = line.waiting();
  // The window's clients run beside a timer that lets the rows go when the window ends.
  auto letGo = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    line.letGo();
  });
  std::atomic<int> quickFailed{0};
  const auto figures = benchsupport::percentiles(quickCalls(gateway.port(), other.token, seconds, quickFailed));
  letGo.get();
  int slowFailed = 0;
  for (auto& s : slow) slowFailed += s.get() == 200 ? 0 : 1;
  failed = quickFailed || slowFailed;
  return figures;
}

void measure(const char* label, const pobitest::GatewayProcess& gateway, pobitest::LockedLine& line,
             const pobitest::TestMember& other, double seconds) {
  std::atomic<int> failed{0};
  const auto alone = benchsupport::percentiles(quickCalls(gateway.port(), other.token, seconds, failed));
  std::printf("  %-10s alone:                        p50 %7.2f ms  p99 %8.2f ms (%zu calls)%s\n", label, alone.p50,
              alone.p99, alone.n, failed ? "  (some calls failed)" : "");
  std::fflush(stdout);
  for (int members = 1; members <= 3; ++members) {
    int waiting = 0;
    bool someFailed = false;
    const auto figures = beside(gateway, line, members, other, seconds, waiting, someFailed);
    std::printf("  %-10s beside %d member%s (%3d waiting): p50 %7.2f ms  p99 %8.2f ms (%zu calls)%s\n", label, members,
                members == 1 ? " " : "s", waiting, figures.p50, figures.p99, figures.n,
                someFailed ? "  (some calls failed)" : "");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.5, std::atof(argv[i + 1]));
  // The slow calls wait for as long as the row is held, never cut off by the statement timeout.
  auto gateways = benchsupport::startGateways(argc, argv, {{"POBI_STATEMENT_TIMEOUT_MS", "120000"}});
  pobitest::LockedLine line(3);
  const auto other = pobitest::makeOrg({"admin"});
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  std::printf("another organisation's one-row call, %d clients, beside one organisation's calls waiting on rows, "
              "%d at least of each member (aim: p99 under 100 ms):\n",
              kClients, std::max<int>(kSlowCalls, 2 * std::thread::hardware_concurrency()));
  measure("this build", *gateways.current, line, other.admin(), seconds);
  if (gateways.reference) measure("reference", *gateways.reference, line, other.admin(), seconds);
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
