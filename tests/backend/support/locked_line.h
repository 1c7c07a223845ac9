#pragma once
// Housekeepers of one organisation on the clock, each with one checklist line whose row the caller
// can hold locked: their replays of those lines wait on the database for as long as the lock is held,
// as calls of one member queue on a row another call holds.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "tests/backend/support/backend_support.h"

namespace pobitest {

class LockedLine {
 public:
  // `workers` housekeepers, each with a line of her own.
  explicit LockedLine(int workers = 1);
  ~LockedLine();
  LockedLine(const LockedLine&) = delete;
  LockedLine& operator=(const LockedLine&) = delete;

  const TestOrg& org() const { return org_; }
  const TestMember& worker(int n = 0) const { return org_.byRole("worker", n); }
  const std::string& line(int n = 0) const { return lines_.at(n); }

  // Every line's row locked by a transaction of the superuser, until letGo().
  void hold();
  void letGo();
  // Statements of this database waiting for the held lock.
  int waiting() const;

  // The body of an hk_replay_v1 call of `count` writes to the line (the first worker's when none is
  // named), each with a note of `noteBytes`.
  static std::string replay(const std::string& line, int count, size_t noteBytes = 0);
  std::string replay(int count, size_t noteBytes = 0) const { return replay(lines_.at(0), count, noteBytes); }

 private:
  TestOrg org_;
  std::vector<std::string> lines_;
  std::unique_ptr<pqxx::connection> holder_;
  std::unique_ptr<pqxx::work> lock_;
  int holderPid_ = 0;
};

}  // namespace pobitest
