// Row-change fan-out when the members are spread over several gateways of one database: 300
// subscribers, 100 on each of three gateways of this build, and 1,000 over three, beside 100 on one
// gateway alone. Rows
// are inserted through REST one at a time (through each gateway in turn when there are three);
// prints p50 and p99 from the insert to each delivery.
//   gateways_bench [--changes <inserts per setting>] [--reference <pobi-backend of another build>]
// With a reference, that build's gateways are measured in the same run, side by side with this one's:
// the two take turns at each setting.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gateway_pair.h"
#include "bench/realtime_subscribers.h"
#include "tests/backend/support/gateway_process.h"

using benchsupport::Clock;
using benchsupport::Subscriber;

namespace {

void measure(const char* label, const std::vector<std::unique_ptr<pobitest::GatewayProcess>>& gateways,
             size_t count, const pobitest::TestOrg& org, int changes, const char* aim) {
  std::vector<std::unique_ptr<Subscriber>> subs;
  for (size_t i = 0; i < count; ++i)
    subs.push_back(std::make_unique<Subscriber>(gateways[i % gateways.size()]->port(), "fan-" + std::to_string(i),
                                                org.id, org.members[i].token));
  std::vector<double> latencies;
  int missing = 0;
  for (int k = 0; k < changes; ++k) {
    const int port = gateways[k % gateways.size()]->port();
    auto t0 = Clock::now();
    std::string id = benchsupport::insertRow(port, org.id, org.admin().token);
    if (id.empty()) return;
    benchsupport::noteDeliveries(subs, id, t0, 3000, latencies, missing);
  }
  auto p = benchsupport::percentiles(latencies);
  std::printf("  %-50s %4zu subscribers: p50 %7.1f ms  p99 %7.1f ms%s%s\n", label, subs.size(), p.p50, p.p99, aim,
              missing ? ("  (" + std::to_string(missing) + " deliveries missing)").c_str() : "");
  std::fflush(stdout);
}

std::vector<std::unique_ptr<pobitest::GatewayProcess>> startGateways(int count, const QString& program) {
  // Every subscriber here comes from one address, where members would come from a thousand: the
  // cap on one address's connections is lifted so the 1,000 fit.
  std::map<QString, QString> settings = {{"POBI_POOL_SIZE", QString::number(benchsupport::kGatewayPoolSize)},
                                         {"POBI_MAX_CONNECTIONS_PER_CLIENT", "0"}};
  if (count > 1) settings["POBI_GATEWAYS"] = QString::number(count);
  std::vector<std::unique_ptr<pobitest::GatewayProcess>> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(std::make_unique<pobitest::GatewayProcess>(settings, 0, program));
    out.back()->start();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int changes = 40;
  QString reference;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--changes") == 0) changes = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--reference") == 0) reference = QString::fromLocal8Bit(argv[i + 1]);
  }
  benchsupport::setUpBenchTable();
  std::vector<std::string> roles(1000, "worker");
  roles[0] = "admin";
  std::printf("making an organisation of %zu members...\n", roles.size());
  std::fflush(stdout);
  auto org = pobitest::makeOrg(roles);
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  std::vector<std::pair<const char*, QString>> builds = {{"this build", QString()}};
  if (!reference.isEmpty()) builds.emplace_back("reference build", reference);
  struct Setting {
    int gateways;
    size_t subscribers;
    const char* label;
    const char* aim;
  };
  const Setting settings[] = {{1, 100, "one gateway", ""},
                              {3, 300, "three gateways, 100 on each", "  (aim: p99 under 50 ms)"},
                              {3, 1000, "three gateways, 1,000 over them", "  (aim: p99 under 50 ms)"}};
  // The builds take turns at each setting, the first of one going second at the next.
  int turn = 0;
  for (const auto& setting : settings) {
    for (size_t i = 0; i < builds.size(); ++i) {
      const auto& [build, program] = builds[(i + turn) % builds.size()];
      const std::string label = std::string(build) + ", " + setting.label + ":";
      measure(label.c_str(), startGateways(setting.gateways, program), setting.subscribers, org, changes, setting.aim);
    }
    ++turn;
  }
  std::printf("load after:  %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
