#pragma once
// What every handler gets: settings, the database pool and the server's clock.
#include <functional>
#include <memory>
#include <string>

#include <pqxx/pqxx>

namespace gw {

class LastSeen;

struct Config {
  std::string host = "127.0.0.1";
  int port = 54321;
  std::string databaseUrl;     // libpq connection string
  std::string jwtSecret;       // HS256 secret for every token
  std::string anonKey;         // the public key (a token with role anon)
  std::string serviceKey;      // the service key (a token with role service_role)
  std::string dataDir;         // storage objects, error reports
  std::string mailboxDir;      // one-time codes are written here instead of being mailed
  long long accessTokenSeconds = 3600;
  int statementTimeoutMs = 8000;
  size_t maxBodyBytes = 50 * 1024 * 1024;
  size_t maxHeaderBytes = 16 * 1024;
  int poolSize = 16;
  long long maxRows = 1000;    // rows per REST read at most; 0 = no cap
  int sessionCheckSeconds = 5; // how long an open session is taken as open before it is asked again
  int maxConnectionsPerClient = 256;  // open connections from one remote address at most
  int realtimeLanes = 4;       // database connections that check row changes for subscribers at once
  std::string restSchema = "public";
  // Gateways serving this database behind one address: with more than one, presence and broadcast
  // travel between them through the database.
  int gateways = 1;
  // How long a gateway that stopped answering keeps its members' presence.
  int presenceExpirySeconds = 15;
};

// A fixed set of connections handed out one request at a time.
class DbPool {
 public:
  DbPool(std::string connectionString, int size);
  ~DbPool();

  class Lease {
   public:
    Lease(DbPool* pool, std::unique_ptr<pqxx::connection> conn);
    Lease(Lease&&) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    pqxx::connection& operator*() { return *conn_; }
    pqxx::connection* operator->() { return conn_.get(); }

   private:
    DbPool* pool_;
    std::unique_ptr<pqxx::connection> conn_;
  };

  Lease acquire();

 private:
  friend class Lease;
  void release(std::unique_ptr<pqxx::connection> conn);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether an idle database connection has anything to read: the server only speaks unasked when it
// ends the connection (a restart, an administrator), so such a connection is not handed out again.
bool idleSocketStale(int socket);

struct Context {
  Config config;
  DbPool* pool = nullptr;
  // Connections for the sign-in counters, apart from the requests' so that a request holding one
  // never waits for a second; the request pool when none is given.
  DbPool* counters = nullptr;
  // Seconds since the epoch; tests of expiry can replace it.
  std::function<long long()> nowSeconds;
  // Stamps the members whose calls come in; without it nobody is stamped.
  LastSeen* lastSeen = nullptr;
  // Tests only, unset in a running backend: the realtime listener calls it with each notification it
  // heard (channel, payload) before it takes it, the lanes woken for what came before, and waits for
  // it to return, so a test can hold the listener back.
  std::function<void(const std::string& channel, const std::string& payload)> beforeListenerTakes;
};

}  // namespace gw
