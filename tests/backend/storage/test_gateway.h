#pragma once
// A gateway in the test process over the shared database, logged in as the gateway's own role,
// with its own data folder and a clock the test moves (signed links expire without waiting).
#include <filesystem>
#include <memory>
#include <string>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace storagetest {

class TestGateway {
 public:
  TestGateway();
  ~TestGateway();
  TestGateway(const TestGateway&) = delete;
  TestGateway& operator=(const TestGateway&) = delete;

  pobitest::HttpResponse send(const std::string& method, const std::string& target,
                              const pobitest::HeaderMap& headers = {}, const std::string& body = {}) {
    return gateway_->send(method, target, headers, body);
  }
  int port() const { return gateway_->port(); }
  std::string url() const { return gateway_->url(); }
  void advanceClock(long long seconds) { gateway_->advanceClock(seconds); }
  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<pobitest::InProcessGateway> gateway_;
};

// apikey (anon key) and, with a token, the bearer; extra headers win.
pobitest::HeaderMap callerHeaders(const std::string& token, const pobitest::HeaderMap& extra = {});

}  // namespace storagetest
