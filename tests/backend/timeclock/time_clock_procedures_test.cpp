// Each condition of the time clock's checks, one row of a table each: days in a locked pay period
// (in the organisation's zone) keep their hours, a mandatory task due keeps a worker on the clock,
// a team that asks for a plan lets a worker clock in only within a published plan of theirs, and
// the office writes no hours in the future.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace time_clock_procedures {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Gives the error code in an answer, or "" when there is none. A successful answer may be empty or
// a list, and reading a code from either throws, which is caught and counts as no code. The tables
// can therefore write "" for a call that should succeed.
std::string codeOf(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// Commits, so that shifts and tasks planted here are visible to the workers' own requests. The
// arguments are strings and cannot be null, so statements that need a null pass an empty text and
// turn it into one with nullif.
std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  return row[0].is_null() ? "<null>" : row[0].c_str();
}

// An instant as ISO text, `offset` (a Postgres interval) from `base`.
std::string shifted(const std::string& base, const std::string& offset) {
  // Whatever zone the base is written in, the result is in UTC with whole seconds. From 12:00 UTC,
  // "-61 minutes" gives 10:59 UTC.
  return superuserValue("select to_char(($1::timestamptz + $2::interval) at time zone 'UTC', "
                        "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')",
                        {base, offset});
}

// Ann has a locked day with an unlocked period before it and no period after it, and ben has a
// locked day of his own. The table tries new hours around these days, and the rest tries to change
// hours that are already on the locked one.
TEST(TimeClockProcedures, HoursOnADayOfALockedPayPeriodStayAsTheyWere) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& office = org.admin();
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  // Tokyo is nine hours ahead: 20:00 UTC on the 9th is already the 10th there.
  asSuperuser("update public.org_settings set timezone = 'Asia/Tokyo' where org_id = $1", {org.id});
  // Three days back by Tokyo's calendar, so that hours on the following day also lie in the past
  // and are not refused for being in the future.
  const std::string locked = superuserValue("select ((now() at time zone 'Asia/Tokyo')::date - 3)::text");
  // Start and end are the same date, so each period covers a single day.
  auto period = [&](const std::string& who, const std::string& day, const char* status) {
    asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date, status) "
                "values ($1, $2, $3::date, $3::date, $4)",
                {org.id, who, day, status});
  };
  period(ann.id, locked, "locked");
  // This day does have a period, only not a locked one, unlike the day after the locked day, which
  // has none.
  const std::string unlocked = superuserValue("select ($1::date - 1)::text", {locked});
  period(ann.id, unlocked, "unlocked");
  const std::string bensDay = superuserValue("select ($1::date - 2)::text", {locked});
  period(ben.id, bensDay, "locked");
  // Hours of a local day: from..to in Tokyo time on `day`.
  auto at = [&](const std::string& day, const char* time) {
    // The first "at time zone" reads the date and time as Tokyo's wall clock, the second writes
    // that instant in UTC. 05:00 on the 10th becomes 20:00 on the 9th.
    return superuserValue("select to_char((($1::date + $2::time) at time zone 'Asia/Tokyo') at time zone 'UTC', "
                          "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')",
                          {day, time});
  };
  // The same date as the unlocked period, so the night shift from 22:00 to 02:00 starts on an open
  // day and is refused only for the hours after midnight.
  const std::string dayBefore = superuserValue("select ($1::date - 1)::text", {locked});
  const std::string dayAfter = superuserValue("select ($1::date + 1)::text", {locked});
  auto add = [&](const std::string& who, const std::string& in, const std::string& out) {
    return office.client().rpc("add_shift_v1", {{"p_worker", who}, {"p_clock_in", in}, {"p_clock_out", out}});
  };
  // The rows run in order against the same shifts. Those expected to be added lie on different
  // days, so none is refused for overlapping another.
  struct Case {
    const char* what;
    std::string who;
    std::string in, out;
    const char* code;  // "" when added
  } cases[] = {
      {"within the locked day", ann.id, at(locked, "09:00"), at(locked, "17:00"), "PL001"},
      {"from the day before into the locked day", ann.id, at(dayBefore, "22:00"), at(locked, "02:00"), "PL001"},
      {"the locked day by the team's clock, the day before in UTC", ann.id, at(locked, "05:00"), at(locked, "06:00"),
       "PL001"},
      {"the day after the locked one", ann.id, at(dayAfter, "09:00"), at(dayAfter, "17:00"), ""},
      {"a period not locked", ann.id, at(unlocked, "09:00"), at(unlocked, "12:00"), ""},
      {"another worker's locked day", ann.id, at(bensDay, "09:00"), at(bensDay, "17:00"), ""},
      {"that worker on his locked day", ben.id, at(bensDay, "09:00"), at(bensDay, "17:00"), "PL001"},
  };
  for (const Case& c : cases) {
    auto r = add(c.who, c.in, c.out);
    EXPECT_EQ(codeOf(r), c.code) << c.what << ": " << r.body;
  }
  // Hours already on the locked day are neither moved nor removed, nor joined by a late punch.
  const std::string kept = committed("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                                     "values ($1, $2, $3, $4, 'completed') returning id::text",
                                     {org.id, ann.id, at(locked, "13:00"), at(locked, "14:00")});
  // The new hours are on an open day, but inside the 09:00 to 17:00 shift the table added there.
  // The code expected is still that of the lock, so the day the hours would leave is checked and
  // reported ahead of the overlap.
  auto edit = office.client().rpc("edit_shift_v1", {{"p_shift", kept},
                                                    {"p_worker", ann.id},
                                                    {"p_clock_in", at(dayAfter, "13:00")},
                                                    {"p_clock_out", at(dayAfter, "14:00")}});
  EXPECT_EQ(codeOf(edit), "PL001") << edit.body;
  auto removed = office.client().rpc("delete_shift_v1", {{"p_shift", kept}});
  EXPECT_EQ(codeOf(removed), "PL001") << removed.body;
  // Read back after both refusals: a moved shift would give "f", and a removed one no row at all.
  EXPECT_EQ(superuserValue("select clock_in_at = $2::timestamptz from public.shifts where id = $1",
                           {kept, at(locked, "13:00")}),
            "t");
  // The worker's own insert takes another path than the office's procedures, and the lock has to
  // hold there too. It starts at 15:00, after the shift planted until 14:00.
  auto punch = ann.client().post("shifts", {{"clock_in_at", at(locked, "15:00")}});
  EXPECT_EQ(codeOf(punch), "PL001") << punch.body;
}

// The first two rows keep the worker on the clock, and each later row changes one thing that lets
// her go. Every row gets its own running shift and task and removes them again.
TEST(TimeClockProcedures, AMandatoryTaskDueByTodayKeepsAWorkerOnTheClock) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& manager = org.byRole("manager");
  struct Case {
    const char* what;
    const pobitest::TestMember& who;
    bool mandatory;
    const char* due;      // an interval from now, or null for none
    const char* status;
    bool marked;
    bool archived;
    bool step;
    bool clocksOut;
  } cases[] = {
      {"due an hour ago", worker, true, "-1 hour", "open", false, false, false, false},
      {"due yesterday", worker, true, "-1 day", "in_progress", false, false, false, false},
      {"due tomorrow", worker, true, "1 day", "open", false, false, false, true},
      {"not mandatory", worker, false, "-1 hour", "open", false, false, false, true},
      {"her part marked", worker, true, "-1 hour", "open", true, false, false, true},
      {"awaiting approval", worker, true, "-1 hour", "awaiting_approval", false, false, false, true},
      {"done", worker, true, "-1 hour", "done", false, false, false, true},
      {"archived", worker, true, "-1 hour", "open", false, true, false, true},
      {"without a due time", worker, true, nullptr, "open", false, false, false, true},
      {"a step of a task", worker, true, "-1 hour", "open", false, false, true, true},
      {"a manager's own", manager, true, "-1 hour", "open", false, false, false, true},
  };
  // UTC, so that "an hour ago" is today for the team but for the first minutes of a day.
  asSuperuser("update public.org_settings set timezone = 'UTC' where org_id = $1", {org.id});
  // At 00:30 an hour ago is 23:30 on the day before, so in this stretch the first row is not about
  // a task due today and its outcome is left unchecked. The limit is five minutes past the hour
  // because the rows run a little after this is read.
  const bool earlyInTheDay = superuserValue("select (now() at time zone 'UTC')::time < '01:05'") == "t";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shift = committed("insert into public.shifts (org_id, worker_id, clock_in_at) "
                                        "values ($1, $2, now() - interval '2 hours') returning id::text",
                                        {org.id, c.who.id});
    // An empty text means no parent; nullif turns it into null both in the insert and in the
    // delete at the end.
    const std::string parent = c.step ? committed("insert into public.tasks (org_id, title, created_by) values ($1, "
                                                  "'Parent', $2) returning id::text",
                                                  {org.id, org.admin().id})
                                      : "";
    // Without a due interval the empty text becomes null, and now() plus null is null, so due_at
    // stays unset.
    const std::string task = committed(
        "insert into public.tasks (org_id, title, created_by, mandatory, due_at, status, archived_at, parent_task_id) "
        "values ($1, 'Lock up', $2, $3::boolean, now() + nullif($4, '')::interval, $5, case when $6::boolean then now() end, "
        "nullif($7, '')::uuid) returning id::text",
        {org.id, org.admin().id, c.mandatory ? "true" : "false", c.due ? c.due : "",
         c.status, c.archived ? "true" : "false", parent});
    asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id, marked_done_at) "
                "values ($1, $2, $3, case when $4::boolean then now() end)",
                {task, c.who.id, org.id, c.marked ? "true" : "false"});
    // Clocking out is the worker's own update of the shift's status, so the check has to act on
    // that write.
    auto r = c.who.client().patch("shifts?id=eq." + shift, {{"status", "completed"}});
    // Taken from the shift itself, so that it does not matter how a refusal is reported; the code
    // is compared separately.
    const bool out = superuserValue("select status from public.shifts where id = $1", {shift}) == "completed";
    if (!(earlyInTheDay && std::string(c.what) == "due an hour ago")) {
      EXPECT_EQ(out, c.clocksOut) << r.body;
      if (!c.clocksOut) EXPECT_EQ(codeOf(r), "TK007") << r.body;
    }
    // An overdue mandatory task left behind would keep the same worker on the clock in the
    // following rows. Where there is no parent the array holds a null, which matches no row.
    asSuperuser("delete from public.shifts where id = $1", {shift});
    asSuperuser("delete from public.tasks where id = any (array[$1, nullif($2, '')]::uuid[])", {task, parent});
  }
}

TEST(TimeClockProcedures, ATeamThatAsksForAPlanLetsAWorkerInOnlyWithinAPublishedPlanOfTheirs) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& worker = org.byRole("worker", 0);
  const auto& colleague = org.byRole("worker", 1);
  // With 30 minutes allowed before the start, the rows at 20 and 40 minutes fall on either side of
  // the limit.
  asSuperuser("update public.org_settings set clock_in_needs_plan = true, clock_in_early_minutes = 30 "
              "where org_id = $1",
              {org.id});
  struct Case {
    const char* what;
    const pobitest::TestMember& who;
    // Separate from who clocks in, so that a plan can belong to a colleague.
    std::optional<std::string> planFor;  // whose plan, none for no plan
    // Added to the time of the insert, with the clock-in following moments later. The offsets stay
    // minutes away from the limits so that this delay changes nothing.
    const char* starts;                  // intervals from now
    const char* ends;
    bool published;
    bool clocksIn;
  } cases[] = {
      {"within a published plan", worker, worker.id, "-1 hour", "3 hours", true, true},
      {"20 minutes before the plan starts", worker, worker.id, "20 minutes", "4 hours", true, true},
      {"40 minutes before the plan starts", worker, worker.id, "40 minutes", "4 hours", true, false},
      {"after the plan ended", worker, worker.id, "-4 hours", "-5 minutes", true, false},
      {"a plan not published", worker, worker.id, "-1 hour", "3 hours", false, false},
      {"a colleague's plan", worker, colleague.id, "-1 hour", "3 hours", true, false},
      {"no plan at all", worker, std::nullopt, "-1 hour", "3 hours", true, false},
      {"an admin without a plan", org.admin(), std::nullopt, "-1 hour", "3 hours", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string plan;
    if (c.planFor)
      plan = committed("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, published_at) "
                       "values ($1, $2, now() + $3::interval, now() + $4::interval, case when $5::boolean then now() end) "
                       "returning id::text",
                       {org.id, *c.planFor, c.starts, c.ends, c.published ? "true" : "false"});
    // The worker sends no hours at all. The Prefer header asks for the new row in the answer,
    // which the check on planned_shift_id needs.
    auto r = c.who.client().post("shifts", json::object(), {{"Prefer", "return=representation"}});
    EXPECT_EQ(r.status == 201, c.clocksIn) << r.body;
    // Whatever is wrong with the plan, the worker gets the same code and the same words.
    if (!c.clocksIn) {
      EXPECT_EQ(codeOf(r), "SH005") << r.body;
      EXPECT_EQ(r.json().value("message", ""),
                "You have no scheduled shift right now. Ask your manager to add you to one.")
          << "the words stay as they were";
    }
    // The answer is a list of one row. The admin clocks in without a plan, so there is no link to
    // compare in that row.
    if (c.clocksIn && c.planFor) EXPECT_EQ(r.json()[0]["planned_shift_id"], plan);
    // By team and not by worker, since the admin clocks in too. The shift goes before the plan it
    // refers to, and neither is left to affect the next row.
    asSuperuser("delete from public.shifts where org_id = $1", {org.id});
    if (!plan.empty()) asSuperuser("delete from public.planned_shifts where id = $1", {plan});
  }
}

TEST(TimeClockProcedures, TheOfficeWritesNoHoursInTheFutureAndShiftsMayMeetEndToStart) {
  auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& worker = org.byRole("worker");
  // The clock-out is JSON and not a string so that a row can pass null for a shift still running.
  auto add = [&](const std::string& in, const json& out) {
    return org.byRole("manager").client().rpc("add_shift_v1",
                                              {{"p_worker", worker.id}, {"p_clock_in", in}, {"p_clock_out", out}});
  };
  // Read once and cut to whole seconds, as shifted() writes no fractions. The same offset then
  // gives the same instant each time, so one shift can end exactly where the next begins.
  const std::string now = superuserValue("select date_trunc('second', now())::text");
  auto fromNow = [&](const char* offset) { return shifted(now, offset); };
  // The order counts. The third row adds hours up to two hours ago, the fourth begins at that
  // instant and ends an hour ago, and the fifth begins 61 minutes ago, one minute inside the
  // fourth.
  struct Case {
    const char* what;
    std::string in;
    json out;
    const char* code;
  } cases[] = {
      {"a clock-in ten minutes ahead", fromNow("10 minutes"), nullptr, "22023"},
      {"a clock-out ten minutes ahead", fromNow("-2 hours"), fromNow("10 minutes"), "22023"},
      {"hours two hours ago", fromNow("-3 hours"), fromNow("-2 hours"), ""},
      {"hours starting where those end", fromNow("-2 hours"), fromNow("-1 hour"), ""},
      {"hours starting a minute before those end", fromNow("-61 minutes"), fromNow("-30 minutes"), "SH001"},
  };
  for (const Case& c : cases) {
    auto r = add(c.in, c.out);
    EXPECT_EQ(codeOf(r), c.code) << c.what << ": " << r.body;
  }
  // The two accepted rows and nothing of the three refused ones.
  EXPECT_EQ(superuserValue("select count(*) from public.shifts where worker_id = $1", {worker.id}), "2");

  // The office's hands reach only the team it is working in, and hours stay with its members.
  const std::string hours = committed("select id::text from public.shifts where worker_id = $1 order by clock_in_at "
                                      "limit 1",
                                      {worker.id});
  auto elsewhere = pobitest::makeOrg({"admin", "worker"});
  // The hours are sent as they already are and only the worker changes, so the refusal can only be
  // about the person.
  auto move = org.byRole("manager").client().rpc("edit_shift_v1", {{"p_shift", hours},
                                                                  {"p_worker", elsewhere.byRole("worker").id},
                                                                  {"p_clock_in", fromNow("-3 hours")},
                                                                  {"p_clock_out", fromNow("-2 hours")}});
  EXPECT_EQ(codeOf(move), "42501") << "to someone of another team: " << move.body;
  // An admin here and there, working there now.
  const auto& visitor = elsewhere.admin();
  // The membership makes her an admin of this team as well, but her profile still points at the
  // other one. Being an admin here is not enough while she works there.
  pobitest::addMembership(org.id, visitor.id, "admin");
  auto fromThere = visitor.client().rpc("delete_shift_v1", {{"p_shift", hours}});
  EXPECT_EQ(codeOf(fromThere), "42501") << fromThere.body;
  // Covers both refusals above: the shift still exists and still belongs to the same worker.
  EXPECT_EQ(superuserValue("select worker_id::text from public.shifts where id = $1", {hours}), worker.id);

  // What the office keeps on a shift is not the worker's to write.
  const std::string running = committed("insert into public.shifts (org_id, worker_id, clock_in_at, manager_note) "
                                        "values ($1, $2, now() - interval '10 minutes', 'Checked') returning id::text",
                                        {org.id, worker.id});
  // The answer is not looked at; what counts is that neither value has changed on the row.
  worker.client().patch("shifts?id=eq." + running, {{"manager_note", "All fine"}, {"paused_seconds", 3600}});
  EXPECT_EQ(superuserValue("select concat_ws('|', manager_note, paused_seconds) from public.shifts where id = $1",
                           {running}),
            "Checked|0");
  // Only a running shift elsewhere is named.
  auto away = pobitest::makeOrg({"admin"});
  pobitest::addMembership(away.id, worker.id, "worker");
  // The shift is closed first, and then the worker moves to the other team. Seen from there it is
  // a shift elsewhere that no longer runs, so the list must be empty.
  asSuperuser("update public.shifts set status = 'completed', clock_out_at = now() where id = $1", {running});
  asSuperuser("update public.profiles set org_id = $2 where id = $1", {worker.id, away.id});
  EXPECT_EQ(worker.client().rpc("my_active_shift_elsewhere", json::object()).body, "[]");
}

}  // namespace time_clock_procedures
