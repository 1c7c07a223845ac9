// Dates of birth: the member's own with their switch, an admin's entry that stays hidden, who reads
// them, today's birthdays by the organisation's calendar; and the milestone counters with the clean
// days the timer gives its milestones from.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pride_birthdays {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;

// Gives the SQLSTATE of a refused call. An empty body fails to parse and a body that is no object
// makes value() throw; both end as "", the same as an answer with no code.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}
// Reads the private row and the profile's shown day as one line: date, visible, by_admin, shown
// day, as in "1992-02-29 true false 02-29". With no private row the first part is "none"; with no
// shown day the last is "-". Comparing both at once catches a write that changes one and forgets
// the other.
std::string stored(const std::string& user) {
  return superuserValue(
      "select coalesce((select date_of_birth::text || ' ' || visible || ' ' || by_admin from "
      "pobi_meta.pride_birth_dates where user_id = $1), 'none') || ' ' || coalesce((select birthday_md from "
      "public.profiles where id = $1), '-')",
      {user});
}

TEST(PrideBirthdays, WritesKeepTheYearPrivateAndTheShownDayInStep) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);
  const TestMember& outsider = other.byRole("worker");

  // The after text is what is stored for whose once the call is done, for refused calls as well.
  struct Case {
    const char* what;
    const TestMember* by;
    const char* rpc;
    json args;
    const char* code;  // "" when allowed
    const TestMember* whose;
    const char* after;
  };
  // The order matters, as each row starts from what the earlier ones left. Ann's two refused dates
  // (22023, invalid value) must leave her 29 February; hiding it clears the shown day but keeps
  // the full date. Bo's date has by_admin true from the admin's entry, through the 42501 refusals
  // (no privilege), until Bo sends the same date and it turns false. The last row removes Ann's
  // date, which the final read below relies on.
  const std::vector<Case> cases = {
      {"own date, shown", &ann, "pride_set_my_birthday", {{"p_date", "1992-02-29"}, {"p_visible", true}}, "", &ann,
       "1992-02-29 true false 02-29"},
      {"too young", &ann, "pride_set_my_birthday", {{"p_date", "2025-01-01"}, {"p_visible", true}}, "22023", &ann,
       "1992-02-29 true false 02-29"},
      {"before 1940", &ann, "pride_set_my_birthday", {{"p_date", "1939-12-31"}, {"p_visible", true}}, "22023", &ann,
       "1992-02-29 true false 02-29"},
      {"own date, hidden", &ann, "pride_set_my_birthday", {{"p_date", "1992-02-29"}, {"p_visible", false}}, "", &ann,
       "1992-02-29 false false -"},
      {"the admin enters a member's", &org.admin(), "pride_set_birthday_of", {{"p_user", bo.id}, {"p_date", "1990-07-04"}},
       "", &bo, "1990-07-04 false true -"},
      {"a manager may not", &org.byRole("manager"), "pride_set_birthday_of", {{"p_user", bo.id}, {"p_date", "1980-01-01"}},
       "42501", &bo, "1990-07-04 false true -"},
      {"a worker may not", &ann, "pride_set_birthday_of", {{"p_user", bo.id}, {"p_date", "1980-01-01"}}, "42501", &bo,
       "1990-07-04 false true -"},
      {"not a member of the admin's organisation", &org.admin(), "pride_set_birthday_of",
       {{"p_user", outsider.id}, {"p_date", "1980-01-01"}}, "42501", &outsider, "none -"},
      {"the member shows the admin's date", &bo, "pride_set_my_birthday", {{"p_date", "1990-07-04"}, {"p_visible", true}},
       "", &bo, "1990-07-04 true false 07-04"},
      {"removed", &ann, "pride_set_my_birthday", {{"p_date", nullptr}, {"p_visible", true}}, "", &ann, "none -"},
  };
  for (const Case& c : cases) {
    auto r = c.by->client().rpc(c.rpc, c.args);
    // Tests the first character, so "" takes the branch for allowed calls.
    if (*c.code) {
      EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
    } else {
      EXPECT_LT(r.status, 300) << c.what << ": " << r.body;
    }
    // Checked whatever the outcome, so a call that answers with the right code but still writes is
    // caught.
    EXPECT_EQ(stored(c.whose->id), c.after) << c.what;
  }

  struct Read {
    const char* what;
    const TestMember* by;
    const TestMember* whose;
    const char* code;
  };
  // By now Bo's birthday is shown, yet a colleague and even a manager are refused: showing it
  // gives out the day and month on the profile, not the date with its year.
  for (const Read& c : std::vector<Read>{{"one's own", &bo, &bo, ""},
                                          {"a colleague's", &ann, &bo, "42501"},
                                          {"a manager reading a worker's", &org.byRole("manager"), &bo, "42501"},
                                          {"the admin reading a member's", &org.admin(), &bo, ""},
                                          {"another organisation's admin", &other.admin(), &bo, "42501"}}) {
    auto r = c.by->client().rpc("pride_birthday_of", {{"p_user", c.whose->id}});
    if (*c.code) {
      EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
    } else {
      ASSERT_LT(r.status, 300) << c.what << ": " << r.body;
      EXPECT_EQ(r.json().value("date_of_birth", ""), "1990-07-04") << c.what;
    }
  }
  const json none = ann.client().rpc("pride_my_birthday", json::object()).json();
  // The removing call sent p_visible true, but with no date stored visible reads false.
  EXPECT_TRUE(none.at("date_of_birth").is_null());
  EXPECT_EQ(none.at("visible"), false);
}

TEST(PrideBirthdays, TodaysBirthdaysAreTheShownOnesOfTheCallersOrganisation) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);
  // Born in a leap year, so that today is a birthday on 29 February too.
  const std::string today = superuserValue("select to_char(now() at time zone public.hk_org_zone($1), 'MM-DD')", {org.id});
  // Written straight to the profile, with no date of birth behind it: the shown day alone is
  // enough to be listed.
  asSuperuser("update public.profiles set birthday_md = $2 where id = $1", {ann.id, today});
  // Bo's date is today too, entered by the admin and so not shown.
  ASSERT_LT(org.admin().client().rpc("pride_set_birthday_of", {{"p_user", bo.id}, {"p_date", "1988-" + today}}).status,
            300);

  const json list = bo.client().rpc("pride_birthdays_today", json::object()).json();
  // Stops here on any other size, as list[0] is read next. Bo asks and is not in the list, though
  // the date entered for Bo is today's.
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0].value("user_id", ""), ann.id);
  EXPECT_EQ(other.admin().client().rpc("pride_birthdays_today", json::object()).json().size(), 0u);

  // Two days back, not one: this now() is in the session's time zone while the list goes by the
  // organisation's, and the two can differ by a day. One day back could still be today there.
  asSuperuser("update public.profiles set birthday_md = to_char(now() - interval '2 days', 'MM-DD') where id = $1",
              {ann.id});
  EXPECT_EQ(bo.client().rpc("pride_birthdays_today", json::object()).json().size(), 0u) << "another day";
  // Put back to today, so that the empty list below can come only from the switch.
  asSuperuser("update public.profiles set birthday_md = $2 where id = $1", {ann.id, today});
  asSuperuser("update public.org_settings set pride_enabled = false where org_id = $1", {org.id});
  EXPECT_EQ(bo.client().rpc("pride_birthdays_today", json::object()).json().size(), 0u) << "pride off";
}

TEST(PrideBirthdays, MilestoneCountersAndCleanDays) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ann = org.byRole("worker");
  // A four-star rating 40 days ago, fives after it: 39 clean days. Each rates a finished flat of Ann's.
  const auto rate = [&](const char* stars, const char* daysAgo) {
    // The id is drawn beforehand because two statements need it: the round itself and the flat
    // finished on it.
    const std::string round = superuserValue("select gen_random_uuid()::text");
    asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                "current_date - $4::int, $3)",
                {round, org.id, ann.id, daysAgo});
    const std::string flat = superuserValue("select gen_random_uuid()::text");
    // A new flat for each rating, named after its id so that no two share a name. The one
    // parameter serves as uuid and as text, hence the casts.
    asSuperuser("insert into public.flats (id, org_id, name) values ($1::uuid, $2, 'Flat ' || $1::text)", {flat, org.id});
    // One statement inserts the finished flat and hands its new id to the rating. The rating's
    // created_at is moved back by daysAgo, while the finish time stays now.
    asSuperuser("with af as (insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, "
                "started_at, finished_at) values ($1, $4, $6, 'finished', now(), now()) returning id) "
                "insert into public.work_ratings (org_id, worker_id, stars, assignment_flat_id, created_at) "
                "select $1, $2, $3::int, af.id, now() - make_interval(days => $5::int) from af",
                {org.id, ann.id, stars, round, daysAgo, flat});
  };
  // The 39 days this leads to lie between 30 and 100, so the timer run below has one clean-day
  // milestone to give and one to hold back.
  rate("4", "40");
  rate("5", "20");
  rate("5", "1");
  // Entered by hand although the organisation has two people: reached is read from the stored rows
  // and not worked out from the counts.
  asSuperuser("insert into public.pride_org_milestones (org_id, milestone, reached_on) values ($1, 'people_10', "
              "current_date - 3)",
              {org.id});

  const json m = ann.client().rpc("pride_org_milestones_v1", json::object()).json();
  // The admin counts as well as Ann. The default of 0 makes a missing counter fail.
  EXPECT_EQ(m.at("counts").value("people", 0), 2);
  EXPECT_EQ(m.at("counts").value("five_star", 0), 2);
  EXPECT_EQ(m.at("counts").value("clean_days", 0), 39);
  ASSERT_EQ(m.at("reached").size(), 1u);
  EXPECT_EQ(m.at("reached")[0].value("milestone", ""), "people_10");
  const json outside = other.admin().client().rpc("pride_org_milestones_v1", json::object()).json();
  EXPECT_EQ(outside.at("reached").size(), 0u);
  // The default is -1 here because 0 is the right answer, and a missing counter must not pass for
  // it.
  EXPECT_EQ(outside.at("counts").value("clean_days", -1), 0) << "no ratings, no clean days";

  // The timer gives clean_30 once; clean_100 waits.
  for (int i = 0; i < 2; ++i) asSuperuser("select pobi_meta.run_pride($1, now()) + pobi_meta.run_pride_clean_days($1, now()) + pobi_meta.run_pride_office($1, now())", {org.id});
  // Sorted before joining, so the text does not depend on row order; a second clean_30 from the
  // second run would show up in it.
  EXPECT_EQ(superuserValue("select string_agg(milestone, ',' order by milestone) from public.pride_org_milestones "
                           "where org_id = $1",
                           {org.id}),
            "clean_30,people_10");
  // The stored milestones would not show a notice sent twice, so Ann's are counted too: one after
  // two runs.
  EXPECT_EQ(superuserValue("select count(*)::text from public.notifications where user_id = $1 and type = "
                           "'org_milestone' and data ->> 'milestone' = 'clean_30'",
                           {ann.id}),
            "1");
}

}  // namespace pride_birthdays
