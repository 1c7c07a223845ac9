#pragma once
// A small schema of round-like tables, loaded once into the local backend for the REST tests, and
// an in-process gateway for settings the shared backend doesn't use (short time-outs, row caps).
#include <memory>
#include <string>

#include "backend/gateway/server.h"
#include "tests/backend/support/backend_support.h"

namespace resttest {

// Creates the test tables and functions when missing and waits until the gateway serves them.
void ensureTestSchema();

// A gateway on an ephemeral port over the same database, with its own settings.
class LocalGateway {
 public:
  explicit LocalGateway(const std::function<void(gw::Config&)>& tweak);
  ~LocalGateway();
  pobitest::HttpResponse send(const std::string& method, const std::string& target, const pobitest::HeaderMap& headers,
                              const std::string& body = {});
  int port() const;

 private:
  gw::Context ctx_;
  std::unique_ptr<gw::DbPool> pool_;
  std::unique_ptr<gw::SchemaCache> cache_;
  std::unique_ptr<gw::Gateway> gateway_;
  std::unique_ptr<gw::Server> server_;
};

}  // namespace resttest
