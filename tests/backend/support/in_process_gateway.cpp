/*
 * Assembles a gateway from its parts and serves it on loopback from threads of the test process.
 * The constructor fills one gw::Context with settings, pools and clock, builds the services that
 * take it, and starts the server last; send() then reaches it over real HTTP. The context holds
 * plain pointers to objects this class owns, so the order of building and of teardown matters.
 */
#include "tests/backend/support/in_process_gateway.h"

#include <ctime>
#include <stdexcept>

#include "backend/gateway/last_seen.h"
#include "backend/gateway/realtime/realtime.h"
#include "backend/gateway/server.h"

namespace pobitest {

namespace {
long long wallSeconds() { return static_cast<long long>(std::time(nullptr)); }
}  // namespace

std::string authenticatorConnectionString(const std::string& applicationName) {
  const auto& env = backendEnv();
  std::string url = "host=" + env.pgHost + " port=" + env.pgPort + " dbname=" + env.pgDatabase + " user=authenticator";
  // The name goes in unquoted, so it must hold no spaces or quotes, which libpq would read as
  // syntax.
  if (!applicationName.empty()) url += " application_name=" + applicationName;
  return url;
}

InProcessGateway::InProcessGateway(const std::function<void(gw::Config&)>& tweak, Options options)
    : now_(wallSeconds()), manualClock_(options.manualClock) {
  const auto& env = backendEnv();
  gw::Config& config = ctx_.config;
  config.host = "127.0.0.1";
  config.port = options.port;
  config.databaseUrl = authenticatorConnectionString();
  config.jwtSecret = env.jwtSecret;
  config.anonKey = env.anonKey;
  config.serviceKey = env.serviceKey;
  config.poolSize = 2;
  // As the suite's own backend: a statement gets the time a machine loaded by the whole suite needs.
  config.statementTimeoutMs = 30000;
  // Runs before the pools and services are built, so a changed pool size or time-out reaches them.
  // The listening port is taken from Options instead.
  if (tweak) tweak(config);
  pool_ = std::make_unique<gw::DbPool>(config.databaseUrl, config.poolSize);
  ctx_.pool = pool_.get();
  counters_ = std::make_unique<gw::DbPool>(config.databaseUrl, 1);
  ctx_.counters = counters_.get();
  // now_ is atomic because the gateway's threads read it through this function while the test
  // moves it.
  if (manualClock_)
    ctx_.nowSeconds = [this] { return now_.load(); };
  else
    ctx_.nowSeconds = wallSeconds;
  lastSeen_ = std::make_unique<gw::LastSeen>(config.databaseUrl, config.statementTimeoutMs, ctx_.nowSeconds);
  ctx_.lastSeen = lastSeen_.get();
  ctx_.beforeListenerTakes = options.beforeListenerTakes;
  cache_ = std::make_unique<gw::SchemaCache>(config.databaseUrl);
  cache_->reload();
  gateway_ = std::make_unique<gw::Gateway>(ctx_, *cache_);
  if (options.realtime) {
    realtime_ = std::make_unique<gw::RealtimeService>(ctx_, *cache_);
    realtime_->start();
  }
  server_ = std::make_unique<gw::Server>(
      "127.0.0.1", options.port, [this](const gw::Request& r) { return gateway_->handle(r); },
      config.maxHeaderBytes, config.maxBodyBytes);
  server_->setConnectionsPerClient(config.maxConnectionsPerClient);
  server_->setLoopRoutes(gw::Gateway::servedOnLoop);
  if (realtime_) {
    server_->setUpgradeHook({gw::RealtimeService::handles, [this](auto socket, auto request, auto hold) {
                               realtime_->accept(std::move(socket), std::move(request), std::move(hold));
                             }});
  }
  server_->start(1, options.workerThreads);
}

// Requests stop first, while the gateway and realtime service that the server's handlers call
// still exist. What is not reset here goes in reverse order of declaration: the gateway, then the
// cache, then the pools it was given through ctx_.
InProcessGateway::~InProcessGateway() {
  if (realtime_) realtime_->stop();
  server_->stop();
  server_.reset();  // closes the sockets before the services they point at go
  realtime_.reset();
  lastSeen_.reset();
}

// Asks the server, since with Options::port 0 the number is known only after it has bound;
// config().port stays 0 then.
int InProcessGateway::port() const { return server_->port(); }

std::string InProcessGateway::url() const { return "http://127.0.0.1:" + std::to_string(port()); }

void InProcessGateway::advanceClock(long long seconds) {
  if (!manualClock_) throw std::logic_error("advanceClock needs a gateway started with manualClock");
  now_ += seconds;
}

HttpResponse InProcessGateway::send(const std::string& method, const std::string& target, const HeaderMap& headers,
                                    const std::string& body) {
  return httpRequestTo("127.0.0.1", port(), method, target, headers, body);
}

}  // namespace pobitest
