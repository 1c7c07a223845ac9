// The timer awards pride from the work rows that exist, once however often it runs, on the
// organisation's calendar; members read their organisation's rows and touch only their own.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pride_rules {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;

// One round of the organisation at a wall time of its zone.
void roundAt(const std::string& org, const std::string& wall) {
  // The wall time is text without a zone. The query reads it in the organisation's own zone and
  // hands the round that instant as its clock, so a test can place a round on any date without
  // waiting. A change of timezone has to come before this call to count.
  asSuperuser("select pobi_meta.run_pride($1, ($2::timestamp) at time zone public.hk_org_zone($1))", {org, wall});
}
// The text is everything that follows "from", table and conditions together, with the values still
// bound as parameters. The count comes back as text, which is why the expectations compare with
// "1" and not 1.
std::string count(const std::string& sql, const std::vector<std::string>& args) {
  return superuserValue("select count(*)::text from " + sql, args);
}
// Rows are counted, not just looked for, so "1" proves both that the badge was given and that no
// later round gave it again.
std::string badges(const std::string& user, const std::string& badge) {
  return count("public.pride_badges where user_id = $1 and badge = $2", {user, badge});
}
std::string notices(const std::string& org, const std::string& user, const std::string& type) {
  return count("public.notifications where org_id = $1 and user_id = $2 and type = $3", {org, user, type});
}
// Runs an insert whose first parameter is the new row's id, and answers that id.
std::string made(const std::string& sql, std::vector<std::string> args) {
  // The id is made first and pushed to the front of the arguments, so whatever a caller passes
  // starts at $2. For the flat type below, {org} is therefore $2 while $1 is the new id.
  const std::string id = superuserValue("select gen_random_uuid()::text");
  args.insert(args.begin(), id);
  asSuperuser(sql, args);
  return id;
}
// A body that is not JSON, or not an object, throws inside and answers "", the same as an object
// without a code. A refusal expected by its code can then never be met by accident.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// `n` flats finished by `who` on `day`, each taking `minutes` against a usual time of an hour.
void finishedFlats(const std::string& org, const std::string& who, const std::string& day, int n, int minutes) {
  // Each call makes its own type, round and flat, and the random part of the names keeps repeated
  // calls apart. The type's 60 minutes are the usual time that the rows below are measured
  // against.
  const std::string type = made(
      "insert into public.flat_options (id, org_id, kind, label, max_minutes) values ($1, $2, 'type', 'Studio ' || "
      "gen_random_uuid(), 60)",
      {org});
  const std::string round = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, $3::date, $4)",
      {org, day, who});
  const std::string flat = made(
      "insert into public.flats (id, org_id, name, type_option_id) values ($1, $2, 'Flat ' || gen_random_uuid(), $3)",
      {org, type});
  // All n rows point at the one flat, so what adds up is finished rows of a round, not different
  // flats. Each runs from 10:00 in the organisation's zone: 30 minutes gives 10:00 to 10:30 with
  // no pause. The zone is read here, so it must be set before this runs.
  asSuperuser(
      "insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, started_at, finished_at, "
      "paused_seconds) select $1, $2, $4, 'finished', "
      "($3::date + time '10:00') at time zone public.hk_org_zone($1), "
      "($3::date + time '10:00' + make_interval(mins => $6::int)) at time zone public.hk_org_zone($1), 0 "
      "from generate_series(1, $5::int)",
      {org, round, day, flat, std::to_string(n), std::to_string(minutes)});
}

// Both flags are written every time, so passing false clears one that was set before.
void setFlags(const std::string& org, const std::string& user, bool housekeeper, bool handyman) {
  asSuperuser("update public.org_memberships set is_housekeeper = $3::boolean, is_handyman = $4::boolean "
              "where org_id = $1 and user_id = $2",
              {org, user, housekeeper ? "t" : "f", handyman ? "t" : "f"});
}

// Three workers stand on either side of each limit: Ann has the flats, the flag and the days, Bo
// lacks only the housekeeper flag for the flats badge, and Cy is one flat and a day or so short.
// Repeated rounds then show that nothing is given twice.
TEST(PrideRules, BadgesAndMilestonesAreEarnedOnceFromTheWorkThatExists) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker", "worker"});
  const TestMember& ann = org.byRole("worker", 0);  // a housekeeper with 100 flats
  const TestMember& bo = org.byRole("worker", 1);   // 100 flats but not a housekeeper
  const TestMember& cy = org.byRole("worker", 2);   // a housekeeper with 99 flats
  setFlags(org.id, ann.id, true, false);
  setFlags(org.id, bo.id, false, true);
  setFlags(org.id, cy.id, true, false);
  // The membership's age is moved back in the row itself: eight days here and six for Cy below,
  // one on each side of a full week.
  asSuperuser("update public.org_memberships set created_at = now() - interval '8 days' where org_id = $1 and user_id = $2",
              {org.id, ann.id});
  asSuperuser("update public.org_memberships set created_at = now() - interval '6 days' where org_id = $1 and user_id = $2",
              {org.id, cy.id});
  finishedFlats(org.id, ann.id, "2026-01-10", 100, 30);
  finishedFlats(org.id, bo.id, "2026-01-11", 100, 30);
  finishedFlats(org.id, cy.id, "2026-01-12", 99, 30);

  // The local time is read once and used for all the rounds of this test, so they share the same
  // clock and differ only in the rows they find.
  const std::string today = superuserValue("select (now() at time zone public.hk_org_zone($1))::text", {org.id});
  // With three rounds, an award that was repeated would show as 2 or 3 in the counts below.
  for (int i = 0; i < 3; ++i) roundAt(org.id, today);

  struct Case {
    const char* what;
    const TestMember* who;
    const char* badge;
    const char* rows;
  };
  const std::vector<Case> cases = {
      {"a housekeeper's hundredth flat", &ann, "flats_100", "1"},
      {"a first week over", &ann, "first_week", "1"},
      {"a hundred flats of someone not a housekeeper", &bo, "flats_100", "0"},
      {"ninety-nine flats", &cy, "flats_100", "0"},
      {"six days in", &cy, "first_week", "0"},
      {"five hundred not reached", &ann, "flats_500", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(badges(c.who->id, c.badge), c.rows) << c.what;
  // The two are flats_100 and first_week; a notice per round would have made six.
  EXPECT_EQ(notices(org.id, ann.id, "badge_earned"), "2") << "one notice per badge, not per round";
  EXPECT_EQ(notices(org.id, cy.id, "badge_earned"), "0");

  // 299 flats in all: the organisation's hundred is reached once and told to every member once.
  EXPECT_EQ(count("public.pride_org_milestones where org_id = $1 and milestone = 'flats_100'", {org.id}), "1");
  EXPECT_EQ(count("public.pride_org_milestones where org_id = $1 and milestone = 'flats_1000'", {org.id}), "0");
  // The loop takes in the admin, who finished no flat, since the milestone belongs to the whole
  // organisation.
  for (const TestMember& m : org.members) EXPECT_EQ(notices(org.id, m.id, "org_milestone"), "1") << m.role;

  // Pride switched off: the round leaves the organisation alone.
  asSuperuser("update public.org_settings set pride_enabled = false where org_id = $1", {org.id});
  // This is Cy's hundredth flat, 99 and 1, finished while pride is off.
  finishedFlats(org.id, cy.id, "2026-01-13", 1, 30);
  roundAt(org.id, today);
  EXPECT_EQ(badges(cy.id, "flats_100"), "0") << "pride off";
  asSuperuser("update public.org_settings set pride_enabled = true where org_id = $1", {org.id});
  // The flat was not lost while pride was off: the round counts the rows that exist, so the first
  // round after switching on finds all 100 and gives the badge.
  roundAt(org.id, today);
  EXPECT_EQ(badges(cy.id, "flats_100"), "1") << "pride on";
}

// Ann's February is built in Auckland time and the round is run just before and just after local
// midnight. Auckland is 13 hours ahead of UTC then, so 23:50 on 28 February is 10:50 UTC and 00:10
// on 1 March is 11:10 UTC, both on 28 February in UTC.
TEST(PrideRules, AMonthClosesOnTheOrganisationsCalendar) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const TestMember& ann = org.byRole("worker");
  setFlags(org.id, ann.id, true, false);
  // This comes before the flats and the rounds because both turn their wall times into instants
  // with the zone found at that moment.
  asSuperuser("update public.org_settings set timezone = 'Pacific/Auckland' where org_id = $1", {org.id});
  finishedFlats(org.id, ann.id, "2031-02-10", 3, 30);  // within the usual hour
  finishedFlats(org.id, ann.id, "2031-02-11", 2, 50);
  // The join gives each of Ann's five flats one rating of five stars, dated at noon in
  // mid-February, well away from either end of the month. That makes the average 5.0 and the month
  // fit for the five-star badge.
  asSuperuser(
      "insert into public.work_ratings (org_id, worker_id, stars, assignment_flat_id, created_at) "
      "select $1, $2, 5, af.id, timestamp '2031-02-15 12:00' at time zone 'Pacific/Auckland' "
      "from public.assignment_flats af join public.daily_assignments da "
      "on da.id = af.assignment_id where da.org_id = $1 and da.housekeeper_id = $2",
      {org.id, ann.id});

  // 28 February late in Auckland is already 1 March nowhere else: the month is still open.
  roundAt(org.id, "2031-02-28 23:50");
  EXPECT_EQ(count("public.pride_months where org_id = $1 and month = '2031-02-01'", {org.id}), "0");
  EXPECT_EQ(badges(ann.id, "perfect_month"), "0");

  // The first of March in Auckland, still 28 February in UTC: February closes, once.
  for (int i = 0; i < 2; ++i) roundAt(org.id, "2031-03-01 00:10");
  // The closed month holds 5 flats, the 3 and the 2 of the two days, and the average with one
  // decimal.
  EXPECT_EQ(superuserValue("select month::text || ' ' || (data ->> 'flats') || ' ' || (data ->> 'avg') from "
                           "public.pride_months where org_id = $1 and user_id = $2 and month = '2031-02-01'",
                           {org.id, ann.id}),
            "2031-02-01 5 5.0");
  // Only badges tied to a month are listed, so others earned along the way don't disturb the text.
  // The list is aggregated, so a badge given by both rounds would appear twice and fail.
  EXPECT_EQ(superuserValue("select string_agg(badge || '@' || month::text, ',' order by badge) from "
                           "public.pride_badges where user_id = $1 and month is not null",
                           {ann.id}),
            "five_stars_month@2031-02-01,perfect_month@2031-02-01");
  // The operator ->> yields text, so the number of flats is compared as '5'. The count of 1 also
  // covers the second round of the loop.
  EXPECT_EQ(count("public.notifications where user_id = $1 and type = 'monthly_report' and data ->> 'month' = "
                  "'2031-02-01' and data ->> 'flats' = '5'",
                  {ann.id}),
            "1");
  EXPECT_EQ(superuserValue("select data ->> 'month' from public.notifications where user_id = $1 and type = "
                           "'team_highlights'",
                           {ann.id}),
            "2031-02-01");
  EXPECT_EQ(superuserValue("select lines -> 0 ->> 'kind' from public.pride_team_highlights where org_id = $1",
                           {org.id}),
            "most_flats");
}

// The birthday is kept as month and day without a year, so the round must settle what 29 February
// means in each year. 2031 has no such day and 2032 has, which makes 28 February right in the
// first and wrong in the second.
TEST(PrideRules, BirthdaysOfTheTwentyNinthComeOnTheTwentyEighthInOtherYears) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const TestMember& ann = org.byRole("worker");
  asSuperuser("update public.profiles set birthday_md = '02-29' where id = $1", {ann.id});
  const std::string told = "pobi_meta.pride_birthdays_told where user_id = $1 and day = $2::date";
  struct Case {
    const char* day;
    const char* told;
  };
  for (const Case& c : std::vector<Case>{{"2031-02-27", "0"}, {"2031-02-28", "1"}, {"2032-02-28", "0"},
                                         {"2032-02-29", "1"}, {"2031-03-01", "0"}}) {
    roundAt(org.id, std::string(c.day) + " 09:00");
    // A second round on the same day must find the day already told and add nothing.
    roundAt(org.id, std::string(c.day) + " 15:00");
    EXPECT_EQ(count(told, {ann.id, c.day}), c.told) << c.day;
  }
  // Ten rounds were run, and the admin has one notice for 28 February 2031 and one for 29 February
  // 2032.
  EXPECT_EQ(notices(org.id, org.admin().id, "birthday_today"), "2") << "once a day, to the others";
  EXPECT_EQ(notices(org.id, ann.id, "birthday_today"), "0");
}

TEST(PrideRules, MembersReadTheirOrganisationAndTouchOnlyTheirOwn) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);
  // The badges are inserted as superuser with no seen mark, since members can't write them, and
  // their ids are kept for the call below.
  auto give = [&](const std::string& user) {
    return made("insert into public.pride_badges (id, org_id, user_id, badge, earned_on) "
                "values ($1, $2, $3, 'first_week', current_date)",
                {org.id, user});
  };
  const std::string annBadge = give(ann.id);
  const std::string boBadge = give(bo.id);
  // The two months differ in their flats, 4 for Ann and 7 for Bo, so an answer shows whose record
  // was read.
  asSuperuser("insert into public.pride_months (org_id, user_id, month, data) values ($1, $2, '2031-02-01', "
              "'{\"flats\": 4}'), ($1, $3, '2031-02-01', '{\"flats\": 7}')",
              {org.id, ann.id, bo.id});

  // Seen marks: Ann's call marks her own badge only.
  auto seen = ann.client().rpc("pride_badges_seen", {{"p_ids", json::array({annBadge, boBadge})}});
  // Bo's id in the list is passed over without an error; the call as a whole still succeeds, so
  // the rows have to be read to see what it marked.
  EXPECT_LT(seen.status, 300) << seen.body;
  EXPECT_EQ(superuserValue("select seen_at is not null from public.pride_badges where id = $1", {annBadge}), "t");
  EXPECT_EQ(superuserValue("select seen_at is null from public.pride_badges where id = $1", {boBadge}), "t");

  struct Case {
    const char* what;
    const TestMember* by;
    const char* rpc;
    json args;
    const char* code;  // "" when allowed
  };
  // Progress is the member's own, and even the admin is refused it, while the organisation's
  // months are open to the admin and closed to a worker. 42501 is PostgreSQL's code for
  // insufficient privilege.
  const std::vector<Case> cases = {
      {"one's own progress", &ann, "pride_progress_of", {{"p_user", ann.id}}, ""},
      {"a colleague's progress", &ann, "pride_progress_of", {{"p_user", bo.id}}, "42501"},
      {"a worker's progress asked by the admin", &org.admin(), "pride_progress_of", {{"p_user", ann.id}}, "42501"},
      {"one's own month", &ann, "pride_person_month", {{"p_user", ann.id}, {"p_month", "2031-02-01"}}, ""},
      {"a colleague's month", &ann, "pride_person_month", {{"p_user", bo.id}, {"p_month", "2031-02-01"}}, "42501"},
      {"the organisation's months by a worker", &ann, "pride_org_months_v1", {{"p_month", "2031-02-01"}}, "42501"},
      {"the organisation's months by the admin", &org.admin(), "pride_org_months_v1", {{"p_month", "2031-02-01"}}, ""},
  };
  for (const Case& c : cases) {
    auto r = c.by->client().rpc(c.rpc, c.args);
    if (*c.code) {
      EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
    } else {
      EXPECT_LT(r.status, 300) << c.what << ": " << r.body;
    }
  }
  // A day in the middle of the month finds the record kept under its first day, and the 4 shows it
  // is Ann's.
  EXPECT_EQ(ann.client().rpc("pride_person_month", {{"p_user", ann.id}, {"p_month", "2031-02-17"}}).json().value("flats", 0),
            4);
  EXPECT_EQ(org.admin().client().rpc("pride_org_months_v1", {{"p_month", "2031-02-01"}}).json().size(), 2u);

  // Another organisation's admin sees none of these rows, nor its month report.
  const auto outsider = other.admin().client();
  EXPECT_EQ(outsider.get("pride_badges?select=id&org_id=eq." + org.id).json().size(), 0u);
  EXPECT_EQ(outsider.get("pride_months?select=month&org_id=eq." + org.id).json().size(), 0u);
  // An outsider who is an admin elsewhere gets an empty answer here, not the 42501 that Ann gets
  // for a colleague's month.
  EXPECT_EQ(outsider.rpc("pride_person_month", {{"p_user", ann.id}, {"p_month", "2031-02-01"}}).body, "null");
  EXPECT_EQ(outsider.rpc("pride_org_months_v1", {{"p_month", "2031-02-01"}}).json().size(), 0u);
  // A worker reads the organisation's badges but only their own month record.
  EXPECT_EQ(ann.client().get("pride_badges?select=id&org_id=eq." + org.id).json().size(), 2u);
  // Two month rows exist, Ann's and Bo's, and the filter names only the organisation; the reader's
  // rights cut the answer to one.
  EXPECT_EQ(ann.client().get("pride_months?select=user_id&org_id=eq." + org.id).json().size(), 1u);
  // No member writes a badge by hand.
  auto forged = ann.client().post("pride_badges", {{"org_id", org.id}, {"user_id", ann.id}, {"badge", "one_year"},
                                                   {"earned_on", "2031-01-01"}});
  EXPECT_GE(forged.status, 400);
  // Nobody was given one_year above, so a zero here proves that the refused insert left no row.
  EXPECT_EQ(badges(ann.id, "one_year"), "0");
}

}  // namespace pride_rules
