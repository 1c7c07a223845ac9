#pragma once
// A housekeeper on the clock with one checklist line whose row the caller can hold locked: her
// replays of that line wait on the database for as long as the lock is held, as calls of one member
// queue on a row another call holds.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "tests/backend/support/backend_support.h"

namespace pobitest {

class LockedLine {
 public:
  LockedLine();
  ~LockedLine();
  LockedLine(const LockedLine&) = delete;
  LockedLine& operator=(const LockedLine&) = delete;

  const TestOrg& org() const { return org_; }
  const TestMember& worker() const { return org_.byRole("worker"); }
  const std::string& line() const { return line_; }

  // The line's row locked by a transaction of the superuser, until letGo().
  void hold();
  void letGo();
  // Statements of this database waiting for the held lock.
  int waiting() const;

  // The body of an hk_replay_v1 call of `count` writes to the line, each with a note of `noteBytes`.
  static std::string replay(const std::string& line, int count, size_t noteBytes = 0);
  std::string replay(int count, size_t noteBytes = 0) const { return replay(line_, count, noteBytes); }

 private:
  TestOrg org_;
  std::string line_;
  std::unique_ptr<pqxx::connection> holder_;
  std::unique_ptr<pqxx::work> lock_;
  int holderPid_ = 0;
};

}  // namespace pobitest
