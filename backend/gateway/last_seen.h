#pragma once
// When a member was last seen. Opening the app stamps her profile's "last_seen_at"; a member who
// keeps working in a window that stays in front opens nothing, so her calls stamp it too: at most
// once a minute per member, and by a thread of its own, so no call waits for the write. Several
// gateways write no more often between them: a stamp under a minute old is left as it is.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <pqxx/pqxx>

namespace gw {

class LastSeen {
 public:
  // `nowSeconds` is the gateway's clock (seconds since the epoch); it spaces the stamps.
  LastSeen(std::string databaseUrl, int statementTimeoutMs, std::function<long long()> nowSeconds);
  ~LastSeen();
  LastSeen(const LastSeen&) = delete;
  LastSeen& operator=(const LastSeen&) = delete;

  // A call of the member, whose session was found open, reached the gateway. Returns at once.
  void seen(const std::string& userId);
  // Ends the writing thread; what is still to write is let go.
  void stop();

  static constexpr long long kSpacingSeconds = 60;

 private:
  void run();
  void write(const std::string& userId);
  void forget(const std::string& userId, long long at);

  std::string databaseUrl_;
  int statementTimeoutMs_;
  std::function<long long()> now_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // When each member was last sent to be stamped, on the gateway's clock.
  std::unordered_map<std::string, long long> sent_;
  std::deque<std::pair<std::string, long long>> queue_;
  bool stopping_ = false;
  std::unique_ptr<pqxx::connection> conn_;  // the writing thread's only
  std::thread thread_;
};

}  // namespace gw
