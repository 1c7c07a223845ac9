// Each condition of the maintenance procedures' checks and filters and of the jobs' row rules, one
// row of a table each: who hands a day's jobs on and which jobs go, who writes a job's note, whom a
// nudge reaches, and which jobs each member reads and works on.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace maintenance_procedures {

using pobitest::superuserValue;

// Asks PostgREST to send the changed rows back with a PATCH. Without it the answer carries no rows
// whether or not a job matched, and the progress table at the end could not tell a job that was
// reached from one that was hidden.
const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};

// Runs one statement in a transaction of its own and returns the first column of its row as text.
// exec_params1 throws unless exactly one row comes back, so an insert that wrote nothing stops the
// test here. The commit is needed because requests through the API run on other connections, which
// do not see uncommitted rows. NULL becomes "<null>", which keeps it apart from an empty string.
std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  return row[0].is_null() ? "<null>" : row[0].c_str();
}

// A team with an admin, a manager, two handymen (Hugo and Hank), a housekeeper and a handyman who
// left; another team with a job of its own.
struct Jobs {
  // Members are built in the order they are declared, so both teams must stay above the references
  // and flats that are initialised from them. The index given to byRole tells the four workers
  // apart: 0 is Hugo, 1 Hank, 2 Hannah and 3 the one who leaves.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker", "worker"});
  pobitest::TestOrg other = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& admin = org.admin();
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& hugo = org.byRole("worker", 0);
  const pobitest::TestMember& hank = org.byRole("worker", 1);
  const pobitest::TestMember& hannah = org.byRole("worker", 2);
  const pobitest::TestMember& gone = org.byRole("worker", 3);
  std::string flat = committed("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                               {org.id, "Flat " + pobitest::uniqueSuffix().substr(0, 8)});
  std::string otherFlat = committed("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                                    {other.id, "Flat " + pobitest::uniqueSuffix().substr(0, 8)});

  Jobs() {
    // The flags go into the memberships and the profiles alike, so the two tables agree on each
    // worker's trade. One comparison sets both flags: user_id <> $2 makes Hugo, Hank and the one
    // who leaves handymen, and user_id = $2 makes Hannah alone a housekeeper.
    pobitest::asSuperuser("update public.org_memberships set is_handyman = user_id <> $2, "
                          "is_housekeeper = user_id = $2 where org_id = $1 and role = 'worker'",
                          {org.id, hannah.id});
    pobitest::asSuperuser("update public.profiles set is_handyman = id <> $2, is_housekeeper = id = $2 "
                          "where org_id = $1 and role = 'worker'",
                          {org.id, hannah.id});
  }

  // A job written straight into the table; progress "finished" or "in_progress" when asked.
  std::string job(const std::string& day, const std::optional<std::string>& handyman,
                  const std::string& progress = "not_started", const std::string& note = "") const {
    // Arguments travel as strings, so a missing handyman or note is passed as '' and nullif turns
    // it into NULL. Thus job(day, std::nullopt) gives an unassigned job, and a job without a note
    // has NULL there, not an empty text.
    return committed("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, progress, worker_note) "
                     "values ($1, $2::date, nullif($3, '')::uuid, $4, $5, nullif($6, '')) returning id::text",
                     {org.id, day, handyman.value_or(""), flat, progress, note});
  }
  std::string theirJob(const std::string& day) const {
    // Belongs wholly to the other team: its organisation, its worker and its flat. A case that
    // uses it therefore differs from this team's jobs by the team and not by a half-filled row.
    return committed("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id) "
                     "values ($1, $2::date, $3, $4) returning id::text",
                     {other.id, day, other.byRole("worker").id, otherFlat});
  }
  std::string handymanOf(const std::string& id) const {
    // Read as superuser, so the answer does not depend on what a member may see. An unassigned job
    // reads "nobody", which lets the tables compare plain strings.
    return superuserValue("select coalesce(handyman_id::text, 'nobody') from public.maintenance_jobs where id = $1", {id});
  }
};

// The order of the calls carries this test: first those that must move nothing, then the real
// hand-over from Hugo to Hank, then the one from nobody. Each later expectation relies on the jobs
// still lying where the earlier step left them.
TEST(MaintenanceProcedures, ReassigningADayMovesOnlyThatHandymansUnfinishedJobsOfThatDay) {
  Jobs j;
  const std::string day = "2031-05-12", nextDay = "2031-05-13";
  // Each job differs from the waiting one in a single respect: progress, day, handyman or team. If
  // a condition were dropped from the procedure, the job made for it would move and its row below
  // would fail. The other team's unassigned job matters only for the last call, the one from
  // nobody.
  const std::string waiting = j.job(day, j.hugo.id), running = j.job(day, j.hugo.id, "in_progress"),
                    finished = j.job(day, j.hugo.id, "finished"), tomorrow = j.job(nextDay, j.hugo.id),
                    hanks = j.job(day, j.hank.id), nobodys = j.job(day, std::nullopt), theirs = j.theirJob(day),
                    theirNobodys = committed("insert into public.maintenance_jobs (org_id, work_date, flat_id) "
                                             "values ($1, $2::date, $3) returning id::text",
                                             {j.other.id, day, j.otherFlat});
  // The handymen are taken as json and not as strings so that nullptr can be sent as a JSON null,
  // which stands for the unassigned jobs.
  auto reassign = [&](const pobitest::TestMember& by, const json& from, const json& to) {
    return by.client().rpc("reassign_jobs", {{"p_day", day}, {"p_from", from}, {"p_to", to}});
  };
  // Refused calls move nothing.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {j.org.id, j.gone.id});
  // One reason for refusal per row: two callers without the right to hand on, then two targets
  // that cannot take the jobs. The membership of the one who left was switched off just above, so
  // his row tests an inactive member and not an unknown one.
  struct Refused {
    const char* what;
    const pobitest::TestMember& by;
    std::string to;
  } refused[] = {
      {"a handyman", j.hugo, j.hank.id},
      {"a housekeeper", j.hannah, j.hank.id},
      {"to another team's member", j.manager, j.other.byRole("worker").id},
      {"to a member who left", j.manager, j.gone.id},
  };
  for (const Refused& r : refused) {
    const auto answer = reassign(r.by, j.hugo.id, r.to);
    // Integer division keeps the first digit only, so 400, 403 and 404 all pass. The handyman read
    // back on the next line shows that the refusal came before anything was written.
    EXPECT_EQ(answer.status / 100, 4) << r.what << ": " << answer.body;
    EXPECT_EQ(j.handymanOf(waiting), j.hugo.id) << r.what;
  }

  // Another team's handyman's jobs are not this team's to hand on.
  const auto fromTheirs = reassign(j.manager, j.other.byRole("worker").id, j.hank.id);
  // A foreign handyman as the source is no error: the call succeeds and counts 0 jobs. His job of
  // the same day is checked again in the table below.
  EXPECT_EQ(fromTheirs.status, 200) << fromTheirs.body;
  EXPECT_EQ(fromTheirs.json(), 0);

  const auto moved = reassign(j.manager, j.hugo.id, j.hank.id);
  ASSERT_EQ(moved.status, 200) << moved.body;
  // Two jobs count: the one not started and the one in progress. Hugo's finished job and his job
  // of the next day make up the rest of his four and stay with him.
  EXPECT_EQ(moved.json(), 2);
  struct Row {
    const char* what;
    std::string job;
    std::string handyman;
  } rows[] = {
      {"not started", waiting, j.hank.id},       {"in progress", running, j.hank.id},
      {"finished", finished, j.hugo.id},         {"another day", tomorrow, j.hugo.id},
      {"another handyman's", hanks, j.hank.id},  {"unassigned", nobodys, "nobody"},
      {"another team's", theirs, j.other.byRole("worker").id},
  };
  for (const Row& r : rows) EXPECT_EQ(j.handymanOf(r.job), r.handyman) << r.what;
  // From nobody: the unassigned ones of that day.
  EXPECT_EQ(reassign(j.manager, nullptr, j.hugo.id).json(), 1);
  // The count of 1 covers this team's unassigned job alone. The other team has one on the same
  // day, and it must still belong to nobody, so a null source may not reach across teams.
  EXPECT_EQ(j.handymanOf(nobodys), j.hugo.id);
  EXPECT_EQ(j.handymanOf(theirNobodys), "nobody");
}

TEST(MaintenanceProcedures, AJobsNoteIsWrittenByItsHandymanOrTheOfficeOnly) {
  Jobs j;
  const std::string day = "2031-05-12";
  // The job starts with a note so that a refused call has something to spoil: the old text must
  // still be there after each 403.
  const std::string hugos = j.job(day, j.hugo.id, "in_progress", "Tap washer needed");
  const std::string theirs = j.theirJob(day);
  // The cases run in order on the same job, so each expected note is also the starting point of
  // the next. After the refusals Hugo's text is stored without its outer spaces, the manager's
  // three spaces clear it to NULL, and the admin fills it again. Moving a row means working out
  // the notes after it anew.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string job;
    json note;
    int status;
    const char* after;  // the job's note after the call
  } cases[] = {
      {"another handyman", j.hank, hugos, "Not mine", 403, "Tap washer needed"},
      {"a housekeeper", j.hannah, hugos, "Not mine", 403, "Tap washer needed"},
      {"another team's admin", j.other.admin(), hugos, "Not ours", 403, "Tap washer needed"},
      {"a job of another team", j.manager, theirs, "Ours?", 403, "<null>"},
      {"the handyman himself", j.hugo, hugos, "  Washer fitted  ", 204, "Washer fitted"},
      {"the manager clears it", j.manager, hugos, "   ", 204, "<null>"},
      {"the admin writes one", j.admin, hugos, "Checked", 204, "Checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.by.client().rpc("set_job_worker_note", {{"job_id", c.job}, {"note", c.note}});
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(superuserValue("select worker_note from public.maintenance_jobs where id = $1", {c.job}), c.after);
  }
  // The admin wrote last, so the job must name the admin, although Hugo and the manager wrote to
  // it before.
  EXPECT_EQ(superuserValue("select worker_note_by::text from public.maintenance_jobs where id = $1", {hugos}), j.admin.id);
}

// The answer has two counts. "nudged" is for jobs whose handyman was told, and "skipped" only for
// those held back by the hour. A job that is finished, unassigned, the caller's own or out of
// reach appears in neither, so 0 and 0 is a valid answer with status 200.
TEST(MaintenanceProcedures, ANudgeReachesTheActiveHandymanOfAnUnfinishedJobOnceAnHour) {
  Jobs j;
  const std::string day = "2031-05-12";
  const std::string gonesJob = j.job(day, j.gone.id);
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {j.org.id, j.gone.id});
  // Two separate jobs of Hugo's, because the hour is kept per job: the table nudges him about
  // several others within moments and each still counts 1.
  const std::string nudgedLately = j.job(day, j.hugo.id), nudgedBefore = j.job(day, j.hugo.id);
  // Their handyman works for this team too.
  pobitest::addMembership(j.org.id, j.other.byRole("worker").id, "worker");
  // The old nudges are dated 59 and 61 minutes back, one on each side of the hour. The minutes are
  // passed as text and cast to int in the statement.
  for (const auto& [job, ago] : {std::pair{nudgedLately, "59"}, std::pair{nudgedBefore, "61"}})
    pobitest::asSuperuser("insert into public.nudges (org_id, kind, subject_id, user_id, created_by, created_at) "
                          "values ($1, 'job', $2, $3, $4, now() - make_interval(mins => $5::int))",
                          {j.org.id, job, j.hugo.id, j.manager.id, ago});
  // The other team's worker has just been given a membership here, so his row can fail only on the
  // job's team and not on the handyman being a stranger.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string job;
    int status;
    int nudged;
    int skipped;
  } cases[] = {
      {"a job not started", j.manager, j.job(day, j.hugo.id), 200, 1, 0},
      {"a job in progress", j.manager, j.job(day, j.hugo.id, "in_progress"), 200, 1, 0},
      {"a finished job", j.manager, j.job(day, j.hugo.id, "finished"), 200, 0, 0},
      {"an unassigned job", j.manager, j.job(day, std::nullopt), 200, 0, 0},
      {"the caller's own job", j.manager, j.job(day, j.manager.id), 200, 0, 0},
      {"a handyman who left", j.manager, gonesJob, 200, 0, 0},
      {"another team's job, its handyman here too", j.manager, j.theirJob(day), 200, 0, 0},
      {"nudged 59 minutes ago", j.manager, nudgedLately, 200, 0, 1},
      {"nudged 61 minutes ago", j.admin, nudgedBefore, 200, 1, 0},
      {"a handyman nudging", j.hank, j.job(day, j.hugo.id), 403, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.by.client().rpc("nudge_jobs", {{"p_job_ids", json::array({c.job})}});
    ASSERT_EQ(r.status, c.status) << r.body;
    if (c.status == 200) EXPECT_EQ(r.json(), json({{"nudged", c.nudged}, {"skipped", c.skipped}}));
    // Only rows of the last minute are counted, which leaves out the seeded ones of 59 and 61
    // minutes ago. So the job nudged lately must show 0 new rows and the other one exactly 1.
    EXPECT_EQ(superuserValue("select count(*) from public.nudges where subject_id = $1 and created_at > now() - "
                             "interval '1 minute'",
                             {c.job}),
              std::to_string(c.nudged));
  }
}

TEST(MaintenanceProcedures, EachMemberReadsAndWorksOnlyTheJobsTheRowRulesGiveThem) {
  Jobs j;
  const std::string day = "2031-05-12";
  const std::string hugos = j.job(day, j.hugo.id), hanks = j.job(day, j.hank.id), theirs = j.theirJob(day);
  // Asks for all three jobs by id whoever is reading, so a job absent from the answer was withheld
  // by the row rules and not by the filter. The ids are turned into names to make a failure
  // readable.
  auto reads = [&](const pobitest::TestMember& who) {
    auto r = who.client().get("maintenance_jobs?select=id&id=in.(" + hugos + "," + hanks + "," + theirs + ")&order=id");
    std::string ids;
    for (const auto& row : r.json()) {
      const std::string id = row["id"];
      ids += id == hugos ? "hugo " : id == hanks ? "hank " : "theirs ";
    }
    return ids;
  };
  struct Reader {
    const char* what;
    const pobitest::TestMember& who;
    // The ids are random, so their order differs from run to run; each name is looked up on its
    // own instead. An empty text means that none of the three may be seen.
    std::string sees;  // in id order, so compared as a set below
  } readers[] = {
      {"the manager", j.manager, "hugo hank"}, {"the admin", j.admin, "hugo hank"}, {"Hugo", j.hugo, "hugo"},
      {"a housekeeper", j.hannah, ""},        {"another team's admin", j.other.admin(), "theirs"},
  };
  for (const Reader& r : readers) {
    std::string seen = reads(r.who);
    for (const std::string name : {"hugo", "hank", "theirs"}) {
      const bool expected = r.sees.find(name) != std::string::npos;
      EXPECT_EQ(seen.find(name) != std::string::npos, expected) << r.what << " " << name << ": " << seen;
    }
  }
  // Steps of a job follow the job.
  for (const std::string& job : {hugos, hanks})
    pobitest::asSuperuser("insert into public.maintenance_job_checklist_items (org_id, job_id, label) values ($1, $2, 'Step')",
                          {j.org.id, job});
  // Each of the two jobs has one step, so the counts follow from the jobs read above: Hugo 1,
  // Hannah 0, the manager 2. Where one step is expected, its job_id must be Hugo's as well, since
  // the right count with Hank's step would be wrong.
  struct StepReader {
    const pobitest::TestMember& who;
    const char* what;
    size_t steps;
  } stepReaders[] = {{j.hugo, "Hugo", 1}, {j.hannah, "a housekeeper", 0}, {j.manager, "the manager", 2}};
  for (const StepReader& r : stepReaders) {
    auto rows = r.who.client().get("maintenance_job_checklist_items?select=job_id&job_id=in.(" + hugos + "," + hanks + ")");
    ASSERT_EQ(rows.status, 200) << rows.body;
    EXPECT_EQ(rows.json().size(), r.steps) << r.what;
    for (const auto& row : rows.json())
      if (r.steps == 1) EXPECT_EQ(row["job_id"], hugos) << r.what;
  }

  // Progress: Hugo starts his own job, not Hank's; a housekeeper starts neither.
  struct Write {
    const char* what;
    const pobitest::TestMember& by;
    std::string job;
    bool reached;
  } writes[] = {
      {"Hugo on Hank's job", j.hugo, hanks, false},
      {"a housekeeper on Hugo's job", j.hannah, hugos, false},
      {"another team's admin on Hugo's job", j.other.admin(), hugos, false},
      {"Hugo on his own job", j.hugo, hugos, true},
  };
  for (const Write& w : writes) {
    auto r = w.by.client().patch("maintenance_jobs?id=eq." + w.job + "&select=id", {{"progress", "in_progress"}}, kReturnRow);
    // A PATCH whose filter finds no visible row can still answer 200, with an empty array. Only a
    // returned row proves that the job was reached.
    const bool reached = r.status == 200 && r.json().is_array() && !r.json().empty();
    EXPECT_EQ(reached, w.reached) << w.what << ": " << r.status << " " << r.body;
  }
  EXPECT_EQ(superuserValue("select progress from public.maintenance_jobs where id = $1", {hanks}), "not_started");
  EXPECT_EQ(superuserValue("select progress from public.maintenance_jobs where id = $1", {hugos}), "in_progress");
  // A handyman books, moves and deletes no job.
  j.hugo.client().patch("maintenance_jobs?id=eq." + hugos, {{"work_date", "2031-05-13"}});
  // The answer to the PATCH is not looked at; what counts is the day in the table, which must be
  // the old one. The delete after it is judged the same way, by the row still being there.
  EXPECT_EQ(superuserValue("select work_date::text from public.maintenance_jobs where id = $1", {hugos}), day);
  j.hugo.client().del("maintenance_jobs?id=eq." + hugos);
  EXPECT_EQ(superuserValue("select count(*) from public.maintenance_jobs where id = $1", {hugos}), "1");
  // The id comes from the database and is new, so the refusal cannot stem from a job that already
  // exists.
  auto booked = j.hugo.client().rpc("create_job_v1", {{"p_id", superuserValue("select gen_random_uuid()::text")},
                                                     {"p_work_date", day},
                                                     {"p_flat", j.flat}});
  EXPECT_EQ(booked.status, 403) << booked.body;
}

}  // namespace maintenance_procedures
