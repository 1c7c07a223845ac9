#include "tests/backend/storage/test_gateway.h"

#include <ctime>

namespace h9test {

TestGateway::TestGateway()
    : dataDir_(std::filesystem::temp_directory_path() / ("h9-gateway-" + pobitest::uniqueSuffix())),
      now_(static_cast<long long>(std::time(nullptr))) {
  const auto& env = pobitest::backendEnv();
  std::filesystem::create_directories(dataDir_);
  ctx_.config.host = "127.0.0.1";
  ctx_.config.port = 0;
  ctx_.config.databaseUrl =
      "host=" + env.pgHost + " port=" + env.pgPort + " dbname=" + env.pgDatabase + " user=authenticator";
  ctx_.config.jwtSecret = env.jwtSecret;
  ctx_.config.anonKey = env.anonKey;
  ctx_.config.serviceKey = env.serviceKey;
  ctx_.config.dataDir = dataDir_.string();
  ctx_.config.poolSize = 4;
  pool_ = std::make_unique<gw::DbPool>(ctx_.config.databaseUrl, ctx_.config.poolSize);
  ctx_.pool = pool_.get();
  ctx_.nowSeconds = [this] { return now_.load(); };
  cache_ = std::make_unique<gw::SchemaCache>(ctx_.config.databaseUrl);
  cache_->reload();
  gateway_ = std::make_unique<gw::Gateway>(ctx_, *cache_);
  server_ = std::make_unique<gw::Server>(
      "127.0.0.1", 0, [this](const gw::Request& r) { return gateway_->handle(r); }, ctx_.config.maxHeaderBytes,
      ctx_.config.maxBodyBytes);
  server_->start(1, 4);
}

TestGateway::~TestGateway() {
  server_->stop();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

int TestGateway::port() const { return server_->port(); }

std::string TestGateway::url() const { return "http://127.0.0.1:" + std::to_string(port()); }

pobitest::HttpResponse TestGateway::send(const std::string& method, const std::string& target,
                                         const pobitest::HeaderMap& headers, const std::string& body) {
  return pobitest::httpRequestTo("127.0.0.1", port(), method, target, headers, body);
}

pobitest::HeaderMap callerHeaders(const std::string& token, const pobitest::HeaderMap& extra) {
  pobitest::HeaderMap h{{"apikey", pobitest::backendEnv().anonKey}};
  if (!token.empty()) h["Authorization"] = "Bearer " + token;
  for (auto& [k, v] : extra) h[k] = v;
  return h;
}

}  // namespace h9test
