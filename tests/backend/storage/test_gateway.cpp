/*
 * Starts an in-process gateway on a temporary folder with a unique name and builds the headers for
 * calls to it. The folder is made before the gateway starts.
 */
#include "tests/backend/storage/test_gateway.h"

namespace storagetest {

TestGateway::TestGateway()
    : dataDir_(std::filesystem::temp_directory_path() / ("storage-gateway-" + pobitest::uniqueSuffix())) {
  std::filesystem::create_directories(dataDir_);
  gateway_ = std::make_unique<pobitest::InProcessGateway>(
      [this](gw::Config& config) {
        config.dataDir = dataDir_.string();
        config.poolSize = 4;
      },
      pobitest::InProcessGateway::Options{.workerThreads = 4, .manualClock = true});
}

TestGateway::~TestGateway() {
  // The gateway goes first, while its folder still exists; with the error code, a failed removal
  // does not throw.
  gateway_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

pobitest::HeaderMap callerHeaders(const std::string& token, const pobitest::HeaderMap& extra) {
  pobitest::HeaderMap h{{"apikey", pobitest::backendEnv().anonKey}};
  if (!token.empty()) h["Authorization"] = "Bearer " + token;
  for (auto& [k, v] : extra) h[k] = v;
  return h;
}

}  // namespace storagetest
