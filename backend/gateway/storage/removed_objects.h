#pragma once
// Removes the bytes of object rows that were deleted inside the database, where only their ids are
// left (storage.removed_objects). One thread per gateway: woken by the deletions' announcement and
// every few seconds, so ids noted while no gateway listened are taken too. Gateways that share the
// data folder share the work; a row is taken by one of them, and never by a gateway of another folder.
#include <atomic>
#include <string>
#include <thread>

#include "backend/gateway/context.h"

namespace gw::storage {

// One round over the noted ids, `limit` at a time: removes the bytes this gateway's folder holds
// and answers how many ids it took off. Ids whose bytes it could not remove, or holds not, stay
// noted for the next round (or another gateway), for a day at most.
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
