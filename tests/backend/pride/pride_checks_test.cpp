// Each check of the pride procedures on its own: who the round gives a badge to (role, work flags,
// active membership, the bounds), and what a member's calls reach (their organisation, active
// members, their own rows, the switch).
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pride_checks {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;

// The text in sql lands straight after "from", so callers pass a table and its where clause, with
// $1 onwards filled from args. The count comes back as text, so checks compare it with "0" or "1"
// and not with numbers.
std::string count(const std::string& sql, const std::vector<std::string>& args) {
  return superuserValue("select count(*)::text from " + sql, args);
}
// There is no filter on the organisation, so a row given in another one would be counted too.
std::string badges(const std::string& user, const std::string& badge) {
  return count("public.pride_badges where user_id = $1 and badge = $2", {user, badge});
}
// Reads the error code out of a response. A body that is no JSON, or is a list or null, makes
// json() or value() throw; that becomes "", so a call that wrongly succeeds fails the comparison
// with its body printed instead of ending the test with an exception.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}
// Both flags and the joining time are overwritten on each call, so a later call for the same
// member replaces the earlier one whole. Parameters travel as text, hence the "t" and "f" and the
// casts. If no membership matches, nothing changes and nothing is reported.
void setMember(const std::string& org, const std::string& user, bool housekeeper, bool handyman, int daysIn) {
  asSuperuser("update public.org_memberships set is_housekeeper = $3::boolean, is_handyman = $4::boolean, "
              "created_at = now() - make_interval(days => $5::int) where org_id = $1 and user_id = $2",
              {org, user, housekeeper ? "t" : "f", handyman ? "t" : "f", std::to_string(daysIn)});
}
// Ten flats finished within the usual hour on the 10th of last month, each rated five stars then.
void ratedFlatsLastMonth(const std::string& org, const std::string& who) {
  // One statement builds the whole chain: a type with a limit of 60 minutes, a flat of that type,
  // a day's assignment, ten finished rows of that flat through generate_series, and a rating for
  // each. Every row runs from 10:00 to 10:30, so 30 minutes against 60, and is rated at 11:30 the
  // same day. The random labels and names let it run for several members of one organisation
  // without repeating a name.
  asSuperuser(
      "with t as (insert into public.flat_options (org_id, kind, label, max_minutes) "
      "  values ($1, 'type', 'Studio ' || gen_random_uuid(), 60) returning id), "
      "f as (insert into public.flats (org_id, name, type_option_id) select $1, 'Flat ' || gen_random_uuid(), t.id "
      "  from t returning id), "
      "d as (insert into public.daily_assignments (org_id, work_date, housekeeper_id) "
      "  values ($1, (date_trunc('month', current_date) - interval '1 month' + interval '9 days')::date, $2) "
      "  returning id, work_date), "
      "af as (insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, started_at, "
      "  finished_at, paused_seconds) select $1, d.id, f.id, 'finished', d.work_date + time '10:00', "
      "  d.work_date + time '10:30', 0 from d, f, generate_series(1, 10) returning id, finished_at) "
      "insert into public.work_ratings (org_id, worker_id, stars, assignment_flat_id, created_at) "
      "select $1, $2, 5, af.id, af.finished_at + interval '1 hour' from af",
      {org, who});
}
// Thirty clock-ins on time for planned shifts, all in last month.
void onTimeLastMonth(const std::string& org, const std::string& who) {
  // Planned starts are 20 hours apart, not 24, so that thirty fit into any month: the last begins
  // at hour 20 * 29 + 8 = 588, halfway through the 25th day, while February has at least 672
  // hours. Each shift is planned for an hour, is clocked in five minutes early and ends after
  // fifty minutes, so none overlaps the next.
  asSuperuser(
      "with p as (insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, break_minutes) "
      "  select $1, $2, date_trunc('month', now()) - interval '1 month' + make_interval(hours => 20 * i + 8), "
      "  date_trunc('month', now()) - interval '1 month' + make_interval(hours => 20 * i + 9), 0 "
      "  from generate_series(0, 29) i returning id, starts_at) "
      "insert into public.shifts (org_id, worker_id, planned_shift_id, clock_in_at, clock_out_at, status, "
      "paused_seconds) select $1, $2, p.id, p.starts_at - interval '5 minutes', p.starts_at + interval '50 minutes', "
      "'completed', 0 from p",
      {org, who});
}

// All the facts are laid down first, then pride is switched on and one round is run by hand, and
// only then are the badges counted. Members are set up to share the same work and differ in role,
// flags or dates, so that a missing badge points to the condition that withheld it.
TEST(PrideChecks, TheRoundGivesEachBadgeOnlyToWhoItIsFor) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker", "worker", "worker"});
  // The backend's own timer rounds every organisation with pride on: not this one while it is made.
  asSuperuser("update public.org_settings set pride_enabled = false where org_id = $1", {org.id});
  const TestMember& office = org.byRole("manager");     // a housekeeper too, but of the office
  const TestMember& kit = org.byRole("worker", 0);      // a housekeeper a year in
  const TestMember& lou = org.byRole("worker", 1);      // a handyman a day short of a year
  const TestMember& plain = org.byRole("worker", 2);    // neither housekeeper nor handyman
  const TestMember& gone = org.byRole("worker", 3);     // a housekeeper no longer active
  const TestMember& fresh = org.byRole("worker", 4);    // a housekeeper and handyman who joined this month
  // The inserts cut months by the database's clock, the round may cut them by the organisation's
  // zone; a fixed zone keeps the result from depending on whatever a new organisation starts with.
  asSuperuser("update public.org_settings set timezone = 'UTC' where org_id = $1", {org.id});
  setMember(org.id, office.id, true, false, 40);
  // 365 days here and 364 for Lou below stand on the two sides of the one_year limit.
  setMember(org.id, kit.id, true, false, 365);
  setMember(org.id, lou.id, false, true, 364);
  setMember(org.id, plain.id, false, false, 40);
  setMember(org.id, gone.id, true, false, 40);
  // Gone keeps the housekeeper flag, forty days of membership and the rated flats added below, so
  // what sets this member apart from a badge holder is the inactive membership.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, gone.id});
  // Plain and the office get the very same ten fives as Kit. Without that, their zeros in the
  // table would only show that they had no work to be rewarded for.
  for (const TestMember* m : {&office, &kit, &plain, &gone}) ratedFlatsLastMonth(org.id, m->id);
  // Lou is left out because two shifts of his own follow, and one of them has to be late.
  for (const TestMember* m : {&office, &kit, &plain}) onTimeLastMonth(org.id, m->id);
  // The office's month also has a flat over its usual hour, rated four; Lou clocked in late once.
  asSuperuser(
      "with f as (select af.flat_id, af.assignment_id from public.assignment_flats af join public.daily_assignments d "
      "  on d.id = af.assignment_id where d.org_id = $1 and d.housekeeper_id = $2 limit 1), "
      "af as (insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, started_at, finished_at, "
      "  paused_seconds) select $1, f.assignment_id, f.flat_id, 'finished', now() - interval '1 month' - interval '2 hours', "
      "  now() - interval '1 month', 0 from f returning id) "
      "insert into public.work_ratings (org_id, worker_id, stars, assignment_flat_id, created_at) "
      "select $1, $2, 4, af.id, date_trunc('month', now()) - interval '1 day' from af",
      {org.id, office.id});
  // Both planned shifts start 20 and 10 days before this month, so inside last month whatever its
  // length. row_number picks the earlier one to be clocked in exactly on time and the later one 20
  // minutes late. The late one has to come last: it ends the run of on-time shifts, and the streak
  // check further down expects no current streak for Lou.
  asSuperuser(
      "with p as (insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, break_minutes) "
      "  values ($1, $2, date_trunc('month', now()) - interval '20 days', date_trunc('month', now()) - interval '19 days', 0), "
      "  ($1, $2, date_trunc('month', now()) - interval '10 days', date_trunc('month', now()) - interval '9 days', 0) "
      "  returning id, starts_at) "
      "insert into public.shifts (org_id, worker_id, planned_shift_id, clock_in_at, clock_out_at, status, paused_seconds) "
      "select $1, $2, p.id, p.starts_at + case when row_number() over (order by p.starts_at) = 1 then interval '0' "
      "else interval '20 minutes' end, p.starts_at + interval '2 hours', 'completed', 0 from p",
      {org.id, lou.id});
  // A hundred finished jobs each for the handyman and for the housekeeper, ninety-nine for a new handyman.
  setMember(org.id, fresh.id, true, true, 0);
  // setMember has just put the joining time at now. Moving it to the first instant of this month
  // takes the earliest time that still counts as joining after last month, which the pride_months
  // check below relies on.
  asSuperuser("update public.org_memberships set created_at = date_trunc('month', now()) where org_id = $1 and "
              "user_id = $2",
              {org.id, fresh.id});
  // The jobs need a flat, and the insert below finds it by this name. It must exist exactly once
  // in the organisation: with none, no job would be written, and with two, each count would
  // double.
  asSuperuser("insert into public.flats (org_id, name) values ($1, 'Job flat')", {org.id});
  // 100 and 99 test the limit of jobs_100 from both sides. Kit has the full hundred but no
  // handyman flag, so the number alone must not be enough.
  for (const auto& [who, n] : {std::pair{&lou, 100}, std::pair{&kit, 100}, std::pair{&fresh, 99}}) {
    asSuperuser("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, progress, finished_at) "
                "select $1, current_date - 40, $2, f.id, 'finished', now() - interval '40 days' "
                "from public.flats f, generate_series(1, $3::int) where f.org_id = $1 and f.name = 'Job flat'",
                {org.id, who->id, std::to_string(n)});
  }
  // Switched on only now, when all the work is in place. Any earlier, a round of the timer could
  // judge members on half of their data.
  asSuperuser("update public.org_settings set pride_enabled = true where org_id = $1", {org.id});
  // Running the round directly, with the time passed in, means the test need not wait for the
  // timer.
  asSuperuser("select pobi_meta.run_pride($1, now())", {org.id});

  // The expected rows are text because badges() answers text.
  struct Case {
    const char* what;
    const TestMember* who;
    const char* badge;
    const char* rows;
  };
  // Each badge given to Kit or Lou stands beside members who miss one of its conditions. For
  // never_late_month, Kit has thirty punctual shifts and gets it; the office and Plain have the
  // same thirty but not the role or the flags, and Lou has the flag but one late shift. When a
  // badge gains a new condition, add a member who fails only that one.
  const std::vector<Case> cases = {
      {"a year in", &kit, "one_year", "1"},
      {"a day short of a year", &lou, "one_year", "0"},
      {"a handyman's hundred jobs", &lou, "jobs_100", "1"},
      {"a housekeeper's hundred jobs", &kit, "jobs_100", "0"},
      {"a handyman's ninety-nine jobs", &fresh, "jobs_100", "0"},
      {"ten fives in a row of a housekeeper", &kit, "ten_in_row", "1"},
      {"ten fives in a row of neither", &plain, "ten_in_row", "0"},
      {"thirty on time of a worker", &kit, "thirty_on_time", "1"},
      {"thirty on time of the office", &office, "thirty_on_time", "0"},
      {"thirty on time of neither", &plain, "thirty_on_time", "0"},
      {"a month of fives of a housekeeper", &kit, "five_stars_month", "1"},
      {"a month of fives of neither", &plain, "five_stars_month", "0"},
      {"a month with a four", &office, "five_stars_month", "0"},
      {"a month never late of a worker", &kit, "never_late_month", "1"},
      {"a month never late of the office", &office, "never_late_month", "0"},
      {"a month never late of neither", &plain, "never_late_month", "0"},
      {"a month late once", &lou, "never_late_month", "0"},
      {"a perfect month of a housekeeper", &kit, "perfect_month", "1"},
      {"a perfect month of neither", &plain, "perfect_month", "0"},
      {"a month with a flat over its time", &office, "perfect_month", "0"},
      {"a member no longer active", &gone, "first_week", "0"},
  };
  // The count must match exactly, so a badge given twice fails just as a missing one does. EXPECT
  // lets the loop go on, and what names each case that fails.
  for (const Case& c : cases) EXPECT_EQ(badges(c.who->id, c.badge), c.rows) << c.what;

  // The on-time streak is kept for workers only; a month record only for who was in before the month.
  EXPECT_EQ(superuserValue("select coalesce(string_agg(user_id::text || ':' || current, ','), '') from "
                           "public.pride_streaks where org_id = $1 and current > 0",
                           {org.id}),
            kit.id + ":30");
  // Kit has been in for a year, yet one record is expected: that of the month just ended, where
  // the work is.
  EXPECT_EQ(count("public.pride_months where org_id = $1 and user_id = $2", {org.id, kit.id}), "1");
  EXPECT_EQ(count("public.pride_months where org_id = $1 and user_id = $2", {org.id, fresh.id}), "0")
      << "joined this month";
  // The rated flats of last month are there for this member as well, so it is the membership that
  // keeps the record away.
  EXPECT_EQ(count("public.pride_months where org_id = $1 and user_id = $2", {org.id, gone.id}), "0") << "not active";

  // A second round tells nobody the highlights again. (The notices skip who is not active themselves.)
  asSuperuser("select pobi_meta.run_pride($1, now())", {org.id});
  // Counted after both rounds: 0 would mean the first told nobody, 2 that the second told Kit
  // again.
  EXPECT_EQ(count("public.notifications where user_id = $1 and type = 'team_highlights'", {kit.id}), "1");
  EXPECT_EQ(count("public.notifications where user_id = $1 and type = 'team_highlights'", {gone.id}), "0");
}

// Rows are planted as superuser in two organisations, the calls are then made through the members'
// own clients, and what they changed is read back as superuser, past any limit on what a member
// may see.
TEST(PrideChecks, CallsReachOnlyTheCallersOrganisationItsActiveMembersAndTheirOwnRows) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker", "worker"});
  // Everything planted here must stay out of the answers to Ann and Cy, and its admin serves as a
  // person the first admin must not reach.
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);  // no longer active
  const TestMember& cy = org.byRole("worker", 2);
  const TestMember& admin = org.admin();
  // Born in a leap year, so that today is a birthday on 29 February too.
  const std::string today = superuserValue("select to_char(now() at time zone public.hk_org_zone($1), 'MM-DD')", {org.id});
  // Bo has to save the birthday while still active, as the call must succeed. Both dates are today
  // and both visible, so the later list can leave Bo out only because of the membership.
  for (const TestMember* m : {&bo, &cy}) {
    ASSERT_LT(m->client().rpc("pride_set_my_birthday", {{"p_date", "1988-" + today}, {"p_visible", true}}).status, 300);
  }
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, bo.id});

  // Seen marks: Ann's badge of another organisation stays unseen, and a seen one keeps its first time.
  const std::string here = superuserValue("select gen_random_uuid()::text");
  // The ids are drawn before the insert so that the same two rows can be named in the call and in
  // the checks.
  const std::string there = superuserValue("select gen_random_uuid()::text");
  // Both badges are Ann's own and differ in organisation and in seen_at. The fixed time in 2030
  // cannot be mistaken for the moment of the call.
  asSuperuser("insert into public.pride_badges (id, org_id, user_id, badge, earned_on, seen_at) values "
              "($1, $3, $5, 'first_week', current_date, '2030-01-01Z'), ($2, $4, $5, 'first_week', current_date, null)",
              {here, there, org.id, other.id, ann.id});
  // A badge of another person in the other organisation, which Ann's latest badges must leave out
  // as well.
  asSuperuser("insert into public.pride_badges (org_id, user_id, badge, earned_on) values ($1, $2, 'one_year', "
              "current_date)",
              {other.id, other.admin().id});
  // Both ids go in one call, which must succeed: the badge out of reach is passed over and does
  // not make the whole call fail.
  ASSERT_LT(ann.client().rpc("pride_badges_seen", {{"p_ids", json::array({here, there})}}).status, 300);
  // Had the call written the time again, the comparison would give "f". An uncast boolean is read
  // as "t" or "f"; with ::text it would be "true" or "false".
  EXPECT_EQ(superuserValue("select seen_at = '2030-01-01Z' from public.pride_badges where id = $1", {here}), "t");
  EXPECT_EQ(superuserValue("select seen_at is null from public.pride_badges where id = $1", {there}), "t");
  // Of the three badges planted, one is left. It was already seen, so being seen does not remove a
  // badge from this list.
  const json latest = ann.client().rpc("pride_latest_badges", json::object()).json();
  ASSERT_EQ(latest.size(), 1u) << latest.dump();
  EXPECT_EQ(latest[0].value("id", ""), here);

  // Milestones of the last seven days, the organisation's own.
  asSuperuser("insert into public.pride_org_milestones (org_id, milestone, reached_on) values ($1, 'people_10', "
              "current_date - 7), ($1, 'people_50', current_date - 8), ($2, 'flats_100', current_date)",
              {org.id, other.id});
  // Day 7 is still in, day 8 is out, and the other organisation's milestone is out although it was
  // reached today.
  const json recent = ann.client().rpc("pride_milestones_recent", json::object()).json();
  ASSERT_EQ(recent.size(), 1u) << recent.dump();
  EXPECT_EQ(recent[0].value("milestone", ""), "people_10");

  // Cy asks and finds Cy's own row: the list includes the caller. Ann has set no date.
  const json birthdays = cy.client().rpc("pride_birthdays_today", json::object()).json();
  ASSERT_EQ(birthdays.size(), 1u) << "only active members: " << birthdays.dump();
  EXPECT_EQ(birthdays[0].value("user_id", ""), cy.id);

  struct Case {
    const char* what;
    const TestMember* by;
    const char* rpc;
    json args;
  };
  // The first three are refused for whom the call is about, although an admin makes it; the last
  // two for who makes it, as Bo is no longer active.
  const std::vector<Case> refused = {
      {"the admin reads a member no longer active", &admin, "pride_birthday_of", {{"p_user", bo.id}}},
      {"the admin reads someone of another organisation", &admin, "pride_birthday_of", {{"p_user", other.admin().id}}},
      {"the admin sets a member's no longer active", &admin, "pride_set_birthday_of",
       {{"p_user", bo.id}, {"p_date", "1980-01-01"}}},
      {"today's birthdays to who is no longer active", &bo, "pride_birthdays_today", json::object()},
      {"the milestones to who is no longer active", &bo, "pride_org_milestones_v1", json::object()},
  };
  // 42501 is PostgreSQL's code for insufficient privilege. Checking it, and not just a failed
  // status, tells a refusal from a mistyped procedure name or a bad argument.
  for (const Case& c : refused) {
    auto r = c.by->client().rpc(c.rpc, c.args);
    EXPECT_EQ(code(r), "42501") << c.what << ": " << r.body;
  }
  // The refused call carried 1980-01-01. The year alone tells the two dates apart, even when today
  // is the first of January.
  EXPECT_EQ(superuserValue("select date_of_birth::text from pobi_meta.pride_birth_dates where user_id = $1", {bo.id}),
            "1988-" + today)
      << "nothing written";
}

// The same statements run twice over the same rows, first with pride off and then on. The second
// pass proves that the rows were good enough, so the empty answers of the first come from the
// switch.
TEST(PrideChecks, WhilePrideIsOffNoMilestoneIsGivenNorHighlightShown) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const TestMember& ann = org.byRole("worker");
  // The highlights are planted directly, without a round, in a month far from the real one, so
  // real data of the current months cannot answer in their place.
  asSuperuser("insert into public.pride_team_highlights (org_id, month, lines) values ($1, '2031-02-01', "
              "'[{\"kind\": \"most_flats\", \"value\": 3, \"people\": []}]')",
              {org.id});
  // A four-star rating 200 days ago, a five yesterday: the clean days reach a hundred.
  asSuperuser(
      "with f as (insert into public.flats (org_id, name) values ($1, 'Flat 1') returning id), "
      "d as (insert into public.daily_assignments (org_id, work_date, housekeeper_id) values ($1, current_date - 200, $2) "
      "  returning id), "
      "af as (insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, started_at, finished_at) "
      "  select $1, d.id, f.id, 'finished', now(), now() from d, f, generate_series(1, 2) returning id) "
      "insert into public.work_ratings (org_id, worker_id, stars, assignment_flat_id, created_at) "
      "select $1, $2, s.stars, s.id, now() - make_interval(days => s.ago) from "
      "(select id, case when row_number() over (order by id) = 1 then 4 else 5 end as stars, "
      "        case when row_number() over (order by id) = 1 then 200 else 1 end as ago from af) s",
      {org.id, ann.id});

  // One statement with two expected answers, so both passes are sure to ask the same thing.
  struct Case {
    const char* what;
    const char* sql;
    const char* off;
    const char* on;
  };
  // With no highlights to show, the month is null; coalesce turns that into "-", a plain text to
  // compare. The day asked for, 2 March, lies just after the highlights' month.
  const std::vector<Case> cases = {
      {"the clean-day milestones", "select pobi_meta.run_pride_clean_days($1, now())::text", "0", "2"},
      {"the homes' highlights", "select coalesce(pobi_meta.pride_highlights_home_on($1, '2031-03-02') ->> 'month', '-')",
       "-", "2031-02-01"},
  };
  // Off has to come first: the pass with pride on may store milestones, and the empty table
  // checked below would no longer be empty.
  asSuperuser("update public.org_settings set pride_enabled = false where org_id = $1", {org.id});
  for (const Case& c : cases) EXPECT_EQ(superuserValue(c.sql, {org.id}), c.off) << c.what << " while off";
  // An answer of 0 alone would not show that nothing was stored, so the table is looked at too.
  EXPECT_EQ(count("public.pride_org_milestones where org_id = $1", {org.id}), "0");
  asSuperuser("update public.org_settings set pride_enabled = true where org_id = $1", {org.id});
  for (const Case& c : cases) EXPECT_EQ(superuserValue(c.sql, {org.id}), c.on) << c.what << " while on";
}

}  // namespace pride_checks
