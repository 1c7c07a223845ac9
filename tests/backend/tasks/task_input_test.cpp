// The task server functions answer a task the caller cannot reach with a client error, not a server
// failure, and refuse places and steps of the wrong type instead of dropping them.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;

// A body that is not a JSON object, or whose code is not a text, gives an empty string, so the
// caller's comparison fails with its own message instead of an exception.
std::string codeOf(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// Serves both as the id a new task is to be created under and as an id no task has.
std::string newId() { return superuserValue("select gen_random_uuid()::text"); }

// A row written for good; superuserValue rolls its transaction back.
std::string inserted(const std::string& sql, const std::vector<std::string>& args) {
  // exec_params1 throws unless exactly one row comes back, and the transaction is then dropped
  // without its commit, so a failed insert leaves nothing.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const std::string id = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args))[0].c_str();
  tx.commit();
  return id;
}

// The arguments both functions take alike.
json sharedArgs(const std::string& id, const std::string& assignee, const json& places) {
  // A single assignee matters to the first test: that worker's part is the whole of the task's
  // work.
  return {{"p_id", id},
          {"p_title", "Fix the tap"},
          {"p_description", nullptr},
          {"p_assignees", json::array({assignee})},
          {"p_start", nullptr},
          {"p_due", nullptr},
          {"p_places", places},
          {"p_permission", false},
          {"p_priority", "medium"},
          {"p_photo", false},
          {"p_mandatory", false},
          {"p_categories", json::array()},
          {"p_watchers", json::array()}};
}

// Creates the task without steps; the fixture adds its step by a direct insert.
json createArgs(const std::string& id, const std::string& assignee, const json& places) {
  json args = sharedArgs(id, assignee, places);
  args["p_subtasks"] = json::array();
  args["p_recurrence"] = nullptr;
  return args;
}

// Steps come before places here, and both are json, so swapped arguments would compile.
json updateArgs(const std::string& id, const std::string& assignee, const json& steps, const json& places) {
  json args = sharedArgs(id, assignee, places);
  args["p_steps"] = steps;
  return args;
}

// An organisation with a manager's task for its worker, a flat and a step; and another
// organisation with a task of its own.
struct Tasks {
  // The references below point into org, so it must stay declared ahead of them, and a copy of
  // this struct would still refer to the first one's members.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker", "worker"});
  pobitest::TestOrg other = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& admin = org.admin();
  const pobitest::TestMember& worker = org.byRole("worker", 0);
  const pobitest::TestMember& bystander = org.byRole("worker", 1);
  // Both task ids are drawn before the constructor body runs, as create_task_v1 is told the id
  // instead of returning one.
  std::string flat, task = newId(), step, otherTask = newId();

  Tasks() {
    flat = inserted("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                    {org.id, "Flat " + pobitest::uniqueSuffix().substr(0, 8)});
    auto made = admin.client().rpc("create_task_v1", createArgs(task, worker.id, json::array()));
    // Throws instead of expecting, so a broken setup ends the test here and is not mistaken for a
    // refusal later.
    if (made.status != 200) throw std::runtime_error("create_task_v1: " + made.body);
    // A step is itself a row of tasks, tied to its task by parent_task_id. That is why one case
    // can try to edit it as a task, and how the second test counts steps.
    step = inserted("insert into public.tasks (org_id, title, created_by, parent_task_id, status) "
                    "values ($1, 'Step', $2, $3, 'open') returning id::text",
                    {org.id, admin.id, task});
    auto theirs = other.admin().client().rpc("create_task_v1",
                                             createArgs(otherTask, other.byRole("worker").id, json::array()));
    if (theirs.status != 200) throw std::runtime_error("create_task_v1: " + theirs.body);
  }
};

// The refused calls come first and the two accepted ones last. Those use the same functions on the
// caller's own task, which shows that the 404s come from the task being out of reach and not from
// badly formed arguments. The order matters, since the final call moves the task on to another
// status.
TEST(TaskInput, ATaskOutOfReachIsNotFoundNotAServerFailure) {
  Tasks t;
  const json steps = json::array({{{"id", t.step}, {"title", "Step"}}});
  struct Case {
    const char* what;
    const pobitest::TestMember* by;
    std::string function;
    json args;
    int status;
  } cases[] = {
      {"an edit of an unknown id", &t.admin, "update_task_v1", updateArgs(newId(), t.worker.id, steps, json::array()),
       404},
      {"an edit of another organisation's task", &t.admin, "update_task_v1",
       updateArgs(t.otherTask, t.worker.id, steps, json::array()), 404},
      {"an edit of a step as if it were a task", &t.admin, "update_task_v1",
       updateArgs(t.step, t.worker.id, json::array(), json::array()), 404},
      {"a part marked on an unknown id", &t.worker, "mark_task_part", {{"p_task_id", newId()}, {"p_done", true}}, 404},
      {"a part marked on another organisation's task", &t.worker, "mark_task_part",
       {{"p_task_id", t.otherTask}, {"p_done", true}}, 404},
      {"a part marked on a task one is not on", &t.bystander, "mark_task_part",
       {{"p_task_id", t.task}, {"p_done", true}}, 404},
      {"the edit of one's own task", &t.admin, "update_task_v1", updateArgs(t.task, t.worker.id, steps, json::array()),
       204},
      {"the assignee's own part", &t.worker, "mark_task_part", {{"p_task_id", t.task}, {"p_done", true}}, 204},
  };
  for (const auto& c : cases) {
    auto r = c.by->client().rpc(c.function, c.args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // One message for all the refusals: an unknown id reads the same as another organisation's
    // task, so the answer does not give away that the task exists.
    if (c.status == 404) {
      EXPECT_EQ(r.json().value("message", ""), "That task is no longer there.") << c.what;
    }
  }
  // The only assignee has done their part, so the task now waits for approval. The other
  // organisation's task was aimed at twice and is still open.
  EXPECT_EQ(superuserValue("select status from public.tasks where id = $1", {t.task}), "awaiting_approval");
  EXPECT_EQ(superuserValue("select status from public.tasks where id = $1", {t.otherTask}), "open");
}

// The wrong shapes are a bare object, a text and a list with one bad entry; the last two cases
// send proper lists and must pass. Edits share one task, which has no places until the accepted
// edit at the end, so that case has to stay last for its count of 1 to show what it stored.
TEST(TaskInput, PlacesAndStepsOfTheWrongTypeAreRefused) {
  Tasks t;
  const json place = {{"flat_id", t.flat}, {"building_option_id", nullptr}};
  // A braced list of name and value pairs becomes a JSON object, so place is an object, steps is a
  // list of one object, and steps[0] below is that object without its list.
  const json steps = json::array({{{"id", t.step}, {"title", "Step"}}});
  // The steps field is read for edits alone; creating cases leave it null.
  struct Case {
    const char* what;
    bool create;
    json steps;
    json places;
    int status;
  } cases[] = {
      {"a new task's place as one object", true, nullptr, place, 400},
      {"a new task's places as a text", true, nullptr, "[]", 400},
      {"a new task's place as a number in the list", true, nullptr, json::array({place, 5}), 400},
      {"an edit's place as one object", false, steps, place, 400},
      {"an edit's steps as one object", false, steps[0], json::array({place}), 400},
      {"an edit's step as a text in the list", false, json::array({steps[0], "Step"}), json::array({place}), 400},
      {"a new task with its place in a list", true, nullptr, json::array({place, nullptr}), 200},
      {"an edit with its place and step in lists", false, steps, json::array({place}), 204},
  };
  for (const auto& c : cases) {
    // A fresh id for each creation lets the counts below see that case's rows and no others.
    const std::string id = c.create ? newId() : t.task;
    auto r = c.create ? t.admin.client().rpc("create_task_v1", createArgs(id, t.worker.id, c.places))
                      : t.admin.client().rpc("update_task_v1", updateArgs(id, t.worker.id, c.steps, c.places));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // Counted for the accepted cases: the list of a place and a null must store 1 row, so a null
    // entry is passed over while the number 5 in the same position is refused.
    const std::string places = superuserValue("select count(*) from public.task_places where task_id = $1", {id});
    if (c.status == 400) {
      // The SQLSTATE tells a refusal of the value itself from other errors that are also answered
      // with 400.
      EXPECT_EQ(codeOf(r), "22023") << c.what;
      if (c.create) {
        // A refused creation must leave no task behind, not even one without its places.
        EXPECT_EQ(superuserValue("select count(*) from public.tasks where id = $1", {id}), "0") << c.what;
      }
    } else {
      EXPECT_EQ(places, "1") << c.what;
    }
    // A refused edit leaves the step it was sent with.
    EXPECT_EQ(superuserValue("select count(*) from public.tasks where parent_task_id = $1", {t.task}), "1") << c.what;
  }
}

}  // namespace
