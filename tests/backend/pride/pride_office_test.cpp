// The office's badges: an admin's or a manager's own work (days planned and planned the evening
// before, tasks, orders, deliveries, flagged flats solved, staff requests answered within a day),
// counted from the rows that exist, given once by the timer's round to the office only, and sent
// with the caller's progress.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pride_office {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;

// What a member did, in rows.
struct Work {
  int days;      // days planned, one round each, the newest on 30 June 2030
  int lateDay;   // that many days back from the newest, a day planned at 6 pm the evening before; -1 none
  int given;     // plain tasks given
  int signedOff; // tasks of a colleague's they approved
  int placed;    // orders placed
  int received;  // deliveries received
  int solved;    // flagged flats turned into tasks now done
  int quick;     // staff requests decided within a day: one time change, one swap, the rest time off
  int slow;      // time off decided a day and a minute after it was asked
};

// Everything `who` did, with `other` as the colleague the requests, shifts and signed tasks are about.
void officeWork(const std::string& org, const std::string& who, const std::string& other, const Work& w) {
  const auto n = [](int v) { return std::to_string(v); };
  // Ready at 17:59 the day before, or at 18:00 sharp for the late one: the organisation's evening.
  asSuperuser(
      "insert into public.daily_assignments (org_id, work_date, housekeeper_id, created_by, created_at) "
      "select $1, date '2030-06-30' - i, $2, $2, ((date '2030-06-30' - i - 1) + case when i = $4::int then "
      "time '18:00' else time '17:59' end) at time zone public.hk_org_zone($1) from generate_series(0, $3::int - 1) i",
      {org, who, n(w.days), n(w.lateDay)});
  asSuperuser(
      "insert into public.tasks (org_id, title, created_by, status, approved_by, approved_at, attention_key) "
      "select $1::uuid, 'Task', $2::uuid, 'open', null::uuid, null::timestamptz, null from generate_series(1, $3::int) "
      "union all select $1, 'Signed', $4, 'done', $2, now(), null from generate_series(1, $5::int) "
      "union all select $1, 'Flagged', $2, case when i = 0 then 'open' else 'done' end, null, null, 'flat:' || i "
      "from generate_series(0, $6::int) i",
      {org, who, n(w.given), other, n(w.signedOff), n(w.solved)});
  asSuperuser(
      "insert into public.draft_requests (org_id, created_by, placed_by, placed_at, received_by, received_at) "
      "select $1::uuid, $2::uuid, $2::uuid, now(), null::uuid, null::timestamptz from generate_series(1, $3::int) "
      "union all select $1, $4, $4, now(), $2, now() from generate_series(1, $5::int) "
      "union all select $1, $2, $2, null, null, null",
      {org, who, n(w.placed), other, n(w.received)});
  // One time change and one swap answered within the hour; time off within 23:59 or after 24:01, and a
  // can't-work entry (not a request of time off) answered at once.
  asSuperuser(
      "with p as (insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, break_minutes) "
      "  values ($1, $3, '2030-05-01 08:00Z', '2030-05-01 12:00Z', 0) returning id, starts_at, ends_at), "
      "s as (insert into public.shifts (org_id, worker_id, planned_shift_id, clock_in_at, clock_out_at, status, "
      "  paused_seconds) select $1, $3, p.id, p.starts_at, p.ends_at, 'completed', 0 from p returning id), "
      "e as (insert into public.shift_edit_requests (org_id, shift_id, requested_by, requested_clock_in_at, "
      "  requested_clock_out_at, status, created_at, decided_by, decided_at) select $1, s.id, $3, "
      "  '2030-05-01 07:30Z', '2030-05-01 12:00Z', 'approved', '2030-05-02 09:00Z', $2, '2030-05-02 10:00Z' from s) "
      "insert into public.shift_swap_requests (id, org_id, shift_id, from_worker, status, created_at, decided_by, "
      "  decided_at) select gen_random_uuid(), $1, p.id, $3, 'declined', '2030-04-20 09:00Z', $2, '2030-04-20 10:00Z' "
      "from p",
      {org, who, other});
  asSuperuser(
      "insert into public.worker_unavailability (id, org_id, worker_id, kind, starts_at, ends_at, status, created_at, "
      "  decided_by, decided_at) "
      "select gen_random_uuid(), $1, $3, k.kind, timestamptz '2030-07-01Z' + make_interval(days => i), "
      "  timestamptz '2030-07-02Z' + make_interval(days => i), "
      "  case when i % 2 = 0 then 'approved' else 'declined' end, timestamptz '2030-06-01Z', $2, "
      "  timestamptz '2030-06-01Z' + k.after "
      "from (select 'time_off' as kind, interval '23 hours 59 minutes' as after, $4::int as n "
      "      union all select 'time_off', interval '24 hours 1 minute', $5::int "
      "      union all select 'unavailable', interval '1 minute', 1) k, generate_series(1, k.n) i",
      {org, who, other, n(w.quick - 2), n(w.slow)});
}

std::string earned(const std::string& org, const std::string& user) {
  return superuserValue("select coalesce(string_agg(badge, ',' order by badge), '') from public.pride_badges "
                        "where org_id = $1 and user_id = $2",
                        {org, user});
}
std::string notices(const std::string& org, const std::string& user) {
  return superuserValue("select count(*)::text from public.notifications where org_id = $1 and user_id = $2 and "
                        "type = 'badge_earned'",
                        {org, user});
}
std::string counters(const json& p) {
  std::string out;
  for (const char* key : {"planned_days", "ahead_run", "tasks_given", "tasks_signed", "orders_placed", "deliveries",
                          "solved", "quick_answers"}) {
    out += std::string(out.empty() ? "" : " ") + key + "=" + (p.contains(key) ? p[key].dump() : "-");
  }
  return out;
}

TEST(PrideOffice, TheOfficeEarnsEachLevelOnceAndWorkersNone) {
  auto org = pobitest::makeOrg({"admin", "manager", "manager", "worker", "worker"});
  // The backend's own timer rounds every organisation with pride on: not this one while it is made.
  asSuperuser("update public.org_settings set pride_enabled = false, timezone = 'Pacific/Auckland' where org_id = $1",
              {org.id});
  const TestMember& admin = org.admin();
  const TestMember& manager = org.byRole("manager", 0);
  const TestMember& gone = org.byRole("manager", 1);
  const TestMember& worker = org.byRole("worker", 0);
  const TestMember& colleague = org.byRole("worker", 1);

  struct Case {
    const char* what;
    const TestMember* who;
    Work work;
    const char* counters;  // as pride_my_progress sends them; null for who can no longer ask
    const char* badges;
  };
  const std::vector<Case> cases = {
      {"an admin past two planner levels, every day ready the evening before", &admin,
       {205, -1, 50, 49, 10, 9, 10, 20, 3},
       "planned_days=205 ahead_run=205 tasks_given=61 tasks_signed=49 orders_placed=10 deliveries=9 solved=10 "
       "quick_answers=20",
       "ahead_of_time,orders_placed_10,planner_200,planner_50,problem_solver_10,quick_answer,tasks_given_50"},
      {"a manager whose third newest day was ready only at 6 pm, one quick answer short", &manager,
       {205, 2, 50, 49, 10, 9, 10, 19, 5},
       "planned_days=205 ahead_run=2 tasks_given=61 tasks_signed=49 orders_placed=10 deliveries=9 solved=10 "
       "quick_answers=19",
       "orders_placed_10,planner_200,planner_50,problem_solver_10,tasks_given_50"},
      {"a worker with the admin's rows", &worker, {205, -1, 50, 49, 10, 9, 10, 20, 3},
       "planned_days=205 ahead_run=205 tasks_given=61 tasks_signed=49 orders_placed=10 deliveries=9 solved=10 "
       "quick_answers=20",
       ""},
      {"a manager no longer active, with the admin's rows", &gone, {205, -1, 50, 49, 10, 9, 10, 20, 3}, nullptr, ""},
  };
  for (const Case& c : cases) officeWork(org.id, c.who->id, colleague.id, c.work);
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, gone.id});
  // A second round of the admin's newest day, made late, leaves the day ready at its first round.
  asSuperuser("insert into public.daily_assignments (org_id, work_date, housekeeper_id, created_by, created_at) "
              "values ($1, '2030-06-30', $3, $2, '2030-06-30 12:00Z')",
              {org.id, admin.id, colleague.id});

  EXPECT_EQ(superuserValue("select pobi_meta.run_pride_office($1, now())::text", {org.id}), "0") << "pride off";
  asSuperuser("update public.org_settings set pride_enabled = true where org_id = $1", {org.id});
  asSuperuser("select pobi_meta.run_due_pride(now())");
  EXPECT_EQ(superuserValue("select pobi_meta.run_pride_office($1, now())::text", {org.id}), "0") << "a second round";

  for (const Case& c : cases) {
    EXPECT_EQ(earned(org.id, c.who->id), c.badges) << c.what;
    const std::string badges = c.badges;
    const auto given = badges.empty() ? 0 : std::count(badges.begin(), badges.end(), ',') + 1;
    EXPECT_EQ(notices(org.id, c.who->id), std::to_string(given)) << c.what << ": one notice a badge";
    if (!c.counters) continue;
    auto r = c.who->client().rpc("pride_my_progress", json::object());
    ASSERT_LT(r.status, 300) << r.body;
    EXPECT_EQ(counters(r.json()), c.counters) << c.what;
    EXPECT_TRUE(r.json().contains("days_in")) << "the work counters still come along";
  }
}

}  // namespace pride_office
