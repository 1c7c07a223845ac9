#pragma once
// Holds the calls of chosen accounts in the database, whoever they are (a member, a paused one, an
// account with no organisation): while shut, their reads of test_gate and their calls of
// test_gate_wait wait on a lock held for each of them, as calls queue behind a long transaction.
// Each account has a lock of its own, so gates of tests that run side by side hold only their own.
#include <memory>
#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace pobitest {

class CallGate {
 public:
  CallGate();  // the gate's view and procedure are made once per version
  ~CallGate();
  CallGate(const CallGate&) = delete;
  CallGate& operator=(const CallGate&) = delete;

  // The calls of these accounts wait from now until open().
  void shut(const std::vector<std::string>& userIds);
  void open();
  // Statements of this database waiting for the gate.
  int waiting() const;

  static constexpr const char* kRead = "/rest/v1/test_gate?select=n";
  static constexpr const char* kProcedure = "test_gate_wait";

 private:
  std::unique_ptr<pqxx::connection> holder_;
  int holderPid_ = 0;
};

}  // namespace pobitest
