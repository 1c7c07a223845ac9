// A colleague's one-row read and another organisation's one-row call (current_org_id) beside callers
// whose calls wait on the database, on one gateway and on three as served: one, two and three members
// of one organisation, one member each of two, two accounts of the open sign-up with no organisation,
// two paused members, and a member who has just switched organisation beside three of the one she
// left. Their calls are REST reads or procedures held behind a lock, or, with no lock at all, replays
// of 100 writes of their own checklist lines (members with lines only), 18 at least of each caller on
// each gateway and three for each of its loops (a loop per core it runs on). p50 and p99 of the quick calls, from 2 clients each over a
// fresh connection each time, spread over the gateways. A quick call stuck behind them waits until
// the window ends and they are let go, so its figure is the window's length.
//   slow_calls_bench [--reference <pobi-backend of another build>] [--seconds <window>]
//                    [--gateway-cores <list, e.g. 0,1>]
// --gateway-cores starts the gateways on those cores only (as taskset -c would), the bench beside them.
#include <QCoreApplication>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gateway_pair.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/call_gate.h"
#include "tests/backend/support/gateway_process.h"
#include "tests/backend/support/locked_line.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSlowCalls = 18;
constexpr int kClients = 2;

pobitest::HttpResponse send(int port, const std::string& method, const std::string& target, const std::string& token,
                            const std::string& body = {}) {
  return pobitest::httpRequestTo("127.0.0.1", port, method, target,
                                 {{"apikey", pobitest::backendEnv().anonKey},
                                  {"Authorization", "Bearer " + token},
                                  {"Content-Type", "application/json"}},
                                 body);
}

enum class Slow { Reads, Procedures, Replays };

struct Case {
  const char* name;
  int ofA = 0, ofB = 0, withoutOrg = 0, paused = 0;
  bool switched = false;
};

// The slow callers of a case, the colleague and the member of a third organisation, made afresh for
// each measurement. Members with lines (replays) come from locked lines, whose rows stay free here.
struct Roster {
  std::vector<pobitest::TestMember> slow;
  std::vector<std::string> lines;  // each slow caller's own, for replays
  pobitest::TestMember colleague, third;
  std::vector<std::unique_ptr<pobitest::LockedLine>> keep;
};

Roster rosterFor(const Case& c, Slow calls, const std::vector<int>& ports) {
  Roster r;
  const auto third = pobitest::makeOrg({"admin"});
  r.third = third.admin();
  if (calls == Slow::Replays) {
    auto a = std::make_unique<pobitest::LockedLine>(c.ofA + 1);
    for (int m = 0; m < c.ofA; ++m) {
      r.slow.push_back(a->worker(m));
      r.lines.push_back(a->line(m));
    }
    r.colleague = a->worker(c.ofA);
    r.keep.push_back(std::move(a));
    if (c.ofB > 0) {
      auto b = std::make_unique<pobitest::LockedLine>(c.ofB);
      for (int m = 0; m < c.ofB; ++m) {
        r.slow.push_back(b->worker(m));
        r.lines.push_back(b->line(m));
      }
      r.keep.push_back(std::move(b));
    }
    return r;
  }
  const int ofA = c.ofA + c.paused + (c.switched ? 1 : 0);
  std::vector<std::string> roles{"admin"};
  roles.resize(ofA + 1, "worker");
  const auto a = pobitest::makeOrg(roles);
  // Callers without an organisation have no colleague: another of them asks instead.
  r.colleague = ofA > 0 ? a.admin() : pobitest::makeUser("Just signed up");
  for (int m = 0; m < c.ofA + c.paused; ++m) r.slow.push_back(a.members[m + 1]);
  for (int m = c.ofA; m < c.ofA + c.paused; ++m) {
    pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                          {a.id, a.members[m + 1].id});
    pobitest::asSuperuser("update public.profiles set active = false where id = $1", {a.members[m + 1].id});
  }
  if (c.ofB > 0) {
    std::vector<std::string> bRoles(c.ofB, "worker");
    const auto b = pobitest::makeOrg(bRoles);
    for (const auto& m : b.members) r.slow.push_back(m);
  }
  for (int m = 0; m < c.withoutOrg; ++m) r.slow.push_back(pobitest::makeUser("Signed up"));
  if (c.switched) {
    // Known to the gateway that serves her switch by her old organisation first.
    const auto& x = a.members.back();
    pobitest::addMembership(third.id, x.id, "worker");
    send(ports[0], "POST", "/rest/v1/rpc/current_org_id", x.token, "{}");
    send(ports[0], "POST", "/rest/v1/rpc/switch_org", x.token, "{\"target\":\"" + third.id + "\"}");
    r.slow.push_back(x);
  }
  return r;
}

// The quick calls of one member over `seconds`, in ms; `failed` counts answers other than 200.
std::vector<double> quickCalls(const std::vector<int>& ports, const std::function<pobitest::HttpResponse(int)>& call,
                               Clock::time_point until, std::atomic<int>& failed) {
  std::vector<std::vector<double>> each(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      for (size_t n = c; Clock::now() < until; ++n) {
        const auto t0 = Clock::now();
        if (call(ports[n % ports.size()]).status != 200) ++failed;
        each[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    });
  for (auto& t : clients) t.join();
  std::vector<double> all;
  for (auto& v : each) all.insert(all.end(), v.begin(), v.end());
  return all;
}

struct Figures {
  benchsupport::Percentiles colleague, third;
  int waiting = 0;
  bool failed = false;
};

// Slow calls of each caller on each gateway: three for each of its loops, a loop per core it runs on.
int callsEach(const std::vector<int>& cores) {
  const int loops = cores.empty() ? static_cast<int>(std::thread::hardware_concurrency()) : static_cast<int>(cores.size());
  return std::max(kSlowCalls, 3 * loops);
}

Figures measure(const std::vector<int>& ports, const Case& c, Slow calls, double seconds, int each) {
  Roster r = rosterFor(c, calls, ports);
  std::optional<pobitest::CallGate> gate;
  std::vector<std::string> ids;
  for (const auto& m : r.slow) ids.push_back(m.id);
  if (calls != Slow::Replays) {
    gate.emplace();
    gate->shut(ids);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> slowFailed{0};
  std::vector<std::future<void>> slow;
  // Each caller's calls one after another: the gateway hands connections to its loops in turn.
  for (size_t g = 0; g < ports.size(); ++g)
    for (size_t m = 0; m < r.slow.size(); ++m)
      for (int i = 0; i < each; ++i)
        slow.push_back(std::async(std::launch::async, [&, g, m] {
          const int port = ports[g];
          const std::string& token = r.slow[m].token;
          if (calls == Slow::Reads) {
            if (send(port, "GET", pobitest::CallGate::kRead, token).status != 200) ++slowFailed;
          } else if (calls == Slow::Procedures) {
            if (send(port, "POST", std::string("/rest/v1/rpc/") + pobitest::CallGate::kProcedure, token, "{}").status != 200)
              ++slowFailed;
          } else {
            const std::string body = pobitest::LockedLine::replay(r.lines[m], 100);
            while (!stop)
              if (send(port, "POST", "/rest/v1/rpc/hk_replay_v1", token, body).status != 200) ++slowFailed;
          }
        }));
  Figures f;
  if (gate) {
    // Until they wait in the database as far as the gateways let them, and that stops growing.
    int last = -1;
    auto since = Clock::now();
    for (const auto bound = Clock::now() + std::chrono::seconds(30); Clock::now() < bound;) {
      const int now = gate->waiting();
      if (now != last) {
        last = now;
        since = Clock::now();
      } else if (Clock::now() - since > std::chrono::milliseconds(500)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    f.waiting = last;
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the replays under way
  }
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // The window's clients run beside a timer that lets the slow callers go when it ends.
  auto letGo = std::async(std::launch::async, [&] {
    std::this_thread::sleep_until(until);
    stop = true;
    if (gate) gate->open();
  });
  std::atomic<int> quickFailed{0};
  auto colleague = std::async(std::launch::async, [&] {
    return quickCalls(ports, [&](int port) {
      return send(port, "GET", "/rest/v1/profiles?select=id&id=eq." + r.colleague.id, r.colleague.token);
    }, until, quickFailed);
  });
  auto third = std::async(std::launch::async, [&] {
    return quickCalls(ports, [&](int port) {
      return send(port, "POST", "/rest/v1/rpc/current_org_id", r.third.token, "{}");
    }, until, quickFailed);
  });
  f.colleague = benchsupport::percentiles(colleague.get());
  f.third = benchsupport::percentiles(third.get());
  letGo.get();
  for (auto& s : slow) s.get();
  f.failed = quickFailed || slowFailed;
  return f;
}

struct Gateways {
  std::vector<std::unique_ptr<pobitest::GatewayProcess>> all;
  std::vector<int> ports;
};

// Three gateways of one build, on the given cores only when some are given.
Gateways start(const QString& program, const std::vector<int>& cores) {
  cpu_set_t everything, chosen;
  sched_getaffinity(0, sizeof everything, &everything);
  if (!cores.empty()) {
    CPU_ZERO(&chosen);
    for (int c : cores) CPU_SET(c, &chosen);
    sched_setaffinity(0, sizeof chosen, &chosen);  // the gateways take it with them
  }
  Gateways g;
  for (int i = 0; i < 3; ++i) {
    g.all.push_back(std::make_unique<pobitest::GatewayProcess>(
        std::map<QString, QString>{{"POBI_POOL_SIZE", QString::number(benchsupport::kGatewayPoolSize)},
                                   {"POBI_GATEWAYS", "3"},
                                   {"POBI_STATEMENT_TIMEOUT_MS", "120000"}},
        0, program));
    g.all.back()->start();
    g.ports.push_back(g.all.back()->port());
  }
  if (!cores.empty()) sched_setaffinity(0, sizeof everything, &everything);
  return g;
}

const Case kCases[] = {
    {"one member", 1},
    {"two members", 2},
    {"three members", 3},
    {"one member each of two organisations", 1, 1},
    {"two of one organisation, one of another", 2, 1},
    {"two accounts with no organisation", 0, 0, 2},
    {"two paused members", 0, 0, 0, 2},
    {"a member just switched, beside three she left", 3, 0, 0, 0, true},
};

bool takes(const Case& c, Slow calls) {
  // Replays are of members with lines of their own; the gate holds anyone's calls.
  if (calls == Slow::Replays) return c.withoutOrg == 0 && c.paused == 0 && !c.switched;
  return !(c.ofA == 2 && c.ofB == 1);
}

const char* nameOf(Slow s) {
  return s == Slow::Reads ? "reads behind a lock" : s == Slow::Procedures ? "procedures behind a lock" : "replays, no lock";
}

void measureBuild(const char* label, const QString& program, const std::vector<int>& cores, double seconds) {
  Gateways g = start(program, cores);
  for (const Slow calls : {Slow::Reads, Slow::Procedures, Slow::Replays})
    for (const auto& c : kCases) {
      if (!takes(c, calls)) continue;
      for (int count : {1, 3}) {
        const std::vector<int> ports(g.ports.begin(), g.ports.begin() + count);
        const Figures f = measure(ports, c, calls, seconds, callsEach(cores));
        std::printf("  %-10s %-25s %-46s %d gw: colleague p50 %7.2f p99 %8.2f ms (%4zu) | third org p50 %7.2f p99 %8.2f ms "
                    "(%4zu)%s\n",
                    label, nameOf(calls), c.name, count, f.colleague.p50, f.colleague.p99, f.colleague.n, f.third.p50,
                    f.third.p99, f.third.n, f.failed ? "  (some calls failed)" : "");
        std::fflush(stdout);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 3;
  QString reference;
  std::vector<int> cores;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.5, std::atof(argv[i + 1]));
    if (std::strcmp(argv[i], "--reference") == 0) reference = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--gateway-cores") == 0) {
      std::stringstream list(argv[i + 1]);
      for (std::string core; std::getline(list, core, ',');) cores.push_back(std::atoi(core.c_str()));
    }
  }
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  std::printf("a colleague's one-row read and a third organisation's one-row call, %d clients each, beside slow callers, "
              "%d at least of each on each gateway; gateways on %s (aim: p99 under 100 ms):\n",
              kClients, callsEach(cores),
              cores.empty() ? "every core" : "the cores given");
  measureBuild("this build", {}, cores, seconds);
  if (!reference.isEmpty()) measureBuild("reference", reference, cores, seconds);
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
