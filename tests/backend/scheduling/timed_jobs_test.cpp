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

// A round that ran: the fixture's own gateway may hold the lock for a moment (longer on a busy machine).
Round roundAt(pqxx::connection& conn, const std::vector<TimedJob>& jobs, long long now) {
  for (int i = 0; i < 600; ++i) {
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
  // The timer's clock three hours on marked every organisation's shifts of the next hours, the demo
  // team's that later tests read among them: theirs are put back.
  pobitest::asSuperuser("update public.planned_shifts set missed_at = null where org_id <> $1 "
                        "and missed_at = to_timestamp($2::double precision)",
                        {org.id, std::to_string(later)});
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

namespace {

// "type:role" of the rows of an organisation, sorted; each member is named by their role.
std::string rowsByRole(const pobitest::TestOrg& org) {
  return superuserValue(
      "select coalesce(string_agg(n.type || ':' || m.role || coalesce(':' || (n.data ->> 'hours'), ''), ',' "
      "order by n.type, m.role), '') from public.notifications n join public.org_memberships m on m.org_id = n.org_id "
      "and m.user_id = n.user_id where n.org_id = $1",
      {org.id});
}

}  // namespace

// The timer's own events on its clock: a shift running past the organisation's long-shift hours, told
// once with the hours at that moment, and a published shift about to start, told an hour before.
TEST(TimedJobs, LongShiftsAndShiftRemindersAreToldOncePerShift) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const std::string hannah = org.members[1].id;
  const std::string ivo = org.members[2].id;
  // Clocked in an hour ago; the plan starts in five hours, so the fixture's gateway leaves both alone.
  const std::string shift = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser(
      "insert into public.shifts (id, org_id, worker_id, clock_in_at) values ($1, $2, $3, now() - interval '1 hour')",
      {shift, org.id, hannah});
  const std::string plan = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser(
      "insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, title, address, published_at) "
      "values ($1, $2, $3, now() + interval '5 hours', now() + interval '9 hours', 'Harbour', '1 Quay', now())",
      {plan, org.id, ivo});
  std::vector<TimedJob> jobs;
  for (TimedJob job : gw::jobs::standardJobs()) {
    if (job.name == "notifications") jobs.push_back({job.name + "-" + pobitest::uniqueSuffix(), job.everySeconds, job.run});
  }
  ASSERT_EQ(jobs.size(), 1u);
  auto a = pobitest::superuser();
  auto b = pobitest::superuser();
  const long long now = dbNow();
  const auto rows = [&] { return rowsByRole(org); };
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});

  roundAt(*a, jobs, now + 3 * 3600);
  EXPECT_EQ(rows(), "") << "four hours in, and two before the plan";

  // Two gateways at the plan's reminder moment: one row.
  std::thread first([&] { roundAt(*a, jobs, now + 4 * 3600 + 120); });
  std::thread second([&] { roundAt(*b, jobs, now + 4 * 3600 + 120); });
  first.join();
  second.join();
  EXPECT_EQ(rows(), "planned_shift_reminder:worker");
  EXPECT_EQ(superuserValue("select data ->> 'planned_shift_id' || '|' || (data ->> 'title') || '|' || "
                           "(data ->> 'address') from public.notifications where org_id = $1",
                           {org.id}),
            plan + "|Harbour|1 Quay");

  // Down from then until well past the sixteen hours: one row each for the worker and the office.
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});
  roundAt(*a, jobs, now + 19 * 3600 + 1800);
  EXPECT_EQ(rows(), "shift_running_long:admin:20,shift_running_long_you:worker:20");
  roundAt(*b, jobs, now + 20 * 3600);
  roundAt(*a, jobs, now + 21 * 3600);
  EXPECT_EQ(rows(), "shift_running_long:admin:20,shift_running_long_you:worker:20") << "once per shift";

  // The organisation's own limit, a paused shift counting only its worked time, a plan already clocked in.
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});
  pobitest::asSuperuser("update public.shifts set status = 'completed', clock_out_at = now() where id = $1", {shift});
  pobitest::asSuperuser("insert into public.org_settings (org_id, long_shift_warn_hours) values ($1, 4) "
                        "on conflict (org_id) do update set long_shift_warn_hours = 4",
                        {org.id});
  const std::string paused = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.shifts (id, org_id, worker_id, clock_in_at, paused_at) values ($1, $2, $3, "
                        "now() - interval '1 hour', now())",
                        {paused, org.id, ivo});
  const std::string clocked = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser(
      "insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, published_at) values ($1, $2, $3, "
      "now() + interval '30 hours', now() + interval '34 hours', now())",
      {clocked, org.id, hannah});
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, planned_shift_id) values ($1, $2, "
                        "now() + interval '29 hours 30 minutes', $3)",
                        {org.id, hannah, clocked});
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});
  roundAt(*a, jobs, now + 29 * 3600 + 40 * 60);
  EXPECT_EQ(rows(), "") << "paused, Ivo's shift has one hour; Hannah's plan is clocked in";
  // Back at work with four hours and a minute worked: at the limit, it warns.
  pobitest::asSuperuser("update public.shifts set paused_at = null, paused_seconds = 26 * 3600 + 41 * 60 where id = $1",
                        {paused});
  roundAt(*a, jobs, now + 29 * 3600 + 42 * 60);
  EXPECT_EQ(rows(), "shift_running_long:admin:4,shift_running_long_you:worker:4");
}

// A team whose flat Rose 4 takes two towels from the Basement at each clean, and the timer's
// notifications job on a name of its own.
struct LinenTeam {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker"});
  std::string zone = superuserValue("select public.hk_org_zone($1)", {org.id});
  std::string loc = newId(), towels = newId(), set = newId(), flat = newId();
  std::vector<TimedJob> jobs;

  static std::string newId() { return superuserValue("select gen_random_uuid()"); }
  LinenTeam() {
    pobitest::asSuperuser("insert into public.stock_locations (id, org_id, name) values ($1, $2, 'Basement')",
                          {loc, org.id});
    pobitest::asSuperuser("insert into public.stock_items (id, org_id, name) values ($1, $2, 'Towels')", {towels, org.id});
    pobitest::asSuperuser("insert into public.linen_sets (id, org_id, name) values ($1, $2, 'Bath')", {set, org.id});
    pobitest::asSuperuser("insert into public.linen_set_items (org_id, set_id, item_id, quantity) values ($1, $2, $3, 2)",
                          {org.id, set, towels});
    pobitest::asSuperuser("insert into public.flats (id, org_id, name, linen_overridden, linen_location_id) values ($1, "
                          "$2, 'Rose 4', true, $3)",
                          {flat, org.id, loc});
    pobitest::asSuperuser("insert into public.flat_linen_lines (org_id, flat_id, set_id, quantity) values ($1, $2, $3, 1)",
                          {org.id, flat, set});
    for (TimedJob job : gw::jobs::standardJobs()) {
      if (job.name == "notifications") jobs.push_back({job.name + "-" + pobitest::uniqueSuffix(), job.everySeconds, job.run});
    }
  }
  // The organisation's day `days` after today, as text; Rose 4 cleaned on it.
  std::string cleanIn(int days) const {
    const std::string day =
        superuserValue("select ((now() at time zone $1)::date + $2::integer)::text", {zone, std::to_string(days)});
    const std::string round = newId();
    pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                          "$3::date, $4)",
                          {round, org.id, day, org.byRole("worker").id});
    pobitest::asSuperuser("insert into public.assignment_flats (org_id, assignment_id, flat_id) values ($1, $2, $3)",
                          {org.id, round, flat});
    return day;
  }
  void count(int n) const {
    pobitest::asSuperuser("insert into public.stock_counts (org_id, location_id, item_id, quantity) values ($1, $2, "
                          "$3, $4::integer) on conflict (location_id, item_id) do update set quantity = excluded.quantity",
                          {org.id, loc, towels, std::to_string(n)});
  }
  // The instant `offset` past midnight two days on in the organisation's zone, past what the
  // fixture's own gateway looks at.
  long long twoDaysOn(const std::string& offset) const {
    return std::stoll(superuserValue(
        "select extract(epoch from ((date_trunc('day', now() at time zone $1) + interval '2 days' + $2::interval) "
        "at time zone $1))::bigint",
        {zone, offset}));
  }
};

// Supplies that will not cover the cleans of tomorrow and the day after reach the office once a day,
// from seven in the morning of the organisation on. The timer's day is two days on.
TEST(TimedJobs, SuppliesShortAreToldToTheOfficeOnceADay) {
  LinenTeam team;
  const auto& org = team.org;
  const auto at = [&](const std::string& offset) { return team.twoDaysOn(offset); };
  const auto count = [&](int n) { team.count(n); };
  const std::vector<TimedJob>& jobs = team.jobs;
  const std::string day = team.cleanIn(3);
  auto conn = pobitest::superuser();
  const auto rows = [&] { return rowsByRole(org); };
  count(1);
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});

  roundAt(*conn, jobs, at("6 hours 30 minutes"));
  EXPECT_EQ(rows(), "") << "before the morning";
  count(5);
  roundAt(*conn, jobs, at("7 hours 10 minutes"));
  EXPECT_EQ(rows(), "") << "enough towels";
  count(1);
  roundAt(*conn, jobs, at("8 hours 15 minutes"));
  EXPECT_EQ(rows(), "linen_short:admin,linen_short:manager") << "the plan is looked at again within the day";
  // One place is named once: by location_name, its lines the items alone; the body, for a push on
  // its own, names it.
  EXPECT_EQ(superuserValue("select string_agg(distinct (data ->> 'short_lines') || '|' || (data ->> 'location_name') "
                           "|| '|' || (data ->> 'days') || '|' || body, ',') from public.notifications where org_id = $1",
                           {org.id}),
            "Towels 1|Basement|[\"" + day + "\"]|Basement: Towels 1");
  roundAt(*conn, jobs, at("9 hours 20 minutes"));
  EXPECT_EQ(rows(), "linen_short:admin,linen_short:manager") << "once a day";
}

// Short at two places, the notice names no single place: each place leads its own items in the
// lines, the one place's as much as the other's.
TEST(TimedJobs, SuppliesShortAtTwoPlacesNameBothInTheirLines) {
  LinenTeam team;
  const auto& org = team.org;
  const std::string loft = LinenTeam::newId(), rose5 = LinenTeam::newId();
  pobitest::asSuperuser("insert into public.stock_locations (id, org_id, name) values ($1, $2, 'Loft')", {loft, org.id});
  pobitest::asSuperuser("insert into public.flats (id, org_id, name, linen_overridden, linen_location_id) values ($1, "
                        "$2, 'Rose 5', true, $3)",
                        {rose5, org.id, loft});
  pobitest::asSuperuser("insert into public.flat_linen_lines (org_id, flat_id, set_id, quantity) values ($1, $2, $3, 2)",
                        {org.id, rose5, team.set});
  const std::string day = team.cleanIn(3);
  pobitest::asSuperuser("insert into public.assignment_flats (org_id, assignment_id, flat_id) select org_id, id, $3 "
                        "from public.daily_assignments where org_id = $1 and work_date = $2::date",
                        {org.id, day, rose5});
  team.count(1);
  pobitest::asSuperuser("insert into public.stock_counts (org_id, location_id, item_id, quantity) values ($1, $2, $3, 0)",
                        {org.id, loft, team.towels});
  auto conn = pobitest::superuser();
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});
  roundAt(*conn, team.jobs, team.twoDaysOn("8 hours"));
  EXPECT_EQ(superuserValue("select string_agg(distinct coalesce(data ->> 'location_name', '<none>') || '|' || "
                           "(data ->> 'short_lines') || '|' || body, ',') from public.notifications "
                           "where org_id = $1 and type = 'linen_short'",
                           {org.id}),
            "<none>|Basement: Towels 1; Loft: Towels 4|Basement: Towels 1; Loft: Towels 4");
}

// Every day of the two that runs short is named: the day after alone when tomorrow's cleans are
// covered but the two days' are not, both when tomorrow's already are not.
TEST(TimedJobs, SuppliesShortNameEveryShortDay) {
  LinenTeam team;
  const std::string tomorrow = team.cleanIn(3);
  const std::string dayAfter = team.cleanIn(4);
  auto conn = pobitest::superuser();
  const struct {
    const char* what;
    int towelsCounted;
    std::string days;
  } cases[] = {
      {"tomorrow covered, the two days not", 3, "[\"" + dayAfter + "\"]"},
      {"tomorrow short already", 1, "[\"" + tomorrow + "\", \"" + dayAfter + "\"]"},
  };
  long long hour = team.twoDaysOn("8 hours");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    team.count(c.towelsCounted);
    pobitest::asSuperuser("delete from public.notifications where org_id = $1", {team.org.id});
    // Each case as on a morning of its own: the day's shortage was told.
    pobitest::asSuperuser("delete from pobi_meta.notif_once where key like '%' || $1 || '%'", {team.org.id});
    roundAt(*conn, team.jobs, hour);
    hour += 3600;
    EXPECT_EQ(superuserValue("select string_agg(distinct data ->> 'days', ',') from public.notifications "
                             "where org_id = $1 and type = 'linen_short'",
                             {team.org.id}),
              c.days);
  }
}
