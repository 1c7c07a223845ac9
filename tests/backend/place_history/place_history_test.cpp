// The office reads a flat's or a building's cleans and jobs, newest first, page by page; workers and
// other organisations are refused.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace place_history {

using pobitest::superuserValue;

// Draws the id first and puts it ahead of the caller's values, so in every statement passed here
// $1 is the new row's id and args start at $2. The id comes back so that later inserts can refer
// to the row.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = superuserValue("select gen_random_uuid()");
  std::vector<std::string> all{id};
  all.insert(all.end(), args.begin(), args.end());
  pobitest::asSuperuser(sql, all);
  return id;
}

// A refusal also comes back as status 200 with an "error" field in the body, so the status check
// holds for refused callers too. A place not asked for goes as JSON null; before and beforeId are
// the day and id of the last visit already seen, null for the first page.
json ask(const pobitest::TestMember& m, json flat, json building, const std::string& kind = "all",
         json before = nullptr, json beforeId = nullptr, int limit = 30) {
  auto r = m.client().rpc("place_history_v1", {{"p_flat", flat}, {"p_building", building}, {"p_kind", kind},
                                               {"p_before", before}, {"p_before_id", beforeId}, {"p_limit", limit}});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json();
}

// Turns each visit into "kind day" in page order, so that one comparison checks kinds, order and
// number. The page must hold visits: indexing a const json by an absent key is undefined, so pass
// no refused answer.
std::vector<std::string> days(const json& page) {
  std::vector<std::string> out;
  for (const json& v : page["visits"]) out.push_back(v["kind"].get<std::string>() + " " + v["day"].get<std::string>());
  return out;
}

// One flat with two cleans and a job, one building with a clean of its own, and a flat of another
// organisation.
struct Place {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  pobitest::TestOrg other = pobitest::makeOrg({"admin"});
  std::string flat, building, otherFlat, cleanA, cleanB, job;

  // The cleans inserted below carry no day of their own; the round they hang on gives them the day
  // and the housekeeper.
  std::string round(const std::string& day, const pobitest::TestMember& who) {
    return made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, $3, $4)",
                {org.id, day, who.id});
  }

  Place() {
    const auto& hannah = org.byRole("worker", 0);
    const auto& harry = org.byRole("worker", 1);
    pobitest::asSuperuser("update public.profiles set full_name = 'Hannah Reed' where id = $1", {hannah.id});
    flat = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {org.id});
    building = made("insert into public.flat_options (id, org_id, kind, label) values ($1, $2, 'building', 'Harbour House')",
                    {org.id});
    otherFlat = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Elsewhere')", {other.id});
    const std::string march1 = round("2026-03-01", hannah), march5 = round("2026-03-05", hannah),
                      feb = round("2026-02-20", harry);
    // The 300 paused seconds are the 5 minutes missing from took_minutes later. Inserted before
    // the older clean and the job, so the newest-first order expected below is not the order of
    // insertion.
    cleanA = made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, occupancy, progress, started_at, "
                  "finished_at, finished_by, paused_seconds, check_verdict) values ($1, $2, $3, $4, 'turnover', 'finished', "
                  "'2026-03-05 09:00Z', '2026-03-05 09:50Z', $5, 300, 'remarks')",
                  {org.id, march5, flat, hannah.id});
    // The spaces around the note are deliberate: first_problem must come back trimmed, as
    // "Limescale".
    made("insert into public.assignment_checklist_items (id, org_id, assignment_flat_id, label, sort_order, status, issue_note) "
         "values ($1, $2, $3, 'Kettle', 1, 'issue', ' Limescale ')",
         {org.id, cleanA});
    // Left without progress, times or finisher, so the only person to be had for it is the
    // round's.
    cleanB = made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4)",
                  {org.id, march1, flat});
    // Set on building_option_id with no flat_id, so it belongs on the building's page alone.
    made("insert into public.assignment_flats (id, org_id, assignment_id, building_option_id) values ($1, $2, $3, $4)",
         {org.id, feb, building});
    // A job holds its own day and handyman and needs no round. With no finish set it counts in
    // jobs, yet leaves last_job null.
    job = made("insert into public.maintenance_jobs (id, org_id, work_date, handyman_id, flat_id, admin_note) "
               "values ($1, $2, '2026-03-03', $3, $4, 'Dripping tap')",
               {org.id, harry.id, flat});
  }
};

TEST(PlaceHistory, OnlyTheOfficeReadsAndOnlyItsOwnPlaces) {
  Place p;
  struct Case {
    const char* what;
    const pobitest::TestMember* who;
    json flat, building;
    const char* error;
  };
  // The worker asks for a real flat of his own organisation, so only his role can refuse him. The
  // other admin has the role but not the flat, and gets the same "gone" as a caller who names no
  // place. The who pointers lead into p, which must outlive the table.
  const std::vector<Case> cases = {
      {"a worker", &p.org.byRole("worker"), p.flat, nullptr, "admin_only"},
      {"another organisation's admin", &p.other.admin(), p.flat, nullptr, "gone"},
      {"a flat of another organisation", &p.org.byRole("manager"), p.otherFlat, nullptr, "gone"},
      {"a building that is a flat", &p.org.admin(), nullptr, p.flat, "gone"},
      {"no place", &p.org.admin(), nullptr, nullptr, "gone"},
  };
  for (const Case& c : cases) {
    const json page = ask(*c.who, c.flat, c.building);
    // An answer without an error reads as "", which matches no case, so a page served by mistake
    // fails here.
    EXPECT_EQ(page.value("error", ""), c.error) << c.what;
    EXPECT_FALSE(page.contains("visits")) << c.what;
  }
}

TEST(PlaceHistory, AFlatsVisitsNewestFirstPagedFilteredAndSummed) {
  Place p;
  const auto& max = p.org.byRole("manager");
  const json first = ask(max, p.flat, nullptr);
  EXPECT_EQ(first["place"], "Rose 4");
  EXPECT_EQ(first["building"], false);
  EXPECT_EQ(days(first), (std::vector<std::string>{"clean 2026-03-05", "job 2026-03-03", "clean 2026-03-01"}))
      << "the building's own clean is not the flat's";
  EXPECT_EQ(first["more"], false);
  const json& done = first["visits"][0];
  EXPECT_EQ(done["person"], "Hannah Reed");
  EXPECT_EQ(done["took_minutes"], 45) << "50 minutes less 5 paused";
  EXPECT_EQ(done["problems"], 1);
  EXPECT_EQ(done["first_problem"], "Limescale");
  EXPECT_EQ(done["needs_work"], true);
  EXPECT_EQ(first["visits"][1]["note"], "Dripping tap");
  EXPECT_EQ(first["visits"][2]["person_id"], p.org.byRole("worker").id) << "not started: the round's housekeeper";
  const json& s = first["summary"];
  // The clean that was never started counts too; last_clean below is the finished one of 5 March.
  EXPECT_EQ(s["cleans"], 2);
  EXPECT_EQ(s["jobs"], 1);
  EXPECT_EQ(s["first_day"], "2026-03-01");
  EXPECT_EQ(s["last_clean"]["day"], "2026-03-05");
  EXPECT_TRUE(s["last_job"].is_null()) << "the job is not finished";

  // Pages of one continue after the last visit shown; only the first page carries the summary.
  const json one = ask(max, p.flat, nullptr, "all", nullptr, nullptr, 1);
  EXPECT_EQ(days(one), std::vector<std::string>{"clean 2026-03-05"});
  EXPECT_EQ(one["more"], true);
  // The place to go on from is a day and an id together, since a day alone need not name one
  // visit.
  const json two = ask(max, p.flat, nullptr, "all", "2026-03-05", p.cleanA, 1);
  EXPECT_EQ(days(two), std::vector<std::string>{"job 2026-03-03"});
  EXPECT_TRUE(two["summary"].is_null());
  // Here the id is a job's: paging goes on from either kind of visit.
  const json three = ask(max, p.flat, nullptr, "all", "2026-03-03", p.job, 1);
  EXPECT_EQ(days(three), std::vector<std::string>{"clean 2026-03-01"});
  // This page is full at its limit of one and still says no more, so the flag tells of a further
  // visit and not of a full page.
  EXPECT_EQ(three["more"], false);

  struct Filter {
    const char* kind;
    std::vector<std::string> days;
  };
  for (const Filter& f : std::vector<Filter>{{"clean", {"clean 2026-03-05", "clean 2026-03-01"}},
                                             {"job", {"job 2026-03-03"}}})
    EXPECT_EQ(days(ask(max, p.flat, nullptr, f.kind)), f.days) << f.kind;

  const json building = ask(p.org.admin(), nullptr, p.building);
  EXPECT_EQ(building["place"], "Harbour House");
  EXPECT_EQ(building["building"], true);
  EXPECT_EQ(days(building), std::vector<std::string>{"clean 2026-02-20"});
}

}  // namespace place_history
