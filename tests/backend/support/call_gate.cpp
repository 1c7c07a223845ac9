/*
 * Makes the calls of chosen accounts block in PostgreSQL on advisory locks. The constructor
 * installs a function that takes a shared lock keyed by the caller's id; shut() takes the
 * exclusive lock on the same key from a superuser session, so the two collide account by account.
 * open() ends that session, and waiting() follows the chain of blocked sessions from its process
 * id.
 */
#include "tests/backend/support/call_gate.h"

#include "tests/backend/support/backend_support.h"

namespace pobitest {

namespace {

// First half of the two-part lock key. The SQL of test_gate_wait below spells the same number out,
// so the two change together, and the version string with them.
constexpr int kLockClass = 15301;

}  // namespace

CallGate::CallGate() {
  ensureTestSchema({.lockKey = 727431,
                    .versionTable = "pobi_meta.call_gate_test_schema",
                    .version = "call-gate-1",
                    .sql = "drop view if exists public.test_gate;"
                           "drop function if exists public.test_gate_wait();"
                           "create function public.test_gate_wait() returns integer language plpgsql volatile as $f$ "
                           "begin perform pg_advisory_xact_lock_shared(15301, hashtext(coalesce(auth.uid()::text, ''))); "
                           "return 1; end $f$;"
                           "revoke all on function public.test_gate_wait() from public;"
                           "grant execute on function public.test_gate_wait() to authenticated, service_role;"
                           "create view public.test_gate with (security_invoker = true) as "
                           "  select public.test_gate_wait() as n;"
                           "grant select on public.test_gate to authenticated, service_role;",
                    .probes = {"test_gate?limit=0"}});
}

CallGate::~CallGate() { open(); }

// A later call adds accounts to the session already held. An id must be spelled as
// auth.uid()::text prints it, since hashtext hashes the text: another letter case gives another
// key.
void CallGate::shut(const std::vector<std::string>& userIds) {
  if (!holder_) {
    holder_ = superuser();
    holderPid_ = pqxx::nontransaction(*holder_).exec1("select pg_backend_pid()")[0].as<int>();
  }
  pqxx::nontransaction tx(*holder_);
  for (const auto& id : userIds)
    tx.exec_params("select pg_advisory_lock($1, hashtext($2))", kLockClass, id);
}

void CallGate::open() { holder_.reset(); }  // its locks go with its session

int CallGate::waiting() const {
  if (!holder_) return 0;
  // Those behind the first waiter wait for it, not for the holder: every statement whose chain of
  // waits leads to the holder.
  return std::stoi(superuserValue(
      "with recursive behind(pid) as (select $1::int union "
      "select a.pid from pg_stat_activity a join behind b on b.pid = any(pg_blocking_pids(a.pid))) "
      "select count(*) - 1 from behind",
      {std::to_string(holderPid_)}));
}

}  // namespace pobitest
