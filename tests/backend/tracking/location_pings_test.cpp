// Location pings as the backend keeps them, through the REST service.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

#include <set>

using nlohmann::json;

namespace {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Posts location pings as workers and checks which ones the database takes, what it stores in them
// and who may read them back. startShift opens the shift that pings belong to, at gives times on
// the database clock, and ping builds a row that is valid unless a test changes it. The tests move
// a shift's clock-in, pause and clock-out as superuser to place pings inside or outside its hours.
// Counts are read as superuser too, so they cover rows that the member under test cannot see. In
// the first test the stored pings add up from step to step, and later counts depend on it.
const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};

// Returns the new shift's id, or an empty string after recording a failure when the post is
// refused.
std::string startShift(const pobitest::TestMember& m) {
  auto r = m.client().post("shifts", json::object(), kReturnRow);
  EXPECT_EQ(r.status, 201) << r.body;
  return r.status == 201 ? std::string(r.json()[0]["id"]) : std::string();
}

// A time relative to the server's now, as the device would write it.
json at(const std::string& offset) {
  // The offset is read as a PostgreSQL interval, so "-90 minutes" is an hour and a half ago and
  // "10 minutes" lies ahead. Parsing turns the quoted text into a JSON string ready for a row.
  return json::parse(superuserValue("select to_json(now() + $1::interval)::text", {offset}));
}

// The ids are taken as given, without checking that they belong together, which lets tests name a
// wrong organisation, shift or worker on purpose.
json ping(const std::string& orgId, const std::string& shiftId, const std::string& workerId, json recordedAt,
          const std::string& clientId = "") {
  json row{{"org_id", orgId},  {"shift_id", shiftId}, {"worker_id", workerId}, {"lat", 51.5},
           {"lng", -0.12},     {"accuracy_m", 12.0},  {"recorded_at", std::move(recordedAt)}, {"source", "pobi"}};
  // Without a client id the key is left out of the row altogether and not sent as an empty string.
  if (!clientId.empty()) row["client_id"] = clientId;
  return row;
}

long long pingsOf(const std::string& shiftId) {
  return std::stoll(superuserValue("select count(*) from public.location_pings where shift_id = $1", {shiftId}));
}

TEST(LocationPings, AWorkerWritesOnlyTheirOwnPingsInsideTheirShift) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  auto other = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  const auto& colleague = org.byRole("worker", 1);
  const std::string shift = startShift(worker);
  const std::string colleagueShift = startShift(colleague);
  const std::string strangerShift = startShift(other.byRole("worker"));
  // Opens a window of two hours, so pings 40 or 90 minutes old fall inside the shift and one from
  // three hours ago falls before it.
  asSuperuser("update public.shifts set clock_in_at = now() - interval '2 hours' where id = $1", {shift});

  // An empty code marks a case that should be accepted, and then the status alone is compared.
  struct Case {
    const char* name;
    json row;
    int status;
    const char* code;
  };
  // Each row has one thing wrong with it. Latitude 91 lies past the pole and breaks a check
  // constraint, which PostgreSQL reports as 23514. The odd source word is the one case that is
  // accepted, so this table leaves a single ping in the worker's shift.
  const std::vector<Case> cases{
      {"into a colleague's shift", ping(org.id, colleagueShift, worker.id, at("0 s")), 403, "42501"},
      {"into another organisation's shift", ping(other.id, strangerShift, worker.id, at("0 s")), 403, "42501"},
      {"from the future", ping(org.id, shift, worker.id, at("10 minutes")), 400, "LP001"},
      {"before the clock-in", ping(org.id, shift, worker.id, at("-3 hours")), 400, "LP002"},
      {"latitude out of range", [&] { json r = ping(org.id, shift, worker.id, at("0 s")); r["lat"] = 91; return r; }(),
       400, "23514"},
      {"another source word", [&] { json r = ping(org.id, shift, worker.id, at("0 s")); r["source"] = "x"; return r; }(),
       201, ""},
  };
  for (const Case& c : cases) {
    auto r = worker.client().post("location_pings", c.row);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (*c.code) EXPECT_EQ(r.json().value("code", ""), c.code) << c.name;
  }
  EXPECT_EQ(pingsOf(colleagueShift), 0);
  EXPECT_EQ(pingsOf(strangerShift), 0);
  // The aggregate would list a word for every stored ping, so a lone pobi shows both that x was
  // replaced and that none of the refused rows got in.
  EXPECT_EQ(superuserValue("select string_agg(source, ',') from public.location_pings where shift_id = $1", {shift}),
            "pobi")
      << "the server writes its own source word";

  // Who and where come from the server: a row naming someone else is written as the caller's.
  auto named = worker.client().post("location_pings", ping(other.id, shift, colleague.id, at("-1 minute")));
  EXPECT_EQ(named.status, 201) << named.body;
  // Two pings by now: the one sent with the odd source word and this one, both under the worker's
  // real id and organisation.
  EXPECT_EQ(superuserValue("select count(*) from public.location_pings where shift_id = $1 and worker_id = $2 "
                           "and org_id = $3",
                           {shift, worker.id, org.id}),
            "2");

  // A paused shift takes pings taken before the pause, not after it.
  asSuperuser("update public.shifts set paused_at = now() - interval '30 minutes' where id = $1", {shift});
  // The pause began 30 minutes ago, so a ping from 40 minutes ago predates it and lands as the
  // third, and one from 10 minutes ago is refused.
  EXPECT_EQ(worker.client().post("location_pings", ping(org.id, shift, worker.id, at("-40 minutes"))).status, 201);
  auto paused = worker.client().post("location_pings", ping(org.id, shift, worker.id, at("-10 minutes")));
  EXPECT_EQ(paused.json().value("code", ""), "LP002") << paused.body;

  // After the clock-out, a ping that waited on the device still lands with its own time; one taken
  // after the clock-out does not.
  asSuperuser("update public.shifts set paused_at = null, status = 'completed', clock_out_at = now() - interval '1 hour' "
              "where id = $1",
              {shift});
  // The shift now runs from two hours ago to one hour ago. A ping 90 minutes old fits inside and
  // becomes the fourth stored, while one 20 minutes old comes after the end.
  auto late = worker.client().post("location_pings", ping(org.id, shift, worker.id, at("-90 minutes")));
  EXPECT_EQ(late.status, 201) << late.body;
  auto after = worker.client().post("location_pings", ping(org.id, shift, worker.id, at("-20 minutes")));
  EXPECT_EQ(after.json().value("code", ""), "LP002") << after.body;
  // The other stored pings are at most about 40 minutes old, so the 85-minute limit picks out the
  // late one. It was recorded 90 minutes before it arrived, which is more than 80. Had no row
  // matched, bool_and would give null and not true.
  EXPECT_EQ(superuserValue("select bool_and(created_at > recorded_at + interval '80 minutes')::text "
                           "from public.location_pings where shift_id = $1 and recorded_at < now() - interval '85 minutes'",
                           {shift}),
            "true");

  // A worker who has since switched to another organisation of theirs writes no more into this one.
  pobitest::addMembership(other.id, worker.id, "worker");
  asSuperuser("update public.profiles set org_id = $1 where id = $2", {other.id, worker.id});
  // The same kind of ping was accepted a moment ago, so the switch of organisation is what makes
  // the difference.
  auto switched = worker.client().post("location_pings", ping(org.id, shift, worker.id, at("-90 minutes")));
  EXPECT_EQ(switched.json().value("code", ""), "42501") << switched.body;
  EXPECT_EQ(worker.client().get("location_pings?select=id&shift_id=eq." + shift).json().size(), 0u)
      << "nor reads it from there";
  // Switches back, so that the change and the removal below are tried from the shift's own
  // organisation and are not refused because of the switch.
  asSuperuser("update public.profiles set org_id = $1 where id = $2", {org.id, worker.id});

  // Nobody changes or removes a ping through the API.
  EXPECT_NE(worker.client().patch("location_pings?shift_id=eq." + shift, {{"lat", 0}}).status, 204);
  EXPECT_NE(worker.client().del("location_pings?shift_id=eq." + shift).status, 204);
  // The four are the odd source word, the row naming someone else, the one before the pause and
  // the one sent late. The attempted delete must not have lowered the count.
  EXPECT_EQ(pingsOf(shift), 4);
}

TEST(LocationPings, TheSameDeviceIdLandsOnce) {
  auto org = pobitest::makeOrg({"worker", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& colleague = org.byRole("worker", 1);
  const std::string shift = startShift(worker);
  const std::string colleagueShift = startShift(colleague);
  // The shift was opened just before, so these times lie a minute or two earlier than that request
  // and are still expected to land. The ping refused in the test above was a full hour ahead of
  // its clock-in.
  const json queued = json::array({ping(org.id, shift, worker.id, at("-2 minutes"), "a-1"),
                                   ping(org.id, shift, worker.id, at("-1 minute"), "a-2")});
  EXPECT_EQ(worker.client().post("location_pings", queued).status, 201);
  // The answer was lost: the device sends the whole queue again, and a new one behind it.
  json again = queued;
  again.push_back(ping(org.id, shift, worker.id, at("0 s"), "a-3"));
  // Two of the three rows are already stored. The batch must still succeed as a whole, because a
  // refusal would keep the new ping from landing with them.
  auto resend = worker.client().post("location_pings", again);
  EXPECT_EQ(resend.status, 201) << resend.body;
  // Ordering by recorded time puts the two-minute-old ping first. A repeated id would show up
  // twice in the list.
  EXPECT_EQ(superuserValue("select string_agg(client_id, ',' order by recorded_at) from public.location_pings "
                           "where shift_id = $1",
                           {shift}),
            "a-1,a-2,a-3");
  // Ids are the worker's own: a colleague's device may make the same one.
  EXPECT_EQ(colleague.client().post("location_pings", ping(org.id, colleagueShift, colleague.id, at("0 s"), "a-1")).status,
            201);
  EXPECT_EQ(pingsOf(colleagueShift), 1);
}

TEST(LocationPings, WorkersReadTheirOwnRouteAndTheOfficeReadsTheOrganisations) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& colleague = org.byRole("worker", 1);
  // Compares addresses to tell the stranger from the team, which relies on byRole handing back a
  // reference to the same stored member each time. The stranger's ping is sent with their own
  // organisation's id.
  for (const auto* m : {&worker, &colleague, &other.byRole("worker")}) {
    const std::string shift = startShift(*m);
    const std::string orgId = m == &other.byRole("worker") ? other.id : org.id;
    EXPECT_EQ(m->client().post("location_pings", ping(orgId, shift, m->id, at("0 s"))).status, 201);
  }
  // The request names no worker or organisation, so the set of ids shows what the server lets this
  // reader see.
  auto workersOf = [](const pobitest::TestMember& reader) {
    auto r = reader.client().get("location_pings?select=worker_id&order=worker_id");
    std::set<std::string> ids;
    for (const json& row : r.json()) ids.insert(row["worker_id"].get<std::string>());
    return ids;
  };
  const std::set<std::string> team{worker.id, colleague.id};
  EXPECT_EQ(workersOf(worker), std::set<std::string>{worker.id});
  EXPECT_EQ(workersOf(org.admin()), team);
  EXPECT_EQ(workersOf(org.byRole("manager")), team);
  EXPECT_EQ(workersOf(other.admin()), std::set<std::string>{other.byRole("worker").id});

  // Every reader asks about the same three people, so the differences between the answers come
  // from who is asking.
  const json asked = json::array({worker.id, colleague.id, other.byRole("worker").id});
  // The call answers with a plain array of ids and leaves out those the reader may not see, with
  // status 200 and no error.
  auto visible = [&](const pobitest::TestMember& reader) {
    auto r = reader.client().rpc("map_people_visible", {{"p_ids", asked}});
    EXPECT_EQ(r.status, 200) << r.body;
    std::set<std::string> ids;
    for (const json& id : r.json()) ids.insert(id.get<std::string>());
    return ids;
  };
  EXPECT_EQ(visible(worker), std::set<std::string>{worker.id}) << "a worker sees only their own route";
  EXPECT_EQ(visible(org.byRole("manager")), team) << "not the member of another organisation";
  EXPECT_EQ(visible(other.admin()), std::set<std::string>{other.byRole("worker").id});
  // Integer division keeps the first digit of the status, so 401 and 403 both give 4 and either
  // refusal will do.
  EXPECT_EQ(pobitest::anonClient().rpc("map_people_visible", {{"p_ids", asked}}).status / 100, 4);
}

}  // namespace
