#include "backend/gateway/storage/removed_objects.h"

#include <pqxx/pqxx>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backend/gateway/storage/object_store.h"

namespace gw::storage {

namespace {

// Ids taken inside a transaction that commits only once their bytes are gone: a gateway that dies
// half-way leaves the rest noted. Locked rows belong to another gateway's round. An id whose bytes
// are not in this gateway's folder is left for a gateway whose folder holds them (one with another
// folder shares the database but not the bytes); one that no folder claimed for a day is let go.
// Answers how many rows the page held; `after` moves past them and `taken` counts the ids taken off.
using Cursor = std::optional<std::pair<std::string, std::string>>;  // removed_at and id of the last row seen

size_t sweepPage(pqxx::connection& conn, ObjectStore* store, int limit, Cursor& after, int& taken) {
  pqxx::work tx(conn);
  tx.exec("set local role service_role");
  static const std::string columns =
      "select id::text, removed_at::text, removed_at < now() - interval '1 day' from storage.removed_objects ";
  const pqxx::result rows =
      after ? tx.exec_params(columns + "where (removed_at, id) > ($1::timestamptz, $2::uuid) "
                                       "order by removed_at, id limit $3 for update skip locked",
                             after->first, after->second, limit)
            : tx.exec_params(columns + "order by removed_at, id limit $1 for update skip locked", limit);
  std::vector<std::string> done;
  for (const auto& row : rows) {
    std::string id = row[0].c_str();
    try {
      const bool removed = store && store->remove(id);
      if (removed || row[2].as<bool>()) done.push_back(std::move(id));
    } catch (const std::exception& e) {
      std::cerr << "removed objects: " << id << ": " << e.what() << "\n";
    }
  }
  if (!rows.empty()) after.emplace(rows.back()[1].c_str(), rows.back()[0].c_str());
  if (!done.empty()) {
    // An array literal of the ids the database itself answered.
    std::string ids = "{";
    for (const auto& id : done) ids += (ids.size() > 1 ? "," : "") + id;
    tx.exec_params("delete from storage.removed_objects where id = any($1::uuid[])", ids + "}");
  }
  tx.commit();
  taken += static_cast<int>(done.size());
  return rows.size();
}

// One round over every noted id, a page at a time; answers how many it took off.
int sweepOnce(pqxx::connection& conn, ObjectStore* store, int limit) {
  Cursor after;
  int taken = 0;
  while (sweepPage(conn, store, limit, after, taken) == static_cast<size_t>(limit)) {
  }
  return taken;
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
            sweepOnce(conn, store.get(), 500);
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
