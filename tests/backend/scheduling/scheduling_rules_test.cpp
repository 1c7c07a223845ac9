// Scheduling's rules in the database, through the REST service as each role calls it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;

// Asks for the written rows in the answer, so that a test can read what the server filled in or
// count how many rows a filtered update really changed.
const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};

// Tests pick ids before they write, which lets them send the same request twice and look a row up
// even if its save was refused. Each call is a query of its own.
std::string newId() { return superuserValue("select gen_random_uuid()"); }

// An instant the database computes from now (or from the instant `since`), as the JSON text a
// client sends.
json at(const std::string& fromNow, const std::string& since = "") {
  // An empty `since` becomes null and so falls back to now(). to_json adds the quotes that make
  // the text parse as a JSON string. now() is read afresh on each call, so two calls with the same
  // interval give slightly different instants; keep the value when a request must be repeated
  // exactly. With a `since`, the result is exact: "-1 hour" is always one hour before it.
  return json::parse(superuserValue("select to_json(coalesce(nullif($2, '')::timestamptz, now()) + $1::interval)::text",
                                    {fromNow, since}));
}

// A body that isn't JSON, or has no code, gives an empty string instead of an exception. An
// unexpected success with an empty body thus shows up as a plain mismatch against the expected
// code.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// Without a worker the row carries a JSON null, which makes it an open shift. Start and end are
// worked out separately, so without `since` the length is a few moments off the nominal one.
json shiftRow(const std::string& id, const std::optional<std::string>& worker, const std::string& from,
              const std::string& to, const std::string& kind = "cleaning", const std::string& since = "") {
  return {{"id", id},
          {"worker_id", worker ? json(*worker) : json(nullptr)},
          {"starts_at", at(from, since)},
          {"ends_at", at(to, since)},
          {"assign_kind", kind}};
}

// Gives back the raw response, so callers can check refusals as well as the answer, which is the
// number of shifts newly made. The fixed title "Morning" matters: the publishing test expects it
// in the notification text.
pobitest::HttpResponse save(const TestMember& by, const json& rows, bool publish,
                            const std::vector<std::string>& tasks = {}) {
  return by.client().rpc("save_planned_shifts_v1", {{"p_rows", rows},
                                                    {"p_group", nullptr},
                                                    {"p_note", "Keys at the desk"},
                                                    {"p_title", "Morning"},
                                                    {"p_address", nullptr},
                                                    {"p_address_lat", nullptr},
                                                    {"p_address_lng", nullptr},
                                                    {"p_break", 30},
                                                    {"p_colour", "teal"},
                                                    {"p_areas", json::array()},
                                                    {"p_buildings", json::array()},
                                                    {"p_tasks", tasks},
                                                    {"p_publish", publish}});
}

// Plans one shift as the org's manager and answers its id.
std::string plan(const pobitest::TestOrg& org, const std::optional<std::string>& worker, bool publish,
                 const std::string& from = "1 day", const std::string& to = "1 day 8 hours",
                 const std::vector<std::string>& tasks = {}, const std::string& since = "") {
  const std::string id = newId();
  auto r = save(org.byRole("manager"), json::array({shiftRow(id, worker, from, to, "cleaning", since)}), publish, tasks);
  // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value. After a
  // refused save the caller still gets an id, but one that no row has.
  EXPECT_EQ(r.status, 200) << r.body;
  return id;
}

// Reads with the member's own token, so the set is what the row rules let that member see. `extra`
// is glued onto the query and must begin with "&".
std::set<std::string> idsSeen(const TestMember& m, const std::string& table, const std::string& extra = "") {
  auto r = m.client().get(table + "?select=id" + extra);
  EXPECT_EQ(r.status, 200) << r.body;
  std::set<std::string> ids;
  for (const auto& row : r.json()) ids.insert(row["id"].get<std::string>());
  return ids;
}

// Moves the shift to two days ahead and replaces its title, kind and task list. There is no worker
// among the arguments, so the shift stays with whoever holds it. Callers rely on both the new time
// and the two labels.
json updateArgs(const std::string& id) {
  return {{"p_id", id},           {"p_starts", at("2 days")},   {"p_ends", at("2 days 6 hours")},
          {"p_note", nullptr},    {"p_title", "Late"},         {"p_address", nullptr},
          {"p_address_lat", nullptr}, {"p_address_lng", nullptr}, {"p_break", 0},
          {"p_colour", nullptr},  {"p_areas", json::array()},  {"p_buildings", json::array()},
          {"p_assign_kind", "both"}, {"p_tasks", json::array({"Bins", "Linen"})}};
}

// Each plan stands for one kind of visibility: a draft, a published shift of one's own, an open
// one, a colleague's, and one of another organisation. The checks after that try writes, and where
// a write is silently ignored they read the row back as superuser, because the status alone would
// not tell.
TEST(SchedulingRules, WorkersSeePublishedOpenAndTheirOwnDraftsOnlyTheOffice) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "manager"});
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const std::string draft = plan(org, ann.id, false, "1 day", "1 day 8 hours", {"Hoover"});
  const std::string annsOwn = plan(org, ann.id, true, "2 days", "2 days 8 hours");
  const std::string open = plan(org, std::nullopt, true);
  const std::string bens = plan(org, ben.id, true, "1 day", "1 day 8 hours", {"Windows"});
  const std::string elsewhere = plan(other, std::nullopt, true);

  EXPECT_EQ(idsSeen(org.byRole("manager"), "planned_shifts"), (std::set<std::string>{draft, annsOwn, open, bens}));
  EXPECT_EQ(idsSeen(ann, "planned_shifts"), (std::set<std::string>{annsOwn, open, bens})) << "no draft, even her own";
  EXPECT_EQ(idsSeen(other.admin(), "planned_shifts"), (std::set<std::string>{elsewhere}));
  // The draft was planned with the task "Hoover", so an empty set means the line is hidden, not
  // that there is none.
  EXPECT_EQ(idsSeen(ann, "planned_shift_tasks", "&shift_id=eq." + draft).size(), 0u) << "a draft's lines stay hidden";

  // Workers write planned shifts only through their own procedures.
  EXPECT_EQ(code(ann.client().post("planned_shifts", {{"starts_at", at("1 day")}, {"ends_at", at("1 day 1 hour")}})),
            "42501");
  // The shift is for Ann herself, and she is refused all the same: saving plans belongs to the
  // office.
  EXPECT_EQ(code(save(ann, json::array({shiftRow(newId(), ann.id, "3 days", "3 days 1 hour")}), true)), "42501");
  EXPECT_EQ(code(ann.client().rpc("publish_planned_shifts", {{"p_from", at("-1 day")}, {"p_to", at("9 days")}})),
            "42501");
  // The publish window ran from yesterday to nine days ahead and covered this draft, so it would
  // be published now had the refused call done anything.
  EXPECT_EQ(superuserValue("select published_at is null from public.planned_shifts where id = $1", {draft}), "t");

  // Ben ticks his own line on the server's clock; Ann cannot tick his, nor rename it.
  const std::string line = superuserValue("select id from public.planned_shift_tasks where shift_id = $1", {bens});
  // An update that matches no row the caller may change still answers 204. Only the query after it
  // shows that Ann's tick was not stored.
  EXPECT_EQ(ann.client().patch("planned_shift_tasks?id=eq." + line, {{"done_at", "2001-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(superuserValue("select done_at is null from public.planned_shift_tasks where id = $1", {line}), "t");
  // Ben sends a date in 2001, but the stored time is less than a minute old: the value from the
  // client only says that the task is done, not when.
  EXPECT_EQ(ben.client().patch("planned_shift_tasks?id=eq." + line, {{"done_at", "2001-01-01T00:00:00Z"}}).status, 204);
  EXPECT_EQ(superuserValue("select done_at > now() - interval '1 minute' from public.planned_shift_tasks where id = $1",
                           {line}),
            "t");
  EXPECT_EQ(code(ben.client().patch("planned_shift_tasks?id=eq." + line, {{"label", "Nothing"}})), "42501");

  // missed_at is the backend's alone, even for the office.
  const auto& manager = org.byRole("manager");
  // The office may update this shift, so the request succeeds, but the column is left as it was.
  // The last check of the test reads it back.
  EXPECT_EQ(manager.client().patch("planned_shifts?id=eq." + annsOwn, {{"missed_at", "2020-01-01T00:00:00Z"}}).status,
            204);
  // The same rule on insert: a missed_at of now is sent, and the returned row has null.
  auto direct = manager.client().post(
      "planned_shifts", {{"starts_at", at("3 days")}, {"ends_at", at("3 days 1 hour")}, {"missed_at", at("0 s")}},
      kReturnRow);
  ASSERT_EQ(direct.status, 201) << direct.body;
  EXPECT_TRUE(direct.json()[0]["missed_at"].is_null());
  EXPECT_EQ(superuserValue("select missed_at is null from public.planned_shifts where id = $1", {annsOwn}), "t");
}

// Starts with one save and its retry, then an update, then a table of refusals. The worker leaves
// the team last, because the cases before that need Ann as an active member.
TEST(SchedulingRules, SavesRepeatSafelyAndRefuseWhatIsGoneOrForeign) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const std::string id = newId();
  const json rows = json::array({shiftRow(id, ann.id, "1 day", "1 day 4 hours", "maintenance")});
  // The blank label is dropped, so the retry with two labels describes the same shift.
  ASSERT_EQ(save(manager, rows, true, {"Bins", " ", "Linen"}).json(), 1);
  // The id is already stored for this organisation, so nothing is made and the answer is 0. The
  // count of 2 below shows that the task lines were not doubled either.
  EXPECT_EQ(save(manager, rows, true, {"Bins", "Linen"}).json(), 0) << "a retry makes nothing";
  EXPECT_EQ(superuserValue("select count(*) || ' ' || string_agg(label, ',' order by sort_order) "
                           "from public.planned_shift_tasks where shift_id = $1",
                           {id}),
            "2 Bins,Linen");
  // created_by comes from the caller's token, as the row sent doesn't name it. The cast to text
  // prints "true"; a boolean selected without a cast comes back as "t".
  EXPECT_EQ(superuserValue("select assign_kind || ' ' || (created_by = $2)::text from public.planned_shifts where id = $1",
                           {id, manager.id}),
            "maintenance true");

  // Ticks survive an update that keeps the line; the dropped line goes.
  asSuperuser("update public.planned_shift_tasks set done_at = now() where shift_id = $1 and label = 'Linen'", {id});
  auto upd = manager.client().rpc("update_planned_shift_v1", updateArgs(id));
  ASSERT_EQ(upd.status, 204) << upd.body;
  // The update sent both labels again as a new list. Linen keeps its tick, so lines that stay are
  // kept and not deleted and made anew.
  EXPECT_EQ(superuserValue("select string_agg(label || ':' || (done_at is not null)::text, ',' order by sort_order) "
                           "from public.planned_shift_tasks where shift_id = $1",
                           {id}),
            "Bins:false,Linen:true");

  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> call;
    const char* code;
  };
  // A shift that does exist, but elsewhere. Updating it must give the same code as updating an id
  // that exists nowhere, so the answer doesn't reveal which ids are in use.
  const std::string othersShift = plan(other, std::nullopt, true);
  // The calls are only stored here and run in the loop below, one after the other. They capture by
  // reference, so the ids and members they use must outlive that loop.
  const std::vector<Case> cases = {
      {"a worker of another organisation", [&] {
         return save(manager, json::array({shiftRow(newId(), other.byRole("worker").id, "1 day", "1 day 1 hour")}),
                     false);
       }, "PS002"},
      {"an update of a shift that is gone", [&] { return manager.client().rpc("update_planned_shift_v1", updateArgs(newId())); },
       "PS001"},
      {"an update of another organisation's shift",
       [&] { return manager.client().rpc("update_planned_shift_v1", updateArgs(othersShift)); }, "PS001"},
      {"a save reusing another organisation's id",
       [&] { return save(manager, json::array({shiftRow(othersShift, std::nullopt, "1 day", "1 day 1 hour")}), true); },
       "42501"},
      {"a worker's update", [&] { return ann.client().rpc("update_planned_shift_v1", updateArgs(id)); }, "42501"},
      {"an end before the start",
       [&] { return save(manager, json::array({shiftRow(newId(), ann.id, "2 days", "1 day")}), false); }, "23514"},
  };
  // The text in `what` is the only thing that tells the cases apart when one fails, since several
  // share a code.
  for (const Case& c : cases) EXPECT_EQ(code(c.call()), c.code) << c.what;

  // A worker who left the team keeps the office from changing their shift.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, ann.id});
  // The update names no worker, yet it is refused for the one the shift already has, with the same
  // code as for a worker of another organisation.
  EXPECT_EQ(code(manager.client().rpc("update_planned_shift_v1", updateArgs(id))), "PS002");
}

// The copies are made as drafts in a new group, then the same request is sent again, and at last
// the target week is published. Each count follows from the five plans below.
TEST(SchedulingRules, AWeekCopiesAsDraftsOnceAndPublishes) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const auto& cal = org.byRole("worker", 2);
  // The week from two days ahead: Ann's and an open shift copy; Ben is already planned at the new
  // time, and Cal has left.
  plan(org, ann.id, true, "2 days 1 hour", "2 days 3 hours", {"Keys"});
  plan(org, std::nullopt, true, "3 days", "3 days 2 hours");
  plan(org, ben.id, true, "4 days", "4 days 2 hours");
  // Moved by 7 days, Ben's published shift would run from 11 days to 11 days 2 hours. This one
  // starts at 11 days 1 hour, so they share an hour. Being a draft, it shows that drafts block a
  // copy too.
  plan(org, ben.id, false, "11 days 1 hour", "11 days 3 hours");
  plan(org, cal.id, true, "5 days", "5 days 2 hours");
  // Cal leaves only after his shift is planned, so the week holds a published shift of someone who
  // is no longer in the team.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, cal.id});
  const std::string group = newId();
  // Built once and sent twice, so the retry has the same group and the same instants. p_from is
  // read after the plans were made, so a shift planned at plain "2 days" would start just before
  // the window; Ann's extra hour keeps hers inside.
  const json args = {{"p_from", at("2 days")}, {"p_to", at("9 days")}, {"p_days", 7}, {"p_zone", "UTC"},
                     {"p_group", group}};
  // Copied are Ann's and the open shift; skipped are Ben's and Cal's.
  EXPECT_EQ(manager.client().rpc("copy_planned_week_v1", args).json(), (json{{"copied", 2}, {"skipped", 2}}));
  EXPECT_EQ(manager.client().rpc("copy_planned_week_v1", args).json(), (json{{"copied", 2}, {"skipped", 2}}))
      << "a retry finds its copies";
  // Two copies, none of them published, and one "Keys" line. The retry has added neither a shift
  // nor a task.
  EXPECT_EQ(superuserValue("select count(*) || ' ' || count(published_at) || ' ' || "
                           "(select count(*) from public.planned_shift_tasks t join public.planned_shifts c "
                           "   on c.id = t.shift_id where c.group_id = $1 and t.label = 'Keys') "
                           "from public.planned_shifts where group_id = $1",
                           {group}),
            "2 0 1");
  json badZone = args;
  badZone["p_zone"] = "Mars/Olympus";
  EXPECT_EQ(code(manager.client().rpc("copy_planned_week_v1", badZone)), "22023");
  EXPECT_EQ(code(ann.client().rpc("copy_planned_week_v1", args)), "42501");

  // Three drafts start in this window: Ann's copy at 9 days 1 hour, the open copy at 10 days, and
  // the draft Ben already had. The second call finds them published and answers 0.
  EXPECT_EQ(manager.client().rpc("publish_planned_shifts", {{"p_from", at("9 days")}, {"p_to", at("16 days")}}).json(), 3);
  EXPECT_EQ(manager.client().rpc("publish_planned_shifts", {{"p_from", at("9 days")}, {"p_to", at("16 days")}}).json(), 0);
}

// A published week reaches each worker once, in their own language, however many shifts they have in it.
TEST(SchedulingRules, PublishingAWeekTellsEachWorkerOnce) {
  // Three workers stand for three outcomes: Ann has several shifts, Ben has one, and Cal's is
  // already over.
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const auto& cal = org.byRole("worker", 2);
  // Set before publishing, because the text is put into words when the notification is stored, not
  // when it is read.
  asSuperuser("update public.profiles set language = 'de' where id = $1", {ann.id});
  plan(org, ann.id, false, "1 day", "1 day 4 hours");
  plan(org, ann.id, false, "2 days", "2 days 4 hours");
  plan(org, ann.id, false, "3 days", "3 days 4 hours");
  plan(org, ben.id, false, "2 days", "2 days 6 hours");
  plan(org, cal.id, false, "-2 days", "-2 days 4 hours");  // over already: nobody's news
  // An open shift has no worker to tell, but it still counts among the six published.
  plan(org, std::nullopt, false, "4 days", "4 days 4 hours");
  const json week = {{"p_from", at("-3 days")}, {"p_to", at("6 days")}};
  // Gives the number of notifications and then type:count:text for each one. A member with none
  // gives "0 " with the trailing space, as the list falls back to an empty string.
  auto rows = [&](const TestMember& m) {
    return superuserValue(
        "select count(*) || ' ' || coalesce(string_agg(type || ':' || coalesce(data ->> 'shift_count', '-') || ':' || "
        "coalesce(body, ''), ','), '') from public.notifications where org_id = $1 and user_id = $2 "
        "and type like 'planned_shift%'",
        {org.id, m.id});
  };

  EXPECT_EQ(code(ann.client().rpc("publish_planned_shifts", week)), "42501");
  // Counts every notification of the organisation, not only those about shifts, so it must come
  // before the successful publish.
  EXPECT_EQ(superuserValue("select count(*) from public.notifications where org_id = $1", {org.id}), "0")
      << "a refused publish tells nobody";

  auto published = manager.client().rpc("publish_planned_shifts", week);
  ASSERT_EQ(published.status, 200) << published.body;
  // Three for Ann, one each for Ben and Cal, and the open one. Cal's past shift is published like
  // the others, even though he hears nothing of it.
  EXPECT_EQ(published.json(), 6);
  EXPECT_EQ(rows(ann), "1 planned_shift_assigned:3:3 Schichten") << "one row, in her language, no raw dates";
  // A single shift is named by its title, while Ann's three are given only as a number.
  EXPECT_EQ(rows(ben), "1 planned_shift_assigned:1:1 shift · Morning");
  EXPECT_EQ(rows(cal), "0 ");
  // Compares with the earliest start and latest end over all of Ann's shifts. That holds only
  // while she has just these three, so it must run before the fourth is planned below.
  EXPECT_EQ(superuserValue("select (data ->> 'starts_at')::timestamptz = min(s.starts_at) and "
                           "(data ->> 'ends_at')::timestamptz = max(s.ends_at) "
                           "from public.notifications n, public.planned_shifts s "
                           "where n.user_id = $1 and n.org_id = $2 and n.type = 'planned_shift_assigned' and s.worker_id = $1 "
                           "group by n.data",
                           {ann.id, org.id}),
            "t")
      << "the span of her shifts, for the app to word";

  // A shift planned and published later on its own still tells its worker, worded as a week of one:
  // its span and count for the app, and no raw date in what is stored.
  plan(org, ann.id, true, "5 days", "5 days 4 hours");
  // The later shift adds a second row and leaves the first, with its count of 3, as it was.
  EXPECT_EQ(superuserValue("select count(*) from public.notifications where user_id = $1 and org_id = $2 "
                           "and type = 'planned_shift_assigned'",
                           {ann.id, org.id}),
            "2");
  // A count of 1 picks out the new row, as the earlier one has 3. Only the presence of the two
  // dates in its data is checked, not their values.
  EXPECT_EQ(superuserValue("select string_agg(body || '|' || (data ? 'starts_at' and data ? 'ends_at')::text, ',') "
                           "from public.notifications where user_id = $1 and org_id = $2 "
                           "and type = 'planned_shift_assigned' and data ->> 'shift_count' = '1'",
                           {ann.id, org.id}),
            "1 Schicht · Morning|true");
}

// Goes through the refusals not met in the other tests, then the office's direct writes and the
// missed mark. The setup makes two shifts and one waiting swap that several cases build on.
TEST(SchedulingRules, EveryOtherRefusalOfTheProceduresAndGuards) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const std::string annsSoon = plan(org, ann.id, true);
  const std::string annsBegun = plan(org, ann.id, true, "-1 hour", "2 hours");
  // A swap request without to_worker is open to anyone. It must stay undecided, because two cases
  // need it: the second request for the same shift, and the approval without a taker.
  const std::string swapNobody = newId();
  ASSERT_EQ(ann.client().post("shift_swap_requests", {{"id", swapNobody}, {"shift_id", annsSoon}}).status, 201);
  // Every request gets a new id, so a duplicate refusal can only come from the shift already
  // having a request that waits.
  auto swap = [&](const TestMember& by, const std::string& shift, const json& to) {
    return by.client().post("shift_swap_requests", {{"id", newId()}, {"shift_id", shift}, {"to_worker", to}});
  };
  json tooMany = json::array();
  json one = shiftRow(newId(), std::nullopt, "1 day", "1 day 1 hour");
  // One row above the limit of 2000. All rows share the times of a single shiftRow call, because
  // at() and newId() each ask the database and would do so thousands of times here. The ids
  // differ, so the number of rows is the only thing wrong.
  for (int i = 0; i < 2001; ++i) {
    char id[40];
    // The prefix has 24 characters and the padded number 12, which makes the 36 of a UUID; with
    // the closing zero that fits the 40 bytes. For i = 7 the id ends in 000000000007.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    one["id"] = id;
    tooMany.push_back(one);
  }
  // 32 is one day above what a copy may span, while everything else in the request is valid.
  json copyDays = {{"p_from", at("0 s")}, {"p_to", at("7 days")}, {"p_days", 32}, {"p_zone", "UTC"}, {"p_group", newId()}};
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> call;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"rows that are not a list", [&] { return save(manager, json::object(), false); }, "22023"},
      {"more than 2000 rows", [&] { return save(manager, tooMany, false); }, "22023"},
      {"a row without an end", [&] { return save(manager, json::array({{{"id", newId()}, {"starts_at", at("1 day")}}}), false); },
       "22023"},
      {"a copy of more than 31 days", [&] { return manager.client().rpc("copy_planned_week_v1", copyDays); }, "22023"},
      {"a claim by someone of no organisation",
       [&] { return pobitest::RestClient{pobitest::makeUser("Drifter").token, {}}.rpc("claim_open_shift", {{"p_shift", annsSoon}}); },
       "42501"},
      {"a swap of a shift that has begun", [&] { return swap(ann, annsBegun, nullptr); }, "22023"},
      {"a swap to oneself", [&] { return swap(ann, plan(org, ann.id, true, "5 days", "5 days 1 hour"), ann.id); }, "23503"},
      {"a second waiting swap of one shift", [&] { return swap(ann, annsSoon, ben.id); }, "23505"},
      {"approving a swap open to anyone without a taker",
       [&] { return manager.client().rpc("decide_swap", {{"p_request", swapNobody}, {"p_approve", true}}); }, "22023"},
      {"deciding a request that is not there",
       [&] { return manager.client().rpc("decide_swap", {{"p_request", newId()}, {"p_approve", true}}); }, "P0002"},
      {"the office naming a stranger away",
       [&] {
         return manager.client().post("worker_unavailability", {{"id", newId()}, {"worker_id", other.byRole("worker").id},
                                                                {"starts_at", at("1 day")}, {"ends_at", at("2 days")}});
       },
       "23503"},
  };
  for (const Case& c : cases) EXPECT_EQ(code(c.call()), c.code) << c.what;
  // The two shifts from the setup, and the one that the case of a swap to oneself plans while it
  // runs. A refused save that had stored some of its rows would raise the count.
  EXPECT_EQ(superuserValue("select count(*) from public.planned_shifts where org_id = $1", {org.id}), "3")
      << "refused saves leave nothing behind";

  // The office's own direct writes keep what the procedures set.
  asSuperuser("update public.planned_shifts set acknowledged_at = now(), missed_at = now() where id = $1", {annsBegun});
  // One request mixes columns the office can't clear with one it may change. It succeeds, and only
  // the note takes effect.
  EXPECT_EQ(manager.client().patch("planned_shifts?id=eq." + annsBegun,
                                   {{"published_at", nullptr}, {"acknowledged_at", nullptr}, {"note", "Side door"}})
                .status,
            204);
  EXPECT_EQ(superuserValue("select concat_ws(' ', published_at is not null, acknowledged_at is not null, note) "
                           "from public.planned_shifts where id = $1",
                           {annsBegun}),
            "t t Side door");
  // A shift moved to another time is no longer missed; one only changed keeps the mark.
  json same = updateArgs(annsBegun);
  // The stored instants are sent back as they are. Taking them from at() would give slightly
  // different ones, and the shift would count as moved.
  same["p_starts"] = json::parse(superuserValue("select to_json(starts_at)::text from public.planned_shifts where id = $1", {annsBegun}));
  same["p_ends"] = json::parse(superuserValue("select to_json(ends_at)::text from public.planned_shifts where id = $1", {annsBegun}));
  // The title, kind and tasks do change here, so the mark is kept because the time is the same,
  // not because nothing happened.
  EXPECT_EQ(manager.client().rpc("update_planned_shift_v1", same).status, 204);
  EXPECT_EQ(superuserValue("select missed_at is not null from public.planned_shifts where id = $1", {annsBegun}), "t");
  // updateArgs puts the shift two days ahead, which clears the mark.
  EXPECT_EQ(manager.client().rpc("update_planned_shift_v1", updateArgs(annsBegun)).status, 204);
  EXPECT_EQ(superuserValue("select missed_at is null from public.planned_shifts where id = $1", {annsBegun}), "t");

  // Nudges leave out shifts yet to begin and the caller's own.
  const std::string managersOwn = plan(org, manager.id, true, "-1 hour", "2 hours");
  // Both counts are 0: a shift that is left out isn't counted as skipped. That number is for
  // shifts nudged a short while before.
  EXPECT_EQ(manager.client().rpc("nudge_missed_clock_ins", {{"p_planned_shift_ids", {annsSoon, managersOwn}}}).json(),
            (json{{"nudged", 0}, {"skipped", 0}}));
}

// The claims are sent from two threads for the same shift, and the database must let exactly one
// through. The rest covers which shifts can be claimed or acknowledged at all.
TEST(SchedulingRules, AnOpenShiftClaimedByTwoAtOnceGoesToOne) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  // Either worker may win a round, so it is repeated with a new shift. The shifts lie at the same
  // time, and with three rounds one of the two wins at least twice, so a claim isn't refused for
  // overlapping a shift already held.
  for (int round = 0; round < 3; ++round) {
    const std::string open = plan(org, std::nullopt, true);
    pobitest::HttpResponse a, b;
    // Each thread writes only its own response, and both are read after the joins, so no lock is
    // needed.
    std::thread first([&] { a = ann.client().rpc("claim_open_shift", {{"p_shift", open}}); });
    std::thread second([&] { b = ben.client().rpc("claim_open_shift", {{"p_shift", open}}); });
    first.join();
    second.join();
    // The two comparisons add up to the number of winners: 2 would mean both got the shift, 0 that
    // neither did.
    EXPECT_EQ((a.status == 204) + (b.status == 204), 1) << a.body << " / " << b.body;
    // The loser hears that the shift is taken, which is a different code from the one for a shift
    // that isn't there.
    EXPECT_EQ(code(a.status == 204 ? b : a), "23505");
    EXPECT_EQ(superuserValue("select worker_id from public.planned_shifts where id = $1", {open}),
              a.status == 204 ? ann.id : ben.id);
  }
  EXPECT_EQ(code(ann.client().rpc("claim_open_shift", {{"p_shift", plan(org, std::nullopt, false)}})), "PS001")
      << "a draft is not there to claim";
  EXPECT_EQ(code(ann.client().rpc("claim_open_shift", {{"p_shift", plan(org, std::nullopt, true, "-1 hour", "1 hour")}})),
            "22023")
      << "nor one that has begun";
  // Acknowledging: her own published shift only.
  const std::string bens = plan(org, ben.id, true);
  // A colleague's shift gets the same answer as a missing one, although Ann can see it in the
  // plan.
  EXPECT_EQ(code(ann.client().rpc("acknowledge_shift", {{"p_shift", bens}})), "PS001");
  EXPECT_EQ(ben.client().rpc("acknowledge_shift", {{"p_shift", bens}}).status, 204);
  EXPECT_EQ(superuserValue("select acknowledged_at is not null from public.planned_shifts where id = $1", {bens}), "t");
}

// One request goes from asking through approval, and a second one is made by the new holder, fails
// to be approved and is withdrawn. The order matters: Ben can only ask to pass the shift on once
// the first swap has made it his.
TEST(SchedulingRules, ASwapMovesTheShiftAndSettlesTheRequestTogether) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const auto& cal = org.byRole("worker", 2);
  const std::string shift = plan(org, ann.id, true);
  // Deliberately sends a foreign organisation, Ben as the asker and a status of approved. The
  // server has to replace all three with its own values, whoever calls.
  auto ask = [&](const TestMember& by, const std::string& id, const std::string& s, const json& to) {
    return by.client().post("shift_swap_requests", {{"id", id}, {"org_id", other.id}, {"shift_id", s},
                                                    {"from_worker", ben.id}, {"to_worker", to},
                                                    {"note", "Dentist"}, {"status", "approved"}});
  };
  const std::string request = newId();
  ASSERT_EQ(ask(ann, request, shift, ben.id).status, 201);
  EXPECT_EQ(code(ask(ann, request, shift, ben.id)), "23505") << "a retry finds it stored";
  // Organisation and asker come from Ann and her shift, and the status starts as requested in
  // spite of the "approved" that was sent.
  EXPECT_EQ(superuserValue("select concat_ws(' ', org_id = $2, from_worker = $3, status) "
                           "from public.shift_swap_requests where id = $1",
                           {request, org.id, ann.id}),
            "t t requested");
  // A new shift is planned for this refusal and the next, since the first already has a waiting
  // request and could be refused for that instead.
  EXPECT_EQ(code(ask(cal, newId(), plan(org, ann.id, true, "3 days", "3 days 1 hour"), nullptr)), "42501")
      << "only about one's own shift";
  EXPECT_EQ(code(ask(ann, newId(), plan(org, ann.id, true, "4 days", "4 days 1 hour"), other.byRole("worker").id)),
            "23503")
      << "only to a member of the team";
  // Ben is the one the shift is offered to, and even so he can't approve the request himself.
  EXPECT_EQ(code(ben.client().rpc("decide_swap", {{"p_request", request}, {"p_approve", true}})), "42501");

  ASSERT_EQ(manager.client().rpc("decide_swap", {{"p_request", request}, {"p_approve", true}}).status, 204);
  EXPECT_EQ(superuserValue("select worker_id from public.planned_shifts where id = $1", {shift}), ben.id);
  EXPECT_EQ(superuserValue("select status || ' ' || (decided_by = $2)::text from public.shift_swap_requests where id = $1",
                           {request, manager.id}),
            "approved true");
  // A settled request can't be decided again, not even the other way round.
  EXPECT_EQ(code(manager.client().rpc("decide_swap", {{"p_request", request}, {"p_approve", false}})), "SW001");

  // A taker who left: nothing moves and the request still waits.
  const std::string onward = newId();
  // A second request for the same shift is accepted because the first is no longer waiting.
  ASSERT_EQ(ask(ben, onward, shift, cal.id).status, 201);
  // Cal leaves only now, as a request naming someone outside the team would already be refused
  // when it is sent.
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, cal.id});
  EXPECT_EQ(code(manager.client().rpc("decide_swap", {{"p_request", onward}, {"p_approve", true}})), "SW002");
  // The shift and the request are both read back, since a decision must change both or neither.
  EXPECT_EQ(superuserValue("select worker_id from public.planned_shifts where id = $1", {shift}), ben.id);
  EXPECT_EQ(superuserValue("select status from public.shift_swap_requests where id = $1", {onward}), "requested");

  // Ben may withdraw his waiting request, and nothing else.
  EXPECT_EQ(code(ben.client().patch("shift_swap_requests?id=eq." + onward, {{"status", "approved"}})), "42501");
  // Withdrawing still works although the taker has left, so a request that can't be approved need
  // not stay open.
  EXPECT_EQ(ben.client().patch("shift_swap_requests?id=eq." + onward, {{"status", "withdrawn"}}).status, 204);
  EXPECT_EQ(superuserValue("select status from public.shift_swap_requests where id = $1", {onward}), "withdrawn");
  // Every request above was sent with this organisation's id. Had the server kept it, its admin
  // would see them here.
  EXPECT_EQ(idsSeen(other.admin(), "shift_swap_requests").size(), 0u);
}

// The entry is sent with claims Ann may not make, checked as stored, and then decided. Her change
// to the note is accepted before the decision and refused after it, so the order of the steps is
// part of the test.
TEST(SchedulingRules, TimeOffWaitsForTheOfficeAndNotesAreTheOffices) {
  auto org = pobitest::makeOrg({"admin", "manager", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const std::string entry = newId();
  // Names another organisation, another worker, a finished decision and Ann as the one who took
  // it. All four must be replaced on the server.
  const json body = {{"id", entry},          {"org_id", other.id},      {"worker_id", ben.id},
                     {"kind", "time_off"},   {"starts_at", at("5 days")}, {"ends_at", at("6 days")},
                     {"weekday", nullptr},   {"until", nullptr},        {"note", "Wedding"},
                     {"status", "approved"}, {"decided_by", ann.id}};
  ASSERT_EQ(ann.client().post("worker_unavailability", body).status, 201);
  EXPECT_EQ(code(ann.client().post("worker_unavailability", body)), "23505") << "a retry finds it stored";
  EXPECT_EQ(superuserValue("select concat_ws(' ', worker_id = $2, org_id = $3, status, decided_by is null) "
                           "from public.worker_unavailability where id = $1",
                           {entry, ann.id, org.id}),
            "t t requested t");
  // Ben was named as the worker in the request, so an empty set also shows that the entry isn't
  // his.
  EXPECT_EQ(idsSeen(ben, "worker_unavailability").size(), 0u);
  EXPECT_EQ(idsSeen(other.admin(), "worker_unavailability").size(), 0u);
  EXPECT_EQ(code(ann.client().patch("worker_unavailability?id=eq." + entry, {{"status", "approved"}})), "42501");
  EXPECT_EQ(ann.client().patch("worker_unavailability?id=eq." + entry, {{"note", "Family wedding"}}).status, 204);

  // Two managers decide at once: the first wins, the second changes nothing.
  auto decide = [&](const TestMember& m, const char* status) {
    // The filter on status makes the update conditional: it matches only while the entry still
    // waits. With the rows returned, the size tells who decided, 1 for the first caller and 0 for
    // a later one. The two calls below run one after the other.
    return m.client().patch("worker_unavailability?id=eq." + entry + "&status=eq.requested&select=id",
                            {{"status", status}, {"decided_by", ann.id}, {"decided_at", "2001-01-01T00:00:00Z"}},
                            kReturnRow);
  };
  EXPECT_EQ(decide(org.byRole("manager", 0), "approved").json().size(), 1u);
  EXPECT_EQ(decide(org.byRole("manager", 1), "declined").json().size(), 0u);
  // The request named Ann and a date in 2001, but what is stored is the manager who called and the
  // present time.
  EXPECT_EQ(superuserValue("select concat_ws(' ', status, decided_by = $2, decided_at > now() - interval '1 minute') "
                           "from public.worker_unavailability where id = $1",
                           {entry, org.byRole("manager", 0).id}),
            "approved t t");
  EXPECT_EQ(code(ann.client().patch("worker_unavailability?id=eq." + entry, {{"note", "Later"}})), "42501")
      << "a decided entry no longer changes";

  // The day's note: one per day, the office's only.
  const auto& manager = org.byRole("manager");
  const pobitest::HeaderMap upsert{{"Prefer", "resolution=merge-duplicates"}};
  // Both rounds write the same organisation and day. The second finds the first row and replaces
  // its title, and it too is answered with 201.
  for (const char* title : {"Inspection", "Inspection at ten"}) {
    auto r = manager.client().post("daily_notes?on_conflict=org_id,day",
                                   {{"org_id", org.id}, {"day", "2030-03-04"}, {"title", title}, {"body", nullptr}}, upsert);
    EXPECT_EQ(r.status, 201) << r.body;
  }
  EXPECT_EQ(superuserValue("select count(*) || ' ' || max(title) from public.daily_notes where org_id = $1", {org.id}),
            "1 Inspection at ten");
  EXPECT_EQ(idsSeen(ann, "daily_notes").size(), 0u);
  EXPECT_EQ(code(ann.client().post("daily_notes", {{"day", "2030-03-05"}, {"title", "Mine"}})), "42501");
  ASSERT_EQ(manager.client().post("shift_templates", {{"name", "Early"}, {"start_minutes", 480}, {"length_minutes", 510}}).status,
            201);
  EXPECT_EQ(idsSeen(ann, "shift_templates").size(), 0u);
  EXPECT_EQ(idsSeen(other.admin(), "shift_templates").size(), 0u);
}

// The round runs at a moment the test owns, nine days back: past the punch window of the
// gateway's own timer, whose round every minute would otherwise mark a plan missed before its
// shift is written.
TEST(SchedulingRules, MissedClockInsAreMarkedAndNudgedOnce) {
  // Each worker has a plan and perhaps a worked shift around one fixed moment. A single round then
  // marks them all, so one table can compare the results.
  auto org = pobitest::makeOrg(
      {"admin", "manager", "worker", "worker", "worker", "worker", "worker", "worker", "worker", "worker"});
  // Kept as text and handed to every plan and worked shift, so that all distances between them are
  // exact. That is what lets one shift end at the very instant another begins.
  const std::string moment = superuserValue("select now() - interval '9 days'");
  const auto planned = [&](const std::optional<std::string>& worker, bool publish, const std::string& from,
                           const std::string& to) { return plan(org, worker, publish, from, to, {}, moment); };
  // A shift of the worker from `in` to `out` before the moment (none: still running).
  const auto worked = [&](const TestMember& m, const std::string& in, const std::optional<std::string>& out) {
    // These intervals are subtracted from the moment, unlike those of `planned`, which are added:
    // "50 minutes" here and "-50 minutes" there are the same instant. The rows go straight into
    // the table because they need clock times in the past.
    if (out)
      asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) values ($1, $2, "
                  "$3::timestamptz - $4::interval, $3::timestamptz - $5::interval, 'completed')",
                  {org.id, m.id, moment, in, *out});
    else
      asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at) values ($1, $2, "
                  "$3::timestamptz - $4::interval)",
                  {org.id, m.id, moment, in});
  };
  const auto& manager = org.byRole("manager");
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  const auto& cara = org.byRole("worker", 2);
  const auto& dan = org.byRole("worker", 3);
  const auto& eve = org.byRole("worker", 4);
  const std::string missed = planned(ann.id, true, "-1 hour", "3 hours");
  const std::string clocked = planned(ben.id, true, "-1 hour", "3 hours");
  const std::string draft = planned(ann.id, false, "-5 hours", "-4 hours");
  const std::string soon = planned(ben.id, true, "-10 minutes", "3 hours");
  // The end is 7 days and 20 hours before the moment, so the shift lasts 4 hours. Ann never
  // clocked in for it, so only its age keeps it from being marked.
  const std::string lastWeek = planned(ann.id, true, "-8 days", "-7 days -20 hours");
  // Cara never clocks in. Her two plans differ by two minutes in their start, and the end of the
  // grace period lies between them.
  const std::string inGrace = planned(cara.id, true, "-14 minutes", "3 hours");
  const std::string pastGrace = planned(cara.id, true, "-16 minutes", "3 hours");
  const std::string open = planned(std::nullopt, true, "-1 hour", "3 hours");
  // Dan's only shift ran from 3 h 30 to 3 h ago: too early for the one plan, after the other ended.
  const std::string afterEarlierShift = planned(dan.id, true, "-1 hour", "3 hours");
  // This plan ended half an hour before Dan clocked in. For the other one he clocked in two and a
  // half hours ahead, so his one shift counts for neither.
  const std::string beforeLaterShift = planned(dan.id, true, "-5 hours", "-4 hours");
  // Eve clocked in 90 minutes ahead of her plan.
  const std::string early = planned(eve.id, true, "-20 minutes", "3 hours");
  // Fay left the team after her shift was published: her plan stays as it is, and the round still
  // marks everyone else's.
  const auto& fay = org.byRole("worker", 5);
  const std::string former = planned(fay.id, true, "-1 hour", "3 hours");
  asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2", {org.id, fay.id});
  worked(ben, "50 minutes", std::nullopt);
  worked(dan, "3 hours 30 minutes", "3 hours");
  // Her plan starts 20 minutes before the moment and she clocked in 110 minutes before it, which
  // makes the 90 minutes. That is less than two hours, so the shift counts for the plan.
  worked(eve, "110 minutes", std::nullopt);
  // Gus clocked in 100 minutes ahead of his plan and out again 20 minutes later, before it began;
  // Hal clocked out the very moment his began.
  const auto& gus = org.byRole("worker", 6);
  const std::string leftBefore = planned(gus.id, true, "-1 hour", "3 hours");
  // In at 160 and out at 140 minutes before the moment, for a plan that starts at 60. Clocking in
  // was near enough to the start, so only the early end leaves the plan missed.
  worked(gus, "160 minutes", "140 minutes");
  const auto& hal = org.byRole("worker", 7);
  const std::string leftAtStart = planned(hal.id, true, "-1 hour", "3 hours");
  // Out at exactly one hour before the moment, just when the plan starts. A shift has to reach
  // past the start to count, so touching it is not enough.
  worked(hal, "150 minutes", "1 hour");

  // The moment is passed in place of the present time, so "late" and "too long ago" are measured
  // from it.
  asSuperuser("select pobi_meta.mark_missed_shifts($1::timestamptz)", {moment});
  for (const auto& [id, expected, what] : std::vector<std::tuple<std::string, std::string, const char*>>{
           {missed, "t", "missed"},
           {clocked, "f", "clocked in"},
           {draft, "f", "a draft"},
           {soon, "f", "10 minutes in"},
           {lastWeek, "f", "past the punch window"},
           {inGrace, "f", "14 minutes in"},
           {pastGrace, "t", "16 minutes in"},
           {open, "f", "an open shift"},
           {afterEarlierShift, "t", "a shift more than 2 hours before the start"},
           {beforeLaterShift, "t", "a shift after the plan ended"},
           {early, "f", "clocked in less than 2 hours before the start"},
           {leftBefore, "t", "clocked in and out again before the start"},
           {leftAtStart, "t", "clocked out at the very start"},
           {former, "f", "a member who has left"}}) {
    EXPECT_EQ(superuserValue("select missed_at is not null from public.planned_shifts where id = $1", {id}), expected)
        << what;
  }

  auto nudge = [&](const TestMember& by, const std::vector<std::string>& ids) {
    return by.client().rpc("nudge_missed_clock_ins", {{"p_planned_shift_ids", ids}});
  };
  // Only the first was marked as missed. The other two are left out and appear in neither number.
  EXPECT_EQ(nudge(manager, {missed, clocked, draft}).json(), (json{{"nudged", 1}, {"skipped", 0}}));
  // The same shift again straight away is counted as skipped, and the query below finds still a
  // single nudge, addressed to the shift's worker.
  EXPECT_EQ(nudge(manager, {missed}).json(), (json{{"nudged", 0}, {"skipped", 1}})) << "once an hour";
  EXPECT_EQ(superuserValue("select count(*) || ' ' || min(user_id::text) from public.nudges "
                           "where kind = 'shift' and subject_id = $1",
                           {missed}),
            "1 " + ann.id);
  EXPECT_EQ(code(nudge(ben, {missed})), "42501");
}

// Both workers send the same empty request ten minutes before a plan begins. The only difference
// is that Ben's is published.
TEST(SchedulingRules, ClockingInOnAPlanWhenTheOrganisationAsksForOne) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  asSuperuser("update public.org_settings set clock_in_needs_plan = true where org_id = $1", {org.id});
  const auto& ann = org.byRole("worker", 0);
  const auto& ben = org.byRole("worker", 1);
  // Starts in ten minutes, so it is near enough to clock in on; that leaves its being a draft as
  // the reason for the refusal.
  plan(org, ann.id, false, "10 minutes", "4 hours");
  auto without = ann.client().post("shifts", json::object());
  EXPECT_NE(without.status, 201);
  EXPECT_NE(without.body.find("You have no scheduled shift"), std::string::npos) << "a draft is no plan: " << without.body;

  const std::string plannedForBen = plan(org, ben.id, true, "10 minutes", "4 hours");
  auto with = ben.client().post("shifts", json::object(), kReturnRow);
  ASSERT_EQ(with.status, 201) << with.body;
  // The request named no plan. The server found the one that fits and linked the shift to it.
  EXPECT_EQ(with.json()[0]["planned_shift_id"], plannedForBen);
}

}  // namespace
