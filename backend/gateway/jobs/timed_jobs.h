#pragma once
// The backend's timer: jobs that run every so often whatever the members do (missed shifts marked,
// repeating tasks made, and what later features add). Every gateway runs a timer, but a round runs
// only while it holds one advisory lock, and a job runs only when its next due time, kept in the
// database, has come: however many gateways run, each job runs once per interval. A job covers
// everything due up to its clock, so after downtime one run catches up. A job that fails is logged
// and tried again at the next round; the others run regardless.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pqxx/pqxx>

namespace gw::jobs {

struct TimedJob {
  std::string name;
  long long everySeconds = 60;
  // Runs in the job's own transaction, as the service role; `now` is the timer's clock (seconds
  // since the epoch), which the job passes on instead of the database's.
  std::function<void(pqxx::work&, long long now)> run;
};

// The jobs every gateway runs.
std::vector<TimedJob> standardJobs();

struct Round {
  bool held = false;  // false: another gateway's round held the lock; nothing ran
  std::vector<std::string> ran;
  std::vector<std::string> failed;
};

// One round over the jobs at `now`, on the caller's connection.
Round runDueJobs(pqxx::connection& conn, const std::vector<TimedJob>& jobs, long long now);

class JobTimer {
 public:
  JobTimer(std::string databaseUrl, std::vector<TimedJob> jobs, std::function<long long()> now,
           std::chrono::milliseconds tick);
  ~JobTimer() { stop(); }
  JobTimer(const JobTimer&) = delete;
  JobTimer& operator=(const JobTimer&) = delete;

  void start();
  void stop();

 private:
  bool pause(std::chrono::milliseconds span);  // false once stopping
  std::string databaseUrl_;
  std::vector<TimedJob> jobs_;
  std::function<long long()> now_;
  std::chrono::milliseconds tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gw::jobs
