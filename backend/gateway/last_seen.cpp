#include "backend/gateway/last_seen.h"

#include <chrono>
#include <iostream>
#include <utility>

#include "backend/gateway/sessions.h"

namespace gw {

namespace {

// Members remembered at most; past it, those sent over a minute ago are let go.
constexpr size_t kRemembered = 100000;

// A stamp under a minute old stays: another gateway, or the app's own opening, has just made it. One
// ahead of the database's clock was never a stamp of a call and would hold every later one off.
const char* const kStamp =
    "update public.profiles set last_seen_at = now() "
    "where id = $1::uuid and (last_seen_at is null or last_seen_at < now() - interval '1 minute' "
    "or last_seen_at > clock_timestamp())";

}  // namespace

LastSeen::LastSeen(std::string databaseUrl, int statementTimeoutMs, std::function<long long()> nowSeconds)
    : databaseUrl_(std::move(databaseUrl)), statementTimeoutMs_(statementTimeoutMs), now_(std::move(nowSeconds)) {
  thread_ = std::thread([this] { run(); });
}

LastSeen::~LastSeen() { stop(); }

void LastSeen::seen(const std::string& userId) {
  if (!isUuidText(userId)) return;  // a token signed by hand may name no account
  const long long now = now_();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    auto it = sent_.find(userId);
    if (it != sent_.end() && now >= it->second && now - it->second < kSpacingSeconds) return;
    if (it == sent_.end() && sent_.size() >= kRemembered) {
      for (auto old = sent_.begin(); old != sent_.end();)
        old = now < old->second || now - old->second >= kSpacingSeconds ? sent_.erase(old) : std::next(old);
      // Still full of this minute's members: the database's own check keeps their stamps apart.
      if (sent_.size() >= kRemembered) sent_.clear();
    }
    sent_[userId] = now;
    queue_.emplace_back(userId, now);
  }
  wake_.notify_one();
}

void LastSeen::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LastSeen::forget(const std::string& userId, long long at) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sent_.find(userId);
  if (it != sent_.end() && it->second == at) sent_.erase(it);
}

void LastSeen::write(const std::string& userId) {
  if (!conn_) {
    auto conn = std::make_unique<pqxx::connection>(databaseUrl_);
    {
      pqxx::nontransaction setup(*conn);
      setup.exec("set role service_role");
      setup.exec("set statement_timeout = " + std::to_string(statementTimeoutMs_));
    }
    conn_ = std::move(conn);
  }
  pqxx::nontransaction tx(*conn_);
  tx.exec_params(kStamp, userId);
}

void LastSeen::run() {
  while (true) {
    std::pair<std::string, long long> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      write(next.first);
    } catch (const std::exception& e) {
      // Her next call tries again.
      forget(next.first, next.second);
      std::cerr << "last seen: " << e.what() << "\n";
      const bool lost = !conn_ || !conn_->is_open() || dynamic_cast<const pqxx::broken_connection*>(&e);
      if (!lost) continue;
      conn_.reset();
      // The database is away (a restart): wait a moment instead of failing every member in turn.
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; });
    }
  }
}

}  // namespace gw
