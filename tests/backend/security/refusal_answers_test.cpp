// Refusals answer as a client error with the system's own words, and a fault inside the database
// never hands its internals (indexes, row sizes) to the caller: a request or shift that is gone, an
// item collected twice, a name or a path too long for its index.
#include <functional>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

using nlohmann::json;

namespace refusal_answers {

using pobitest::asSuperuser;
using pobitest::committedValue;
using pobitest::newId;
using pobitest::superuserValue;
using pobitest::TestMember;

// About 3000 characters that do not compress, so that they reach an index whole.
std::string noisyText() {
  // Each md5 gives 32 hex digits, so 94 of them make 3008 characters, above the roughly 2700 bytes
  // that one btree entry can hold. The text is random, so two calls return different values; a
  // test that compares or reuses the text has to keep it in a variable.
  return superuserValue("select string_agg(md5(random()::text), '') from generate_series(1, 94)");
}

// A swap request that is not there, or is another organisation's, and a time change of a shift that
// is gone: each a 404 that says so, and nothing changes.
TEST(RefusalAnswers, WhatIsNoLongerThereAnswers404WithItsOwnWords) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "manager"});
  // Ann owns both shifts and asks for the swap, Ben is the one who would take it over. If a
  // refused call went through after all, the planned shift could move from her to him, which the
  // check at the end would show.
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& ben = org.byRole("worker", 1);
  const std::string shift = committedValue(
      "insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, published_at) "
      "values ($1, $2, now() + interval '2 days', now() + interval '2 days 8 hours', now()) returning id::text",
      {org.id, ann.id});
  // The insert names no status, so the "requested" expected at the end is what the table itself
  // gives a new request.
  const std::string request = committedValue(
      "insert into public.shift_swap_requests (id, org_id, shift_id, from_worker, to_worker) "
      "values (gen_random_uuid(), $1, $2, $3, $4) returning id::text",
      {org.id, shift, ann.id, ben.id});
  // The worked shift is committed and then deleted, so the edit request carries the id of a row
  // that did exist, not one made up on the spot.
  const std::string worked = committedValue(
      "insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
      "values ($1, $2, now() - interval '1 day', now() - interval '16 hours', 'completed') returning id::text",
      {org.id, ann.id});
  asSuperuser("delete from public.shifts where id = $1", {worked});

  // Each call is a lambda, so a request goes out when the loop reaches its case and not while the
  // table is being built. The lambdas capture by reference, so the ids and organisations above
  // have to stay alive until the loop ends.
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> call;
    const char* message;
  };
  // The first two cases expect the same words: a manager of another organisation gets the answer
  // that a random id gets, so the reply does not reveal that the request exists elsewhere.
  for (const Case& c : std::vector<Case>{
           {"deciding a swap that is not there",
            [&] { return org.byRole("manager").client().rpc("decide_swap", {{"p_request", newId()}, {"p_approve", true}}); },
            "That request is no longer there."},
           {"another organisation's manager deciding a swap",
            [&] { return other.byRole("manager").client().rpc("decide_swap", {{"p_request", request}, {"p_approve", true}}); },
            "That request is no longer there."},
           {"asking to change a shift that is gone",
            [&] {
              return ann.client().post("shift_edit_requests", {{"org_id", org.id},
                                                               {"shift_id", worked},
                                                               {"requested_clock_in_at", "2026-02-04T08:00:00Z"},
                                                               {"requested_clock_out_at", "2026-02-04T17:00:00Z"}});
            },
            "That shift no longer exists."},
       }) {
    auto r = c.call();
    EXPECT_EQ(r.status, 404) << c.what << ": " << r.body;
    // P0002 is PostgreSQL's no_data_found. Checking the code as well as the status tells a refusal
    // by the database from a 404 for an unknown route.
    EXPECT_EQ(r.errorField("code"), "P0002") << c.what;
    EXPECT_EQ(r.errorField("message"), c.message) << c.what;
  }
  // Status and shift owner are read as one text, "requested/" followed by Ann's id. A decision
  // that had slipped through would change the part before the slash, and a shift that had moved to
  // Ben the part after it.
  EXPECT_EQ(superuserValue("select status || '/' || (select worker_id from public.planned_shifts where id = $2) "
                           "from public.shift_swap_requests where id = $1",
                           {request, shift}),
            "requested/" + ann.id);
  // The refused post must leave no row behind either, so the organisation's count of edit requests
  // stays at zero.
  EXPECT_EQ(superuserValue("select count(*) from public.shift_edit_requests where org_id = $1", {org.id}), "0");
}

// A found item is collected once: the second collection is a conflict and the first one stands.
TEST(RefusalAnswers, ASecondCollectionIsAConflict) {
  auto org = pobitest::makeOrg({"admin", "manager"});
  const std::string flat =
      committedValue("insert into public.flats (org_id, name) values ($1, 'Flat 2') returning id::text", {org.id});
  const std::string item = committedValue(
      "insert into public.lost_found_items (id, org_id, name, found_flat_id, found_on, left_kind, left_link) "
      "values (gen_random_uuid(), $1, 'Black phone', $2, current_date, 'link', 'https://maps.example/a') "
      "returning id::text",
      {org.id, flat});
  // The same body is sent twice, first by the manager and then by the admin. With two different
  // callers, a second collection that overwrote the first would show up in collected_by even if
  // the two times were equal.
  const json collect = {{"p_id", item}, {"p_collected", true}};
  // This one is an ASSERT because the rest of the test means nothing unless the first collection
  // has succeeded.
  ASSERT_EQ(org.byRole("manager").client().rpc("lost_found_set_collected_v1", collect).status, 204);
  const std::string first =
      superuserValue("select collected_at || '/' || collected_by from public.lost_found_items where id = $1", {item});
  auto twice = org.admin().client().rpc("lost_found_set_collected_v1", collect);
  EXPECT_EQ(twice.status, 409) << twice.body;
  // 55000 is PostgreSQL's object_not_in_prerequisite_state: the item exists and the caller may act
  // on it, but its state no longer allows the step. Hence a 409 and not a 404 or 403.
  EXPECT_EQ(twice.errorField("code"), "55000");
  EXPECT_EQ(twice.errorField("message"), "This item was already collected.");
  EXPECT_EQ(superuserValue("select collected_at || '/' || collected_by from public.lost_found_items where id = $1", {item}),
            first);
}

// Names of stock items, storage areas and shift templates hold 80 characters, whichever way they
// are written; a longer one is a client error that says so, and nothing is written.
TEST(RefusalAnswers, ANameLongerThanItsFieldIsRefusedInPlainWords) {
  auto org = pobitest::makeOrg({"admin", "manager"});
  const TestMember& max = org.byRole("manager");
  // The storage area and the item exist beforehand so that the rename cases have a row to aim at,
  // and so that both name lists in the snapshot below have something in them.
  const std::string location = committedValue(
      "insert into public.stock_locations (org_id, name) values ($1, 'Cellar') returning id::text", {org.id});
  const std::string item = committedValue(
      "insert into public.stock_items (org_id, name) values ($1, 'Towels') returning id::text", {org.id});
  // 81 is the first length past the limit and tests the exact edge. The 3008 characters of the
  // other value would also overflow an index entry, so that case shows that the length is checked
  // before the index is reached.
  const std::string justOver(81, 'x');
  const std::string huge = noisyText();
  // Takes a snapshot as one text: item names, area names and the number of templates. The two
  // lists must not be empty, because string_agg over no rows gives null and joining null with ||
  // turns the whole text into null. Names are sorted, so equal contents give equal texts.
  auto written = [&] {
    return superuserValue(
        "select (select string_agg(name, ',' order by name) from public.stock_items where org_id = $1) || '|' || "
        "(select string_agg(name, ',' order by name) from public.stock_locations where org_id = $1) || '|' || "
        "(select count(*) from public.shift_templates where org_id = $1)",
        {org.id});
  };
  const std::string before = written();

  // These two helpers cover two ways in: a procedure call, and a plain insert through the table's
  // own endpoint. Both act as the manager.
  auto rpc = [&](const char* name, json args) { return max.client().rpc(name, args); };
  auto templateNamed = [&](const std::string& name) {
    return max.client().post("shift_templates", {{"org_id", org.id}, {"name", name}, {"start_minutes", 480},
                                                 {"length_minutes", 480}, {"tasks", json::array()}});
  };
  // No message is kept per case here, since every case in this table expects the same sentence.
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> call;
  };
  // The cases mix procedures with direct writes to the tables, and new rows with renames, so that
  // a limit kept in just one of these ways would fail the test.
  for (const Case& c : std::vector<Case>{
           {"a new item of 81 characters", [&] { return rpc("add_stock_item_v1", {{"p_name", justOver}}); }},
           {"a new item of 3000 characters", [&] { return rpc("add_stock_item_v1", {{"p_name", huge}}); }},
           {"a new item in a place", [&] { return rpc("add_stock_item_in_location", {{"p_location", location}, {"p_name", huge}}); }},
           {"a renamed item", [&] { return rpc("rename_stock_item_v1", {{"p_item", item}, {"p_name", huge}}); }},
           {"a new storage area",
            [&] { return rpc("create_stock_location", {{"p_name", huge}, {"p_audience", "housekeepers"}, {"p_take_general", false}}); }},
           {"a renamed storage area",
            [&] { return max.client().patch("stock_locations?id=eq." + location, {{"name", justOver}}); }},
           {"a shift template of 81 characters", [&] { return templateNamed(justOver); }},
           {"a shift template of 3000 characters", [&] { return templateNamed(huge); }},
       }) {
    auto r = c.call();
    // The body is cut to 300 characters so that a failure which echoes the long name stays
    // readable.
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.substr(0, 300);
    // 22001 is PostgreSQL's string_data_right_truncation, the code for text too long for its
    // place. An overflowing index entry would answer 54000 instead, so the code shows which check
    // spoke.
    EXPECT_EQ(r.errorField("code"), "22001") << c.what;
    EXPECT_EQ(r.errorField("message"), "A name is at most 80 characters.") << c.what;
    // The snapshot is compared after each case, not once after the loop, so a write that got
    // through is pinned to the call that made it. After such a failure the later cases would
    // report a difference too.
    EXPECT_EQ(written(), before) << c.what << " wrote something";
  }

  // Exactly 80 characters must pass, which together with the refused 81 fixes the limit from both
  // sides. These calls do write, so they have to come after the loop that compares snapshots.
  const std::string full(80, 'z');
  EXPECT_EQ(rpc("add_stock_item_v1", {{"p_name", full}}).status, 200);
  EXPECT_EQ(templateNamed(full).status, 201);

  // A place named before the limit keeps its name through an edit that sends it unchanged.
  const std::string older(90, 'o');
  // Setting session_replication_role to replica keeps ordinary triggers from firing, which lets a
  // name of 90 characters into the row. The third argument of set_config limits the setting to the
  // current transaction, so it does not leak into later statements on the connection. A DO block
  // takes no parameters, which is why the values are joined into the text.
  asSuperuser("do $$ begin perform set_config('session_replication_role', 'replica', true); "
              "update public.stock_locations set name = '" + older + "' where id = '" + location + "'; end $$");
  // The patch sends the stored 90 characters again along with a new audience. A check on length
  // alone would refuse it; it passes because the name is the one already there. Reading the
  // audience back shows that the edit was carried out and not just accepted.
  EXPECT_EQ(max.client().patch("stock_locations?id=eq." + location, {{"name", older}, {"audience", "both"}}).status, 204);
  EXPECT_EQ(superuserValue("select audience from public.stock_locations where id = $1", {location}), "both");
}

// Every text members write into an indexed column, or have counted under one, has a limit of its own,
// whichever member writes it: a longer one is a client error in plain words, never a fault of the
// index, and nothing is written.
TEST(RefusalAnswers, TextForAnIndexIsRefusedPastItsLimitInPlainWords) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const TestMember& admin = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& hana = org.byRole("worker", 0);
  const TestMember& ivo = org.byRole("worker", 1);
  // The rows from here down to the checklist are the parents that the later writes point to: a
  // flat on Hana's round, a job and a task for Ivo, and a checklist. With them in place, a refused
  // write is refused for its length and not for a missing parent.
  const std::string flat =
      committedValue("insert into public.flats (org_id, name) values ($1, 'Flat 2') returning id::text", {org.id});
  const std::string round = committedValue(
      "insert into public.daily_assignments (org_id, work_date, housekeeper_id) values ($1, current_date, $2) "
      "returning id::text",
      {org.id, hana.id});
  const std::string place = committedValue(
      "insert into public.assignment_flats (org_id, assignment_id, flat_id) values ($1, $2, $3) returning id::text",
      {org.id, round, flat});
  const std::string job = committedValue(
      "insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id) values ($1, current_date, $2, $3) "
      "returning id::text",
      {org.id, ivo.id, flat});
  const std::string task = committedValue(
      "insert into public.tasks (org_id, title, created_by) values ($1, 'Fix the tap', $2) returning id::text",
      {org.id, max.id});
  // Ivo has to be an assignee of the task, as he is the one who attaches files to it below.
  asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
              {task, ivo.id, org.id});
  const std::string set = committedValue(
      "insert into public.checklist_sets (org_id, name) values ($1, 'Standard') returning id::text", {org.id});

  const std::string huge = noisyText();
  const std::string name80(80, 'n');
  // With a folder in front, fewer than 1024 characters, but three bytes each and without a pattern to pack.
  const std::string wide = superuserValue(
      "select string_agg(chr(19968 + (random() * 20000)::int), '') from generate_series(1, 940)");
  // Two ids of 36 characters and two slashes make a folder of 74, so 950 letters fill the path up
  // to exactly 1024 bytes. One more letter gives 1025, the first length that is refused.
  const std::string path1024 = org.id + "/" + task + "/" + std::string(1024 - 74, 'p');
  const std::string path1025 = path1024 + "p";
  // Counts show an added row, and the list of flat names also shows a rename, which a count would
  // miss. The flat made above keeps that list from being null, which would turn the whole text
  // into null and hide every difference.
  auto written = [&] {
    return superuserValue(
        "select (select count(*) from public.flats where org_id = $1) || '/' || "
        "(select count(*) from public.checklist_sets where org_id = $1) || '/' || "
        "(select count(*) from public.checklist_items where org_id = $1) || '/' || "
        "(select count(*) from public.task_attachments where org_id = $1) || '/' || "
        "(select count(*) from public.assignment_flat_media where org_id = $1) || '/' || "
        "(select count(*) from public.maintenance_job_photos where org_id = $1) || '/' || "
        "(select count(*) from public.policy_acceptances where org_id = $1) || '/' || "
        "(select count(*) from public.tasks where org_id = $1) || '/' || "
        "(select string_agg(name, ',' order by name) from public.flats where org_id = $1)",
        {org.id});
  };
  auto flatNamed = [&](const std::string& name) { return max.client().post("flats", {{"org_id", org.id}, {"name", name}}); };
  // Ivo sends this as himself, for a task he is assigned to, so the path is the one thing that
  // varies between calls. The same helper serves the refused paths and the one at the limit that
  // is accepted later.
  auto attachment = [&](const std::string& path) {
    return ivo.client().post("task_attachments", {{"org_id", org.id}, {"task_id", task}, {"storage_path", path},
                                                  {"file_name", "note.pdf"}, {"uploaded_by", ivo.id}});
  };
  // Hana sends the proof, since the place belongs to her own round.
  auto proof = [&](const std::string& path) {
    return hana.client().post("assignment_flat_media",
                              {{"org_id", org.id}, {"assignment_flat_id", place}, {"storage_path", path}});
  };
  auto acceptance = [&](const std::string& doc, const std::string& version) {
    return admin.client().post("policy_acceptances",
                               {{"org_id", org.id}, {"user_id", admin.id}, {"doc", doc}, {"version", version}});
  };
  // Names are limited in characters and paths in bytes. The difference shows with text beyond
  // ASCII, where one character takes several bytes.
  const char* kName = "A name is at most 80 characters.";
  const char* kPath = "A file path is at most 1024 bytes.";
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> call;
    const char* message;
  };
  // Building this list sends nothing, as each request waits inside its lambda. That is why the
  // snapshot can be taken after the list and still describe the state before the first request.
  const std::vector<Case> refused = {
      {"a new flat", [&] { return flatNamed(huge); }, kName},
      {"a flat of 81 characters", [&] { return flatNamed(name80 + "n"); }, kName},
      {"a renamed flat", [&] { return max.client().patch("flats?id=eq." + flat, {{"name", huge}}); }, kName},
      {"a new checklist", [&] { return max.client().post("checklist_sets", {{"org_id", org.id}, {"name", huge}}); }, kName},
      {"a renamed checklist",
       [&] { return max.client().patch("checklist_sets?id=eq." + set, {{"name", name80 + "n"}}); }, kName},
      {"a checklist line's target",
       [&] {
         return max.client().post("checklist_items",
                                  {{"org_id", org.id}, {"set_id", set}, {"label", "Towels"}, {"target", huge}});
       },
       "A checklist's target is at most 80 characters."},
      {"a task file's path", [&] { return attachment(org.id + "/" + task + "/" + huge); }, kPath},
      {"a task file's path of 1025 bytes", [&] { return attachment(path1025); }, kPath},
      {"a proof photo's path", [&] { return proof(org.id + "/" + place + "/" + huge); }, kPath},
      {"a proof photo's path of wide characters", [&] { return proof(org.id + "/" + place + "/" + wide); }, kPath},
      {"a job photo's path of wide characters",
       [&] {
         // The wide text has 940 characters of three bytes each. With the folder of 74 in front,
         // the path has 1014 characters but 2894 bytes, so a limit that counted characters would
         // let it through and the index would be the one to fail.
         return ivo.client().post("maintenance_job_photos",
                                  {{"org_id", org.id}, {"job_id", job}, {"storage_path", org.id + "/" + job + "/" + wide}});
       },
       kPath},
      {"a policy's version", [&] { return acceptance("terms", huge); }, "A version is at most 80 characters."},
      {"a policy's name", [&] { return acceptance(huge, "1"); }, "A document name is at most 80 characters."},
      {"a task's link to its flat",
       [&] {
         // Every other argument is an ordinary or empty value, so p_attention is the one that is
         // too long. The id is new on each run, so the call cannot clash with an existing task.
         return max.client().rpc("create_task_v1",
                                 {{"p_id", newId()}, {"p_title", "Check the flat"}, {"p_description", nullptr},
                                  {"p_assignees", json::array({ivo.id})}, {"p_start", nullptr}, {"p_due", nullptr},
                                  {"p_subtasks", json::array()}, {"p_recurrence", nullptr}, {"p_places", nullptr},
                                  {"p_permission", false}, {"p_priority", "medium"}, {"p_photo", false},
                                  {"p_mandatory", false}, {"p_categories", json::array()},
                                  {"p_watchers", json::array()}, {"p_attention", huge}});
       },
       "A task's link to its flat is at most 80 characters."},
      {"a username looked up, signed out",
       [&] { return pobitest::anonClient().rpc("username_available", {{"p_username", huge}}); },
       "That is too long to look up."},
      {"a sign-in name looked up, signed out",
       [&] { return pobitest::anonClient().rpc("sign_in_step_v1", {{"p_identifier", huge}}); },
       "That is too long to look up."},
      {"an invite code looked up", [&] { return hana.client().rpc("peek_invite", {{"p_code", huge}}); },
       "That is too long to look up."},
  };
  const std::string before = written();
  for (const Case& c : refused) {
    auto r = c.call();
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.substr(0, 300);
    EXPECT_EQ(r.errorField("code"), "22001") << c.what;
    // The sentence is compared per case because the limits speak of different things: a name, a
    // path, a target, a version, a document, a link or a lookup.
    EXPECT_EQ(r.errorField("message"), c.message) << c.what;
    EXPECT_EQ(written(), before) << c.what << " wrote something";
  }
  // Both values sit exactly at their limits, 80 characters and 1024 bytes, and must be taken. They
  // add rows, so they come after the last snapshot comparison.
  EXPECT_EQ(flatNamed(name80).status, 201);
  EXPECT_EQ(attachment(path1024).status, 201);

  // A line saved before the limit keeps its target through an edit that sends it unchanged.
  const std::string older(90, 'o');
  // The line is first saved with a short target, which passes the limit, and the long one is put
  // in afterwards with the triggers off.
  const std::string line = committedValue(
      "insert into public.checklist_items (org_id, set_id, label, target) values ($1, $2, 'Towels', 'flat') "
      "returning id::text",
      {org.id, set});
  asSuperuser("do $$ begin perform set_config('session_replication_role', 'replica', true); "
              "update public.checklist_items set target = '" + older + "' where id = '" + line + "'; end $$");
  // The label changes while the 90 characters of the target go back as they were. Clients that
  // send the whole row on each edit depend on this, as otherwise an old line could not be edited
  // until its target was shortened.
  EXPECT_EQ(max.client().patch("checklist_items?id=eq." + line, {{"label", "Bath towels"}, {"target", older}}).status, 204);
  EXPECT_EQ(superuserValue("select label from public.checklist_items where id = $1", {line}), "Bath towels");
}

// A fault deep in the database (here a note too large for its index, in a table without a limit)
// answers with its code and a plain sentence, never with the database's own text about its rows and
// indexes.
// A fault of the server, and a request past a limit of the database where nothing before it bounds
// the value: neither answer names what lies inside the database (its indexes, sizes, files), and the
// limit is the caller's to keep.
TEST(RefusalAnswers, AServerFaultOrALimitGonePastCarriesNoneOfTheDatabasesInternals) {
  // The script drops what it creates first, so it can run again over an earlier state. The note
  // column has an index but no limit of its own, so a long note gets as far as the btree. The
  // function raises just when asked to, which lets the probe call it with false and get a normal
  // answer.
  pobitest::ensureTestSchema({.lockKey = 727421,
                              .versionTable = "pobi_meta.refusal_test_schema",
                              .version = "refusal-3",
                              .sql = "drop table if exists public.test_fault_notes;"
                                     "drop function if exists public.test_fault_read(boolean);"
                                     "create table public.test_fault_notes (id uuid primary key default "
                                     "  gen_random_uuid(), note text not null);"
                                     "create index test_fault_notes_note_idx on public.test_fault_notes (note);"
                                     "alter table public.test_fault_notes enable row level security;"
                                     "create policy anyone_adds on public.test_fault_notes for insert to authenticated "
                                     "  with check (true);"
                                     "grant insert on public.test_fault_notes to authenticated;"
                                     // What a damaged page of a table answers.
                                     "create function public.test_fault_read(p_damaged boolean) returns integer "
                                     "  language plpgsql as $f$ begin if p_damaged then raise exception 'could not "
                                     "  read block 7 in file \"base/16384/2619\" of relation test_fault_notes' using "
                                     "  errcode = 'XX001'; end if; return 1; end $f$;"
                                     "grant execute on function public.test_fault_read(boolean) to authenticated;",
                              .probes = {"test_fault_notes?limit=0", "rpc/test_fault_read?p_damaged=false"}});
  auto org = pobitest::makeOrg({"admin", "manager"});
  const auto manager = org.byRole("manager").client();
  // Status and code are part of the case because the two faults differ: a damaged table is the
  // server's fault and gives 500, while a value past a database limit is something the caller can
  // change and gives 400.
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> send;
    int status;
    std::string code, message;
  };
  // The first case raises a text that names a block, a file and a table. The second lets
  // PostgreSQL write its own: 3008 characters exceed a btree entry, and its error speaks of the
  // index row size and the index by name.
  const std::vector<Case> cases{
      {"a damaged table", [&] { return manager.rpc("test_fault_read", {{"p_damaged", true}}); }, 500, "XX001",
       "The database could not complete this request."},
      {"a note too long for its index", [&] { return manager.post("test_fault_notes", {{"note", noisyText()}}); }, 400,
       "54000", "The request goes past a limit of the database; make it smaller or simpler."},
  };
  for (const Case& c : cases) {
    const auto r = c.send();
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 300);
    EXPECT_EQ(r.errorField(), c.code) << c.what;
    EXPECT_EQ(r.errorField("message"), c.message) << c.what;
    // PostgreSQL puts part of the story in the detail, such as the tuple an index entry refers to,
    // so a cleaned message alone would not be enough.
    EXPECT_EQ(r.errorField("details"), "") << c.what;
    // The search runs over the raw body and not over single fields, so one of these words is found
    // wherever it stands, a hint included. The plain sentences expected above must therefore avoid
    // these words as well.
    for (const char* inner : {"index", "btree", "row size", "test_fault_notes", "tuple", "block", "base/"})
      EXPECT_EQ(r.body.find(inner), std::string::npos) << c.what << ": " << inner << " in " << r.body.substr(0, 300);
  }
}

// A list argument past what any caller sends is refused before the database works on it, in every
// form it may come in; one of the largest size a caller sends is taken.
TEST(RefusalAnswers, AProcedureListOfMoreIdsThanAnyCallerSendsIsRefusedBeforeTheDatabase) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto admin = org.admin().client();
  const auto worker = org.byRole("worker").client();
  // The database makes the ids, so they are well formed but belong to nobody. A call that accepts
  // them has nothing to find, which does not matter here, as the size of the list is what counts.
  auto ids = [](int n) {
    return json::parse(superuserValue("select json_agg(gen_random_uuid()) from generate_series(1, $1::int)",
                                      {std::to_string(n)}));
  };
  // 1001 and 1000 lie on either side of the limit: the first list must be refused in each form,
  // the second taken.
  const json many = ids(1001), most = ids(1000);
  std::string literal = "{";
  // Writes the same ids in PostgreSQL's array form, {a,b,c}. The text starts as a single brace, so
  // a size above 1 means an id is already there and a comma is due.
  for (const auto& id : many) literal += (literal.size() > 1 ? "," : "") + id.get<std::string>();
  literal += "}";
  // The muted categories are read before the calls, as one of the refused cases would replace
  // them.
  const std::string mutedBefore =
      superuserValue("select push_muted_categories::text from public.profiles where id = $1", {org.admin().id});
  json categories = json::array();
  for (int i = 0; i < 1001; ++i) categories.push_back("c" + std::to_string(i));
  // Items with commas inside their quotes count once each, as the database reads them: 999 of them
  // and a table's name make 1,000.
  auto quotedWithCommas = [](int n) {
    // Each quoted item holds two commas and is followed by a third, and the closing name adds one
    // item. So n = 999 makes 1000 items but 2997 commas: a count by commas would refuse a list
    // that is within the limit. With n = 1000 there are 1001 items, one too many.
    std::string out = "{";
    for (int i = 0; i < n; ++i) out += "\"no,such,table " + std::to_string(i) + "\",";
    return out + "profiles}";
  };
  // A JSON list may be longer, as a procedure may take more rows in one call than a read gives.
  const json write = {{"kind", "item"}, {"line", newId()}, {"status", "done"}};
  // 5001 entries are one past what a JSON list may hold. They are copies of one write, since the
  // count is what is tested and not the contents.
  json writes = json::array();
  for (int i = 0; i < 5001; ++i) writes.push_back(write);
  struct Case {
    const char* what;
    std::function<pobitest::HttpResponse()> send;
  };
  // The same excess is sent as a JSON array, as an array literal, nested one level deeper and
  // wrapped in an object. The nested case has a single outer item, so a count of the top level
  // alone would let it through.
  const std::vector<Case> cases{
      {"a worker's people on the map", [&] { return worker.rpc("map_people_visible", {{"p_ids", many}}); }},
      {"the same as an array literal", [&] { return worker.rpc("map_people_visible", {{"p_ids", literal}}); }},
      {"the same nested", [&] { return worker.rpc("map_people_visible", {{"p_ids", json::array({many})}}); }},
      {"a reorder of flats", [&] { return admin.rpc("reorder_flats", {{"flat_ids", many}}); }},
      {"badges seen", [&] { return worker.rpc("pride_badges_seen", {{"p_ids", many}}); }},
      {"tables asked after", [&] { return worker.rpc("live_tables_present", {{"p_tables", categories}}); }},
      {"muted categories", [&] { return admin.rpc("set_push_muted_v1", {{"p_muted", categories}}); }},
      {"quoted items holding commas",
       [&] { return worker.rpc("live_tables_present", {{"p_tables", quotedWithCommas(1000)}}); }},
      {"a JSON list of writes", [&] { return worker.rpc("hk_replay_v1", {{"p_writes", writes}}); }},
      {"the same wrapped in an object",
       [&] { return worker.rpc("hk_replay_v1", {{"p_writes", {{"writes", writes}}}}); }},
  };
  for (const Case& c : cases) {
    const auto r = c.send();
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.substr(0, 300);
    EXPECT_EQ(r.errorField(), "54000") << c.what;
    // The words "too many items" mark a refusal made ahead of the database. The last check of this
    // test relies on that, as the database's own refusal has the same status and code.
    EXPECT_NE(r.errorField("message").find("too many items"), std::string::npos) << c.what << ": " << r.body;
  }
  EXPECT_EQ(superuserValue("select push_muted_categories::text from public.profiles where id = $1", {org.admin().id}),
            mutedBefore);
  // Exactly 1000 ids must be answered normally, so the limit does not cut into the largest list
  // that is allowed.
  const auto taken = worker.rpc("map_people_visible", {{"p_ids", most}});
  EXPECT_EQ(taken.status, 200) << taken.body.substr(0, 300);
  const auto quoted = worker.rpc("live_tables_present", {{"p_tables", quotedWithCommas(999)}});
  // An ASSERT, because the next line reads the body as the function's result, which a refusal
  // would not be.
  ASSERT_EQ(quoted.status, 200) << quoted.body.substr(0, 300);
  // Of the 1000 names just profiles is a table, and it comes last. Finding it shows that the
  // literal was read to its end and that the commas inside the quotes did not split the items.
  EXPECT_EQ(quoted.json(), json::parse(R"([{"table_name":"profiles","has_org_id":true}])"));
  // Five thousand writes reach the database, which takes fewer in one call.
  writes.erase(writes.begin());
  // One entry has been removed, which leaves 5000, the most that is passed on. The answer is again
  // 400 with 54000, so the missing "too many items" is what shows that the database refused this
  // one itself.
  const auto replayed = worker.rpc("hk_replay_v1", {{"p_writes", writes}});
  EXPECT_EQ(replayed.status, 400) << replayed.body.substr(0, 300);
  EXPECT_EQ(replayed.errorField(), "54000");
  EXPECT_EQ(replayed.errorField("message").find("too many items"), std::string::npos) << replayed.body;
}

// A statement that runs out of time answers 503 in plain words, whatever the request's size: most often
// it waited on others, and the call is worth sending again later. The code stays the database's.
TEST(RefusalAnswers, AStatementTimeoutAnswers503InPlainWordsWhateverTheRequestsSize) {
  // The function sleeps for a full second before it gives the length, ten times the 100 ms allowed
  // below, so the statement is cut off well before it could finish.
  pobitest::ensureTestSchema({.lockKey = 727422,
                              .versionTable = "pobi_meta.refusal_timeout_test_schema",
                              .version = "timeout-1",
                              .sql = "drop function if exists public.test_slow_length(text);"
                                     "create function public.test_slow_length(p_note text) returns integer "
                                     "  language sql stable as $f$ select length(p_note) from pg_sleep(1) $f$;"
                                     "grant execute on function public.test_slow_length(text) to authenticated;",
                              .probes = {}});
  // The short timeout is set on a gateway of this test's own, so other tests keep their normal
  // limit.
  pobitest::InProcessGateway gw([](gw::Config& config) { config.statementTimeoutMs = 100; });
  auto org = pobitest::makeOrg({"worker"});
  // 10 and 70000 characters lie on either side of 64 KiB (65536 bytes), so both a small and a
  // large body meet the timeout and must get the same answer.
  for (size_t length : {size_t(10), size_t(70000)}) {
    const auto r = gw.send("POST", "/rest/v1/rpc/test_slow_length",
                           {{"apikey", pobitest::backendEnv().anonKey},
                            {"Authorization", "Bearer " + org.members[0].token},
                            {"Content-Type", "application/json"}},
                           json{{"p_note", std::string(length, 'x')}}.dump());
    EXPECT_EQ(r.status, 503) << length << ": " << r.body;
    // 57014 is PostgreSQL's query_canceled, the code it gives when statement_timeout ends a
    // statement.
    EXPECT_EQ(r.errorField(), "57014") << length;
    EXPECT_EQ(r.errorField("message"), "The database took too long to answer; try again shortly.") << length;
  }
}

// A request of 64 KiB or more that the database refuses for what it asks, not for its time, keeps the
// refusal's own status and words.
TEST(RefusalAnswers, ALargeRequestRefusedForWhatItAsksKeepsItsOwnStatus) {
  auto org = pobitest::makeOrg({"manager", "worker"});
  // 70 * 1024 is 71680 bytes, so the name alone takes the body past 64 KiB.
  const std::string name(70 * 1024, 'x');
  const std::string items = "select count(*) from public.stock_items where org_id = $1";
  const std::string before = superuserValue(items, {org.id});
  // The case refers to the member and does not copy it, so the organisation has to live as long as
  // the table does.
  struct Case {
    const char* what;
    const TestMember& who;
    int status;
    const char* code;
  } cases[] = {
      {"a worker may not add to the stock list", org.byRole("worker"), 403, "42501"},
      {"a manager's name too long for a stock item", org.byRole("manager"), 400, "22001"},
  };
  // Both callers send the same name, which is far too long for either. The worker still gets 403
  // with 42501, insufficient_privilege, and not the complaint about length, so the right to add is
  // settled before the name is looked at.
  for (const Case& c : cases) {
    const auto r = c.who.client().rpc("add_stock_item_v1", {{"p_name", name}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 300);
    EXPECT_EQ(r.errorField(), c.code) << c.what;
  }
  // The same count is taken before and after, so it does not matter how many items a new
  // organisation starts with.
  EXPECT_EQ(superuserValue(items, {org.id}), before);
}

}  // namespace refusal_answers
