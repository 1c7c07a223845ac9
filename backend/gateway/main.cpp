// pobi-backend: the local stand-in for the hosted backend. Settings come from the environment
// (scripts/backend writes them); nothing secret is built in.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include "backend/gateway/jobs/timed_jobs.h"
#include "backend/gateway/last_seen.h"
#include "backend/gateway/pg_conn.h"
#include "backend/gateway/realtime/realtime.h"
#include "backend/gateway/server.h"
#include "backend/gateway/storage/removed_objects.h"

namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

long long envNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  try {
    return std::stoll(v);
  } catch (...) {
    std::cerr << "ignoring " << name << "=" << v << ": not a number\n";
    return fallback;
  }
}

// The cores this process may run on, as nproc counts them: a gateway started under taskset, or in a
// container given two cores, serves (and shares its connections) as on a machine of two.
int usableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int main() {
  gw::Config cfg;
  cfg.host = envOr("POBI_HOST", cfg.host);
  cfg.port = static_cast<int>(envNumber("POBI_PORT", cfg.port));
  cfg.databaseUrl = envOr("POBI_DB_URL", "");
  cfg.jwtSecret = envOr("POBI_JWT_SECRET", "");
  cfg.anonKey = envOr("POBI_ANON_KEY", "");
  cfg.serviceKey = envOr("POBI_SERVICE_KEY", "");
  cfg.dataDir = envOr("POBI_DATA_DIR", "");
  cfg.mailboxDir = envOr("POBI_MAILBOX_DIR", "");
  cfg.statementTimeoutMs = static_cast<int>(envNumber("POBI_STATEMENT_TIMEOUT_MS", cfg.statementTimeoutMs));
  cfg.maxRows = envNumber("POBI_MAX_ROWS", cfg.maxRows);
  cfg.poolSize = static_cast<int>(envNumber("POBI_POOL_SIZE", cfg.poolSize));
  cfg.sessionCheckSeconds = static_cast<int>(envNumber("POBI_SESSION_CHECK_SECONDS", cfg.sessionCheckSeconds));
  cfg.maxConnectionsPerClient =
      static_cast<int>(envNumber("POBI_MAX_CONNECTIONS_PER_CLIENT", cfg.maxConnectionsPerClient));
  cfg.gateways = static_cast<int>(envNumber("POBI_GATEWAYS", cfg.gateways));
  cfg.presenceExpirySeconds =
      static_cast<int>(envNumber("POBI_PRESENCE_EXPIRY_SECONDS", cfg.presenceExpirySeconds));
  if (cfg.databaseUrl.empty() || cfg.jwtSecret.size() < 32) {
    std::cerr << "pobi-backend: POBI_DB_URL and POBI_JWT_SECRET (32+ characters) are required\n";
    return 2;
  }

  // Stop signals are waited for on the main thread only.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection is a file handle: take all the system allows this process.
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  try {
    gw::DbPool pool(cfg.databaseUrl, cfg.poolSize);
    gw::DbPool counters(cfg.databaseUrl, 2);
    gw::Context ctx;
    ctx.config = cfg;
    ctx.pool = &pool;
    ctx.counters = &counters;
    ctx.nowSeconds = [] { return static_cast<long long>(std::time(nullptr)); };
    gw::LastSeen lastSeen(cfg.databaseUrl, cfg.statementTimeoutMs, ctx.nowSeconds);
    ctx.lastSeen = &lastSeen;
    gw::SchemaCache cache(cfg.databaseUrl, cfg.restSchema);
    cache.reload();
    cache.startListening();
    gw::Gateway gateway(ctx, cache);
    gw::Server server(cfg.host, cfg.port, [&gateway](const gw::Request& r) { return gateway.handle(r); },
                      cfg.maxHeaderBytes, cfg.maxBodyBytes);
    gw::RealtimeService realtime(ctx, cache);
    realtime.start();
    gw::storage::RemovedObjectSweeper sweeper(cfg);
    sweeper.start();
    gw::jobs::JobTimer timer(cfg.databaseUrl, gw::jobs::standardJobs(), ctx.nowSeconds,
                             std::chrono::seconds(std::max(1LL, envNumber("POBI_JOB_TICK_SECONDS", 30))));
    timer.start();
    server.setConnectionsPerClient(cfg.maxConnectionsPerClient);
    server.setUpgradeHook({gw::RealtimeService::handles, [&realtime](auto socket, auto request, auto hold) {
                             realtime.accept(std::move(socket), std::move(request), std::move(hold));
                           }});
    server.setLoopRoutes(gw::Gateway::servedOnLoop);
    const int loops = usableCores();
    server.start(loops, cfg.poolSize);
    // Each loop opens its share of the database connections now rather than on its first requests;
    // not with fewer connections than loops, where a loop's share is one it opens only when used.
    if (cfg.poolSize >= loops) server.onEveryLoop([&ctx] { gw::PgConnections::of(ctx.config).fill(); });
    std::cerr << "pobi-backend listening on http://" << cfg.host << ":" << server.port() << std::endl;
    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::cerr << "pobi-backend stopping" << std::endl;
    timer.stop();
    sweeper.stop();
    realtime.stop();
    server.stop();
    cache.stop();
  } catch (const std::exception& e) {
    std::cerr << "pobi-backend: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
