#pragma once
// Removes the bytes of object rows that were deleted inside the database, where only their ids are
// left (storage.removed_objects). One thread per gateway: woken by the deletions' announcement and
// every few seconds, so ids noted while no gateway listened are taken too. Gateways that share the
// data folder share the work; a row is taken by one of them.
#include <atomic>
#include <string>
#include <thread>

#include "backend/gateway/context.h"

namespace gw::storage {

// Takes up to `limit` noted ids, removes their bytes and answers how many it took. Ids whose bytes
// could not be removed stay noted for the next round.
int sweepRemovedObjects(const Config& config, int limit = 500);

class RemovedObjectSweeper {
 public:
  explicit RemovedObjectSweeper(Config config) : config_(std::move(config)) {}
  ~RemovedObjectSweeper() { stop(); }
  RemovedObjectSweeper(const RemovedObjectSweeper&) = delete;
  RemovedObjectSweeper& operator=(const RemovedObjectSweeper&) = delete;

  void start();
  void stop();

 private:
  Config config_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace gw::storage
