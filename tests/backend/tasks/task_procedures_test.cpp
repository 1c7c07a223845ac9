// Each condition of the task procedures' checks and filters, one row of a table each: who may write
// a task and name whom on it, whom a nudge reaches, and when a repeating rule runs next.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace task_procedures {

using pobitest::superuserValue;

// The id is drawn before the task exists and handed to the procedure as p_id, so a test that
// expects a refusal still knows which id to look for afterwards and can count zero rows under it.
std::string newId() { return superuserValue("select gen_random_uuid()::text"); }

// Runs one statement that must return exactly one row, since exec_params1 throws on none or
// several, and gives back its first column as text. The commit is what lets the requests made
// through client() see the row: they run on other connections, and a pqxx::work destroyed without
// a commit is rolled back.
std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  // A null gets a text of its own so that it cannot be taken for an empty string.
  return row[0].is_null() ? "<null>" : row[0].c_str();
}

// Only the id, the people and the title vary; the rest are plain values with no dates, no places
// and no flags. A refusal in a table row therefore comes from who is named or who is calling. The
// names of the arguments are part of the call, so a change to the procedure's parameters has to be
// followed here.
json createArgs(const std::string& id, const json& assignees, const json& watchers, const std::string& title) {
  // Empty lists are spelled json::array() because empty braces do not give a JSON array, and a
  // bare nullptr is sent as null.
  return {{"p_id", id},           {"p_title", title},          {"p_description", nullptr},
          {"p_assignees", assignees}, {"p_start", nullptr},    {"p_due", nullptr},
          {"p_subtasks", json::array()}, {"p_recurrence", nullptr}, {"p_places", json::array()},
          {"p_permission", false}, {"p_priority", "medium"},  {"p_photo", false},
          {"p_mandatory", false},  {"p_categories", json::array()}, {"p_watchers", watchers}};
}

// Built on createArgs so that both calls carry the same people and title. An edit is sent without
// p_subtasks and p_recurrence and takes its steps as p_steps instead.
json updateArgs(const std::string& id, const json& assignees, const json& watchers, const std::string& title) {
  json args = createArgs(id, assignees, watchers, title);
  args.erase("p_subtasks");
  args.erase("p_recurrence");
  args["p_steps"] = json::array();
  return args;
}

// A team with an admin, a manager, two workers, a member who left and a member of another team.
struct Team {
  // The references below point into org and other, and members are initialised in the order they
  // are declared, so these two must stay first. For the same reason a copied Team would still
  // refer to the members of the one it was copied from.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  // The stranger is an active worker in a team of her own, so what a refusal shows is the team and
  // not her membership.
  pobitest::TestOrg other = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& admin = org.admin();
  const pobitest::TestMember& manager = org.byRole("manager");
  // The second argument picks among the three workers made above, counted from zero.
  const pobitest::TestMember& ann = org.byRole("worker", 0);
  const pobitest::TestMember& ben = org.byRole("worker", 1);
  const pobitest::TestMember& gone = org.byRole("worker", 2);
  const pobitest::TestMember& stranger = other.byRole("worker");

  // The membership row stays and only its active flag is turned off. The member who left is still
  // known to the team, so the tests depend on that flag being looked at and not on a row being
  // absent.
  Team() {
    pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                          {org.id, gone.id});
  }

  // A task of the manager's for the given assignees, made through the procedure.
  std::string task(const std::vector<std::string>& assignees) const {
    const std::string id = newId();
    auto r = manager.client().rpc("create_task_v1", createArgs(id, assignees, json::array(), "Mop the stairs"));
    // An exception and not an ASSERT, which gtest allows only in functions returning void. It ends
    // the test, so no row runs on a task that was never made.
    if (r.status != 200) throw std::runtime_error("create_task_v1: " + r.body);
    return id;
  }
};

// Rows either create under a fresh id or edit the one shared task, and after each refusal the
// shared task is read back. The rows can share a team because a refused call must leave nothing
// behind, and the one accepted call writes a task of its own.
TEST(TaskProcedures, OnlyActiveMembersOfTheTeamAreNamedOnATaskAndARefusalWritesNothing) {
  Team t;
  // This is the state that each refused row must leave in place: ann assigned, ben watching, the
  // first title. The watcher is inserted directly because task() passes none.
  const std::string kept = t.task({t.ann.id});
  pobitest::asSuperuser("insert into public.task_watchers (task_id, user_id, org_id) values ($1, $2, $3)",
                        {kept, t.ben.id, t.org.id});
  // The valid assignee for rows whose fault lies in the watchers or in the caller.
  const json ann = json::array({t.ann.id});
  struct Case {
    const char* what;
    // A reference to a member held by the Team above, which has to outlive the table.
    const pobitest::TestMember& by;
    bool create;
    json assignees;
    json watchers;
    // 400 answers a wrong person named on the task, 403 a caller who may not write one. The
    // worker's edit is refused although she is the task's own assignee, and one wrong name refuses
    // the whole call: the first row also names ann, who would be fine alone.
    int status;
  } cases[] = {
      {"a new task for a member who left", t.manager, true, json::array({t.ann.id, t.gone.id}), json::array(), 400},
      {"a new task watched by a member who left", t.manager, true, ann, json::array({t.gone.id}), 400},
      {"a new task for another team's member", t.manager, true, json::array({t.stranger.id}), json::array(), 400},
      {"a new task watched by another team's member", t.manager, true, ann, json::array({t.stranger.id}), 400},
      {"a new task with nobody on it", t.manager, true, json::array(), json::array(), 400},
      {"a new task written by a worker", t.ann, true, ann, json::array(), 403},
      {"an edit naming a member who left", t.manager, false, json::array({t.gone.id}), json::array({t.ben.id}), 400},
      {"an edit watched by a member who left", t.manager, false, ann, json::array({t.ben.id, t.gone.id}), 400},
      {"an edit watched by another team's member", t.manager, false, ann, json::array({t.stranger.id}), 400},
      {"an edit by a worker", t.ann, false, ann, json::array(), 403},
      {"a new task for active members", t.admin, true, json::array({t.ann.id, t.ben.id}), json::array({t.manager.id}), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = c.create ? newId() : kept;
    // The title "Changed" differs from the one the shared task was made with, so an edit that was
    // refused only after writing the title would show below.
    auto r = c.create ? c.by.client().rpc("create_task_v1", createArgs(id, c.assignees, c.watchers, "Changed"))
                      : c.by.client().rpc("update_task_v1", updateArgs(id, c.assignees, c.watchers, "Changed"));
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.status == 200) {
      // The 2 belongs to the single accepted row, which names ann and ben. Another accepted row
      // with a different number of assignees would need its own count.
      EXPECT_EQ(superuserValue("select count(*) from public.task_assignees where task_id = $1", {id}), "2");
      continue;
    }
    // Meant for creates only: in an edit the id is that of the shared task, which does exist.
    if (c.create) EXPECT_EQ(superuserValue("select count(*) from public.tasks where id = $1", {id}), "0");
    // The task edited keeps its title, its assignee and its watcher.
    EXPECT_EQ(superuserValue("select title from public.tasks where id = $1", {kept}), "Mop the stairs");
    // Joining the ids checks in one comparison that nobody was added and nobody dropped. No order
    // is given because one id is expected; a second would show up after a comma.
    EXPECT_EQ(superuserValue("select string_agg(profile_id::text, ',') from public.task_assignees where task_id = $1",
                             {kept}),
              t.ann.id);
    EXPECT_EQ(superuserValue("select string_agg(user_id::text, ',') from public.task_watchers where task_id = $1", {kept}),
              t.ben.id);
  }
}

// Each row nudges one task and is checked twice, by the counts in the answer and by the nudges
// recorded in the table. Either alone could be right while the other is wrong.
TEST(TaskProcedures, ANudgeReachesOnlyActiveAssigneesWhoHaveNotMarkedTheirPartOfAnOpenTask) {
  Team t;
  // Team::task writes as the manager of the first team, so the other team's task is made here by
  // its own admin. The lambda runs at once and throws if the task cannot be made.
  const std::string theirs = [&] {
    const std::string id = newId();
    auto r = t.other.admin().client().rpc("create_task_v1",
                                          createArgs(id, json::array({t.stranger.id}), json::array(), "Theirs"));
    if (r.status != 200) throw std::runtime_error(r.body);
    return id;
  }();
  // Starts from a task with ann on it and her part unmarked, which a nudge would reach. The
  // archived row passes "open", so the archive date is the only thing that can hold that nudge
  // back.
  auto withStatus = [&](const char* status, bool archived) {
    const std::string id = t.task({t.ann.id});
    pobitest::asSuperuser("update public.tasks set status = $2, archived_at = case when $3 then now() end where id = $1",
                          {id, status, archived ? "true" : "false"});
    return id;
  };
  // Ann's part is marked and ben's is not, so the expected count is 1 and the one reached is ben.
  const std::string halfMarked = t.task({t.ann.id, t.ben.id});
  pobitest::asSuperuser("update public.task_assignees set marked_done_at = now() where task_id = $1 and profile_id = $2",
                        {halfMarked, t.ann.id});
  // The member who left is added to the table directly, as create_task_v1 would refuse him. Ann
  // stays on the task to show that the others are still reached.
  const std::string withGone = t.task({t.ann.id});
  pobitest::asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                        {withGone, t.gone.id, t.org.id});
  // The step has an active assignee with an unmarked part and is open, so only its parent_task_id
  // keeps ben from being nudged.
  const std::string step = committed("insert into public.tasks (org_id, title, created_by, parent_task_id, status) "
                                     "values ($1, 'Step', $2, $3, 'open') returning id::text",
                                     {t.org.id, t.manager.id, withGone});
  pobitest::asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                        {step, t.ben.id, t.org.id});
  // The admin gave this nudge and the row below nudges as the manager, so a recent nudge counts
  // whoever gave it. With the one of 61 minutes ago it brackets the waiting time: 59 minutes is
  // held back and 61 is let through.
  const std::string nudgedLately = t.task({t.ann.id});
  pobitest::asSuperuser("insert into public.task_nudges (org_id, task_id, user_id, nudged_by, created_at) "
                        "values ($1, $2, $3, $4, now() - interval '59 minutes')",
                        {t.org.id, nudgedLately, t.ann.id, t.admin.id});
  const std::string nudgedBefore = t.task({t.ann.id});
  pobitest::asSuperuser("insert into public.task_nudges (org_id, task_id, user_id, nudged_by, created_at) "
                        "values ($1, $2, $3, $4, now() - interval '61 minutes')",
                        {t.org.id, nudgedBefore, t.ann.id, t.admin.id});
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string task;
    int status;
    int nudged;
    // Counts assignees held back by a recent nudge. A task that cannot be nudged at all, such as a
    // done one, adds to neither number: it answers 0 and 0.
    int skipped;
    std::vector<std::string> reached;
  } cases[] = {
      {"one of two assignees marked her part", t.manager, halfMarked, 200, 1, 0, {t.ben.id}},
      {"an assignee who left", t.manager, withGone, 200, 1, 0, {t.ann.id}},
      {"the caller's own part", t.manager, t.task({t.manager.id, t.ben.id}), 200, 1, 0, {t.ben.id}},
      {"a step rather than a task", t.manager, step, 200, 0, 0, {}},
      {"a done task", t.manager, withStatus("done", false), 200, 0, 0, {}},
      {"an archived task", t.manager, withStatus("open", true), 200, 0, 0, {}},
      {"another team's task", t.manager, theirs, 200, 0, 0, {}},
      {"nudged 59 minutes ago", t.manager, nudgedLately, 200, 0, 1, {}},
      {"nudged 61 minutes ago", t.admin, nudgedBefore, 200, 1, 0, {t.ann.id}},
      {"a worker nudging", t.ben, t.task({t.ann.id}), 403, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One task per call, so that the counts belong to this row. Each task also appears in one row
    // only, because a nudge recorded by an earlier row would make a later one skip its assignee.
    auto r = c.by.client().rpc("nudge_tasks", {{"p_task_ids", json::array({c.task})}});
    ASSERT_EQ(r.status, c.status) << r.body;
    if (c.status == 200) {
      // The whole answer is compared, so a further key in it fails the row as well.
      EXPECT_EQ(r.json(), json({{"nudged", c.nudged}, {"skipped", c.skipped}}));
    }
    std::string reached;
    // The query sorts by user id while this list keeps the order written in the row. That makes no
    // difference with one person at most; a row reaching two would have to list them in id order.
    for (const std::string& id : c.reached) reached += (reached.empty() ? "" : ",") + id;
    // The one-minute window leaves out the nudges planted 59 and 61 minutes back. string_agg over
    // no rows gives null, which coalesce turns into the empty text expected for nobody. Refused
    // calls are checked here too.
    EXPECT_EQ(superuserValue("select coalesce(string_agg(user_id::text, ',' order by user_id), '') from "
                             "public.task_nudges where task_id = $1 and created_at > now() - interval '1 minute'",
                             {c.task}),
              reached);
  }
}

// Runs of repeating rules as the backend makes them, each in a transaction of its own that is
// rolled back: the rule's next run, and how many tasks the run made.
TEST(TaskProcedures, ARepeatingRuleMakesItsDueTaskAndMovesToItsNextRunInTheTeamsZone) {
  auto team = pobitest::makeOrg({"admin", "worker", "worker"});
  // byRole("worker") without an index is used below for the worker who is still active. This
  // change is committed outside the rows' transactions and so holds for all of them.
  const std::string gone = team.byRole("worker", 1).id;
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {team.id, gone});
  struct Case {
    const char* what;
    const char* zone;
    const char* freq;
    // Counted in units of freq. For weeks the count starts from the calendar week of the run: 12
    // March 2026 lies in the week of Monday the 9th, so after its last weekday an interval of 2
    // leads to Monday the 23rd. From Monday the 16th, Thursday the 19th is still in the same week
    // and comes first.
    int interval;
    const char* weekdays;  // a Postgres array, or null
    // The time on the wall in the row's zone, while next and now are instants marked as UTC.
    const char* at;
    // For a run that is due this is also the recurrence_run_at expected on the task it makes.
    const char* next;      // the rule's next run before
    const char* now;
    bool active;
    int made;
    const char* after;     // the rule's next run after
    bool forMemberWhoLeft = false;
    // A next run of 28 February does not say that the rule was meant for the 31st. The earlier
    // task's run on 31 January does, and the row then expects 31 March where the 28th alone would
    // suggest 28 March.
    const char* firstRun = nullptr;  // the run of an earlier task the rule made
  } cases[] = {
      {"monthly on the 31st into February", "UTC", "monthly", 1, nullptr, "09:00", "2027-01-31 09:00Z",
       "2027-01-31 09:00Z", true, 1, "2027-02-28 09:00:00+00"},
      {"monthly on the 31st into a leap February", "UTC", "monthly", 1, nullptr, "09:00", "2028-01-31 09:00Z",
       "2028-01-31 09:30Z", true, 1, "2028-02-29 09:00:00+00"},
      {"monthly on the 31st, after February's shorter run", "UTC", "monthly", 1, nullptr, "09:00", "2027-02-28 09:00Z",
       "2027-02-28 09:00Z", true, 1, "2027-03-31 09:00:00+00", false, "2027-01-31 09:00Z"},
      {"monthly on the 31st, on to April's 30th", "UTC", "monthly", 1, nullptr, "09:00", "2027-03-31 09:00Z",
       "2027-03-31 09:00Z", true, 1, "2027-04-30 09:00:00+00", false, "2027-01-31 09:00Z"},
      {"monthly, run at its run", "UTC", "monthly", 1, nullptr, "09:00", "2026-03-15 09:00Z", "2026-03-15 09:00Z", true,
       1, "2026-04-15 09:00:00+00"},
      {"every two months", "UTC", "monthly", 2, nullptr, "09:00", "2026-03-15 09:00Z", "2026-03-15 10:00Z", true, 1,
       "2026-05-15 09:00:00+00"},
      {"missed days are not made up", "UTC", "daily", 1, nullptr, "09:00", "2026-03-01 09:00Z", "2026-03-05 12:00Z",
       true, 1, "2026-03-06 09:00:00+00"},
      {"every third day", "UTC", "daily", 3, nullptr, "09:00", "2026-03-01 09:00Z", "2026-03-01 09:00Z", true, 1,
       "2026-03-04 09:00:00+00"},
      {"not due yet", "UTC", "daily", 1, nullptr, "09:00", "2026-03-01 09:00Z", "2026-03-01 08:59Z", true, 0,
       "2026-03-01 09:00:00+00"},
      {"paused", "UTC", "daily", 1, nullptr, "09:00", "2026-03-01 09:00Z", "2026-03-01 10:00Z", false, 0,
       "2026-03-01 09:00:00+00"},
      // Thursday 12 March 2026; every other week on Monday and Thursday.
      {"fortnightly, past the week's last day", "UTC", "weekly", 2, "{1,4}", "08:00", "2026-03-12 08:00Z",
       "2026-03-12 08:00Z", true, 1, "2026-03-23 08:00:00+00"},
      {"fortnightly, later the same week", "UTC", "weekly", 2, "{1,4}", "08:00", "2026-03-16 08:00Z",
       "2026-03-16 08:00Z", true, 1, "2026-03-19 08:00:00+00"},
      {"weekly without weekdays", "UTC", "weekly", 1, nullptr, "08:00", "2026-03-12 08:00Z", "2026-03-12 08:00Z", true,
       1, "2026-03-19 08:00:00+00"},
      // London moves to summer time on 29 March 2026: 09:00 there is 08:00 UTC.
      {"the team's wall time across the change", "Europe/London", "daily", 1, nullptr, "09:00", "2026-03-28 09:00Z",
       "2026-03-28 09:00Z", true, 1, "2026-03-29 08:00:00+00"},
      {"a rule for a member who left makes the task for nobody", "UTC", "daily", 1, nullptr, "09:00",
       "2026-03-01 09:00Z", "2026-03-01 09:00Z", true, 1, "2026-03-02 09:00:00+00", true},
  };
  // One connection serves all rows. pqxx allows one open transaction on it at a time, so each row
  // must end its own before the next begins.
  auto db = pobitest::superuser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pqxx::work tx(*db);
    // next_run_at is compared as text, and this makes it print with +00 as the expected values do.
    // "set local" lasts until the transaction ends.
    tx.exec("set local timezone = 'UTC'");
    tx.exec_params("update public.org_settings set timezone = $2 where org_id = $1", team.id, c.zone);
    // A null weekday list has to go in as nullopt to become an SQL null. The assignee is kept as
    // text in the template, which is how a rule can go on naming someone who has since left.
    const std::string rule =
        tx.exec_params1("insert into public.task_recurrences (org_id, created_by, freq, interval_n, byweekday, at_time, "
                        "next_run_at, active, template) values ($1, $2, $3, $4, $5::int[], $6::time, $7, $8, "
                        "jsonb_build_object('title', 'Check the boiler', 'assignee_id', $9::text)) returning id::text",
                        team.id, team.admin().id, c.freq, c.interval, c.weekdays ? std::optional<std::string>(c.weekdays)
                                                                                 : std::nullopt,
                        c.at, c.next, c.active, c.forMemberWhoLeft ? gone : team.byRole("worker").id)[0]
            .as<std::string>();
    // Stands in for a task made by an earlier run: it is tied to the rule by recurrence_id and
    // carries the run it was made for.
    if (c.firstRun)
      tx.exec_params("insert into public.tasks (org_id, title, created_by, recurrence_id, recurrence_run_at) "
                     "values ($1, 'Check the boiler', $2, $3, $4)",
                     team.id, team.admin().id, rule, c.firstRun);
    // Called on the same transaction, since no other connection could see the uncommitted rule.
    // The moment is passed in, so the outcome does not hang on the clock, and the team has no
    // other rule that could add to the count.
    EXPECT_EQ(tx.exec_params1("select pobi_meta.run_task_recurrences($1, $2)", team.id, c.now)[0].as<int>(), c.made);
    // For the missed days the run of 1 March is handled on 5 March at 12:00. That day's 09:00 has
    // passed, so the next run is 6 March, and the runs between make no tasks.
    EXPECT_EQ(tx.exec_params1("select next_run_at::text from public.task_recurrences where id = $1", rule)[0].as<std::string>(),
              c.after);
    if (c.made == 1) {
      // The task is looked up by the run it was due for and not by the moment of the call: 1 March
      // in the row about missed days, not 5 March. Grouping gives one row per task and
      // exec_params1 throws unless there is exactly one, so a duplicate fails too. The left join
      // keeps a task without assignees, which counts as 0.
      EXPECT_EQ(tx.exec_params1("select concat_ws('|', t.recurrence_run_at = $2::timestamptz, count(a.*)) "
                                "from public.tasks t left join public.task_assignees a on a.task_id = t.id "
                                "where t.recurrence_id = $1 and t.recurrence_run_at = $2::timestamptz "
                                "group by t.id, t.recurrence_run_at",
                                rule, c.next)[0]
                    .as<std::string>(),
                c.forMemberWhoLeft ? "t|0" : "t|1");
    }
    // Drops the rule, its tasks and the zone, so that the next row starts with a team that has no
    // rules.
    tx.abort();
  }
}

// Each row takes a fresh task through the same course: both parts marked, the task awaiting
// approval, approved in some rows, and then the one change under test. What is compared afterwards
// is the marks and the names recorded on the task.
TEST(TaskProcedures, ATaskBackAtWorkIsNoLongerFinishedAndItsPartsAreMarkedAgain) {
  Team t;
  struct Case {
    const char* what;
    bool approveFirst;
    const pobitest::TestMember& by;
    json change;
    const char* marks;  // ann's and ben's parts after: "marked" or "-"
    bool finishKept;    // who finished it stays recorded
  } cases[] = {
      {"the worker unfinishes: her own part", false, t.ann, {{"status", "in_progress"}}, "-|marked", false},
      {"the manager sends it back: every part, the finish kept in its history", false, t.manager,
       {{"status", "follow_up"}, {"follow_up_note", "The mirror"}}, "-|-", true},
      {"the manager reopens a done task: every part", true, t.manager, {{"status", "open"}}, "-|-", false},
      {"the manager moves a done task back to in progress: every part", true, t.manager, {{"status", "in_progress"}},
       "-|-", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string task = t.task({t.ann.id, t.ben.id});
    // The order matters. Ben marks last and so completes the task, which is why the check at the
    // end expects his id as the one who finished it.
    for (const pobitest::TestMember* m : {&t.ann, &t.ben})
      ASSERT_LT(m->client().rpc("mark_task_part", {{"p_task_id", task}, {"p_done", true}}).status, 300);
    // Nobody has set this status; it must have followed from the last part being marked. The rows
    // mean nothing from any other starting point.
    ASSERT_EQ(superuserValue("select status from public.tasks where id = $1", {task}), "awaiting_approval");
    if (c.approveFirst) ASSERT_LT(t.manager.client().patch("tasks?id=eq." + task, {{"status", "done"}}).status, 300);
    // A plain update of the task's row and not a procedure call, so the clearing of marks and
    // names has to follow from the update itself.
    auto r = c.by.client().patch("tasks?id=eq." + task, c.change);
    ASSERT_LT(r.status, 300) << r.body;
    // True sorts above false, so descending order puts ann's part first and ben's second, as the
    // marks in the table are written.
    EXPECT_EQ(superuserValue("select string_agg(case when a.marked_done_at is null then '-' else 'marked' end, '|' "
                             "order by a.profile_id = $2 desc) from public.task_assignees a where a.task_id = $1",
                             {task, t.ann.id}),
              c.marks);
    // concat_ws leaves nulls out, which would shift the names against each other, so each null is
    // turned into a dash first. A task sent back gives ben's id followed by two dashes, the other
    // rows three dashes.
    EXPECT_EQ(superuserValue("select concat_ws('|', coalesce(finished_by::text, '-'), coalesce(approved_by::text, '-'), "
                             "coalesce(completed_by::text, '-')) from public.tasks where id = $1",
                             {task}),
              std::string(c.finishKept ? t.ben.id : "-") + "|-|-")
        << "who approved it is no longer recorded, who finished it only when sent back";
  }
}

// Two rules exist and one of them made ann's task. Reading is tried without a filter, so the
// number of rows that come back is what each person may see.
TEST(TaskProcedures, ATasksPeopleReadTheRuleThatMadeItAndNoOther) {
  Team t;
  // The next run lies a day ahead, so neither rule is due while the test runs. The template names
  // no assignee, which leaves the task as the only tie between a worker and a rule.
  const auto rule = [&](const char* title) {
    return committed("insert into public.task_recurrences (org_id, created_by, freq, interval_n, at_time, next_run_at, "
                     "active, template) values ($1, $2, 'weekly', 1, '09:00', now() + interval '1 day', true, "
                     "jsonb_build_object('title', $3::text)) returning id::text",
                     {t.org.id, t.admin.id, title});
  };
  const std::string boiler = rule("Check the boiler");
  // No task comes from this rule, so its id is not needed. It is there to be missing from what ann
  // reads.
  rule("Count the towels");
  const std::string task = t.task({t.ann.id});
  // Tied directly, because the tasks made by Team::task carry no recurrence.
  pobitest::asSuperuser("update public.tasks set recurrence_id = $2 where id = $1", {task, boiler});
  struct Case {
    const char* what;
    const pobitest::TestMember& who;
    size_t rules;
  } cases[] = {{"the manager reads every rule", t.manager, 2},
               {"its assignee reads the rule of her task", t.ann, 1},
               {"a worker not on it reads none", t.ben, 0},
               {"another team's admin reads none", t.other.admin(), 0}};
  for (const Case& c : cases) {
    // Someone who may read nothing still gets 200 with an empty list, not a refusal, so the size
    // is what tells the rows apart.
    auto r = c.who.client().get("task_recurrences?select=id");
    ASSERT_EQ(r.status, 200) << c.what << ": " << r.body;
    EXPECT_EQ(r.json().size(), c.rules) << c.what;
  }
  // The count of 1 does not say which rule ann was given; the id does.
  EXPECT_EQ(t.ann.client().get("task_recurrences?select=id").json().at(0).value("id", ""), boiler);
  // The rule itself is read back as superuser, because the status of the answer alone would not
  // show whether the row had changed.
  auto write = t.ann.client().patch("task_recurrences?id=eq." + boiler, {{"active", false}});
  EXPECT_EQ(superuserValue("select active::text from public.task_recurrences where id = $1", {boiler}), "true")
      << "reading the rule is not changing it: " << write.body;
}

// Each reader has one tie to the task, so a row that fails points at the tie that was lost.
// Comments are read both on the task and on its step.
TEST(TaskProcedures, ATasksCommentsReachItsPeopleAndTheOfficeOfTheTeamWorkedInOnly) {
  Team t;
  auto extra = pobitest::makeOrg({"worker", "worker", "worker", "worker"});
  // Four more members of the team: the creator, the one named in the task's own column, a
  // bystander, and one who now works in the other team.
  const pobitest::TestMember& creator = extra.byRole("worker", 0);
  const pobitest::TestMember& named = extra.byRole("worker", 1);
  const pobitest::TestMember& bystander = extra.byRole("worker", 2);
  const pobitest::TestMember& away = extra.byRole("worker", 3);
  for (const pobitest::TestMember* m : {&creator, &named, &bystander, &away}) {
    // Joining takes two writes: the membership lets them belong to the team, and org_id on the
    // profile makes it the one they are working in. With the first alone they would still be
    // working in the team they were made in.
    pobitest::addMembership(t.org.id, m->id, "worker");
    pobitest::asSuperuser("update public.profiles set org_id = $2 where id = $1", {m->id, t.org.id});
  }
  // Inserted directly because the creator here is a worker, whom create_task_v1 refuses. The one
  // in assignee_id gets no row in task_assignees, so the column is her only tie.
  const std::string task = committed("insert into public.tasks (org_id, title, created_by, assignee_id) "
                                     "values ($1, 'Paint the hall', $2, $3) returning id::text",
                                     {t.org.id, creator.id, named.id});
  // The step has no assignee or watcher of its own, so those people can reach its comment only
  // through the parent task.
  const std::string step = committed("insert into public.tasks (org_id, title, created_by, parent_task_id) "
                                     "values ($1, 'Buy paint', $2, $3) returning id::text",
                                     {t.org.id, creator.id, task});
  pobitest::asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3), ($1, $4, $3)",
                        {task, t.ann.id, t.org.id, away.id});
  pobitest::asSuperuser("insert into public.task_watchers (task_id, user_id, org_id) values ($1, $2, $3)",
                        {task, t.ben.id, t.org.id});
  // One comment each, written by the manager, which gives the expected sizes of 1 and 0 below.
  for (const std::string& id : {task, step})
    pobitest::asSuperuser("insert into public.task_updates (org_id, task_id, author_id, body) values ($1, $2, $3, 'Note')",
                          {t.org.id, id, t.manager.id});
  // Away now works in the other team, where she is a member too.
  pobitest::addMembership(t.other.id, away.id, "worker");
  // She keeps her membership and her place on the task and changes only the team she works in, so
  // that alone must hide the comments from her.
  pobitest::asSuperuser("update public.profiles set org_id = $2 where id = $1", {away.id, t.other.id});
  struct Case {
    const char* what;
    const pobitest::TestMember& who;
    bool reads;
  } cases[] = {
      {"the manager", t.manager, true},       {"the admin", t.admin, true},
      {"the creator", creator, true},         {"the one in the task's own column", named, true},
      {"an assignee", t.ann, true},           {"a watcher", t.ben, true},
      {"a bystander", bystander, false},      {"another team's admin", t.other.admin(), false},
      {"an assignee working in another team now", away, false},
  };
  for (const Case& c : cases) {
    for (const std::string& id : {task, step}) {
      auto r = c.who.client().get("task_updates?select=id&task_id=eq." + id);
      ASSERT_EQ(r.status, 200) << c.what << ": " << r.body;
      EXPECT_EQ(r.json().size(), c.reads ? 1u : 0u) << c.what << (id == step ? ", the step's" : ", the task's");
    }
  }
  // A closed task takes no more marks.
  pobitest::asSuperuser("update public.tasks set status = 'done' where id = $1", {task});
  // Ann is an active assignee with an unmarked part, which leaves the closed task as the reason
  // for the refusal. Closing it comes after the reads, which were made while it was open.
  auto mark = t.ann.client().rpc("mark_task_part", {{"p_task_id", task}, {"p_done", true}});
  EXPECT_EQ(mark.status, 400) << mark.body;
  EXPECT_EQ(superuserValue("select count(*) from public.task_assignees where task_id = $1 and marked_done_at is not null",
                           {task}),
            "0");
}

}  // namespace task_procedures
