#pragma once
// A gateway in the test process over the shared database, logged in as the gateway's own role,
// with its own data folder and a clock the test moves (signed links expire without waiting).
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/gateway/server.h"
#include "tests/backend/support/backend_support.h"

namespace h9test {

class TestGateway {
 public:
  TestGateway();
  ~TestGateway();
  TestGateway(const TestGateway&) = delete;
  TestGateway& operator=(const TestGateway&) = delete;

  pobitest::HttpResponse send(const std::string& method, const std::string& target,
                              const pobitest::HeaderMap& headers = {}, const std::string& body = {});
  int port() const;
  std::string url() const;
  void advanceClock(long long seconds) { now_ += seconds; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
  std::atomic<long long> now_;
  gw::Context ctx_;
  std::unique_ptr<gw::DbPool> pool_;
  std::unique_ptr<gw::SchemaCache> cache_;
  std::unique_ptr<gw::Gateway> gateway_;
  std::unique_ptr<gw::Server> server_;
};

// apikey (anon key) and, with a token, the bearer; extra headers win.
pobitest::HeaderMap callerHeaders(const std::string& token, const pobitest::HeaderMap& extra = {});

}  // namespace h9test
