#include "backend/gateway/pg_conn.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <pqxx/except>
#include <unordered_map>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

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

// What the callers of one database hold over every pool of the process that serves it: the reserve
// and the connections open. Each pool guards its own part with a lock of its own, taken before this
// one where both are taken, so that the common calls of one loop never wait for another loop.
struct PgConnections::Shares {
  std::atomic<int> poolSize{1};  // the pool the gateway is given, all its loops together
  std::atomic<int> loops{1};
  std::atomic<int> open{0};  // connections open or being opened, in every pool

  std::mutex mutex;  // the reserve and the list of pools
  int heldReserve = 0;
  std::unordered_map<std::string, int> held;         // out of the reserve, by member
  std::unordered_map<std::string, int> heldByGroup;  // and by organisation; "" those without one
  std::vector<std::weak_ptr<PgConnections::Impl>> pools;
  size_t nextPool = 0;  // where the next look over every pool starts, so that none comes first always

  // What a loop keeps is common to the calls it serves, first come first. Past it, a reserve over all
  // the loops stands for the calls of those who hold little: a member takes one of it at a time (one
  // for each sixteen of a larger pool), her organisation three members' worth and one more, so that
  // three of its members whose calls wait leave room for a colleague's, and the callers without an
  // organisation together two members' worth and one more. The reserve holds two organisations' worth
  // and one more, so that whoever waits, however many, another organisation's call finds a connection.
  int memberCap() const { return std::max(1, poolSize.load() / 16); }
  int orgCap() const { return 3 * memberCap() + 1; }
  int noOrgCap() const { return 2 * memberCap() + 1; }
  int groupCap(const std::string& group) const { return group.empty() ? noOrgCap() : orgCap(); }
  int loopShare() const { return std::max(1, poolSize.load() / loops.load()); }
  // Beside its share, a quarter as many more (one at least) stay open on a loop.
  static int kept(int share) { return share + std::max(1, share / 4); }
  int reserve() const { return 2 * orgCap() + 1; }
  // Opened at most: what the loops keep and the reserve, and beside them, for the connections a loop
  // opened past its share and keeps a moment idle, one a loop and the reserve again.
  int most() const { return loops.load() * (kept(loopShare()) + 1) + 2 * reserve(); }

  // A place among the connections open, if there is one.
  bool openOne() {
    for (int n = open.load(); n < most();)
      if (open.compare_exchange_weak(n, n + 1)) return true;
    return false;
  }
  // A connection of the reserve for the member, if she and her organisation may have one.
  bool takeReserve(const std::string& member, const std::string* group) {
    std::lock_guard<std::mutex> lock(mutex);
    if (heldReserve >= reserve()) return false;
    auto it = held.find(member);
    if (it != held.end() && it->second >= memberCap()) return false;
    if (group) {
      auto g = heldByGroup.find(*group);
      if (g != heldByGroup.end() && g->second >= groupCap(*group)) return false;
      ++heldByGroup[*group];
    }
    ++heldReserve;
    ++held[member];
    return true;
  }
  void letGoReserve(const std::string& member, const std::string* group) {
    std::lock_guard<std::mutex> lock(mutex);
    --heldReserve;
    auto it = held.find(member);
    if (it != held.end() && --it->second <= 0) held.erase(it);
    if (!group) return;
    auto g = heldByGroup.find(*group);
    if (g != heldByGroup.end() && --g->second <= 0) heldByGroup.erase(g);
  }
  // The waiters of every pool that may be served now, one pool after another, none of their locks
  // held by the caller.
  void serveAll();
  // Other loops close the connections they opened past their share and hold idle, so that a loop
  // with none to give may open one.
  void trimOthers(const PgConnections::Impl* starving);
};

// A request waiting its turn: a fiber parks until its loop resumes it, a plain thread waits on its
// pool's `turn`.
struct PgConnections::Waiter {
  const std::string* member;
  const std::string* group;  // null: the member alone
  loop::Fiber* fiber;
  boost::asio::io_context* loop;
  bool served = false;
  bool reserve = false;  // served out of the reserve
  std::unique_ptr<PgConnection> given;  // none when it was given the place to open one in
};

struct PgConnections::Impl {
  using Clock = std::chrono::steady_clock;

  std::shared_ptr<Shares> shares;
  std::string conninfo;
  bool onLoop = false;
  boost::asio::io_context* io = nullptr;  // a loop's own
  std::mutex mutex;
  std::condition_variable turn;  // for the requests of plain threads
  int share = 1;       // connections kept open
  int open = 0;        // of this pool, open or being opened
  int heldCommon = 0;  // of what it keeps, held
  std::unordered_map<std::string, int> commonByMember;  // and by whom
  std::unordered_map<std::string, int> commonByOrg;
  struct Idle {
    std::unique_ptr<PgConnection> c;
    Clock::time_point since;
  };
  std::deque<Idle> idle;  // the one given back last at the back
  std::vector<std::unique_ptr<PgConnection>> stale;
  // After the database refused a new connection (it holds all it takes), the loop keeps to those it
  // has for a moment: a request then waits for one of them to come back instead of failing.
  int ceiling = 0;
  Clock::time_point ceilingUntil;
  // Its requests waiting their turn, in the order they came.
  std::deque<Waiter*> waiting;

  // Connections opened past those kept close once they have stood idle this long: a burst of slow
  // calls leaves no crowd of them behind, and a steady load keeps what it uses.
  static constexpr std::chrono::seconds kLinger{5};
  std::unique_ptr<boost::asio::steady_timer> sweep;  // on a loop, while such connections stand idle
  bool sweeping = false;
  std::atomic<bool> trimming{false};

  int kept() const { return Shares::kept(share); }

  // Of what the loop keeps, a member holds its share at most and an organisation all but one: the
  // calls of a few members that wait on the database, or pile work on it, take no more of it than
  // the loop's share.
  bool mayTakeCommon(const std::string& member, const std::string* group) const {
    if (heldCommon >= kept()) return false;
    if (auto it = commonByMember.find(member); it != commonByMember.end() && it->second >= share) return false;
    if (!group || group->empty()) return true;
    auto o = commonByOrg.find(*group);
    return o == commonByOrg.end() || o->second < std::max(1, kept() - 1);
  }
  void letGoCommon(const std::string& member, const std::string* group) {
    --heldCommon;
    if (auto it = commonByMember.find(member); it != commonByMember.end() && --it->second <= 0) commonByMember.erase(it);
    if (!group || group->empty()) return;
    if (auto o = commonByOrg.find(*group); o != commonByOrg.end() && --o->second <= 0) commonByOrg.erase(o);
  }

  enum class Claim { Given, Refused, NoRoom };
  // A connection for the caller: one of those the loop keeps where she and her organisation may have
  // it, else one of the reserve. Given: `given` is an idle connection, or none for the place to open
  // one in; refused where neither may be hers, no room where there is none to give or open.
  Claim claim(const std::string& member, const std::string* group, bool& reserve, std::unique_ptr<PgConnection>& given) {
    reserve = !mayTakeCommon(member, group);
    if (reserve && !shares->takeReserve(member, group)) return Claim::Refused;
    given = takeIdle();
    if (given || openHere()) {
      if (!reserve) {
        ++heldCommon;
        ++commonByMember[member];
        if (group && !group->empty()) ++commonByOrg[*group];
      }
      return Claim::Given;
    }
    if (reserve) shares->letGoReserve(member, group);
    if (shares->open.load() >= shares->most()) shares->trimOthers(this);
    return Claim::NoRoom;
  }
  bool openHere() {
    if (ceiling > 0 && open >= ceiling && Clock::now() < ceilingUntil) return false;
    if (!shares->openOne()) return false;
    ++open;
    return true;
  }
  void closed(int n = 1) {
    open -= n;
    shares->open -= n;
  }

  // The waiters in the order they came, past those whose member or organisation holds its share of
  // the reserve already, so none is overtaken again and again under load, and one organisation's
  // queue never stands in front of another's. `caller` is a waiter that has not parked yet: it is
  // served without being woken. The pool's lock is held.
  void serve(const Waiter* caller = nullptr) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      Waiter* w = *it;
      bool reserve = false;
      std::unique_ptr<PgConnection> c;
      const Claim got = claim(*w->member, w->group, reserve, c);
      if (got == Claim::NoRoom) return;  // none for those behind it either
      if (got == Claim::Refused) {
        ++it;
        continue;
      }
      w->given = std::move(c);
      w->served = true;
      w->reserve = reserve;
      it = waiting.erase(it);
      if (w->fiber && w != caller) loop::wake(*w->loop, w->fiber);
    }
  }

  // An idle connection still worth handing out, if any.
  std::unique_ptr<PgConnection> takeIdle() {
    while (!idle.empty()) {
      auto c = std::move(idle.back().c);
      idle.pop_back();
      if (!idleSocketStale(PQsocket(c->pg))) return c;
      // Left over from before a database restart: closed by the pool's own loop, which watches it.
      stale.push_back(std::move(c));
      closed();
    }
    return nullptr;
  }

  // The connections past those kept that have stood idle long enough (or at all, `now` the end of
  // time), to close outside the lock.
  void closeLingering(std::vector<std::unique_ptr<PgConnection>>& out, Clock::time_point now = Clock::now()) {
    while (open > kept() && !idle.empty() && now - idle.front().since >= kLinger) {
      out.push_back(std::move(idle.front().c));
      idle.pop_front();
      closed();
    }
  }

  // While connections past those kept stand idle, the loop looks again once the first of them may go.
  static void armSweep(const std::shared_ptr<Impl>& d) {
    if (!d->onLoop || d->sweeping || d->open <= d->kept() || d->idle.empty() || !loop::currentLoop()) return;
    if (!d->sweep) d->sweep = std::make_unique<boost::asio::steady_timer>(*loop::currentLoop());
    d->sweeping = true;
    d->sweep->expires_at(d->idle.front().since + kLinger);
    d->sweep->async_wait([weak = std::weak_ptr<Impl>(d)](const boost::system::error_code& ec) {
      auto d = weak.lock();
      if (ec || !d) return;
      std::vector<std::unique_ptr<PgConnection>> closing;  // closed outside the lock
      {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->sweeping = false;
        d->closeLingering(closing);
        armSweep(d);
      }
      if (!closing.empty()) d->shares->serveAll();  // room to open one where a loop has none
    });
  }

  // Closes the connections opened past those kept that stand idle, on the pool's own loop.
  static void trim(const std::shared_ptr<Impl>& d) {
    std::vector<std::unique_ptr<PgConnection>> closing;  // closed outside the lock
    {
      std::lock_guard<std::mutex> lock(d->mutex);
      d->trimming = false;
      d->closeLingering(closing, Clock::time_point::max());
    }
    if (!closing.empty()) d->shares->serveAll();
  }
};

void PgConnections::Shares::serveAll() {
  std::vector<std::shared_ptr<PgConnections::Impl>> every;
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(pools, [](const auto& p) { return p.expired(); });
    const size_t n = pools.size();
    for (size_t i = 0; i < n; ++i)
      if (auto pool = pools[(nextPool + i) % n].lock()) every.push_back(std::move(pool));
    nextPool = n ? (nextPool + 1) % n : 0;
  }
  for (auto& pool : every) {
    {
      std::lock_guard<std::mutex> lock(pool->mutex);
      if (pool->waiting.empty()) continue;
      pool->serve();
    }
    pool->turn.notify_all();
  }
}

void PgConnections::Shares::trimOthers(const PgConnections::Impl* starving) {
  std::vector<std::shared_ptr<PgConnections::Impl>> every;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& weak : pools)
      if (auto pool = weak.lock(); pool && pool.get() != starving && pool->io) every.push_back(std::move(pool));
  }
  for (auto& pool : every)
    if (!pool->trimming.exchange(true))
      boost::asio::post(*pool->io, [weak = std::weak_ptr<PgConnections::Impl>(pool)] {
        if (auto pool = weak.lock()) PgConnections::Impl::trim(pool);
      });
}

PgConnections& PgConnections::of(const Config& config) {
  if (loop::current() && loop::currentLoop()) {
    // Each loop its share of the pool, and the few connections beside it for the other members and
    // organisations; the reserve counted over all the loops.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Shares>> everyLoop;
    thread_local std::map<std::string, std::unique_ptr<PgConnections>> mine;
    auto& pool = mine[config.databaseUrl];
    if (!pool) {
      std::shared_ptr<Shares> shares;
      {
        std::lock_guard<std::mutex> lock(mutex);
        auto& kept = everyLoop[config.databaseUrl];
        if (!kept) kept = std::make_shared<Shares>();
        shares = kept;
      }
      pool = std::make_unique<PgConnections>(config.databaseUrl, 1, true, shares);
      pool->impl_->io = loop::currentLoop();
    }
    pool->grow(config.poolSize, loop::loopCount());
    return *pool;
  }
  // One pool per database for the life of the process; gateways made in tests share it.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<PgConnections>> pools;
  std::lock_guard<std::mutex> lock(mutex);
  auto& pool = pools[config.databaseUrl];
  if (!pool) pool = std::make_unique<PgConnections>(config.databaseUrl, 1, false, std::make_shared<Shares>());
  pool->grow(config.poolSize, 1);
  return *pool;
}

PgConnections::PgConnections(std::string conninfo, int share, bool onLoop, std::shared_ptr<Shares> shares)
    : impl_(std::make_shared<Impl>()) {
  impl_->shares = std::move(shares);
  impl_->conninfo = std::move(conninfo);
  impl_->share = std::max(1, share);
  impl_->onLoop = onLoop;
  std::lock_guard<std::mutex> lock(impl_->shares->mutex);
  impl_->shares->pools.push_back(impl_);
}

PgConnections::~PgConnections() {
  // A loop's pool goes with its thread: what it has open no longer counts.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->shares->open -= impl_->open;
}

std::unique_ptr<PgConnections::Lease> PgConnections::acquire(const std::string& member, const std::string& org) {
  return take(member, &org);
}

std::unique_ptr<PgConnections::Lease> PgConnections::acquireAlone(const std::string& member) {
  return take(member, nullptr);
}

std::unique_ptr<PgConnections::Lease> PgConnections::take(const std::string& member, const std::string* group) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mutex);
  std::unique_ptr<PgConnection> c;
  bool reserve = false;
  bool served = d.waiting.empty() && d.claim(member, group, reserve, c) == Impl::Claim::Given;
  if (!served) {
    loop::Fiber* fiber = d.onLoop ? loop::current() : nullptr;
    Waiter me{&member, group, fiber, fiber ? loop::currentLoop() : nullptr};
    d.waiting.push_back(&me);
    d.serve(&me);  // its turn may be now: those ahead of it may hold their share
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
    reserve = me.reserve;
  }
  lock.unlock();
  auto groupCopy = group ? std::optional<std::string>(*group) : std::nullopt;
  if (c) return std::make_unique<Lease>(*this, std::move(c), member, std::move(groupCopy), reserve);
  bool others = false;
  try {
    return std::make_unique<Lease>(*this, std::make_unique<PgConnection>(d.conninfo), member, std::move(groupCopy),
                                   reserve);
  } catch (...) {
    {
      std::lock_guard<std::mutex> again(d.mutex);
      others = d.open > 1;  // `open` still counts this attempt; the others come back to this loop
      if (others) {
        d.ceiling = d.open - 1;
        d.ceilingUntil = Impl::Clock::now() + std::chrono::seconds(2);
      }
    }
    release(nullptr, member, group, reserve);
    if (!others) throw;
  }
  return take(member, group);
}

void PgConnections::fill() {
  Impl& d = *impl_;
  while (true) {
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      if (d.open >= d.share || !d.shares->openOne()) return;
      ++d.open;
    }
    std::unique_ptr<PgConnection> c;
    try {
      c = std::make_unique<PgConnection>(d.conninfo);
    } catch (const std::exception&) {
      {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.closed();
      }
      d.shares->serveAll();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      d.idle.push_back(Impl::Idle{std::move(c), Impl::Clock::now()});
      d.serve();
    }
    d.turn.notify_all();
  }
}

void PgConnections::release(std::unique_ptr<PgConnection> c, const std::string& member, const std::string* group,
                            bool reserve) {
  Impl& d = *impl_;
  std::vector<std::unique_ptr<PgConnection>> closing;  // closed outside the lock
  bool kept = false;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (reserve)
      d.shares->letGoReserve(member, group);
    else
      d.letGoCommon(member, group);
    for (auto& gone : d.stale) closing.push_back(std::move(gone));
    d.stale.clear();
    kept = c && c->usable();
    if (kept) {
      d.idle.push_back(Impl::Idle{std::move(c), Impl::Clock::now()});
    } else {
      closing.push_back(std::move(c));  // the next request opens a fresh one
      d.closed();
    }
    d.serve();
    d.closeLingering(closing);
    Impl::armSweep(impl_);
  }
  d.turn.notify_all();
  // Room in the reserve, or to open one anywhere: the other loops' waiters may have their turn.
  if (reserve || !kept) d.shares->serveAll();
}

void PgConnections::grow(int poolSize, int loops) {
  if (poolSize == grownTo_.first && loops == grownTo_.second) return;  // asked by every request
  grownTo_ = {poolSize, loops};
  Shares& s = *impl_->shares;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    s.poolSize = std::max(s.poolSize.load(), poolSize);
    s.loops = std::max(s.loops.load(), loops);
    impl_->share = std::max(impl_->share, std::max(1, poolSize / loops));
  }
  s.serveAll();
}

}  // namespace gw
