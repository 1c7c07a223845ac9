#pragma once
// A small schema of round-like tables, loaded once into the local backend for the REST tests, and
// an in-process gateway for settings the shared backend doesn't use (short time-outs, row caps).
#include <functional>
#include <string>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace resttest {

// Creates the test tables and functions when missing and waits until the gateway serves them.
void ensureTestSchema();

// A gateway on an ephemeral port over the same database, with its own settings.
class LocalGateway : public pobitest::InProcessGateway {
 public:
  explicit LocalGateway(const std::function<void(gw::Config&)>& tweak);
};

}  // namespace resttest
