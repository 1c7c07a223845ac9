// The time clock's rules as the backend keeps them, through the REST service.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

#include <algorithm>
#include <thread>

using nlohmann::json;

namespace {

// Sends shift requests as members of freshly made organisations and checks the rules the database
// applies to them. The tests look at the row or error code that comes back, then often read the
// tables directly through superuserValue, which does not depend on what the member may see. Where
// a rule needs time to have passed, asSuperuser moves a shift into the past, because a member's
// own request cannot move a clock-in. Times are compared on the database clock through
// secondsFromNow. Steps within a test build on the shifts left by earlier steps, so their order
// matters.
const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Seconds between now and a time the database computes.
long long secondsFromNow(const std::string& expression, const std::vector<std::string>& args) {
  // The expression is pasted into the statement as a scalar subquery, hence the inner parentheses,
  // while its values are bound through args. A time in the past gives a positive number: a
  // clock-in two hours ago comes back as about 7200, and one in the future would be negative.
  return std::stoll(superuserValue("select round(extract(epoch from now() - (" + expression + ")))::bigint", args));
}

// Returns the stored shift, so callers see what the server made of the body and not what they
// sent. A refused post records a failure but lets the test go on with an empty object.
json clockIn(const pobitest::TestMember& m, json body) {
  // The Prefer header makes the service answer with an array of the written rows, which is why the
  // result is taken from index 0.
  auto r = m.client().post("shifts", body, kReturnRow);
  EXPECT_EQ(r.status, 201) << r.body;
  return r.status == 201 ? r.json()[0] : json::object();
}

// Nearly every field in the body contradicts what the server should store, so a value copied
// straight from the request shows up as a failure. The lateness flag is the one asserted field
// that is kept as sent.
TEST(TimeClockRules, TheServerSaysWhoWhereAndWhen) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& worker = org.byRole("worker");
  // The body names the admin as worker and a different organisation, yet the row must carry the
  // caller's own id and organisation.
  const json row = clockIn(worker, {{"worker_id", org.admin().id},
                                    {"org_id", other.id},
                                    {"clock_in_at", "2020-01-01T09:00:00Z"},
                                    {"status", "completed"},
                                    {"clock_out_at", "2020-01-01T17:00:00Z"},
                                    {"source", "office"},
                                    {"manager_note", "approved"},
                                    {"paused_seconds", 9999},
                                    {"synced_late", true},
                                    {"tz", "Europe/London"}});
  EXPECT_EQ(row["worker_id"], worker.id);
  EXPECT_EQ(row["org_id"], org.id);
  EXPECT_EQ(row["status"], "active");
  EXPECT_EQ(row["source"], "app");
  EXPECT_TRUE(row["clock_out_at"].is_null());
  EXPECT_TRUE(row["manager_note"].is_null());
  EXPECT_EQ(row["paused_seconds"], 0);
  // Kept from the request, unlike the status, source and paused seconds around it.
  EXPECT_EQ(row["synced_late"], true);
  const std::string id = row["id"];
  // The device claimed a morning in 2020. The stored start is pulled forward to seven days ago, 7
  // * 24 * 3600 = 604800 seconds, with a minute allowed for the requests in between.
  const long long back = secondsFromNow("select clock_in_at from public.shifts where id = $1", {id});
  EXPECT_NEAR(back, 7 * 24 * 3600, 60) << "a late punch is believed at most a week back";
  // The moment of receipt is stored apart from the claimed start, so it stays at now even when the
  // clock-in is a week old.
  EXPECT_NEAR(secondsFromNow("select clock_in_received_at from public.shifts where id = $1", {id}), 0, 60);

  // A device clock running ahead is held to the server's now.
  auto ahead = pobitest::makeOrg({"worker"});
  const json future = clockIn(ahead.byRole("worker"), {{"clock_in_at", "2099-01-01T00:00:00Z"}});
  EXPECT_NEAR(secondsFromNow("select clock_in_at from public.shifts where id = $1", {future["id"]}), 0, 60);
}

// Two different refusals are told apart here: 23505 when a shift is already running, and SH001
// when the hours would overlap another shift.
TEST(TimeClockRules, OneRunningShiftPerWorkerAndNoOverlaps) {
  auto org = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  clockIn(worker, {{"clock_in_at", "2030-01-01T00:00:00Z"}});  // clamped to now
  // This start is also held to now, so it does not fall before the running shift, and the
  // one-running rule is the one that answers.
  auto again = worker.client().post("shifts", {{"clock_in_at", "2030-01-01T00:00:00Z"}}, kReturnRow);
  // Refused as the one-running index refuses it, which every app build reads as the shift it has.
  EXPECT_EQ(again.status, 409) << again.body;
  EXPECT_EQ(again.json().value("code", ""), "23505") << again.body;
  // The index name is looked for with its quotes, as PostgreSQL writes it in a unique violation,
  // so a reworded message would fail here even with the right code.
  EXPECT_NE(again.json().value("message", "").find("\"shifts_one_active_per_worker\""), std::string::npos) << again.body;

  // A clock-in from before the running shift began would run into it.
  auto earlier = worker.client().post("shifts", {{"clock_in_at", "2000-01-01T00:00:00Z"}}, kReturnRow);
  // The worker still has a shift running, but a start before it is answered as an overlap with
  // SH001 and status 400, not as the 409 above.
  EXPECT_EQ(earlier.status, 400) << earlier.body;
  EXPECT_EQ(earlier.json().value("code", ""), "SH001");

  // Into a finished shift's hours: refused; after it: fine.
  asSuperuser("update public.shifts set status = 'completed', clock_in_at = now() - interval '3 hours', "
              "clock_out_at = now() - interval '1 hour' where worker_id = $1",
              {worker.id});
  // The database writes the time as a quoted JSON string, and parsing it below gives a plain
  // string value for the body. This keeps the offset on the same clock that placed the finished
  // shift.
  const std::string twoHoursAgo = superuserValue("select to_json(now() - interval '2 hours')::text");
  auto inside = worker.client().post("shifts", {{"clock_in_at", json::parse(twoHoursAgo)}}, kReturnRow);
  // The finished shift covers three hours ago to one hour ago, so a start two hours ago lands in
  // the middle of it.
  EXPECT_EQ(inside.json().value("code", ""), "SH001") << inside.body;
  // With nothing running and the last shift ended an hour ago, a clock-in without a time is
  // accepted. This also shows that the refused attempts left no running shift behind.
  clockIn(worker, json::object());
}

// Follows one shift through clock-in, pause, resume and clock-out. The times sent are deliberately
// absurd, so a stored value near now can only come from the server.
TEST(TimeClockRules, ClockOutAndPauseOnTheServersClock) {
  auto org = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  const std::string id = clockIn(worker, json::object())["id"];
  // Gives the shift two hours of length, so that there is room for a ten-minute pause and a moved
  // clock-in would be noticed.
  asSuperuser("update public.shifts set clock_in_at = now() - interval '2 hours' where id = $1", {id});
  const std::string target = "shifts?id=eq." + id;

  // The request succeeds although it also names clock_in_at: that field is left as it was and does
  // not cause a refusal. The pause begins at the server's now, not in 2001.
  auto pause = worker.client().patch(target, {{"paused_at", "2001-01-01T00:00:00Z"}, {"clock_in_at", "2001-01-01T00:00:00Z"}});
  EXPECT_EQ(pause.status, 204) << pause.body;
  EXPECT_NEAR(secondsFromNow("select paused_at from public.shifts where id = $1", {id}), 0, 60);
  EXPECT_NEAR(secondsFromNow("select clock_in_at from public.shifts where id = $1", {id}), 7200, 60)
      << "the clock-in is not the member's to move";
  // The start of the pause is held on the shift and again in work_pauses. Both are moved back by
  // the same ten minutes so that the two records still agree when the worker resumes.
  asSuperuser("update public.shifts set paused_at = now() - interval '10 minutes' where id = $1", {id});
  asSuperuser("update public.work_pauses set paused_at = now() - interval '10 minutes' where shift_id = $1", {id});
  // Setting paused_at to null is how a worker resumes. The server then adds the length of the
  // pause to paused_seconds.
  EXPECT_EQ(worker.client().patch(target, {{"paused_at", nullptr}}).status, 204);
  // Ten minutes are 600 seconds, with five allowed for the time the requests take.
  EXPECT_NEAR(std::stoll(superuserValue("select paused_seconds from public.shifts where id = $1", {id})), 600, 5);
  // One row expected for the pause, ended by the worker and with a resume time. concat_ws prints a
  // boolean as t, while the ::text cast used further down prints true.
  EXPECT_EQ(superuserValue("select concat_ws(' ', count(*), min(ended_by), bool_and(resumed_at is not null)) "
                           "from public.work_pauses where shift_id = $1",
                           {id}),
            "1 worker t");

  auto out = worker.client().patch(target, {{"status", "completed"}, {"clock_out_at", "1999-01-01T00:00:00Z"}},
                                   kReturnRow);
  ASSERT_EQ(out.status, 200) << out.body;
  // A clock-out in 1999 lies before the clock-in, so it is raised to exactly the clock-in time and
  // the shift ends with no length.
  EXPECT_EQ(superuserValue("select (clock_out_at = clock_in_at)::text || ' ' || "
                           "(clock_out_received_at is not null)::text from public.shifts where id = $1",
                           {id}),
            "true true")
      << "a clock-out is never before its clock-in";

  // A finished shift is closed to its worker: ending it again, reopening it and pausing it are all
  // answered with SH003.
  for (const json& change : {json{{"status", "completed"}, {"clock_out_at", "2030-01-01T00:00:00Z"}},
                             json{{"status", "active"}}, json{{"paused_at", "2030-01-01T00:00:00Z"}}}) {
    auto r = worker.client().patch(target, change);
    EXPECT_EQ(r.json().value("code", ""), "SH003") << change.dump() << ": " << r.body;
  }
  EXPECT_EQ(worker.client().patch(target, {{"note", "left by the back door"}}).status, 204)
      << "the note may still change";
}

// Covers the three office calls, add, edit and delete, against who may make them and against the
// same overlap and one-running rules that clock-ins meet.
TEST(TimeClockRules, TheOfficeChangesShiftsOnlyInItsOwnOrganisation) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& worker = org.byRole("worker", 0);
  // A null out is sent as JSON null, which asks for a shift left open. The note is two spaces on
  // purpose, and the added shift must come back with a null note.
  auto add = [&](const pobitest::TestMember& by, const std::string& who, const char* in, const char* out) {
    return by.client().rpc("add_shift_v1", {{"p_worker", who},
                                            {"p_clock_in", in},
                                            {"p_clock_out", out ? json(out) : json(nullptr)},
                                            {"p_note", "  "},
                                            {"p_tz", "Europe/London"},
                                            {"p_reason", "forgot"}});
  };
  auto added = add(org.byRole("manager"), worker.id, "2024-05-01T08:00:00Z", "2024-05-01T16:00:00Z");
  ASSERT_EQ(added.status, 200) << added.body;
  const json shift = added.json();
  EXPECT_EQ(shift["status"], "completed");
  EXPECT_EQ(shift["source"], "manual");
  EXPECT_TRUE(shift["note"].is_null());
  EXPECT_FALSE(shift["office_changed_at"].is_null());

  // Each entry is meant to break one rule. The 42501 cases use 2 May, when the worker has no
  // shift, so an overlap cannot be what refuses them. On 1 May, 15:00 to 18:00 runs into the added
  // 08:00 to 16:00 by one hour.
  struct Case {
    const char* what;
    const pobitest::TestMember* by;
    std::string who;
    const char* in;
    const char* out;
    const char* code;
  } refused[] = {
      {"a worker for a colleague", &worker, org.byRole("worker", 1).id, "2024-05-02T08:00:00Z", nullptr, "42501"},
      {"another organisation's admin", &other.admin(), worker.id, "2024-05-02T08:00:00Z", nullptr, "42501"},
      {"for someone outside the organisation", &org.admin(), other.admin().id, "2024-05-02T08:00:00Z", nullptr,
       "42501"},
      {"over the added hours", &org.admin(), worker.id, "2024-05-01T15:00:00Z", "2024-05-01T18:00:00Z", "SH001"},
      {"out before in", &org.admin(), worker.id, "2024-05-03T15:00:00Z", "2024-05-03T14:00:00Z", "22023"},
  };
  for (const Case& c : refused) {
    auto r = add(*c.by, c.who, c.in, c.out);
    EXPECT_EQ(r.json().value("code", ""), c.code) << c.what << ": " << r.body;
  }

  // Left open while the worker runs a shift of their own: the one-running rule; opened before that
  // shift began, it would also run into it.
  clockIn(worker, json::object());
  // Sending a null clock-out turns the finished shift back into a running one, starting at the
  // given time.
  auto reopen = [&](const json& from) {
    return org.admin().client().rpc("edit_shift_v1", {{"p_shift", shift["id"]},
                                                      {"p_worker", worker.id},
                                                      {"p_clock_in", from},
                                                      {"p_clock_out", nullptr}});
  };
  // A start at the present moment comes after the worker's running shift began, so the one-running
  // rule answers. The 2024 start below comes before it and is answered as an overlap.
  EXPECT_EQ(reopen(json::parse(superuserValue("select to_json(now())::text"))).json().value("code", ""), "23505");
  EXPECT_EQ(reopen("2024-05-01T08:00:00Z").json().value("code", ""), "SH001");
  // The new hours, 09:00 to 17:00, cover most of the shift's old 08:00 to 16:00. The edit must
  // pass, so a shift is not counted as overlapping itself.
  auto edited = org.admin().client().rpc("edit_shift_v1", {{"p_shift", shift["id"]},
                                                           {"p_worker", worker.id},
                                                           {"p_clock_in", "2024-05-01T09:00:00Z"},
                                                           {"p_clock_out", "2024-05-01T17:00:00Z"},
                                                           {"p_note", "late bus"}});
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(edited.json()["note"], "late bus");

  EXPECT_EQ(other.admin().client().rpc("delete_shift_v1", {{"p_shift", shift["id"]}}).json().value("code", ""), "42501");
  // The shift is the worker's own, and still they may not delete it.
  EXPECT_EQ(worker.client().rpc("delete_shift_v1", {{"p_shift", shift["id"]}}).json().value("code", ""), "42501");
  EXPECT_EQ(org.byRole("manager").client().rpc("delete_shift_v1", {{"p_shift", shift["id"]}}).status, 204);
  // What remains is the shift the worker clocked in to. A refused add for this worker that had
  // stored a row, or a delete that did nothing, would change the count.
  EXPECT_EQ(superuserValue("select count(*) from public.shifts where worker_id = $1", {worker.id}), "1");
}

TEST(TimeClockRules, MembersReadTheirOwnShiftsAndTheOfficeReadsTheOrganisations) {
  auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  for (int i = 0; i < 2; ++i) clockIn(org.byRole("worker", i), json::object());
  EXPECT_EQ(org.byRole("manager").client().get("shifts?select=id").json().size(), 2u);
  // The request carries no filter, so the single row is the server's doing. The manager's equally
  // open request above returns both shifts.
  EXPECT_EQ(org.byRole("worker", 0).client().get("shifts?select=worker_id").json(),
            json::parse("[{\"worker_id\":\"" + org.byRole("worker", 0).id + "\"}]"));
  // An outsider who asks for this organisation by id gets an empty list and not an error.
  EXPECT_EQ(other.admin().client().get("shifts?select=id&org_id=eq." + org.id).body, "[]");
  EXPECT_EQ(other.admin().client().get("org_people?select=id&org_id=eq." + org.id).body, "[]");

  // The people of an organisation hide pay from those who may not see it.
  asSuperuser("update public.profiles set hourly_rate = 12.5 where id = $1", {org.byRole("worker", 1).id});
  const std::string rate = "org_people?select=hourly_rate&id=eq." + org.byRole("worker", 1).id;
  // The colleague's row is still returned, with the rate blanked to null. The person it belongs to
  // reads 12.5.
  EXPECT_EQ(org.byRole("worker", 0).client().get(rate).json()[0]["hourly_rate"], nullptr);
  EXPECT_EQ(org.byRole("worker", 1).client().get(rate).json()[0]["hourly_rate"], 12.5);
}

TEST(TimeClockRules, ARunningShiftElsewhereIsNamed) {
  auto home = pobitest::makeOrg({"admin", "worker"});
  auto away = pobitest::makeOrg({"admin"});
  const auto& worker = home.byRole("worker");
  clockIn(worker, json::object());
  // The shift is running, but in the organisation the worker is in now, so it does not count as
  // elsewhere.
  EXPECT_EQ(worker.client().rpc("my_active_shift_elsewhere", json::object()).body, "[]");
  pobitest::addMembership(away.id, worker.id, "worker");
  // The switch takes both a membership in the other organisation and the profile's org_id pointing
  // at it. From here on the worker's requests are made from the new organisation.
  asSuperuser("update public.profiles set org_id = $2 where id = $1", {worker.id, away.id});
  const json elsewhere = worker.client().rpc("my_active_shift_elsewhere", json::object()).json();
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0]["org_id"], home.id);
  EXPECT_EQ(elsewhere[0]["org_name"], home.name);
  EXPECT_EQ(worker.client().get("shifts?select=id").body, "[]") << "reads stay in the organisation worked in";
  // The one-running rule counts a worker's shifts across organisations, even though the read just
  // above no longer shows the running one.
  EXPECT_EQ(worker.client().post("shifts", json::object()).json().value("code", ""), "23505")
      << "the shift running elsewhere is the one a worker has";
}

// Clock-ins of one worker at once, from two devices or alongside the office opening a shift for
// them: one shift runs, and a refused clock-in is told it has one running or overlaps it.
TEST(TimeClockRules, ClockInsAtOnceRunOneShiftAndTheOthersAreToldWhy) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  // Which request gets in first differs from run to run, so the race is repeated to give different
  // orders a chance.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Taken before the threads start, so the office's shift begins no later than the punches. A
    // refused punch may therefore meet either the running shift or its hours.
    const json from = json::parse(superuserValue("select to_json(now())::text"));
    // One slot for each request, sized before the threads start. Each thread writes its own
    // element, so no lock is needed, and the slots are read after the joins.
    std::vector<std::string> codes(3);
    auto punch = [&](size_t i) {
      const auto r = worker.client().post("shifts", json::object());
      // Falls back to the whole body when the answer holds no code, so an unexpected reply appears
      // in the failure text.
      codes[i] = r.status == 201 ? "in" : r.json().value("code", r.body);
    };
    auto open = [&] {
      const auto r = org.admin().client().rpc(
          "add_shift_v1", {{"p_worker", worker.id}, {"p_clock_in", from}, {"p_clock_out", nullptr}, {"p_tz", "Europe/London"}});
      codes[2] = r.status == 200 ? "in" : r.json().value("code", r.body);
    };
    std::thread one(punch, 0);
    std::thread two(punch, 1);
    std::thread office(open);
    one.join();
    two.join();
    office.join();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "in"), 1);
    // Just the two punches are checked for their reason. The office's slot counts towards the
    // single winner, but its refusal code is left open.
    for (size_t i = 0; i < 2; ++i)
      if (codes[i] != "in") EXPECT_TRUE(codes[i] == "23505" || codes[i] == "SH001") << codes[i];
    EXPECT_EQ(superuserValue("select count(*) from public.shifts where worker_id = $1 and status = 'active'", {worker.id}),
              "1");
    // Clears the winner so that the next round starts with no shift running.
    asSuperuser("delete from public.shifts where worker_id = $1", {worker.id});
  }
}

}  // namespace
