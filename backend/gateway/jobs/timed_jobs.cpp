/*
 * Runs the timed jobs in rounds on a background thread that keeps one database connection and
 * opens a new one after an error. A round takes a session-wide advisory lock, then gives each due
 * job a transaction in which its work and its next due time commit together. A failure rolls that
 * transaction back and is recorded in another one. Stopping wakes the thread from its pause and
 * waits for it to end.
 */
#include "backend/gateway/jobs/timed_jobs.h"

#include <iostream>
#include <utility>

namespace gw::jobs {

namespace {

// "pobijobs": the one lock of the timers' rounds.
constexpr long long kRoundLock = 0x706f62696a6f6273LL;

// Fixed to $2, so a query that uses it must bind the clock as its second parameter.
const char* kEpoch = "to_timestamp($2::double precision)";

// Needs a transaction of its own, as the failed job's was rolled back. next_due_at stays
// untouched, which keeps the job due for the next round.
void recordFailure(pqxx::connection& conn, const std::string& name, const std::string& what) {
  pqxx::work tx(conn);
  tx.exec("set local role service_role");
  tx.exec_params("update pobi_meta.timed_jobs set failures = failures + 1, last_error = $2 where name = $1", name,
                 what);
  tx.commit();
}

// True when the job was due and ran.
bool runIfDue(pqxx::connection& conn, const TimedJob& job, long long now) {
  {
    // Apart from the run, so that a failing first run still leaves its record.
    pqxx::work tx(conn);
    // "local" ends the role with the transaction, so each transaction sets it again.
    tx.exec("set local role service_role");
    tx.exec_params("insert into pobi_meta.timed_jobs (name) values ($1) on conflict (name) do nothing", job.name);
    tx.commit();
  }
  pqxx::work tx(conn);
  tx.exec("set local role service_role");
  // The row stays locked until the commit, so the due time can't change while the job runs.
  const pqxx::result due = tx.exec_params(
      std::string("select next_due_at <= ") + kEpoch + " from pobi_meta.timed_jobs where name = $1 for update",
      job.name, now);
  if (due.empty() || !due[0][0].as<bool>()) {
    tx.commit();
    return false;
  }
  // If this throws, tx is destroyed without a commit and the job's work is undone.
  job.run(tx, now);
  // The next due time counts from now, not from the missed one: a 60-second job due at 400 that
  // runs at 1000 is next due at 1060, so missed intervals don't pile up. Success also clears the
  // failure record.
  tx.exec_params(std::string("update pobi_meta.timed_jobs set next_due_at = ") + kEpoch +
                     " + make_interval(secs => $3), last_run_at = " + kEpoch +
                     ", last_error = null, failures = 0 where name = $1",
                 job.name, now, job.everySeconds);
  tx.commit();
  return true;
}

}  // namespace

std::vector<TimedJob> standardJobs() {
  return {
      {"mark_missed_shifts", 60,
       [](pqxx::work& tx, long long now) {
         tx.exec_params("select pobi_meta.mark_missed_shifts(to_timestamp($1::double precision))", now);
       }},
      {"task_recurrences", 60,
       [](pqxx::work& tx, long long now) {
         tx.exec_params("select pobi_meta.run_due_task_recurrences(to_timestamp($1::double precision))", now);
       }},
      {"draft_repeats", 60,
       [](pqxx::work& tx, long long now) {
         tx.exec_params("select pobi_meta.run_due_draft_repeats(to_timestamp($1::double precision))", now);
       }},
      {"pride", 300,
       [](pqxx::work& tx, long long now) {
         tx.exec_params("select pobi_meta.run_due_pride(to_timestamp($1::double precision))", now);
       }},
      {"notifications", 60,
       [](pqxx::work& tx, long long now) {
         // Both calls share one transaction: if the second fails, the first is undone and both run
         // again next round.
         tx.exec_params("select pobi_meta.run_due_notifications(to_timestamp($1::double precision))", now);
         tx.exec_params("select pobi_meta.run_due_linen_short(to_timestamp($1::double precision))", now);
       }},
      {"assistant", 60,
       [](pqxx::work& tx, long long now) {
         tx.exec_params("select pobi_meta.run_due_assistant(to_timestamp($1::double precision))", now);
       }},
  };
}

Round runDueJobs(pqxx::connection& conn, const std::vector<TimedJob>& jobs, long long now) {
  Round round;
  {
    // The lock belongs to the session, so it outlasts this block and a job's rollback. The block
    // must close first, because a pqxx connection takes one transaction object at a time.
    pqxx::nontransaction tx(conn);
    round.held = tx.exec_params("select pg_try_advisory_lock($1)", kRoundLock)[0][0].as<bool>();
  }
  if (!round.held) return round;
  // Jobs run one after another in list order, all with the same clock value.
  for (const TimedJob& job : jobs) {
    try {
      if (runIfDue(conn, job, now)) round.ran.push_back(job.name);
    } catch (const pqxx::broken_connection&) {
      throw;  // the session lock went with it; the caller connects again
    } catch (const std::exception& e) {
      std::cerr << "timed job " << job.name << " failed: " << e.what() << std::endl;
      round.failed.push_back(job.name);
      try {
        recordFailure(conn, job.name, e.what());
      } catch (const std::exception& again) {
        std::cerr << "timed job " << job.name << ": the failure was not recorded: " << again.what() << std::endl;
      }
    }
  }
  pqxx::nontransaction tx(conn);
  // The connection lives on between rounds, so without this the session would keep the lock and
  // shut the other gateways out.
  tx.exec_params("select pg_advisory_unlock($1)", kRoundLock);
  return round;
}

JobTimer::JobTimer(std::string databaseUrl, std::vector<TimedJob> jobs, std::function<long long()> now,
                   std::chrono::milliseconds tick)
    : databaseUrl_(std::move(databaseUrl)), jobs_(std::move(jobs)), now_(std::move(now)), tick_(tick) {}

// The predicate is checked before sleeping and after each wake-up, so a stop that came earlier
// ends the pause at once and a spurious wake-up doesn't shorten it.
bool JobTimer::pause(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, span, [this] { return stopping_; });
}

void JobTimer::start() {
  thread_ = std::thread([this] {
    // The inner loop reuses one connection for round after round. An exception leaves it, drops
    // the connection and, after a second's pause, the outer loop connects again.
    do {
      try {
        pqxx::connection conn(databaseUrl_);
        do {
          runDueJobs(conn, jobs_, now_());
        } while (pause(tick_));
        return;
      } catch (const std::exception& e) {
        std::cerr << "timed jobs: " << e.what() << std::endl;
      }
    } while (pause(std::chrono::seconds(1)));
  });
}

void JobTimer::stop() {
  {
    // Set under the mutex, so the change can't slip in between the pause's check and its sleep and
    // leave the wake-up unheard.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a round in progress to finish. A second call finds nothing to join, so the
  // destructor may follow an explicit stop.
  if (thread_.joinable()) thread_.join();
}

}  // namespace gw::jobs
