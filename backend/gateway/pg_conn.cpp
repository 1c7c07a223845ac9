#include "backend/gateway/pg_conn.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <pqxx/except>
#include <unordered_map>

namespace gw {

PGconn* openPgConnection(const std::string& conninfo) {
  PGconn* pg = PQconnectdb(conninfo.c_str());
  if (!pg || PQstatus(pg) != CONNECTION_OK) {
    std::string why = pg ? PQerrorMessage(pg) : "out of memory";
    if (pg) PQfinish(pg);
    throw pqxx::broken_connection(why);
  }
  // Times go out in UTC with their microseconds, as on the shared pool.
  PgResult tz(PQexec(pg, "set time zone 'UTC'"));
  if (PQresultStatus(tz.get()) != PGRES_COMMAND_OK) {
    std::string why = PQerrorMessage(pg);
    PQfinish(pg);
    throw pqxx::broken_connection(why);
  }
  PQsetErrorVerbosity(pg, PQERRORS_VERBOSE);
  return pg;
}

void throwPgFailure(const PGresult* r, const std::string& sql) {
  throw pqxx::sql_error(PQresultErrorMessage(r), sql, PQresultErrorField(r, PG_DIAG_SQLSTATE));
}

}  // namespace gw

namespace gw {

namespace {

// A connection opened from a fiber: the handshake waits by parking, and the connection stays
// non-blocking.
PGconn* openOnLoop(const std::string& conninfo) {
  PGconn* pg = PQconnectStart(conninfo.c_str());
  auto fail = [&pg]() {
    std::string why = pg ? PQerrorMessage(pg) : "out of memory";
    if (pg) PQfinish(pg);
    throw pqxx::broken_connection(why);
  };
  if (!pg || PQstatus(pg) == CONNECTION_BAD) fail();
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  while (step != PGRES_POLLING_OK) {
    if (step == PGRES_POLLING_FAILED) fail();
    bool ready;
    {
      loop::Watch socket(PQsocket(pg));  // the socket may change between attempts: watched anew each time
      ready = socket.wait(step == PGRES_POLLING_WRITING);
    }
    if (!ready) fail();
    step = PQconnectPoll(pg);
  }
  if (PQsetnonblocking(pg, 1) != 0) fail();
  PQsetErrorVerbosity(pg, PQERRORS_VERBOSE);
  return pg;
}

}  // namespace

PgConnection::PgConnection(const std::string& conninfo) {
  if (!loop::current() || !loop::currentLoop()) {
    pg = openPgConnection(conninfo);
    return;
  }
  pg = openOnLoop(conninfo);
  try {
    watch = std::make_unique<loop::Watch>(PQsocket(pg));
    // Times go out in UTC with their microseconds, as on every gateway connection.
    PgResult tz = exec("set time zone 'UTC'");
    if (!tz || PQresultStatus(tz.get()) != PGRES_COMMAND_OK) throw pqxx::broken_connection(PQerrorMessage(pg));
  } catch (...) {
    watch.reset();
    PQfinish(pg);
    pg = nullptr;
    throw;
  }
}

PgConnection::~PgConnection() {
  watch.reset();  // before the socket closes
  if (pg) PQfinish(pg);
}

bool PgConnection::flush() {
  readAgain = false;  // what was read belongs to the answer before
  awaiting = true;
  while (true) {
    int left = PQflush(pg);  // blocks until all is sent on a blocking connection
    if (left == 0) return true;
    if (left < 0 || !watch || !watch->wait(true)) return false;
  }
}

PGresult* PgConnection::nextResult() {
  if (!watch) return PQgetResult(pg);
  while (PQisBusy(pg)) {
    if (!readAgain) {
      const bool ready = awaiting ? watch->waitForArrival() : watch->wait(false);
      awaiting = false;
      if (!ready) return nullptr;
    }
    readAgain = !readAgain;  // after a wait, one more read straight away before waiting again
    if (PQconsumeInput(pg) != 1) return nullptr;
  }
  return PQgetResult(pg);
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (auto& v : params) values.push_back(v.c_str());
  if (PQsendQueryParams(pg, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                        0) != 1 ||
      !flush())
    return nullptr;
  PgResult last;
  while (PGresult* r = nextResult()) last.reset(r);
  return last;
}

struct PgConnections::Impl {
  std::string conninfo;
  int share = 1;  // connections one member may hold at once
  int open = 0;   // connections open or being opened
  bool onLoop = false;
  // A loop's pool is touched by its own thread only; the process's is shared by threads.
  std::mutex mutex;
  std::condition_variable turn;
  std::vector<std::unique_ptr<PgConnection>> idle;
  std::unordered_map<std::string, int> held;       // connections each member holds now
  std::unordered_map<std::string, int> heldByOrg;  // and each organisation
  // Requests waiting their turn, in the order they came: a fiber parks until its loop resumes it, a
  // plain thread waits on `turn`.
  struct Waiter {
    const std::string* member;
    const std::string* org;
    loop::Fiber* fiber;
    bool served = false;
    std::unique_ptr<PgConnection> given;  // none when it was given the place to open one in
  };
  std::deque<Waiter*> waiting;

  // After the database refused a new connection (it holds all it takes), the pool keeps to those it
  // has for a moment: a request then waits for one of them instead of failing.
  int ceiling = 0;
  std::chrono::steady_clock::time_point ceilingUntil;

  // Beside one member's share, a quarter as many more (one at least) for the others.
  int size() const {
    const int wanted = share + std::max(1, share / 4);
    if (ceiling > 0 && std::chrono::steady_clock::now() < ceilingUntil) return std::min(wanted, ceiling);
    return wanted;
  }
  // However many of its members call at once, an organisation leaves one connection at least for the
  // others.
  int orgShare() const { return std::max(1, size() - 1); }
  bool mayTake(const std::string& member, const std::string& org) const {
    auto it = held.find(member);
    if (it != held.end() && it->second >= share) return false;
    if (org.empty()) return true;
    auto o = heldByOrg.find(org);
    return o == heldByOrg.end() || o->second < orgShare();
  }
  void take(const std::string& member, const std::string& org) {
    ++held[member];
    if (!org.empty()) ++heldByOrg[org];
  }

  // An idle connection still worth handing out, if any.
  std::unique_ptr<PgConnection> takeIdle() {
    while (!idle.empty()) {
      auto c = std::move(idle.back());
      idle.pop_back();
      if (!idleSocketStale(PQsocket(c->pg))) return c;
      --open;  // left over from before a database restart
    }
    return nullptr;
  }

  // Hands what is free (an idle connection, or the place to open one) to the waiters the pool may
  // serve now, first come first, past those whose member or organisation holds its share already, so
  // none is overtaken again and again under load, and one organisation's queue never stands in front
  // of another's. `caller` is a waiter that has not parked yet: it is served without being woken.
  void serveWaiters(const Waiter* caller = nullptr) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      Waiter* w = *it;
      if (!mayTake(*w->member, *w->org)) {
        ++it;
        continue;
      }
      std::unique_ptr<PgConnection> c = takeIdle();
      if (!c) {
        if (open >= size()) return;
        ++open;
      }
      take(*w->member, *w->org);
      w->given = std::move(c);
      w->served = true;
      it = waiting.erase(it);
      if (w->fiber && w != caller) loop::wake(*loop::currentLoop(), w->fiber);
    }
  }

  void letGo(const std::string& member, const std::string& org) {
    auto it = held.find(member);
    if (it != held.end() && --it->second <= 0) held.erase(it);
    if (org.empty()) return;
    auto o = heldByOrg.find(org);
    if (o != heldByOrg.end() && --o->second <= 0) heldByOrg.erase(o);
  }
};

PgConnections& PgConnections::of(const Config& config) {
  if (loop::current() && loop::currentLoop()) {
    // Each loop its share of the pool, and the few connections beside it for the other members and
    // organisations.
    thread_local std::map<std::string, std::unique_ptr<PgConnections>> mine;
    auto& pool = mine[config.databaseUrl];
    const int share = std::max(1, config.poolSize / loop::loopCount());
    if (!pool)
      pool = std::make_unique<PgConnections>(config.databaseUrl, share, true);
    else
      pool->grow(share);
    return *pool;
  }
  // One pool per database for the life of the process; gateways made in tests share it.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<PgConnections>> pools;
  std::lock_guard<std::mutex> lock(mutex);
  auto& pool = pools[config.databaseUrl];
  if (!pool)
    pool = std::make_unique<PgConnections>(config.databaseUrl, config.poolSize, false);
  else
    pool->grow(config.poolSize);
  return *pool;
}

PgConnections::PgConnections(std::string conninfo, int share, bool onLoop) : impl_(std::make_unique<Impl>()) {
  impl_->conninfo = std::move(conninfo);
  impl_->share = std::max(1, share);
  impl_->onLoop = onLoop;
}

PgConnections::~PgConnections() = default;

std::unique_ptr<PgConnections::Lease> PgConnections::acquire(const std::string& member, const std::string& org) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mutex);
  std::unique_ptr<PgConnection> c;
  bool opening = false;
  if (d.mayTake(member, org) && d.waiting.empty()) {
    c = d.takeIdle();
    if (!c && d.open < d.size()) {
      ++d.open;
      opening = true;
    }
    if (c || opening) d.take(member, org);
  }
  if (!c && !opening) {
    Impl::Waiter me{&member, &org, d.onLoop ? loop::current() : nullptr};
    d.waiting.push_back(&me);
    d.serveWaiters(&me);  // its turn may be now: those ahead of it may hold their share
    if (!me.served) {
      if (me.fiber) {
        lock.unlock();
        loop::park();  // resumed once served
        lock.lock();
      } else {
        d.turn.wait(lock, [&] { return me.served; });
      }
    }
    c = std::move(me.given);
    opening = !c;
  }
  lock.unlock();
  if (c) return std::make_unique<Lease>(*this, std::move(c), member, org);
  bool others = false;
  try {
    return std::make_unique<Lease>(*this, std::make_unique<PgConnection>(d.conninfo), member, org);
  } catch (...) {
    {
      std::lock_guard<std::mutex> again(d.mutex);
      others = d.open > 1;  // `open` still counts this attempt
      if (others) {
        d.ceiling = d.open - 1;
        d.ceilingUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      }
    }
    release(nullptr, member, org);
    if (!others) throw;
  }
  return acquire(member, org);
}

void PgConnections::fill() {
  Impl& d = *impl_;
  while (true) {
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      if (d.open >= d.share) return;
      ++d.open;
    }
    std::unique_ptr<PgConnection> c;
    try {
      c = std::make_unique<PgConnection>(d.conninfo);
    } catch (const std::exception&) {
      std::lock_guard<std::mutex> lock(d.mutex);
      --d.open;
      d.serveWaiters();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      d.idle.push_back(std::move(c));
      d.serveWaiters();
    }
    d.turn.notify_all();
  }
}

void PgConnections::release(std::unique_ptr<PgConnection> c, const std::string& member, const std::string& org) {
  Impl& d = *impl_;
  std::unique_ptr<PgConnection> dropped;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.letGo(member, org);
    if (c && c->usable()) {
      d.idle.push_back(std::move(c));
    } else {
      dropped = std::move(c);  // closed outside the lock; the next request opens a fresh one
      --d.open;
    }
    d.serveWaiters();
  }
  d.turn.notify_all();
}

void PgConnections::grow(int share) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (share <= impl_->share) return;
    impl_->share = share;
    impl_->serveWaiters();
  }
  impl_->turn.notify_all();
}

}  // namespace gw
