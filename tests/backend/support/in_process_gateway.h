#pragma once
// A gateway run inside the test process over the fixture's database, for settings the shared backend
// doesn't use (row caps, short time-outs, a clock the test moves, the realtime websocket on a given port).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "backend/gateway/context.h"
#include "tests/backend/support/backend_support.h"

namespace gw {
class Gateway;
class LastSeen;
class RealtimeService;
class SchemaCache;
class Server;
}  // namespace gw

namespace pobitest {

// libpq string for the gateway's own login role, so the grants it relies on are the ones under test.
std::string authenticatorConnectionString(const std::string& applicationName = {});

struct InProcessGatewayOptions {
  int port = 0;              // 0 picks a free one
  int workerThreads = 2;
  bool realtime = false;     // serve /realtime/v1/websocket too
  bool manualClock = false;  // the clock stands still until advanceClock()
  // Called by the realtime listener before it takes each notification; it waits for the call.
  std::function<void(const std::string& channel, const std::string& payload)> beforeListenerTakes;
};

class InProcessGateway {
 public:
  using Options = InProcessGatewayOptions;

  // Starts at once: loopback, the authenticator role, the fixture's keys, a pool of 2; then `tweak`.
  explicit InProcessGateway(const std::function<void(gw::Config&)>& tweak = {}, Options options = {});
  ~InProcessGateway();
  InProcessGateway(const InProcessGateway&) = delete;
  InProcessGateway& operator=(const InProcessGateway&) = delete;

  int port() const;
  std::string url() const;
  const gw::Config& config() const { return ctx_.config; }
  // Only with Options::manualClock.
  void advanceClock(long long seconds);

  HttpResponse send(const std::string& method, const std::string& target, const HeaderMap& headers = {},
                    const std::string& body = {});

 private:
  std::atomic<long long> now_;
  bool manualClock_;
  gw::Context ctx_;
  std::unique_ptr<gw::DbPool> pool_;
  std::unique_ptr<gw::DbPool> counters_;
  std::unique_ptr<gw::SchemaCache> cache_;
  std::unique_ptr<gw::LastSeen> lastSeen_;
  std::unique_ptr<gw::Gateway> gateway_;
  std::unique_ptr<gw::RealtimeService> realtime_;
  std::unique_ptr<gw::Server> server_;
};

}  // namespace pobitest
