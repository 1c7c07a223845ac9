// A member's closed month as the report reads it, the highlights in the app's form, and what the
// office alone sees; nothing of it while pride is off.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pride_months {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;

// Runs an insert whose first parameter is the new row's id, and answers that id.
std::string made(const std::string& sql, std::vector<std::string> args) {
  // The id is drawn first and put in front, which moves the caller's values along by one: for
  // made(sql, {org.id}) the id is $1 and org.id is $2. args is a copy, so a vector shared between
  // calls, such as the one in ClosedMonth, stays as it was.
  const std::string id = superuserValue("select gen_random_uuid()::text");
  args.insert(args.begin(), id);
  asSuperuser(sql, args);
  return id;
}

// Answers "" when the body has no code to give. That includes a body of null, on which value()
// throws, so a call that answers null is not taken for a refusal.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// February 2031 closed for Ann in Europe/London: two shifts, a planned one, a finished job, three
// flats (two within the usual hour), a rating with words and one without, and January's record.
struct ClosedMonth {
  // Must stay declared before ann and bo: members are initialised in the order of declaration, and
  // both are looked up in it.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker", "worker"});
  const TestMember& ann = org.byRole("worker", 0);
  // Bo gets no month and no work, and serves as the colleague who asks for Ann's.
  const TestMember& bo = org.byRole("worker", 1);

  // The month is written as a finished record together with the rows behind it, without running a
  // round. Some figures of the report stand in the record, others can only be worked out from the
  // rows, so the two have to agree when either is changed.
  ClosedMonth() {
    // Organisation and member, as $1 and $2 of the inserts below; passed through made() they
    // become $2 and $3.
    const std::vector<std::string> a{org.id, ann.id};
    // The backend's own timer rounds every organisation with pride on: not this one while it is made.
    asSuperuser("update public.org_settings set pride_enabled = false where org_id = $1", {org.id});
    // London is on UTC in February, so the times written with Z below are also the local ones and
    // no shift changes its day.
    asSuperuser("update public.org_settings set timezone = 'Europe/London' where org_id = $1", {org.id});
    // Both flags, as the month holds flats and a maintenance job.
    asSuperuser("update public.org_memberships set is_housekeeper = true, is_handyman = true "
                "where org_id = $1 and user_id = $2", a);
    // January's figures all differ from February's, so a mix-up of the two months would show. It
    // has no flat rows either, which the check on within_pct counts on.
    asSuperuser("insert into public.pride_months (org_id, user_id, month, data) values "
                "($1, $2, '2031-02-01', '{\"month\": \"2031-02-01\", \"name\": \"Ann Lee\", \"days\": 2, "
                "\"flats\": 3, \"avg\": 4.5, \"ratings\": 2, \"five\": 1, \"on_time\": 1, \"late\": 1, "
                "\"first_month\": false}'), "
                "($1, $2, '2031-01-01', '{\"days\": 5, \"flats\": 9, \"avg\": 4.1, \"late\": 3}')",
                a);
    // 08:00 to 12:10 is 250 minutes, less a pause of 600 seconds makes 240; 08:00 to 10:05 without
    // a pause makes 125. Together they are the 365 minutes expected of the month.
    asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, paused_seconds) "
                "values ($1, $2, '2031-02-03 08:00Z', '2031-02-03 12:10Z', 'completed', 600), "
                "($1, $2, '2031-02-04 08:00Z', '2031-02-04 10:05Z', 'completed', 0)",
                a);
    // Eight hours are 480 minutes; less the break of 30 that leaves the 450 the office is to see.
    asSuperuser("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, break_minutes) "
                "values ($1, $2, '2031-02-03 08:00Z', '2031-02-03 16:00Z', 30)",
                a);
    const std::string type = made(
        "insert into public.flat_options (id, org_id, kind, label, max_minutes) values ($1, $2, 'type', 'Studio', 60)",
        {org.id});
    const std::string flat =
        made("insert into public.flats (id, org_id, name, type_option_id) values ($1, $2, 'Flat 4', $3)", {org.id, type});
    const std::string round = made(
        "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, '2031-02-03', $3)",
        a);
    // 30 and 50 minutes stay within the type's 60, and 90 goes over: two within, one over.
    asSuperuser("insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, started_at, "
                "finished_at, paused_seconds) values "
                "($1, $2, $3, 'finished', '2031-02-03 09:00Z', '2031-02-03 09:30Z', 0), "
                "($1, $2, $3, 'finished', '2031-02-03 10:00Z', '2031-02-03 10:50Z', 0), "
                "($1, $2, $3, 'finished', '2031-02-03 11:00Z', '2031-02-03 12:30Z', 0)",
                {org.id, round, flat});
    asSuperuser("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, progress, "
                "finished_at) values ($1, '2031-02-05', $2, $3, 'finished', '2031-02-05 15:00Z')",
                {org.id, ann.id, flat});
    // The values are numbered and joined to the flats in order of their start, so the four goes to
    // the first flat, the five to the second, and the third has no rating. The average is (4 + 5)
    // / 2 = 4.5. Only the four carries words.
    asSuperuser("insert into public.work_ratings (org_id, worker_id, rated_by, stars, note, place, created_at, "
                "assignment_flat_id) select $1, $2, $3, r.stars, r.note, 'Flat 4', r.at::timestamptz, af.id "
                "from (values (1, 4, 'Spotless kitchen', '2031-02-10 12:00Z'), (2, 5, null, '2031-02-11 12:00Z')) "
                "r(nth, stars, note, at) join (select id, row_number() over (order by started_at) as nth "
                "from public.assignment_flats where assignment_id = $4) af on af.nth = r.nth",
                {org.id, ann.id, org.admin().id, round});
    // Current and best differ, so a report that swapped them would fail.
    asSuperuser("insert into public.pride_streaks (org_id, user_id, kind, current, best, last_on) "
                "values ($1, $2, 'on_time', 4, 9, '2031-02-27')",
                a);
    // Stays last, so that the timer cannot round this organisation while its rows are only partly
    // written.
    asSuperuser("update public.org_settings set pride_enabled = true where org_id = $1", {org.id});
  }
};

TEST(PrideMonths, AClosedMonthCarriesTheReportsFiguresAndThePlanOnlyForTheOffice) {
  ClosedMonth f;
  // Asked with the 17th: any day stands for its month, and the answer must carry the 1st.
  const json own = f.ann.client().rpc("pride_my_month", {{"p_month", "2031-02-17"}}).json();
  // Stops here if the answer is null, since the lookups below need an object.
  ASSERT_TRUE(own.is_object()) << own.dump();
  struct Case {
    const char* field;
    json want;
  };
  // Minutes, jobs and the flats within and over the hour are not in the stored record, so they
  // must come from the rows. want is json so that texts, numbers and booleans share one table.
  const std::vector<Case> cases = {
      {"/month", "2031-02-01"},
      {"/days", 2},
      {"/flats", 3},
      {"/minutes", 240 + 125},  // pauses left out
      {"/jobs", 1},
      {"/flats_within", 2},
      {"/flats_over", 1},
      {"/late", 1},
      {"/on_time", 1},
      {"/first_month", false},
      {"/ratings/count", 2},
      {"/ratings/avg", 4.5},
      {"/ratings/latest/0/note", "Spotless kitchen"},
      {"/ratings/latest/0/place", "Flat 4"},
      {"/ratings/latest/0/date", "2031-02-10"},
      {"/prev/days", 5},
      {"/prev/flats", 9},
      {"/prev/avg", 4.1},
      {"/prev/late", 3},
      {"/streaks/on_time/current", 4},
      {"/streaks/on_time/best", 9},
  };
  for (const Case& c : cases) {
    // The field is a path into the answer, such as /ratings/latest/0/note. at() throws on a
    // missing path, so contains() is asserted first and a failure prints the whole answer.
    const json::json_pointer at(c.field);
    ASSERT_TRUE(own.contains(at)) << c.field << " in " << own.dump();
    EXPECT_EQ(own.at(at), c.want) << c.field;
  }
  EXPECT_EQ(own["ratings"]["latest"].size(), 1u) << "only ratings with words are quoted";
  EXPECT_FALSE(own.contains("planned_minutes")) << "the plan is the office's";
  EXPECT_FALSE(own["prev"].contains("within_pct")) << "January had no timed flats";

  const json office = f.org.admin().client().rpc("pride_person_month", {{"p_user", f.ann.id}, {"p_month", "2031-02-01"}}).json();
  // The default of -1 tells a missing field from a plan of zero minutes.
  EXPECT_EQ(office.value("planned_minutes", -1), 450);
  const json table = f.org.admin().client().rpc("pride_org_months_v1", {{"p_month", "2031-02-01"}}).json();
  // One row, because Ann alone has a record for February; Bo and the admin are not listed with
  // empty ones.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].value("user_id", ""), f.ann.id);
  EXPECT_EQ(table[0].value("planned_minutes", -1), 450);

  // A month the timer has not closed has no record.
  EXPECT_EQ(f.ann.client().rpc("pride_my_month", {{"p_month", "2031-03-01"}}).body, "null");
}

// Two kinds of no are told apart: an admin of another organisation gets null, as if there were no
// such month, while a colleague in the same one gets an error.
TEST(PrideMonths, NoMonthOrHighlightIsReadWhilePrideIsOffOrFromAnotherOrganisation) {
  ClosedMonth f;
  auto other = pobitest::makeOrg({"admin"});
  asSuperuser("insert into public.pride_team_highlights (org_id, month, lines) values ($1, '2031-02-01', "
              "'[{\"kind\": \"most_flats\", \"value\": 3, \"people\": [{\"user_id\": \"x\", \"name\": \"Ann Lee\"}]}]')",
              {f.org.id});
  const auto month = json{{"p_user", f.ann.id}, {"p_month", "2031-02-01"}};
  const auto feb = json{{"p_month", "2031-02-01"}};
  EXPECT_EQ(other.admin().client().rpc("pride_person_month", month).body, "null") << "another organisation";
  EXPECT_EQ(other.admin().client().rpc("pride_highlights_v1", feb).body, "null") << "another organisation";
  EXPECT_EQ(code(f.bo.client().rpc("pride_person_month", month)), "42501") << "a colleague's month";

  asSuperuser("update public.org_settings set pride_enabled = false where org_id = $1", {f.org.id});
  struct Case {
    const char* what;
    pobitest::HttpResponse got;
    const char* body;
  };
  // The calls are made while this list is built, so it has to stand between switching pride off
  // and on again. The table answers an empty list where the others answer null.
  const std::vector<Case> cases = {
      {"own month", f.ann.client().rpc("pride_my_month", feb), "null"},
      {"a person's month to the office", f.org.admin().client().rpc("pride_person_month", month), "null"},
      {"the table", f.org.admin().client().rpc("pride_org_months_v1", feb), "[]"},
      {"the highlights", f.ann.client().rpc("pride_highlights_v1", feb), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.body, c.body) << c.what;
  asSuperuser("update public.org_settings set pride_enabled = true where org_id = $1", {f.org.id});
  // The record is still there after the switch, so the nulls above came from pride being off and
  // not from lost data.
  EXPECT_NE(f.ann.client().rpc("pride_my_month", feb).body, "null") << "back on";
}

// The stored line and the answer differ in form: value becomes n, name is cut to the first word,
// and full keeps the whole name with the outer spaces trimmed but the inner ones left.
TEST(PrideMonths, HighlightsReadWithTheirFigureAndFirstNamesOnTheHomesDays) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  asSuperuser("insert into public.pride_team_highlights (org_id, month, lines) values ($1, '2031-02-01', "
              "'[{\"kind\": \"most_flats\", \"value\": 31, \"people\": [{\"user_id\": \"u1\", "
              "\"name\": \"  Ann   Marie Lee \"}]}]')",
              {org.id});
  const json got = org.byRole("worker").client().rpc("pride_highlights_v1", {{"p_month", "2031-02-20"}}).json();
  EXPECT_EQ(got.value("month", ""), "2031-02-01");
  const json line = got["lines"][0];
  EXPECT_EQ(line.value("n", 0), 31);
  EXPECT_FALSE(line.contains("value"));
  EXPECT_EQ(line["people"][0].value("name", ""), "Ann");
  EXPECT_EQ(line["people"][0].value("full", ""), "Ann   Marie Lee");

  // Which month the homes show on a day of the organisation.
  struct Case {
    const char* day;
    const char* month;  // "<null>" when none
  };
  // February's highlights show from its last day, the 28th, up to 8 March; the 27th and 9 March
  // are the first days outside. On 2 April the homes would look for March, and must not fall back
  // to February.
  for (const Case& c : std::vector<Case>{{"2031-03-01", "2031-02-01"},
                                         {"2031-03-08", "2031-02-01"},
                                         {"2031-03-09", "<null>"},
                                         {"2031-02-27", "<null>"},
                                         {"2031-02-28", "2031-02-01"},
                                         {"2031-04-02", "<null>"}}) {  // March has none
    EXPECT_EQ(superuserValue("select pobi_meta.pride_highlights_home_on($1, $2::date) ->> 'month'", {org.id, c.day}),
              c.month)
        << c.day;
  }
}

}  // namespace pride_months
