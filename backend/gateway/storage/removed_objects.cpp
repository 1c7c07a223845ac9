#include "backend/gateway/storage/removed_objects.h"

#include <pqxx/pqxx>

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "backend/gateway/storage/object_store.h"

namespace gw::storage {

namespace {

// Ids taken inside a transaction that commits only once their bytes are gone: a gateway that dies
// half-way leaves the rest noted. Locked rows belong to another gateway's round.
int sweepOnce(pqxx::connection& conn, ObjectStore* store, int limit) {
  pqxx::work tx(conn);
  tx.exec("set local role service_role");
  auto rows = tx.exec_params(
      "select id::text from storage.removed_objects order by removed_at limit $1 for update skip locked", limit);
  std::vector<std::string> done;
  for (const auto& row : rows) {
    std::string id = row[0].c_str();
    try {
      if (store) store->remove(id);
      done.push_back(std::move(id));
    } catch (const std::exception& e) {
      std::cerr << "removed objects: " << id << ": " << e.what() << "\n";
    }
  }
  if (!done.empty()) {
    // An array literal of the ids the database itself answered.
    std::string ids = "{";
    for (const auto& id : done) ids += (ids.size() > 1 ? "," : "") + id;
    tx.exec_params("delete from storage.removed_objects where id = any($1::uuid[])", ids + "}");
  }
  tx.commit();
  return static_cast<int>(done.size());
}

std::unique_ptr<ObjectStore> storeOf(const Config& config) {
  // Without a data folder there are no bytes to remove; the ids are only taken off.
  return config.dataDir.empty() ? nullptr : objectStoreFor(config);
}

class Wakeup : public pqxx::notification_receiver {
 public:
  explicit Wakeup(pqxx::connection& c) : pqxx::notification_receiver(c, "storage_removed") {}
  void operator()(const std::string&, int) override { pending = true; }
  bool pending = true;  // a first round for what was noted while nobody listened
};

}  // namespace

int sweepRemovedObjects(const Config& config, int limit) {
  pqxx::connection conn(config.databaseUrl);
  auto store = storeOf(config);
  return sweepOnce(conn, store.get(), limit);
}

void RemovedObjectSweeper::start() {
  thread_ = std::thread([this] {
    using Clock = std::chrono::steady_clock;
    auto store = storeOf(config_);
    while (!stopping_) {
      try {
        pqxx::connection conn(config_.databaseUrl);
        Wakeup wakeup(conn);
        auto lastRound = Clock::now();
        while (!stopping_) {
          if (wakeup.pending || Clock::now() - lastRound > std::chrono::seconds(30)) {
            wakeup.pending = false;
            lastRound = Clock::now();
            // A full round may leave more behind: go again at once.
            while (!stopping_ && sweepOnce(conn, store.get(), 500) == 500) {
            }
          }
          conn.await_notification(0, 200000);
        }
      } catch (const std::exception& e) {
        std::cerr << "removed objects: " << e.what() << "\n";
        for (int i = 0; i < 10 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  });
}

void RemovedObjectSweeper::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace gw::storage
