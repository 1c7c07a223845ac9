#include "backend/gateway/pg_conn.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <pqxx/except>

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
  int size = 1;
  int open = 0;
  bool onLoop = false;
  // The process's pool, shared by threads.
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<std::unique_ptr<PgConnection>> idle;
  // A loop's pool: fibers waiting their turn, in the order they came.
  struct Waiter {
    loop::Fiber* fiber;
    std::unique_ptr<PgConnection> given;
  };
  std::deque<Waiter*> waiting;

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
};

PgConnections& PgConnections::of(const Config& config) {
  if (loop::current() && loop::currentLoop()) {
    // Each loop its share of the pool, so the loops together hold no more than the pool's size.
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

PgConnections::PgConnections(std::string conninfo, int size, bool onLoop) : impl_(std::make_unique<Impl>()) {
  impl_->conninfo = std::move(conninfo);
  impl_->size = std::max(1, size);
  impl_->onLoop = onLoop;
}

PgConnections::~PgConnections() = default;

std::unique_ptr<PgConnections::Lease> PgConnections::acquire() {
  Impl& d = *impl_;
  if (d.onLoop) {
    while (true) {
      if (auto c = d.takeIdle()) return std::make_unique<Lease>(*this, std::move(c));
      if (d.open < d.size) {
        ++d.open;
        try {
          return std::make_unique<Lease>(*this, std::make_unique<PgConnection>(d.conninfo));
        } catch (...) {
          release(nullptr);
          throw;
        }
      }
      Impl::Waiter me{loop::current(), nullptr};
      d.waiting.push_back(&me);
      loop::park();
      if (me.given) return std::make_unique<Lease>(*this, std::move(me.given));
      // Woken with a place to open a connection in.
    }
  }
  std::unique_lock<std::mutex> lock(d.mutex);
  d.freed.wait(lock, [&] { return !d.idle.empty() || d.open < d.size; });
  if (auto c = d.takeIdle()) return std::make_unique<Lease>(*this, std::move(c));
  ++d.open;
  lock.unlock();
  try {
    return std::make_unique<Lease>(*this, std::make_unique<PgConnection>(d.conninfo));
  } catch (...) {
    release(nullptr);
    throw;
  }
}

void PgConnections::fill() {
  Impl& d = *impl_;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(d.mutex, std::defer_lock);
      if (!d.onLoop) lock.lock();
      if (d.open >= d.size) return;
      ++d.open;
    }
    std::unique_ptr<PgConnection> c;
    try {
      c = std::make_unique<PgConnection>(d.conninfo);
    } catch (const std::exception&) {
      release(nullptr);
      return;
    }
    release(std::move(c));
  }
}

void PgConnections::release(std::unique_ptr<PgConnection> c) {
  Impl& d = *impl_;
  const bool keep = c && c->usable();
  if (d.onLoop) {
    if (!keep) {
      --d.open;  // dropped; the next request opens a fresh one
      c.reset();
    }
    if (!d.waiting.empty()) {
      // Straight to the first in line, so none is overtaken again and again under load.
      Impl::Waiter* next = d.waiting.front();
      d.waiting.pop_front();
      next->given = std::move(c);
      loop::wake(*loop::currentLoop(), next->fiber);
    } else if (keep) {
      d.idle.push_back(std::move(c));
    }
    return;
  }
  std::lock_guard<std::mutex> lock(d.mutex);
  if (keep)
    d.idle.push_back(std::move(c));
  else
    --d.open;
  d.freed.notify_one();
}

void PgConnections::grow(int size) {
  if (impl_->onLoop) {
    impl_->size = std::max(impl_->size, size);
    return;
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (size > impl_->size) impl_->size = size;
  impl_->freed.notify_all();
}

}  // namespace gw
