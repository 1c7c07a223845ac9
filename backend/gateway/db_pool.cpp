#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "backend/gateway/context.h"

namespace gw {

struct DbPool::Impl {
  std::string connectionString;
  int size = 1;
  int created = 0;
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<std::unique_ptr<pqxx::connection>> idle;
};

DbPool::DbPool(std::string connectionString, int size) : impl_(std::make_unique<Impl>()) {
  impl_->connectionString = std::move(connectionString);
  impl_->size = size < 1 ? 1 : size;
}

DbPool::~DbPool() = default;

DbPool::Lease::Lease(DbPool* pool, std::unique_ptr<pqxx::connection> conn) : pool_(pool), conn_(std::move(conn)) {}
DbPool::Lease::Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)) { o.pool_ = nullptr; }
DbPool::Lease::~Lease() {
  if (pool_) pool_->release(std::move(conn_));
}

bool idleSocketStale(int socket) {
  if (socket < 0) return true;
  pollfd p{socket, POLLIN, 0};
  return poll(&p, 1, 0) != 0;
}

DbPool::Lease DbPool::acquire() {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  impl_->freed.wait(lock, [&] { return !impl_->idle.empty() || impl_->created < impl_->size; });
  while (!impl_->idle.empty()) {
    auto conn = std::move(impl_->idle.back());
    impl_->idle.pop_back();
    if (!idleSocketStale(conn->sock())) return Lease(this, std::move(conn));
    --impl_->created;  // the server went away (a restart): open a fresh one instead
  }
  ++impl_->created;
  lock.unlock();
  try {
    auto conn = std::make_unique<pqxx::connection>(impl_->connectionString);
    // Times go out in UTC with their microseconds; the same on every pooled connection.
    pqxx::nontransaction(*conn).exec("set time zone 'UTC'");
    // Verbose errors carry the SQLSTATE in the text; some exception types of libpqxx drop it.
    conn->set_verbosity(pqxx::connection_base::verbose);
    return Lease(this, std::move(conn));
  } catch (...) {
    std::lock_guard<std::mutex> again(impl_->mutex);
    --impl_->created;
    impl_->freed.notify_one();
    throw;
  }
}

void DbPool::release(std::unique_ptr<pqxx::connection> conn) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (conn && conn->is_open())
    impl_->idle.push_back(std::move(conn));
  else
    --impl_->created;  // a broken connection is dropped; the next acquire opens a fresh one
  impl_->freed.notify_one();
}

}  // namespace gw
