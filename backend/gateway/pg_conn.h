#pragma once
// Plain libpq for the paths that pipeline their statements (REST requests, realtime checks): results
// freed on scope exit, connections set up as every gateway connection is, failures thrown as libpqxx
// throws them so every caller maps them to the same answer.
#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/gateway/context.h"
#include "backend/gateway/loop.h"

namespace gw {

struct PgResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// A new connection in UTC with verbose errors (their text carries the SQLSTATE); throws
// pqxx::broken_connection when it cannot be opened.
PGconn* openPgConnection(const std::string& conninfo);

// A failed statement as a pqxx::sql_error with its SQLSTATE.
[[noreturn]] void throwPgFailure(const PGresult* r, const std::string& sql);

// A connection of the request paths. Opened on a serving loop it never blocks the loop: it is
// non-blocking and every wait parks the request's fiber; opened anywhere else it blocks as usual.
struct PgConnection {
  PGconn* pg = nullptr;
  bool broken = false;
  // Statements prepared on this connection, by their text. Only statements whose result columns
  // never change are kept (the JSON wrap of a read, counts, the caller's settings).
  std::unordered_map<std::string, std::string> prepared;
  long long preparedCount = 0;  // names are never reused, even after DEALLOCATE ALL
  std::unique_ptr<loop::Watch> watch;  // on a loop only
  // Sent and nothing read since: the answer is most likely still to come.
  bool awaiting = false;
  // A wait has been followed by one read so far: a large answer comes in pieces back to back, so a
  // second read straight away most often finds the next piece.
  bool readAgain = false;

  explicit PgConnection(const std::string& conninfo);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();
  bool usable() const { return pg && !broken && PQstatus(pg) == CONNECTION_OK; }

  // Sends what is queued; false when the connection failed.
  bool flush();
  // The next result as PQgetResult gives it, waiting for it as the connection waits.
  PGresult* nextResult();
  // One statement outside a pipeline, with its text parameters; its result (null when the connection
  // failed).
  PgResult exec(const std::string& sql, const std::vector<std::string>& params = {});
};

// Connections of the request paths for one database. On a serving loop each loop keeps its own share
// of the pool open and a request waits for a connection parked; elsewhere the process shares one pool.
// What the loops keep is common to their calls, first come first, a member taking her share of it at
// most and an organisation all but one; past it a loop may open more, a reserve counted over all the
// loops for those who hold little: a member one at a time, an organisation a few members' worth, the
// callers with none (no account, none yet, paused) together as an organisation. So calls that wait
// on the database (a lock, a long statement) hold up only the further calls of their own member or
// organisation, never a colleague's next to one, two or three of them, nor anyone else's beside two
// such organisations, and the process opens a bounded number of connections whoever waits.
class PgConnections {
 public:
  class Lease {
   public:
    // `group` null: counted against the member alone; `reserve`: out of the reserve.
    Lease(PgConnections& pool, std::unique_ptr<PgConnection> c, std::string member, std::optional<std::string> group,
          bool reserve)
        : pool_(pool), c_(std::move(c)), member_(std::move(member)), group_(std::move(group)), reserve_(reserve) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.release(std::move(c_), member_, group_ ? &*group_ : nullptr, reserve_); }
    PgConnection& operator*() { return *c_; }
    PgConnection* operator->() { return c_.get(); }

   private:
    PgConnections& pool_;
    std::unique_ptr<PgConnection> c_;
    std::string member_;
    std::optional<std::string> group_;
    bool reserve_;
  };

  // The pool of this thread's loop, or the process's, for the database and pool size of `config`.
  static PgConnections& of(const Config& config);

  // `share` connections kept open, and a quarter as many more (one at least) beside them, counting
  // what callers hold with the other pools of `shares`; the share grows with the pool size and loops
  // asked for (of()).
  struct Shares;
  PgConnections(std::string conninfo, int share, bool onLoop, std::shared_ptr<Shares> shares);
  ~PgConnections();
  // A connection for `member` (whom the request is for: a user id, or what stands for a caller
  // without an account) of `org`, her organisation, or "" for a caller without one; waiting for one
  // as the calling thread waits.
  std::unique_ptr<Lease> acquire(const std::string& member, const std::string& org);
  // The same counted against `member` alone, for the gateway's own one-row reads about her (her
  // session, her organisation), which never wait on a lock.
  std::unique_ptr<Lease> acquireAlone(const std::string& member);
  // Opens the connections of the share not open yet, so the first requests find them ready; quietly
  // stops at the first that fails.
  void fill();

 private:
  std::unique_ptr<Lease> take(const std::string& member, const std::string* group);
  void release(std::unique_ptr<PgConnection> c, const std::string& member, const std::string* group, bool reserve);
  void grow(int poolSize, int loops);
  struct Impl;
  struct Waiter;
  std::shared_ptr<Impl> impl_;
  std::pair<int, int> grownTo_;  // the pool size and loops last given, by the pool's own thread
};

}  // namespace gw
