// Ratings are given by the organisation's admins and managers to finished work only, one per work (a
// second replaces the first); the backend decides whose work it was, its place and day, and who reads it.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace ratings_rules {

using pobitest::superuserValue;
using pobitest::TestMember;

std::string newId() { return superuserValue("select gen_random_uuid()"); }
// An empty or non-JSON body gives "", so a call that went through where a refusal was expected
// fails the comparison instead of throwing.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}
// The new id always becomes $1 and the caller's values follow from $2, which every insert below
// counts on.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = newId();
  std::vector<std::string> all{id};
  all.insert(all.end(), args.begin(), args.end());
  pobitest::asSuperuser(sql, all);
  return id;
}
std::string column(const std::string& id, const std::string& col) {
  return superuserValue("select coalesce((select (" + col + ")::text from public.work_ratings where id = $1), '<none>')",
                        {id});
}
std::string ratingsOf(const std::string& where, const std::vector<std::string>& args) {
  return superuserValue("select count(*)::text from public.work_ratings where " + where, args);
}

// One day of work: Ann's round with a finished and an open flat, Bo's finished and open jobs, a job
// nobody did, a done task of Ann's and an open one.
struct Work {
  // The flat ids are those of the round's rows in assignment_flats, not of the flats themselves,
  // because a rating points at the work done.
  std::string flatDone, flatOpen, jobDone, jobOpen, jobNobody, taskDone, taskOpen, otherOrgFlat;
};

// The start is set back by the given minutes and the end is now. Both use the same now() of one
// statement, so the span is exact: 45 minutes stays 45. An unfinished row gets no end, and the
// pause is stored apart without shortening the span.
std::string roundFlat(const std::string& org, const std::string& round, const std::string& flat, bool finished,
                      int minutes, int pausedSeconds) {
  return made(
      "insert into public.assignment_flats (id, org_id, assignment_id, flat_id, progress, started_at, finished_at, "
      "paused_seconds) values ($1, $2, $3, $4, case when $5 = 't' then 'finished' else 'in_progress' end, "
      "now() - make_interval(mins => $6::int), case when $5 = 't' then now() end, $7::int)",
      {org, round, flat, finished ? "t" : "f", std::to_string(minutes), std::to_string(pausedSeconds)});
}

// Every kind of work comes finished and unfinished, so a refusal can be put down to one cause. Ann
// holds the flats and tasks, Bo the jobs.
Work makeWork(const pobitest::TestOrg& org, const pobitest::TestOrg& other, const TestMember& ann,
              const TestMember& bo) {
  Work w;
  const std::string type =
      made("insert into public.flat_options (id, org_id, kind, label, max_minutes) values ($1, $2, 'type', 'Studio', 60)",
           {org.id});
  const std::string rose =
      made("insert into public.flats (id, org_id, name, type_option_id) values ($1, $2, 'Rose 4', $3)", {org.id, type});
  // Mill 2 has no type and so no usual time, unlike Rose 4 with its 60 minutes.
  const std::string mill = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Mill 2')", {org.id});
  const std::string round = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, current_date, $3)",
      {org.id, ann.id});
  w.flatDone = roundFlat(org.id, round, rose, true, 45, 0);
  w.flatOpen = roundFlat(org.id, round, mill, false, 10, 0);
  // An empty handyman is turned into null before the cast, as an empty text is not a valid uuid.
  // The same statement thus also makes the job nobody did.
  const char* job =
      "insert into public.maintenance_jobs (id, org_id, work_date, handyman_id, flat_id, progress) "
      "values ($1, $2, current_date, nullif($3, '')::uuid, $4, $5)";
  w.jobDone = made(job, {org.id, bo.id, mill, "finished"});
  w.jobOpen = made(job, {org.id, bo.id, mill, "in_progress"});
  w.jobNobody = made(job, {org.id, "", mill, "finished"});
  const char* task =
      "insert into public.tasks (id, org_id, title, created_by, status) values ($1, $2, 'Fix the gate', $3, $4)";
  w.taskDone = made(task, {org.id, org.admin().id, "done"});
  w.taskOpen = made(task, {org.id, org.admin().id, "open"});
  // Ann is on both tasks, so the open one can be refused only for its state, and the done one is
  // refused for Bo because he is not on it.
  for (const std::string& t : {w.taskDone, w.taskOpen})
    pobitest::asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                          {t, ann.id, org.id});
  const std::string elsewhere =
      made("insert into public.flats (id, org_id, name) values ($1, $2, 'Elsewhere')", {other.id});
  const std::string otherRound = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, current_date, $3)",
      {other.id, other.admin().id});
  // This flat is finished, so when it is refused in the first organisation the reason is where it
  // belongs and not its progress.
  w.otherOrgFlat = roundFlat(other.id, otherRound, elsewhere, true, 30, 0);
  return w;
}

// This is a full row with no work chosen; each caller fills in one of the three references. The
// worker given here doesn't matter for a flat or a job, where the backend puts in its own, but a
// task needs the real one.
json rating(const std::string& org, int stars) {
  return {{"org_id", org},   {"worker_id", "00000000-0000-0000-0000-000000000000"},
          {"stars", stars},  {"note", nullptr},
          {"assignment_flat_id", nullptr}, {"maintenance_job_id", nullptr}, {"task_id", nullptr}};
}

TEST(RatingsRules, ARatingIsCheckedAndFilledByTheBackend) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);
  const Work w = makeWork(org, other, ann, bo);

  struct Case {
    const char* what;
    const TestMember* by;
    json change;
    const char* code;
  };
  const std::string note301(301, 'x');
  // The codes sort the refusals: RT001 for who is asking, RT002 for work not finished, RT003 for
  // no such work in this organisation, RT004 for a person the work doesn't belong to. 23514 is
  // PostgreSQL's code for a failed check, here on the stars and the note's length.
  const std::vector<Case> refused = {
      {"a worker", &ann, {{"assignment_flat_id", w.flatDone}}, "RT001"},
      {"another organisation's admin", &other.admin(), {{"assignment_flat_id", w.flatDone}}, "RT001"},
      {"a flat still being cleaned", &max, {{"assignment_flat_id", w.flatOpen}}, "RT002"},
      {"a job still open", &max, {{"maintenance_job_id", w.jobOpen}}, "RT002"},
      {"a task not done", &max, {{"task_id", w.taskOpen}, {"worker_id", ann.id}}, "RT002"},
      {"no work at all", &max, json::object(), "RT003"},
      {"another organisation's flat", &max, {{"assignment_flat_id", w.otherOrgFlat}}, "RT003"},
      {"a job nobody did", &max, {{"maintenance_job_id", w.jobNobody}}, "RT004"},
      {"a task share of someone not on it", &max, {{"task_id", w.taskDone}, {"worker_id", bo.id}}, "RT004"},
      {"no stars", &max, {{"assignment_flat_id", w.flatDone}, {"stars", 0}}, "23514"},
      {"six stars", &max, {{"assignment_flat_id", w.flatDone}, {"stars", 6}}, "23514"},
      {"a note over 300 characters", &max, {{"assignment_flat_id", w.flatDone}, {"note", note301}}, "23514"},
  };
  for (const Case& c : refused) {
    json row = rating(org.id, 4);
    // The merge overwrites equal keys, so {"stars", 0} replaces the 4 and everything not named
    // stays as it was.
    row.update(c.change);
    auto r = c.by->client().post("work_ratings", row);
    EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
    // Zero holds for each case only because nothing has been accepted yet, so the refusals have to
    // stay ahead of the first good rating.
    EXPECT_EQ(ratingsOf("org_id = $1", {org.id}), "0") << c.what;
  }

  // Whose work it was, its place and day and the rater come from the backend, not from the call.
  json row = rating(org.id, 4);
  // The call claims Bo as worker, Ann as rater and a false place and day. Only the stars and the
  // note are taken from it, and the note loses its outer spaces.
  row.update({{"assignment_flat_id", w.flatDone}, {"worker_id", bo.id}, {"note", "  Lovely  "},
              {"rated_by", ann.id}, {"place", "Somewhere"}, {"work_date", "2001-01-01"}});
  ASSERT_EQ(max.client().post("work_ratings", row).status, 201);
  const std::string first = superuserValue("select id from public.work_ratings where assignment_flat_id = $1", {w.flatDone});
  EXPECT_EQ(column(first, "worker_id"), ann.id);
  EXPECT_EQ(column(first, "rated_by"), max.id);
  EXPECT_EQ(column(first, "place"), "Rose 4");
  EXPECT_EQ(column(first, "work_date = current_date"), "true");
  EXPECT_EQ(column(first, "note"), "Lovely");

  // A second rating of the same flat, by another rater, replaces the first.
  json again = rating(org.id, 2);
  again["assignment_flat_id"] = w.flatDone;
  ASSERT_EQ(org.admin().client().post("work_ratings", again).status, 201);
  EXPECT_EQ(ratingsOf("assignment_flat_id = $1", {w.flatDone}), "1");
  // Replacing makes a new row and drops the old one, so the first id is dead and the new one must
  // be looked up before the checks that follow.
  EXPECT_EQ(column(first, "id"), "<none>");
  const std::string flatRating = superuserValue("select id from public.work_ratings where assignment_flat_id = $1", {w.flatDone});
  EXPECT_EQ(column(flatRating, "stars"), "2");
  EXPECT_EQ(column(flatRating, "rated_by"), org.admin().id);

  // A job is its handyman's; a task share is the assignee's, one per task and assignee.
  json job = rating(org.id, 5);
  job["maintenance_job_id"] = w.jobDone;
  ASSERT_EQ(max.client().post("work_ratings", job).status, 201);
  EXPECT_EQ(superuserValue("select worker_id::text from public.work_ratings where maintenance_job_id = $1", {w.jobDone}), bo.id);
  json share = rating(org.id, 3);
  // A task can have several assignees, so here the worker in the call says whose share is rated;
  // the backend checks it rather than filling it in.
  share.update({{"task_id", w.taskDone}, {"worker_id", ann.id}});
  ASSERT_EQ(max.client().post("work_ratings", share).status, 201);
  // The same share is sent twice on purpose. Both calls answer 201, and the count below shows that
  // the second took the place of the first.
  ASSERT_EQ(max.client().post("work_ratings", share).status, 201);
  EXPECT_EQ(ratingsOf("task_id = $1 and worker_id = $2", {w.taskDone, ann.id}), "1");
  // A task has no flat here, so its title serves as the place.
  EXPECT_EQ(superuserValue("select place from public.work_ratings where task_id = $1", {w.taskDone}), "Fix the gate");

  // A change keeps the work and its worker; the stars are checked again; only the office changes.
  auto moved = max.client().patch("work_ratings?id=eq." + flatRating,
                                  {{"stars", 5}, {"note", nullptr}, {"worker_id", bo.id},
                                   {"assignment_flat_id", w.flatOpen}, {"org_id", other.id}});
  // The patch is accepted although it names another worker, flat and organisation; those values
  // are dropped without an error, and only reading the row shows it.
  ASSERT_EQ(moved.status, 204) << moved.body;
  EXPECT_EQ(column(flatRating, "stars"), "5");
  EXPECT_EQ(column(flatRating, "worker_id"), ann.id);
  EXPECT_EQ(column(flatRating, "assignment_flat_id"), w.flatDone);
  EXPECT_EQ(column(flatRating, "org_id"), org.id);
  // The rater follows the last change: the admin gave this rating and the manager changed it.
  EXPECT_EQ(column(flatRating, "rated_by"), max.id);
  EXPECT_EQ(code(max.client().patch("work_ratings?id=eq." + flatRating, {{"stars", 9}})), "23514");
  // The call answers 204 even though it changed no row, so the status proves nothing and the stars
  // are read afterwards. The delete below works the same way.
  EXPECT_EQ(ann.client().patch("work_ratings?id=eq." + flatRating, {{"stars", 1}}).status, 204);
  EXPECT_EQ(column(flatRating, "stars"), "5") << "a worker changes nothing";
  EXPECT_EQ(ann.client().del("work_ratings?id=eq." + flatRating).status, 204);
  EXPECT_NE(column(flatRating, "id"), "<none>") << "a worker removes nothing";

  // Reads: the office sees every rating, a worker their own, another organisation nothing.
  EXPECT_EQ(max.client().get("work_ratings?org_id=eq." + org.id).json().size(), 3u);
  // Ann's two are the flat and the task share; Bo's one is the job. Together they make the
  // office's three.
  EXPECT_EQ(ann.client().get("work_ratings").json().size(), 2u);
  EXPECT_EQ(bo.client().get("work_ratings").json().size(), 1u);
  EXPECT_EQ(other.admin().client().get("work_ratings?org_id=eq." + org.id).json().size(), 0u);

  // The summaries follow the same reads.
  auto stats = max.client().get("worker_rating_stats?worker_id=eq." + ann.id);
  ASSERT_EQ(stats.json().size(), 1u) << stats.body;
  const json s = stats.json()[0];
  // The flat counts with its changed 5 stars, not the earlier 2, and the task share with 3, so the
  // average is (5 + 3) / 2 = 4.
  EXPECT_EQ(s.value("total", 0), 2);
  EXPECT_EQ(s.value("s5", 0), 1);
  EXPECT_EQ(s.value("s3", 0), 1);
  // The average may arrive as a JSON string or as a number, and both are accepted.
  EXPECT_NEAR(s["average"].is_string() ? std::stod(s["average"].get<std::string>()) : s["average"].get<double>(), 4.0, 1e-9);
  EXPECT_EQ(bo.client().get("worker_rating_stats?worker_id=eq." + ann.id).json().size(), 0u)
      << "a worker sees only their own summary";
  EXPECT_EQ(other.admin().client().get("worker_rating_stats").json().size(), 0u);

  ASSERT_EQ(max.client().del("work_ratings?id=eq." + flatRating).status, 204);
  EXPECT_EQ(column(flatRating, "id"), "<none>");
}

TEST(RatingsRules, PunctualityCountsFinishedFlatsWithAUsualTime) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);
  const Work w = makeWork(org, other, ann, bo);  // Ann: one finished 45-minute flat of a 60-minute type
  const std::string type = superuserValue("select id from public.flat_options where org_id = $1 and kind = 'type'", {org.id});
  // This must run before the old round is made below; until then the organisation has a single
  // round and the query can give only that one.
  const std::string round = superuserValue("select id from public.daily_assignments where org_id = $1", {org.id});
  // An empty type id becomes null, which makes a flat without a usual time.
  auto flat = [&](const std::string& name, const std::string& typeId) {
    return made("insert into public.flats (id, org_id, name, type_option_id) values ($1, $2, $3, nullif($4, '')::uuid)",
                {org.id, name, typeId});
  };
  roundFlat(org.id, round, flat("Long 1", type), true, 75, 0);          // late
  // The 20 minutes of pause come off before comparing: 75 - 20 = 55, under the 60 of the type, so
  // this flat counts as on time while the one above is late.
  roundFlat(org.id, round, flat("Paused 1", type), true, 75, 20 * 60);  // 55 minutes without the pause
  roundFlat(org.id, round, flat("No type", ""), true, 200, 0);           // no usual time
  roundFlat(org.id, round, flat("Open 1", type), false, 200, 0);         // not finished
  const std::string oldRound = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, current_date - 100, $3)",
      {org.id, ann.id});
  // Its start and end lie around now like the others; only the round's date is 100 days back.
  // Leaving it out therefore shows that the window goes by the day of the round, not by when the
  // flat was finished.
  roundFlat(org.id, oldRound, flat("Old 1", type), true, 300, 0);  // before the window

  const json args = {{"p_worker", ann.id}, {"p_since", superuserValue("select (current_date - 90)::text")}};
  struct Call {
    const char* what;
    const TestMember* by;
    int total, late;
    const char* code;
  };
  // The total of 3 is Rose 4, Long 1 and Paused 1, and the late one is Long 1 with 75 minutes
  // against 60. Another worker is refused, while another organisation's admin gets a row of zeros.
  for (const Call& c : std::vector<Call>{{"the office", &max, 3, 1, ""},
                                         {"the worker themself", &ann, 3, 1, ""},
                                         {"another worker", &bo, 0, 0, "42501"},
                                         {"another organisation's office", &other.admin(), 0, 0, ""}}) {
    auto r = c.by->client().rpc("worker_punctuality", args);
    if (*c.code) {
      EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
      continue;
    }
    ASSERT_EQ(r.status, 200) << c.what << ": " << r.body;
    ASSERT_EQ(r.json().size(), 1u) << c.what;
    // The fallback of -1 keeps a missing field from passing as the zero expected for the other
    // organisation.
    EXPECT_EQ(r.json()[0].value("total", -1), c.total) << c.what;
    EXPECT_EQ(r.json()[0].value("late", -1), c.late) << c.what;
  }
}

}  // namespace ratings_rules
