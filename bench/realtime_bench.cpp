// How fast a committed row change reaches the members of one organisation who subscribe to it:
// N members, each on a websocket of their own with the organisation's filter, rows inserted through
// REST by its admin into a table of the bench's own, kept like every organisation table (members
// read and add their organisation's rows, changes announced). Prints, for 1, 10 and 100 subscribers, p50 and p99 from the insert to each
// delivery (one change at a time), then the same 100 under a flood of inserts through REST and under
// 1,000 and 5,000 a second written straight into the database: changes per second, the latency under
// load, and what was still undelivered 2 s after the last insert.
//   realtime_bench [--reference <pobi-backend of another build>] [--seconds <flood length>]
// With a reference, that build's gateway is measured in the same run, side by side with this one's:
// the two take turns at each step.
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <libpq-fe.h>
#include <poll.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "bench/bench_support.h"
#include "bench/gateway_pair.h"
#include "bench/realtime_subscribers.h"
#include "tests/backend/support/backend_support.h"

using benchsupport::Clock;
using benchsupport::insertRow;
using benchsupport::msSince;
using benchsupport::Subscriber;
using benchsupport::waitUntil;
using rttest::json;

namespace {

// What reached the subscribers of the changes `sent` since `start`: changes per second inserted and
// reached every subscriber, the latency, and what was still undelivered 2 s after the last insert.
void reportFlood(const char* what, const std::vector<std::unique_ptr<Subscriber>>& subs,
                 const std::map<std::string, Clock::time_point>& sent, Clock::time_point start, int aimPerSecond) {
  const double insertSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const size_t expected = sent.size() * subs.size();
  auto total = [&] {
    size_t got = 0;
    for (auto& s : subs) got += s->received();
    return got;
  };
  waitUntil([&] { return total() >= expected; }, 2000);
  std::vector<double> loaded;
  Clock::time_point last = start;
  size_t delivered = 0;
  for (auto& s : subs)
    for (auto& [id, at] : s->arrivals()) {
      auto it = sent.find(id);
      if (it == sent.end()) continue;
      ++delivered;
      loaded.push_back(msSince(it->second, at));
      last = std::max(last, at);
    }
  auto q = benchsupport::percentiles(loaded);
  const double deliverSeconds = std::max(insertSeconds, std::chrono::duration<double>(last - start).count());
  std::printf("  %s %zu subscribers: %zu changes in %.1f s: %6.1f changes/s inserted, %6.1f/s reached every"
              " subscriber; p50 %7.1f ms  p99 %7.1f ms (aim: %d/s to every subscriber, p99 under 250 ms); undelivered"
              " 2 s after the last insert: %.1f %%\n",
              what, subs.size(), sent.size(), insertSeconds, sent.size() / insertSeconds,
              double(delivered) / subs.size() / deliverSeconds, q.p50, q.p99, aimPerSecond,
              expected ? 100.0 * (expected - delivered) / expected : 0.0);
  std::fflush(stdout);
}

// Rows of the organisation written straight into the database at `rate` a second for `seconds`, each
// in a transaction of its own, by one writer per thousand a second (one row per writer each
// millisecond), noting when each was sent. A writer sends on time without waiting for the answer
// before (its statements go in a pipeline): a busy machine's round trips would set the rate instead.
void insertSteadily(const std::string& orgId, int rate, double seconds, std::map<std::string, Clock::time_point>& sent) {
  const int writers = std::max(1, rate / 1000);
  std::mutex mu;
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] {
      PGconn* pg = PQconnectdb(pobitest::backendEnv().superuserConnectionString().c_str());
      auto fail = [&](const char* what) {
        std::fprintf(stderr, "writer: %s: %s\n", what, PQerrorMessage(pg));
        PQfinish(pg);
      };
      if (PQstatus(pg) != CONNECTION_OK) return fail("connect");
      PQclear(PQexec(pg, "set synchronous_commit = off"));
      if (PQsetnonblocking(pg, 1) != 0 || PQenterPipelineMode(pg) != 1) return fail("pipeline");
      std::deque<Clock::time_point> unanswered;  // in the order sent
      // Takes the answers that came, without waiting for more.
      auto take = [&]() -> bool {
        if (PQconsumeInput(pg) != 1) return false;
        while (!unanswered.empty() && !PQisBusy(pg)) {
          PGresult* r = PQgetResult(pg);
          if (!r) continue;  // the end of one statement's results
          const ExecStatusType status = PQresultStatus(r);
          if (status == PGRES_TUPLES_OK || status == PGRES_FATAL_ERROR) {
            if (status == PGRES_TUPLES_OK && PQntuples(r) == 1) {
              std::lock_guard<std::mutex> lock(mu);
              sent.emplace(PQgetvalue(r, 0, 0), unanswered.front());
            } else {
              std::fprintf(stderr, "writer: insert failed: %s\n", PQresultErrorMessage(r));
            }
            unanswered.pop_front();
          }
          PQclear(r);
        }
        return true;
      };
      // Waits for the socket until `until`, taking answers meanwhile; false when the connection failed.
      auto waitUntil = [&](Clock::time_point until, bool forAll) -> bool {
        while (true) {
          if (PQflush(pg) < 0 || !take()) return false;
          if (forAll ? unanswered.empty() : Clock::now() >= until) return true;
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
          if (left <= 0 && !forAll) return true;
          pollfd fd{PQsocket(pg), static_cast<short>(POLLIN | (PQflush(pg) == 1 ? POLLOUT : 0)), 0};
          ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, forAll ? 1 : 0, 100)));
          if (forAll && Clock::now() >= until) return true;
        }
      };
      const char* values[] = {orgId.c_str()};
      const auto step = std::chrono::microseconds(1'000'000 * writers / rate);
      auto due = start + step * w / writers;
      for (; Clock::now() - start < std::chrono::duration<double>(seconds); due += step) {
        if (!waitUntil(due, false)) return fail("wait");
        auto t0 = Clock::now();
        if (PQsendQueryParams(pg, "insert into public.bench_changes (org_id) values ($1) returning id::text", 1,
                              nullptr, values, nullptr, nullptr, 0) != 1 ||
            PQpipelineSync(pg) != 1)
          return fail("send");
        unanswered.push_back(t0);
      }
      if (!waitUntil(Clock::now() + std::chrono::seconds(10), true)) return fail("answers");
      PQfinish(pg);
    });
  for (auto& t : threads) t.join();
}

// A gateway measured: its label and port.
struct Measured {
  const char* label;
  int port;
};

std::vector<std::unique_ptr<Subscriber>> subscribe(int port, const pobitest::TestOrg& org, size_t n) {
  std::vector<std::unique_ptr<Subscriber>> subs;
  for (size_t i = 0; i < n; ++i)
    subs.push_back(std::make_unique<Subscriber>(port, "bench-" + std::to_string(i), org.id, org.members[i].token));
  return subs;
}

// One change at a time, inserted through the gateway: from the insert's request to each delivery.
void oneAtATime(const Measured& g, const pobitest::TestOrg& org, size_t n) {
  auto subs = subscribe(g.port, org, n);
  std::vector<double> latencies, inserts;
  int missing = 0;
  for (int k = 0; k < 40; ++k) {
    auto t0 = Clock::now();
    std::string id = insertRow(g.port, org.id, org.admin().token);
    if (id.empty()) return;
    inserts.push_back(msSince(t0, Clock::now()));
    benchsupport::noteDeliveries(subs, id, t0, 2000, latencies, missing);
  }
  auto p = benchsupport::percentiles(latencies);
  std::printf("  %-16s %3zu subscriber%s  one change at a time: p50 %7.1f ms  p99 %7.1f ms  (the insert's own"
              " answer: p50 %.1f ms)%s\n",
              g.label, n, n == 1 ? " " : "s", p.p50, p.p99, benchsupport::percentiles(inserts).p50,
              missing ? ("  (" + std::to_string(missing) + " deliveries missing)").c_str() : "");
  std::fflush(stdout);
}

// A flood to every member: 8 clients inserting through the gateway as fast as it takes them
// (`rate` 0), or `rate` a second written straight into the database, so what the subscribers keep up
// with does not hang on how fast inserts come through REST.
void flood(const Measured& g, const pobitest::TestOrg& org, int rate, double seconds) {
  auto subs = subscribe(g.port, org, org.members.size());
  std::map<std::string, Clock::time_point> sent;
  const auto start = Clock::now();
  if (rate == 0) {
    std::mutex mu;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
      writers.emplace_back([&] {
        while (!stop) {
          auto t0 = Clock::now();
          std::string id = insertRow(g.port, org.id, org.admin().token);
          if (id.empty()) return;
          std::lock_guard<std::mutex> lock(mu);
          sent.emplace(id, t0);
        }
      });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : writers) t.join();
  } else {
    insertSteadily(org.id, rate, seconds, sent);
  }
  const std::string what = std::string(g.label) + (rate == 0 ? " flood of" : " " + std::to_string(rate) + "/s of");
  reportFlood(what.c_str(), subs, sent, start, rate == 0 ? 1000 : rate);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double floodSeconds = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) floodSeconds = std::atof(argv[i + 1]);
  benchsupport::setUpBenchTable();
  std::vector<std::string> roles(100, "worker");
  roles[0] = "admin";
  std::printf("making an organisation of %zu members...\n", roles.size());
  std::fflush(stdout);
  auto org = pobitest::makeOrg(roles);
  auto gateways = benchsupport::startGateways(argc, argv);
  std::vector<Measured> builds = {{"this build", gateways.current->port()}};
  if (gateways.reference) builds.push_back({"reference build", gateways.reference->port()});
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  // The builds take turns at each step, the first of one step going second at the next: whatever a
  // step leaves behind (a flood's rows and their clean-up) weighs on both alike.
  int step = 0;
  auto inTurns = [&](const std::function<void(const Measured&)>& measure) {
    for (size_t i = 0; i < builds.size(); ++i) measure(builds[(i + step) % builds.size()]);
    ++step;
  };
  for (size_t n : {size_t(1), size_t(10), org.members.size()})
    inTurns([&](const Measured& g) { oneAtATime(g, org, n); });
  for (int rate : {0, 1000, 5000}) inTurns([&](const Measured& g) { flood(g, org, rate, floodSeconds); });
  std::printf("load after:  %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
