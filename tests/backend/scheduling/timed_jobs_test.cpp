// The gateway's timer against the test run's database, with a clock of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "backend/gateway/jobs/timed_jobs.h"
#include "tests/backend/support/backend_support.h"

namespace {

using gw::jobs::Round;
using gw::jobs::TimedJob;
using pobitest::superuserValue;

long long dbNow() { return std::stoll(superuserValue("select extract(epoch from now())::bigint")); }

// A round that ran: the fixture's own gateway may hold the lock for a moment.
Round roundAt(pqxx::connection& conn, const std::vector<TimedJob>& jobs, long long now) {
  for (int i = 0; i < 100; ++i) {
    Round r = gw::jobs::runDueJobs(conn, jobs, now);
    if (r.held) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "the round lock stayed taken";
  return {};
}

TimedJob counting(const std::string& name, std::atomic<int>& runs) {
  return {name, 60, [&runs](pqxx::work& tx, long long) {
            ++runs;
            tx.exec("select pg_sleep(0.2)");
          }};
}

TEST(TimedJobs, TwoGatewaysRunAJobOnce) {
  std::atomic<int> runs{0};
  const std::vector<TimedJob> jobs{counting("once-" + pobitest::uniqueSuffix(), runs)};
  const long long now = dbNow();
  auto a = pobitest::superuser();
  auto b = pobitest::superuser();
  std::thread first([&] { roundAt(*a, jobs, now); });
  std::thread second([&] { roundAt(*b, jobs, now); });
  first.join();
  second.join();
  EXPECT_EQ(runs, 1);
  roundAt(*a, jobs, now + 59);
  EXPECT_EQ(runs, 1) << "not due again within its interval";
  roundAt(*b, jobs, now + 60);
  EXPECT_EQ(runs, 2);

  // While another gateway's round holds the lock, nothing runs here.
  auto holder = pobitest::superuser();
  pqxx::nontransaction(*holder).exec("select pg_advisory_lock(x'706f62696a6f6273'::bigint)");
  const Round blocked = gw::jobs::runDueJobs(*a, jobs, now + 600);
  EXPECT_FALSE(blocked.held);
  EXPECT_EQ(runs, 2);
  pqxx::nontransaction(*holder).exec("select pg_advisory_unlock(x'706f62696a6f6273'::bigint)");
}

TEST(TimedJobs, AGatewayDownOverTheHourCatchesUpOnce) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const std::string worker = org.byRole("worker").id;
  // Starts in an hour: the fixture's gateway, on the real clock, leaves it alone.
  const std::string shift = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser(
      "insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, published_at) "
      "values ($1, $2, $3, now() + interval '1 hour', now() + interval '2 hours', now())",
      {shift, org.id, worker});
  std::atomic<int> runs{0};
  const std::string suffix = pobitest::uniqueSuffix();
  std::vector<TimedJob> jobs{counting("catch-up-" + suffix, runs)};
  for (TimedJob job : gw::jobs::standardJobs()) {
    if (job.name == "mark_missed_shifts") jobs.push_back({job.name + "-" + suffix, job.everySeconds, job.run});
  }
  auto conn = pobitest::superuser();
  const long long now = dbNow();
  EXPECT_EQ(roundAt(*conn, jobs, now).ran.size(), 2u);
  EXPECT_EQ(superuserValue("select missed_at is null from public.planned_shifts where id = $1", {shift}), "t");

  // Down for three hours: one run, which marks the start missed on the timer's clock.
  const long long later = now + 3 * 3600;
  EXPECT_EQ(roundAt(*conn, jobs, later).ran.size(), 2u);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(superuserValue("select extract(epoch from missed_at)::bigint from public.planned_shifts where id = $1",
                           {shift}),
            std::to_string(later));
  EXPECT_EQ(roundAt(*conn, jobs, later + 1).ran.size(), 0u);
  roundAt(*conn, jobs, later + 120);
  EXPECT_EQ(superuserValue("select extract(epoch from missed_at)::bigint from public.planned_shifts where id = $1",
                           {shift}),
            std::to_string(later))
      << "marked once";
}

TEST(TimedJobs, AFailingJobIsTriedAgainAndStopsNoOther) {
  std::atomic<int> runs{0};
  std::atomic<int> tries{0};
  const std::string suffix = pobitest::uniqueSuffix();
  const std::vector<TimedJob> jobs{
      {"flaky-" + suffix, 60,
       [&tries](pqxx::work& tx, long long) {
         tx.exec("select 1");
         if (++tries == 1) throw std::runtime_error("first try fails");
       }},
      counting("steady-" + suffix, runs)};
  auto conn = pobitest::superuser();
  const long long now = dbNow();
  const Round first = roundAt(*conn, jobs, now);
  EXPECT_EQ(first.failed, std::vector<std::string>{"flaky-" + suffix});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(superuserValue("select failures || ' ' || last_error from pobi_meta.timed_jobs where name = $1",
                           {"flaky-" + suffix}),
            "1 first try fails");
  const Round second = roundAt(*conn, jobs, now + 1);
  EXPECT_EQ(second.ran, std::vector<std::string>{"flaky-" + suffix});
  EXPECT_EQ(superuserValue("select failures || ' ' || coalesce(last_error, '-') from pobi_meta.timed_jobs "
                           "where name = $1",
                           {"flaky-" + suffix}),
            "0 -");
}

}  // namespace
