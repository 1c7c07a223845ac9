#pragma once
// The gateways a backend bench measures side by side.
#include <cstring>
#include <map>
#include <memory>

#include "tests/backend/support/gateway_process.h"

namespace benchsupport {

// This build's gateway, and another build's when `--reference <pobi-backend>` names one, both over
// the local backend's database with the pool a served gateway has.
struct Gateways {
  std::unique_ptr<pobitest::GatewayProcess> current, reference;
};

// Database connections of a measured gateway; a libpq reference gets no more than these.
inline constexpr int kGatewayPoolSize = 16;

// `extra` adds to the settings of both (a longer statement timeout, say).
inline Gateways startGateways(int argc, char** argv, const std::map<QString, QString>& extra = {}) {
  std::map<QString, QString> settings = {{"POBI_POOL_SIZE", QString::number(kGatewayPoolSize)}};
  for (const auto& [key, value] : extra) settings[key] = value;
  Gateways g;
  g.current = std::make_unique<pobitest::GatewayProcess>(settings);
  g.current->start();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--reference") != 0) continue;
    g.reference = std::make_unique<pobitest::GatewayProcess>(settings, 0, QString::fromLocal8Bit(argv[i + 1]));
    g.reference->start();
  }
  return g;
}

}  // namespace benchsupport
