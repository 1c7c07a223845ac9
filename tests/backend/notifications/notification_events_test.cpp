// The events that are seen in a row written: each reaches exactly its members, with its data, once, and
// each of the conditions of its trigger holds a case of its own.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

#include <functional>
#include <set>

using nlohmann::json;

namespace notification_events {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;
using pobitest::TestOrg;

// Draws the id first and passes it as $1, so the caller's arguments start at $2: with {org.id,
// round, flat} the statement sees the new id, the team, the round and the flat as $1 to $4. Each
// statement given to it must therefore write $1 into the id column. The id is known without a
// returning clause and is handed back for later statements.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = superuserValue("select gen_random_uuid()");
  std::vector<std::string> all{id};
  all.insert(all.end(), args.begin(), args.end());
  asSuperuser(sql, all);
  return id;
}

// "type:mN" of every row of the organisation; a type written twice to one member shows as "type:mN*2".
std::set<std::string> rowsOf(const TestOrg& org) {
  // Grouping by type and member makes a repeated row visible: a second one turns "x:m0" into
  // "x:m0*2", which no longer equals the expected entry. coalesce covers a team without rows,
  // where string_agg gives NULL.
  const std::string list = superuserValue(
      "select coalesce(string_agg(type || ':' || user_id::text || case when n > 1 then '*' || n else '' end, ','), '') "
      "from (select type, user_id, count(*) as n from public.notifications where org_id = $1 group by 1, 2) x",
      {org.id});
  // Cuts the list at its commas. The last entry has none, so end falls back to the size and start
  // then passes it, which ends the loop. An empty list never enters the loop and gives an empty
  // set, the form in which "nobody is told" is compared.
  std::set<std::string> out;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string row = list.substr(start, end - start);
    // Puts the member's position in place of the id, so "task_updated:" followed by the id of
    // members[2] becomes "task_updated:m2". A row for somebody outside the team would keep the raw
    // id and fail the comparison.
    for (size_t i = 0; i < org.members.size(); ++i) {
      const auto at = row.find(org.members[i].id);
      if (at != std::string::npos) row.replace(at, org.members[i].id.size(), "m" + std::to_string(i));
    }
    out.insert(row);
    start = end + 1;
  }
  return out;
}

// Empties the slate for one team only. Cases call it between preparing their rows and the step
// under test, because the preparation can write notifications too.
void clearRows(const TestOrg& org) { asSuperuser("delete from public.notifications where org_id = $1", {org.id}); }

// Every row of the type carries at least these data keys and values.
void expectData(const TestOrg& org, const std::string& type, const json& subset) {
  // Compares two texts of the form "lacking/all": with two rows that both carry the data, each
  // side reads "0/2". The jsonb operator @> asks for containment, so further keys in the data do
  // no harm. With no row of the type both sides read "0/0", so that a row exists at all has to be
  // shown by rowsOf.
  EXPECT_EQ(superuserValue("select count(*) filter (where not data @> $3::jsonb) || '/' || count(*) from "
                           "public.notifications where org_id = $1 and type = $2",
                           {org.id, type, subset.dump()}),
            "0/" + superuserValue("select count(*) from public.notifications where org_id = $1 and type = $2",
                                  {org.id, type}))
      << type << " lacks " << subset.dump() << ": "
      << superuserValue("select string_agg(data::text, ' | ') from public.notifications where org_id = $1 and type = $2",
                        {org.id, type});
}

// The day the running shifts below began, in the organisation's zone ($2): a clock-out counts what is
// left of that day, which in the small hours is not today.
const std::string kShiftDay = "((now() - interval '3 hours 20 minutes') at time zone public.hk_org_zone($2))::date";

// m0 admin, m1 manager, m2 Hannah (housekeeper), m3 Ivo (handyman). Hannah's round has one flat.
struct Team {
  TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  std::string flat, round, place, task, plan;
  // The number is the position in the role list given to makeOrg, the same one that rowsOf prints
  // after the "m".
  const TestMember& m(int i) const { return org.members[static_cast<size_t>(i)]; }

  // Parents are inserted before the rows that point at them: the flat and the round before the
  // place, the task before its assignee. Hannah is the task's only assignee, so a change to it can
  // reach m2 alone. The planned shift belongs to Ivo and is already published. What these inserts
  // wrote is cleared at the end, so each test starts from none.
  Team() {
    flat = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {org.id});
    // The date is today in the organisation's zone, not the database's current_date; around
    // midnight the two can differ by a day.
    round = made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                 "(now() at time zone public.hk_org_zone($2))::date, $3)",
                 {org.id, m(2).id});
    place = made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4)",
                 {org.id, round, flat});
    task = made("insert into public.tasks (id, org_id, title, created_by) values ($1, $2, 'Fix the tap', $3)",
                {org.id, m(1).id});
    asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                {task, m(2).id, org.id});
    plan = made("insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, title, published_at) "
                "values ($1, $2, $3, now() + interval '2 days', now() + interval '2 days 4 hours', 'Harbour', now())",
                {org.id, m(3).id});
    clearRows(org);
  }

  std::string runningShift(int who, const std::string& plannedShift = "") const {
    // Starting 3 hours and 20 minutes ago gives the auto-ended case its "hours" of 3, the whole
    // hours only. kShiftDay uses the same interval, so the two must be changed together. An empty
    // planned shift becomes NULL.
    return made("insert into public.shifts (id, org_id, worker_id, clock_in_at, planned_shift_id) values ($1, $2, $3, "
                "now() - interval '3 hours 20 minutes', nullif($4, '')::uuid)",
                {org.id, m(who).id, plannedShift});
  }
  // The day is a piece of SQL joined into the statement, not a parameter, so callers can pass
  // "current_date + 3" and let the database work it out. The default, kShiftDay, refers to $2,
  // which is why the team's id has to stay the second parameter here.
  std::string job(int who, const std::string& day = kShiftDay) const {
    return made("insert into public.maintenance_jobs (id, org_id, work_date, handyman_id, flat_id) values ($1, $2, " +
                    day + ", $3, $4)",
                {org.id, m(who).id, flat});
  }
};

// An ordinary clock-out: no reason and no mark of an office edit, the two columns that make other
// cases below tell something else.
const std::string kEnd = "update public.shifts set status = 'completed', clock_out_at = now() where id = $1";

// One Team serves all cases, and they run in the order of the table. Rows and states stay behind
// from case to case: a round made in one is used by a later one, and places are finished and
// reopened. Dates such as current_date + 3 or + 9 keep most groups of jobs apart. A case moved,
// removed or given another day can change what the ones after it find.
TEST(NotificationEvents, EachRowWrittenEventReachesItsMembersOnce) {
  Team t;
  const auto& org = t.org;
  // rows is the whole set expected, so one member too many fails just like one missing. With type
  // left empty the data check is skipped; such cases test only who is told, or check the data
  // inside act.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::set<std::string> rows;
    std::string type = "";
    json data = json::object();
  };
  const std::vector<Case> cases{
      {"a task's title changed reaches its assignees",
       [&] { asSuperuser("update public.tasks set title = 'Fix the hot tap' where id = $1", {t.task}); },
       {"task_updated:m2"},
       "task_updated",
       {{"task_id", t.task}, {"task_title", "Fix the hot tap"}}},
      {"a task's due time changed reaches its assignees",
       [&] { asSuperuser("update public.tasks set due_at = now() + interval '1 day' where id = $1", {t.task}); },
       {"task_updated:m2"}},
      {"a task saved unchanged tells nobody",
       [&] { asSuperuser("update public.tasks set title = title, priority = priority where id = $1", {t.task}); },
       {}},
      {"a subtask changed tells nobody",
       [&] {
         // The subtask gets an assignee, Ivo, so there is somebody who could be told. His
         // assignment is cleared away before the title changes, and the silence then comes from
         // the task having a parent.
         const std::string sub = made("insert into public.tasks (id, org_id, title, created_by, parent_task_id) values "
                                      "($1, $2, 'Step', $3, $4)",
                                      {org.id, t.m(1).id, t.task});
         asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                     {sub, t.m(3).id, org.id});
         clearRows(org);
         asSuperuser("update public.tasks set title = 'Step two' where id = $1", {sub});
       },
       {}},
      {"a done task changed tells nobody",
       [&] {
         // Marking the task done happens before the clearing, so it is not judged here. The title
         // changed while done and the reopening after it must both stay silent. The task is open
         // again when the case ends.
         asSuperuser("update public.tasks set status = 'done' where id = $1", {t.task});
         clearRows(org);
         asSuperuser("update public.tasks set title = 'Tap fixed' where id = $1", {t.task});
         asSuperuser("update public.tasks set status = 'open' where id = $1", {t.task});
       },
       {}},
      {"a clock-out with the round's flat open and a planned shift done reaches the office",
       [&] {
         // The shift is linked to the planned one, which adds planned_shift_completed to the row
         // about unfinished work.
         const std::string s = t.runningShift(2, t.plan);
         // The round stands on the shift's day for its clock-out, and back on today's after.
         asSuperuser("update public.daily_assignments set work_date = " + kShiftDay + " where id = $1", {t.round, t.org.id});
         // Ends the shift, makes it active again and ends it a second time. The expected entries
         // carry no "*2", so the second end may not tell the office again. flats_left is 1 because
         // the round's single flat is still open.
         asSuperuser(kEnd, {s});
         asSuperuser("update public.shifts set status = 'active', clock_out_at = null where id = $1", {s});
         asSuperuser(kEnd, {s});
         // Undoes the move of the round. If the test runs at 02:00, the shift began at 22:40 the
         // day before, and the round had to lie on that day to be counted.
         asSuperuser("update public.daily_assignments set work_date = (now() at time zone public.hk_org_zone($2))::date "
                     "where id = $1",
                     {t.round, t.org.id});
       },
       {"shift_left_work_unfinished:m0", "shift_left_work_unfinished:m1", "planned_shift_completed:m0",
        "planned_shift_completed:m1"},
       "shift_left_work_unfinished",
       {{"flats_left", 1}, {"jobs_left", 0}, {"auto", false}, {"worker_id", t.m(2).id}}},
      {"a clock-out with a job open, ended on the worker's own device by the rules for its length",
       [&] {
         // The open job lies on the shift's own day, so it counts as work left. Its assignment is
         // cleared before the shift is ended.
         t.job(3);
         clearRows(org);
         const std::string s = t.runningShift(3);
         // Sent by Ivo's own client, with a reason that marks the end as automatic. He gets one
         // row about himself, and the office gets its own row besides the one about the job left
         // open.
         auto r = t.m(3).client().patch("shifts?id=eq." + s,
                                        {{"status", "completed"}, {"auto_clock_out_reason", "long_shift"}});
         // A fatal assertion inside a lambda leaves only the lambda. The loop goes on to compare
         // the rows and then runs the next case, so one refused request can show up as several
         // failures.
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"shift_auto_ended_you:m3", "shift_auto_ended:m0", "shift_auto_ended:m1", "shift_left_work_unfinished:m0",
        "shift_left_work_unfinished:m1"},
       "shift_auto_ended",
       {{"hours", 3}, {"worker_name", t.m(3).fullName}}},
      {"a shift ended by the app for the position reaches the office",
       [&] {
         // Finishes the job left open by the case before. Otherwise this clock-out would also
         // report unfinished work, and the set would no longer hold the one type under test.
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where org_id = $1",
                     {org.id});
         clearRows(org);
         const std::string s = t.runningShift(3);
         // The reason decides which type is written: 'location_unavailable' gives
         // shift_ended_by_app to the office alone, whereas 'long_shift' above also told the
         // worker.
         asSuperuser("update public.shifts set status = 'completed', clock_out_at = now(), auto_clock_out_reason = "
                     "'location_unavailable' where id = $1",
                     {s});
       },
       {"shift_ended_by_app:m0", "shift_ended_by_app:m1"},
       "shift_ended_by_app",
       {{"reason", "location_unavailable"}, {"worker_name", t.m(3).fullName}}},
      {"a running shift closed by the office's edit is told as a correction only",
       [&] {
         // office_changed_at is set in the same update as the end, which sets it apart from a
         // clock-out. None of the clock-out's rows may then appear.
         const std::string s = t.runningShift(2);
         asSuperuser("update public.shifts set status = 'completed', clock_out_at = now(), office_changed_at = now() "
                     "where id = $1",
                     {s});
       },
       {}},
      {"the office's correction of clocked hours reaches the worker with the times before and after",
       [&] {
         // A finished shift with fixed times in UTC, so the result does not hang on the day the
         // test runs. The edit keeps the start at 08:00 and moves the end from 16:00 to 16:30,
         // hence clock_out_at as the changed field. The manager makes the edit and is named in the
         // data, but only the worker is told.
         const std::string s = made("insert into public.shifts (id, org_id, worker_id, clock_in_at, clock_out_at, "
                                    "status) values ($1, $2, $3, '2026-03-02 08:00+00', '2026-03-02 16:00+00', "
                                    "'completed')",
                                    {org.id, t.m(3).id});
         auto r = t.m(1).client().rpc("edit_shift_v1", {{"p_shift", s},
                                                        {"p_worker", t.m(3).id},
                                                        {"p_clock_in", "2026-03-02T08:00:00Z"},
                                                        {"p_clock_out", "2026-03-02T16:30:00Z"},
                                                        {"p_reason", "Stayed late"}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"pay_hours_changed:m3"},
       "pay_hours_changed",
       {{"action", "changed"},
        {"work_date", "2026-03-02"},
        {"reason", "Stayed late"},
        {"fields", {"clock_out_at"}},
        {"actor_name", t.m(1).fullName}}},
      {"hours changed by approving the worker's request are told as the approval alone",
       [&] {
         const std::string s = made("insert into public.shifts (id, org_id, worker_id, clock_in_at, clock_out_at, "
                                    "status) values ($1, $2, $3, '2026-03-04 08:00+00', '2026-03-04 16:00+00', "
                                    "'completed')",
                                    {org.id, t.m(3).id});
         // The request asks for a start of 07:30 in place of 08:00 and leaves the end alone.
         // Whatever the request itself tells is cleared before the manager decides.
         const std::string req = made("insert into public.shift_edit_requests (id, org_id, shift_id, requested_by, "
                                      "requested_clock_in_at, requested_clock_out_at) values ($1, $2, $3, $4, "
                                      "'2026-03-04 07:30+00', '2026-03-04 16:00+00')",
                                      {org.id, s, t.m(3).id});
         clearRows(org);
         auto r = t.m(1).client().rpc("decide_shift_edit_request", {{"p_request_id", req}, {"p_approve", true}});
         ASSERT_LT(r.status, 300) << r.body;
         // Proves that the approval really changed the hours. Without this, the absence of
         // pay_hours_changed could simply mean that nothing had been changed.
         EXPECT_EQ(superuserValue("select to_char(clock_in_at at time zone 'UTC', 'HH24:MI') from public.shifts "
                                  "where id = $1",
                                  {s}),
                   "07:30");
       },
       {"shift_edit_approved:m3"}},
      {"a shift the office adds and removes is told as added and removed",
       [&] {
         auto r = t.m(1).client().rpc("add_shift_v1", {{"p_worker", t.m(3).id},
                                                       {"p_clock_in", "2026-03-03T08:00:00Z"},
                                                       {"p_clock_out", "2026-03-03T12:00:00Z"}});
         ASSERT_LT(r.status, 300) << r.body;
         // The added shift is checked here, inside the case, because the rows must be cleared
         // before the removal. Both steps write the same type to the same member and differ only
         // in their "action"; left together they would read "*2".
         EXPECT_EQ(rowsOf(org), std::set<std::string>{"pay_hours_changed:m3"});
         expectData(org, "pay_hours_changed", {{"action", "created"}});
         clearRows(org);
         // The id of the new shift is known only from the answer of add_shift_v1, so that answer
         // is read before r is overwritten by the removal.
         const std::string s = r.json()["id"].get<std::string>();
         r = t.m(1).client().rpc("delete_shift_v1", {{"p_shift", s}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"pay_hours_changed:m3"},
       "pay_hours_changed",
       {{"action", "deleted"}}},
      {"a flat finished with lines flagged reaches the office; the round's last flat tells it the round is done",
       [&] {
         // The line is flagged before the flat is finished, because the issues are counted at that
         // moment. The place is the only one in Hannah's round, so finishing it also finishes the
         // round and gives two types at once.
         made("insert into public.assignment_checklist_items (id, org_id, assignment_flat_id, label, status, issue_note) "
              "values ($1, $2, $3, 'Shower', 'issue', 'Drain blocked')",
              {org.id, t.place});
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1",
                     {t.place});
       },
       {"housekeeping_flat_issue:m0", "housekeeping_flat_issue:m1", "housekeeping_day_finished:m0",
        "housekeeping_day_finished:m1"},
       "housekeeping_flat_issue",
       {{"issue_count", 1}, {"flat_name", "Rose 4"}, {"note", "Drain blocked"}, {"assignment_flat_id", t.place}}},
      {"the round reopened and finished again tells of the flat, not of the round again",
       [&] {
         // The flat was left finished by the case before. Reopening it tells the housekeeper, as a
         // later case shows, so that row is cleared before the flat is finished once more. The
         // round has already been told as finished and is not told again.
         asSuperuser("update public.assignment_flats set progress = 'not_started', finished_at = null where id = $1",
                     {t.place});
         clearRows(org);
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1",
                     {t.place});
         // Writes 'finished' over 'finished'. Without a "*2" in the expected rows, this shows that
         // the change of progress counts and not the mere save.
         asSuperuser("update public.assignment_flats set progress = 'finished' where id = $1", {t.place});
       },
       {"housekeeping_flat_issue:m0", "housekeeping_flat_issue:m1"}},
      {"a round finished with a flat still open, and flats finished clean, tell nobody",
       [&] {
         // A second round of Hannah's, for tomorrow, with two places for the same flat. Only one
         // is finished, so the round is not done, and neither place has a flagged line. Both
         // reasons for a row are missing.
         const std::string other = made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) "
                                        "values ($1, $2, current_date + 1, $3)",
                                        {org.id, t.m(2).id});
         const std::string a = made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values "
                                    "($1, $2, $3, $4)",
                                    {org.id, other, t.flat});
         made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4)",
              {org.id, other, t.flat});
         clearRows(org);
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1", {a});
       },
       {}},
      {"a job finished with steps flagged reaches the office",
       [&] {
         // Two steps, of which one is flagged and one done, so issue_count must be 1 and not 2,
         // and the note is the flagged step's. The day lies ahead, which keeps the job clear of
         // the shifts above.
         const std::string j = t.job(3, "current_date + 3");
         made("insert into public.maintenance_job_checklist_items (id, org_id, job_id, label, status, issue_note) "
              "values ($1, $2, $3, 'Boiler', 'issue', 'Needs a part')",
              {org.id, j});
         made("insert into public.maintenance_job_checklist_items (id, org_id, job_id, label, status) values ($1, $2, "
              "$3, 'Tap', 'done')",
              {org.id, j});
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where id = $1", {j});
         // Saves the finished job as finished again; neither of the two types may be written a
         // second time.
         asSuperuser("update public.maintenance_jobs set progress = 'finished' where id = $1", {j});
       },
       {"maintenance_job_issue:m0", "maintenance_job_issue:m1", "maintenance_job_finished:m0",
        "maintenance_job_finished:m1"},
       "maintenance_job_issue",
       {{"issue_count", 1}, {"note", "Needs a part"}, {"flat_name", "Rose 4"}}},
      {"a job finished clean tells of the job only",
       [&] {
         // Without any steps nothing can be flagged, so only the row about the finished job is
         // left.
         const std::string j = t.job(3, "current_date + 3");
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where id = $1", {j});
       },
       {"maintenance_job_finished:m0", "maintenance_job_finished:m1"}},
      {"the handyman's note reaches the office; the same note again or a cleared one tells nobody",
       [&] {
         // Three writes, but one row for each office member: the first text is new, the second is
         // the same, and the third holds only spaces and counts as cleared. A row from either of
         // the last two would show as "*2".
         const std::string j = t.job(3, "current_date + 4");
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set worker_note = 'No key at reception' where id = $1", {j});
         asSuperuser("update public.maintenance_jobs set worker_note = 'No key at reception' where id = $1", {j});
         asSuperuser("update public.maintenance_jobs set worker_note = '  ' where id = $1", {j});
       },
       {"maintenance_job_note:m0", "maintenance_job_note:m1"},
       "maintenance_job_note",
       {{"note", "No key at reception"}, {"flat_name", "Rose 4"}}},
      {"jobs moved to somebody else reach the one who had them, once for the day, counting the unfinished",
       [&] {
         // Three jobs for one day, the third of them finished at once. A single update then hands
         // all three to Hannah. Ivo gets one row for the day with jobs_moved 2, since the finished
         // job is not counted, while Hannah gets one row for each of the two open ones.
         t.job(3, "current_date + 5");
         t.job(3, "current_date + 5");
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where id = $1",
                     {t.job(3, "current_date + 5")});
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set handyman_id = $2 where org_id = $1 and work_date = current_date + 5",
                     {org.id, t.m(2).id});
       },
       {"maintenance_job_updated:m3", "maintenance_job_assigned:m2*2"},
       "maintenance_job_updated",
       {{"jobs_moved", 2}}},
      {"a job moved to another day reaches its handyman; a finished one's, nobody",
       [&] {
         // Moving a finished job is judged inside the case, against an empty set. The row that the
         // loop checks afterwards comes from the office's note on the second job, k, because
         // everything before it has been cleared. Both changes, a new day and a new note, fall
         // under building_job_updated.
         const std::string j = t.job(3, "current_date + 6");
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set work_date = work_date + 1 where id = $1", {j});
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where id = $1", {j});
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set work_date = work_date + 1 where id = $1", {j});
         EXPECT_EQ(rowsOf(org), std::set<std::string>{});
         const std::string k = t.job(3, "current_date + 6");
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set admin_note = 'Ring first' where id = $1", {k});
       },
       {"building_job_updated:m3"},
       "building_job_updated",
       {{"flat_name", "Rose 4"}, {"count", 1}}},
      {"the handyman's jobs of a day moved at once are one row that counts them",
       [&] {
         // Two jobs, both moved by one statement. That makes one row with count 2 where two
         // statements would make two changes.
         t.job(3, "current_date + 7");
         t.job(3, "current_date + 7");
         clearRows(org);
         asSuperuser("update public.maintenance_jobs set work_date = work_date + 1 where org_id = $1 "
                     "and work_date = current_date + 7",
                     {org.id});
         // The jobs share a flat, yet the row must not name it: a name is given only when the row
         // stands for a single job. expectData checks only what is present, so a key that must be
         // absent needs this query of its own.
         EXPECT_EQ(superuserValue("select count(*) from public.notifications where org_id = $1 and data ? 'flat_name'",
                                  {org.id}),
                   "0")
             << "no one place stands for two";
       },
       {"building_job_updated:m3"},
       "building_job_updated",
       {{"count", 2}}},
      {"a late checkout set on a flat reaches the handyman of its open job that day",
       [&] {
         // Two jobs for the same flat and day: Ivo's is open, Hannah's finished. Only Ivo still
         // has the work ahead of him, so only he hears of the late checkout.
         t.job(3, "current_date + 9");
         const std::string done = t.job(2, "current_date + 9");
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where id = $1", {done});
         clearRows(org);
         asSuperuser("insert into public.flat_day_status (org_id, flat_id, work_date, late_checkout) values ($1, $2, "
                     "current_date + 9, true)",
                     {org.id, t.flat});
         // late_checkout is written again with the value it has, together with a new eta. The
         // reminder did not change, so no second row may follow.
         asSuperuser("update public.flat_day_status set late_checkout = true, eta = '15:00' where flat_id = $1", {t.flat});
       },
       {"building_job_updated:m3"},
       "building_job_updated",
       {{"reminder", "late_checkout"}, {"reminder_on", true}, {"flat_name", "Rose 4"}, {"count", 1}}},
      {"the reminder taken off is told as taken off; another day's flat tells nobody",
       [&] {
         // Builds on the flat's status left by the case before, where late_checkout was on.
         // Turning it off is told with reminder_on false. Day + 10 has no job for the flat, so the
         // deep cleaning set there finds nobody to tell.
         asSuperuser("update public.flat_day_status set late_checkout = false, deep_cleaning = false "
                     "where flat_id = $1 and work_date = current_date + 9",
                     {t.flat});
         asSuperuser("insert into public.flat_day_status (org_id, flat_id, work_date, deep_cleaning) values ($1, $2, "
                     "current_date + 10, true)",
                     {org.id, t.flat});
       },
       {"building_job_updated:m3"},
       "building_job_updated",
       {{"reminder", "late_checkout"}, {"reminder_on", false}}},
      {"a finished flat opened again reaches its housekeeper, named and counted",
       [&] {
         // Finishes the place first, whatever state it was left in, and clears the rows that this
         // wrote. The step under test is the reopening alone.
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1",
                     {t.place});
         clearRows(org);
         asSuperuser("update public.assignment_flats set progress = 'not_started', finished_at = null where id = $1",
                     {t.place});
       },
       {"housekeeping_day_updated:m2"},
       "housekeeping_day_updated",
       {{"assignment_id", t.round}, {"assignment_flat_id", t.place}, {"flat_name", "Rose 4"}, {"count", 1}}},
      {"her round's flats opened again at once are one row that counts them",
       [&] {
         // The round keeps its two places open when the case ends, and the next two cases need it
         // like that, so the day + 11 must stay the same in all three.
         const std::string round = made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) "
                                        "values ($1, $2, current_date + 11, $3)",
                                        {org.id, t.m(2).id});
         for (int i = 0; i < 2; ++i)
           made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, progress, finished_at) "
                "values ($1, $2, $3, $4, 'finished', now())",
                {org.id, round, t.flat});
         clearRows(org);
         asSuperuser("update public.assignment_flats set progress = 'not_started', finished_at = null "
                     "where assignment_id = $1",
                     {round});
         // Both places were reopened by one statement, so the row counts 2 and must carry neither
         // the flat's name nor the id of a place, even though both places are for the same flat.
         EXPECT_EQ(superuserValue("select count(*) from public.notifications where org_id = $1 "
                                  "and (data ? 'flat_name' or data ? 'assignment_flat_id')",
                                  {org.id}),
                   "0")
             << "no one place stands for two";
       },
       {"housekeeping_day_updated:m2"},
       "housekeeping_day_updated",
       {{"count", 2}}},
      {"a deep cleaning set on a flat reaches the housekeeper whose round that day still has it to do",
       [&] {
         // Ivo gets a round on the same day with the same flat already finished; he must not be
         // told. Hannah's round from the case before has the flat open, in two places, and still
         // the count is 1, because the reminder concerns one flat.
         const std::string done = made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) "
                                       "values ($1, $2, current_date + 11, $3)",
                                       {org.id, t.m(3).id});
         made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, progress, finished_at) values "
              "($1, $2, $3, $4, 'finished', now())",
              {org.id, done, t.flat});
         clearRows(org);
         asSuperuser("insert into public.flat_day_status (org_id, flat_id, work_date, deep_cleaning) values ($1, $2, "
                     "current_date + 11, true)",
                     {org.id, t.flat});
       },
       {"housekeeping_day_updated:m2"},
       "housekeeping_day_updated",
       {{"reminder", "deep_cleaning"}, {"reminder_on", true}, {"flat_name", "Rose 4"}, {"count", 1}}},
      {"the deep cleaning taken off is told to her as taken off",
       [&] {
         // Narrowed to day + 11, as the flat has a status row on other days too. Only Hannah's
         // round still has it to do, so again she alone is told.
         asSuperuser("update public.flat_day_status set deep_cleaning = false where flat_id = $1 "
                     "and work_date = current_date + 11",
                     {t.flat});
       },
       {"housekeeping_day_updated:m2"},
       "housekeeping_day_updated",
       {{"reminder", "deep_cleaning"}, {"reminder_on", false}}},
      {"a shift's to-do line ticked reaches the office; the last one says the checklist is complete",
       [&] {
         // The two lines hang on the planned shift from Team, which is Ivo's; his name is
         // therefore the worker_name in the data.
         const std::string a = made("insert into public.planned_shift_tasks (id, org_id, shift_id, label) values ($1, "
                                    "$2, $3, 'Bins out')",
                                    {org.id, t.plan});
         const std::string b = made("insert into public.planned_shift_tasks (id, org_id, shift_id, label) values ($1, "
                                    "$2, $3, 'Keys back')",
                                    {org.id, t.plan});
         asSuperuser("update public.planned_shift_tasks set done_at = now() where id = $1", {a});
         // Checked between the two ticks, while one of two lines is done. After the clearing these
         // numbers would be gone.
         expectData(org, "planned_shift_task_done",
                    {{"done_count", 1}, {"task_count", 2}, {"all_done", false}, {"task_label", "Bins out"}});
         clearRows(org);
         // Ticks the first line again, which must not be told: the query for distinct titles would
         // otherwise show a second title beside "Checklist complete", and the rows would read
         // "*2".
         asSuperuser("update public.planned_shift_tasks set done_at = now() where id = $1", {a});
         asSuperuser("update public.planned_shift_tasks set done_at = now() where id = $1", {b});
         EXPECT_EQ(superuserValue("select string_agg(distinct title, ',') from public.notifications where org_id = $1",
                                  {org.id}),
                   "Checklist complete");
       },
       {"planned_shift_task_done:m0", "planned_shift_task_done:m1"},
       "planned_shift_task_done",
       {{"planned_shift_id", t.plan}, {"all_done", true}, {"worker_name", t.m(3).fullName}, {"title", "Harbour"}}},
      {"a stock count begun reaches the office once a day per place and counter",
       [&] {
         const std::string loc =
             made("insert into public.stock_locations (id, org_id, name) values ($1, $2, 'Basement')", {org.id});
         const std::string towels =
             made("insert into public.stock_items (id, org_id, name) values ($1, $2, 'Towels')", {org.id});
         const std::string sheets =
             made("insert into public.stock_items (id, org_id, name) values ($1, $2, 'Sheets')", {org.id});
         // One statement writes two counts for the same place by the same member, which makes one
         // row for each office member with item_count 2.
         asSuperuser("insert into public.stock_counts (org_id, location_id, item_id, quantity, counted_by) values "
                     "($1, $2, $3, 4, $5), ($1, $2, $4, 9, $5)",
                     {org.id, loc, towels, sheets, t.m(2).id});
         expectData(org, "stock_counted", {{"item_count", 2}, {"location_name", "Basement"}, {"location_id", loc}});
         // A corrected quantity later the same day adds nothing: the office has already been told
         // of this counter at this place. The data was checked before this line, so the case names
         // no type for the loop.
         asSuperuser("update public.stock_counts set quantity = 5 where location_id = $1", {loc});
       },
       {"stock_counted:m0", "stock_counted:m1"}},
  };
  // Clearing comes before act, so leftovers of the previous case cannot count. The rows are
  // compared first and as a whole; the data is looked at only where the case names a type.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearRows(org);
    c.act();
    EXPECT_EQ(rowsOf(org), c.rows);
    if (!c.type.empty()) expectData(org, c.type, c.data);
  }
}

// Flats leaving a housekeeper's list, by the manager's hand: she alone hears, once per change, in one
// row that names the flat when one left and counts them; nothing that leaves her list as it was, and
// no day already over, tells anyone.
TEST(NotificationEvents, FlatsLeavingHerRoundAreToldToHerAloneOncePerChange) {
  // The blocks below run on the same two rounds and depend on each other: each takes up the places
  // that the one before left. Changes go through the manager's client, so they have a member as
  // their author, whose name the rows carry.
  Team t;
  const auto& org = t.org;
  const auto& manager = t.m(1).client();
  const std::string today = "(now() at time zone public.hk_org_zone($2))::date";
  // The positions serve as short names for the rest of the test: 0 is Rose 4, 1 Quay Loft, 2 Elm
  // Studio and 3 Mill Court 2.
  std::vector<std::string> flats{t.flat};
  for (const char* name : {"Quay Loft", "Elm Studio", "Mill Court 2"})
    flats.push_back(made("insert into public.flats (id, org_id, name) values ($1, $2, $3)", {org.id, name}));
  // The day is SQL joined into the statement, which lets the later blocks write today + " - 2" and
  // today + " + 1". The expression in today uses $2, here the team's id.
  const auto round = [&](int who, const std::string& day) {
    return made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, " + day +
                    ", $3)",
                {org.id, t.m(who).id});
  };
  // The flat's position doubles as its sort_order, so the places of a round have different orders
  // without a further argument.
  const auto place = [&](const std::string& inRound, size_t flat) {
    return made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, sort_order) values ($1, $2, $3, "
                "$4, $5)",
                {org.id, inRound, flats[flat], std::to_string(flat)});
  };
  // Hannah's round of today holds Rose 4 (Team's), Quay Loft and Elm Studio; Ivo's holds Mill Court 2.
  const std::string quay = place(t.round, 1);
  place(t.round, 2);
  const std::string ivos = round(3, today);
  place(ivos, 3);
  // Expects one row at most: the subquery fails in the database if the member has two. With none
  // it gives a JSON null, on which value() throws, so rowsOf is compared before this is read.
  const auto rowOf = [&](const std::string& who) {
    return json::parse(superuserValue(
        "select coalesce((select data from public.notifications where org_id = $1 and user_id = $2 "
        "and type = 'housekeeping_day_updated'), 'null'::jsonb)::text",
        {org.id, who}));
  };
  // The assertion leaves only this lambda, so a refused request is reported and the block still
  // goes on to its comparisons.
  const auto ok = [](const pobitest::HttpResponse& r) { ASSERT_LT(r.status, 300) << r.body; };
  // The same day as the SQL in today, but as text, for the procedure's argument and for the
  // comparison with work_date. It takes the team's id as $1, hence the separate expression.
  const std::string todayText = superuserValue("select (now() at time zone public.hk_org_zone($1))::date::text", {org.id});

  {
    SCOPED_TRACE("one flat removed from her round");
    clearRows(org);
    // Takes Quay Loft out of a round of three. One flat left, so the row names it and counts 1.
    ok(manager.del("assignment_flats?id=eq." + quay));
    EXPECT_EQ(rowsOf(org), (std::set<std::string>{"housekeeping_day_updated:m2"}));
    const json data = rowOf(t.m(2).id);
    EXPECT_EQ(data.value("assignment_id", ""), t.round);
    EXPECT_EQ(data.value("flat_name", ""), "Quay Loft");
    EXPECT_EQ(data.value("removed", false), true);
    EXPECT_EQ(data.value("count", 0), 1);
    EXPECT_EQ(data.value("actor_name", ""), t.m(1).fullName);
    EXPECT_EQ(data.value("work_date", ""), todayText);
  }
  {
    SCOPED_TRACE("several flats of the day cleared at once: one row each, counting hers");
    clearRows(org);
    // Three flats in one call, but they lie in two rounds: Rose 4 and Elm Studio in Hannah's, Mill
    // Court 2 in Ivo's. Hers therefore counts 2 without a name, and his names the single flat.
    // Both rounds are empty afterwards.
    ok(manager.rpc("clear_places_v1", {{"p_day", todayText},
                                       {"p_flat_ids", json::array({flats[0], flats[2], flats[3]})}}));
    EXPECT_EQ(rowsOf(org), (std::set<std::string>{"housekeeping_day_updated:m2", "housekeeping_day_updated:m3"}));
    const json hers = rowOf(t.m(2).id);
    EXPECT_EQ(hers.value("count", 0), 2);
    EXPECT_FALSE(hers.contains("flat_name")) << "no one flat stands for two";
    EXPECT_EQ(hers.value("removed", false), true);
    EXPECT_EQ(rowOf(t.m(3).id).value("flat_name", ""), "Mill Court 2");
  }
  {
    SCOPED_TRACE("her round handed to Ivo");
    // Fills the emptied round with two flats again, so the hand-over has something to take from
    // her. Only she gets this type of row; Ivo, who receives the flats, does not.
    place(t.round, 0);
    place(t.round, 1);
    clearRows(org);
    ok(manager.rpc("reassign_day_v2", {{"p_assignment", t.round}, {"p_to", t.m(3).id}}));
    EXPECT_EQ(rowsOf(org), (std::set<std::string>{"housekeeping_day_updated:m2"}));
    EXPECT_EQ(rowOf(t.m(2).id).value("count", 0), 2);
  }
  {
    SCOPED_TRACE("nothing left anybody's list");
    // The round is still used as Hannah's after the hand-over. Elm Studio goes into it so that the
    // calls below have a place of hers to act on.
    const std::string kept = place(t.round, 2);
    clearRows(org);
    // Four calls that take nothing away: a delete that matches no place, a new order, a note on
    // the place, and her round handed to herself. They share one check at the end, which must find
    // no row of any type.
    ok(manager.del("assignment_flats?id=eq." + superuserValue("select gen_random_uuid()::text")));
    ok(manager.rpc("reorder_assignment_flats", {{"flat_ids", json::array({kept})}}));
    ok(manager.patch("assignment_flats?id=eq." + kept, {{"admin_note", "Keys at the desk"}}));
    ok(manager.rpc("reassign_day_v2", {{"p_assignment", t.round}, {"p_to", t.m(2).id}}));
    EXPECT_EQ(rowsOf(org), std::set<std::string>{});
  }
  {
    SCOPED_TRACE("her round removed whole");
    // Joins Elm Studio, kept from the block before, so the round holds two flats when it is
    // deleted. The count of 2 shows that the places which go with their round are told in one row.
    // The data still names the round, although it no longer exists.
    place(t.round, 3);
    clearRows(org);
    ok(manager.del("daily_assignments?id=eq." + t.round));
    EXPECT_EQ(rowsOf(org), (std::set<std::string>{"housekeeping_day_updated:m2"}));
    const json data = rowOf(t.m(2).id);
    EXPECT_EQ(data.value("count", 0), 2);
    EXPECT_EQ(data.value("assignment_id", ""), t.round);
  }
  {
    SCOPED_TRACE("a day already over");
    // Two days back and not one, so the day is over by a clear margin. First the place and then
    // the whole round are deleted, the two ways of losing flats that were told above; here both
    // stay silent.
    const std::string past = round(2, today + " - 2");
    const std::string gone = place(past, 1);
    clearRows(org);
    ok(manager.del("assignment_flats?id=eq." + gone));
    ok(manager.del("daily_assignments?id=eq." + past));
    EXPECT_EQ(rowsOf(org), std::set<std::string>{});
  }
  {
    SCOPED_TRACE("her account deleted: her rounds go with it, told to nobody");
    // The round lies ahead, on tomorrow, so the silence cannot come from the rule about days
    // already over.
    const std::string mine = round(2, today + " + 1");
    place(mine, 0);
    place(mine, 1);
    clearRows(org);
    // This block has to stay last, because Hannah is gone after it. The count of 0 confirms that
    // her round really went with the account, so the empty set is not merely the sign of a delete
    // that did nothing.
    asSuperuser("delete from auth.users where id = $1", {t.m(2).id});
    EXPECT_EQ(superuserValue("select count(*) from public.daily_assignments where id = $1", {mine}), "0");
    EXPECT_EQ(rowsOf(org), std::set<std::string>{});
  }
}

// The office member who finishes the flat is not told, nor a member who muted the category or turned
// notifications off; the rows are worded in each member's language.
TEST(NotificationEvents, TheActorAndEachMembersSettingsAreLeftOut) {
  // The admin, m0, has the settings changed throughout, and the manager, m1, is the one to compare
  // with.
  Team t;
  made("insert into public.assignment_checklist_items (id, org_id, assignment_flat_id, label, status) values ($1, $2, "
       "$3, 'Shower', 'issue')",
       {t.org.id, t.place});
  asSuperuser("update public.profiles set language = 'de' where id = $1", {t.m(0).id});
  // The manager finishes the flat through the API and so is its actor: both rows go to the admin
  // alone. Finishing it as superuser, as the table further down does, names no member, and the
  // manager is told as well.
  auto r = t.m(1).client().patch("assignment_flats?id=eq." + t.place, {{"progress", "finished"}});
  ASSERT_LT(r.status, 300) << r.body;
  EXPECT_EQ(rowsOf(t.org), (std::set<std::string>{"housekeeping_flat_issue:m0", "housekeeping_day_finished:m0"}));
  // Only one row of this type exists, the admin's, so the query needs no member. The title is
  // compared with the stored German text and not with a literal, which lets the wording change
  // without breaking the test.
  EXPECT_EQ(superuserValue("select title from public.notifications where org_id = $1 and type = 'housekeeping_flat_issue'",
                           {t.org.id}),
            superuserValue("select text from pobi_meta.notif_texts where locale = 'de' and key = 'notifFlatIssueTitle'"));

  struct Case {
    const char* what;
    json mute;
    bool on;
    std::set<std::string> rows;
  };
  // The first row is the baseline with both members told. Muting another category must give the
  // same result, which shows that the category is compared and not just whether something is
  // muted. The round was told as finished before the table began, so that type no longer appears.
  const std::vector<Case> cases{
      {"nothing muted", json::array(), true, {"housekeeping_flat_issue:m0", "housekeeping_flat_issue:m1"}},
      {"housekeeping muted", json::array({"housekeeping"}), true, {"housekeeping_flat_issue:m1"}},
      {"another category muted", json::array({"time_clock"}), true,
       {"housekeeping_flat_issue:m0", "housekeeping_flat_issue:m1"}},
      {"notifications off", json::array(), false, {"housekeeping_flat_issue:m1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings are written in each case, even when they only restore the default, so a mute
    // from the row before cannot carry over.
    ASSERT_LT(t.m(0).client().rpc("set_push_muted_v1", {{"p_muted", c.mute}}).status, 300);
    ASSERT_LT(t.m(0).client().rpc("set_push_enabled_v1", {{"p_on", c.on}}).status, 300);
    // The flat must be reopened before it can be finished again, since only the change to
    // 'finished' is told. The reopening tells Hannah, and clearing after it removes her row.
    asSuperuser("update public.assignment_flats set progress = 'not_started', finished_at = null where id = $1",
                {t.place});
    clearRows(t.org);
    asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1",
                {t.place});
    EXPECT_EQ(rowsOf(t.org), c.rows);
  }
}

// Hannah's own positions: she is told when she reaches a flat of her round still to do and when, her
// flats done, she has left the last one with the shift still running; each once.
TEST(NotificationEvents, HannahsPositionsTellHerOfTheFlatAndOfLeavingTheLastOne) {
  // The positions form one walk and one shift, and each case continues from the last. A degree of
  // latitude is about 111 km, so the distances can be read from the numbers: 0.009 is about a
  // kilometre and 0.0001 about 11 metres.
  Team t;
  const TestMember& hannah = t.m(2);
  asSuperuser("update public.flats set address_lat = 51.5, address_lng = -0.12 where id = $1", {t.flat});
  const std::string shift = t.runningShift(2);
  // A second flat, about 1.1 km south of Rose 4 and finished an hour ago. It lets a position fall
  // on a flat of her round that has nothing left to do.
  const std::string lily = made("insert into public.flats (id, org_id, name, address_lat, address_lng) values ($1, $2, "
                                "'Lily 2', 51.49, -0.12)",
                                {t.org.id});
  made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, progress, finished_at) values ($1, "
       "$2, $3, $4, 'finished', now() - interval '1 hour')",
       {t.org.id, t.round, lily});
  const auto ping = [&](double lat, double lng) {
    // The time comes from the database's clock, one second back, so a difference between the test
    // machine's clock and the server's cannot put the position in the future. to_json gives the
    // time as a quoted JSON string, which parse turns into the value to send.
    const json at = json::parse(superuserValue("select to_json(now() - interval '1 second')::text"));
    // Posted by Hannah's own client on her running shift, so the position passes the same rules as
    // one sent from her device.
    auto r = hannah.client().post("location_pings", {{"org_id", t.org.id}, {"shift_id", shift},
                                                     {"worker_id", hannah.id}, {"lat", lat},
                                                     {"lng", lng}, {"recorded_at", at}});
    ASSERT_EQ(r.status, 201) << r.body;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::set<std::string> rows;
  };
  // In order: about 1 km north of Rose 4, 11 m from Lily 2, then some 33 m from Rose 4, which is
  // the arrival. The return to the flat must be silent because she has been told already. After
  // the flat is finished, 55 m away still counts as being there, about 1 km as having left, and
  // 2.2 km brings no second row.
  const std::vector<Case> cases{
      {"a kilometre off, with her flat still to do", [&] { ping(51.509, -0.12); }, {}},
      {"at a flat of her round finished before she came", [&] { ping(51.4901, -0.12); }, {}},
      {"at her flat",
       [&] {
         ping(51.5003, -0.1201);
         expectData(t.org, "housekeeping_flat_arrived_you", {{"flat_name", "Rose 4"}, {"assignment_flat_id", t.place}});
       },
       {"housekeeping_flat_arrived_you:m2"}},
      {"at her flat again", [&] { ping(51.5, -0.12); }, {}},
      {"her flat finished while she is still there",
       [&] {
         // finished_at is set a minute back, so it lies before the position that follows, which is
         // dated one second back. The rows about the finished flat and round go to the office and
         // are cleared before that position is sent.
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() - interval '1 "
                     "minute' where id = $1",
                     {t.place});
         clearRows(t.org);
         ping(51.5005, -0.12);
       },
       {}},
      {"gone from the last flat with the shift running", [&] { ping(51.509, -0.12); }, {"shift_left_last_flat_you:m2"}},
      {"further away still", [&] { ping(51.52, -0.12); }, {}},
  };
  // The shift and the positions are kept from case to case and only the notifications are cleared,
  // so "once" is tested across the whole walk and not within a single step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearRows(t.org);
    c.act();
    EXPECT_EQ(rowsOf(t.org), c.rows);
  }
}

}  // namespace notification_events
