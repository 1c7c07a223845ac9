// The housekeeper's own writes as the backend keeps them, through the REST service: the server's
// stamps and its time window, the clock and open-line rules, one flat at a time (also when two
// starts race), finished flats, proofs of a line, and progress changes sent late.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

#include <atomic>
#include <thread>

using nlohmann::json;

namespace {

const pobitest::HeaderMap kReturnRow{{"Prefer", "return=representation"}};

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Seconds between now and a time the database keeps.
long long secondsAgo(const std::string& column, const std::string& table, const std::string& id) {
  const std::string v = superuserValue("select round(extract(epoch from now() - " + column + "))::bigint from public." +
                                       table + " where id = $1", {id});
  return v == "<null>" ? -1 : std::stoll(v);
}

std::string isoSecondsAgo(long long seconds) {
  return superuserValue("select to_char((now() - make_interval(secs => $1::int)) at time zone 'UTC', "
                        "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')", {std::to_string(seconds)});
}

std::string codeOf(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// An organisation with a manager and two housekeepers; Hana's round holds places A, B and C, A with
// two lines; Ivo's round holds D.
struct Round {
  pobitest::TestOrg org = pobitest::makeOrg({"manager", "worker", "worker"});
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker", 0);
  const pobitest::TestMember& ivo = org.byRole("worker", 1);
  std::string a, b, c, d, line1, line2, lineD;

  Round() {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    auto one = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
    auto round = [&](const std::string& who) {
      return one("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" + o +
                 ", current_date, " + tx.quote(who) + ") returning id");
    };
    auto place = [&](const std::string& r, const std::string& name) {
      const std::string flat = one("insert into public.flats (org_id, name) values (" + o + ", '" + name + "') returning id");
      return one("insert into public.assignment_flats (org_id, assignment_id, flat_id) values (" + o + ", " + tx.quote(r) +
                 ", " + tx.quote(flat) + ") returning id");
    };
    auto lineOf = [&](const std::string& p, const std::string& label) {
      return one("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label) values (" + o + ", " +
                 tx.quote(p) + ", '" + label + "') returning id");
    };
    const std::string hanas = round(hana.id);
    a = place(hanas, "Alder");
    b = place(hanas, "Birch");
    c = place(hanas, "Cedar");
    d = place(round(ivo.id), "Dogwood");
    line1 = lineOf(a, "Beds");
    line2 = lineOf(a, "Bath");
    lineD = lineOf(d, "Beds");
    tx.commit();
  }

  // A shift of the member from `fromAgo` seconds ago, running or ended `toAgo` seconds ago.
  void shift(const pobitest::TestMember& m, long long fromAgo, std::optional<long long> toAgo = std::nullopt) const {
    asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) values ($1, $2, "
                "now() - make_interval(secs => $3::int), "
                "case when $5 = 'completed' then now() - make_interval(secs => $4::int) end, $5)",
                {org.id, m.id, std::to_string(fromAgo), std::to_string(toAgo.value_or(0)),
                 toAgo ? "completed" : "active"});
  }

  pobitest::HttpResponse setLine(const pobitest::TestMember& m, const std::string& id, const json& body) const {
    return m.client().patch("assignment_checklist_items?id=eq." + id + "&select=id", body, kReturnRow);
  }
  pobitest::HttpResponse setPlace(const pobitest::TestMember& m, const std::string& id, const json& body) const {
    return m.client().patch("assignment_flats?id=eq." + id + "&select=id", body, kReturnRow);
  }
  pobitest::HttpResponse late(const pobitest::TestMember& m, const std::string& id, const std::string& progress,
                              long long ago) const {
    return m.client().rpc("flat_progress_late_v1", {{"p_id", id},
                                                    {"p_progress", progress},
                                                    {"p_started_ago", ago},
                                                    {"p_finished_ago", ago},
                                                    {"p_finished_via", progress == "finished" ? json("checklist") : json()}});
  }
  std::string progressOf(const std::string& id) const {
    return superuserValue("select progress from public.assignment_flats where id = $1", {id});
  }
};

TEST(HousekeepingWrites, TheServerStampsWhoAndWhenWithinItsWindow) {
  Round r;
  r.shift(r.hana, 5 * 24 * 3600);  // on the clock for days, so only the window decides
  // Someone else's name and a time in the future: the caller and now.
  auto ticked = r.setLine(r.hana, r.line1,
                          {{"status", "done"}, {"ticked", true}, {"ticked_by", r.ivo.id}, {"ticked_at", "2099-01-01T00:00:00Z"}});
  ASSERT_EQ(ticked.status, 200) << ticked.body;
  EXPECT_EQ(superuserValue("select ticked_by::text from public.assignment_checklist_items where id = $1", {r.line1}), r.hana.id);
  EXPECT_NEAR(secondsAgo("ticked_at", "assignment_checklist_items", r.line1), 0, 60);
  // A time from the device an hour back is kept; five days back is held to three.
  r.setLine(r.hana, r.line1, {{"status", "done"}, {"ticked", true}, {"ticked_at", isoSecondsAgo(3600)}});
  EXPECT_NEAR(secondsAgo("ticked_at", "assignment_checklist_items", r.line1), 3600, 60);
  r.setLine(r.hana, r.line1, {{"status", "done"}, {"ticked", true}, {"ticked_at", isoSecondsAgo(5 * 24 * 3600)}});
  EXPECT_NEAR(secondsAgo("ticked_at", "assignment_checklist_items", r.line1), 3 * 24 * 3600, 60);

  // An issue is stamped the same way; unticking clears the tick, and a line's "ticked" follows its status.
  auto issue = r.setLine(r.hana, r.line2, {{"status", "issue"}, {"ticked", true}, {"issue_note", "Tap drips"},
                                           {"issue_by", r.ivo.id}});
  ASSERT_EQ(issue.status, 200) << issue.body;
  EXPECT_EQ(superuserValue("select concat_ws(' ', ticked, issue_by::text = $2, issue_note) from "
                           "public.assignment_checklist_items where id = $1", {r.line2, r.hana.id}),
            "f t Tap drips");
  r.setLine(r.hana, r.line1, {{"status", "pending"}, {"ticked", false}});
  EXPECT_EQ(superuserValue("select concat_ws(' ', ticked, coalesce(ticked_by::text, '-'), coalesce(ticked_at::text, '-')) "
                           "from public.assignment_checklist_items where id = $1", {r.line1}),
            "f - -");

  // Start and finish carry the caller and the device's time, held to the window too.
  auto start = r.setPlace(r.hana, r.b, {{"progress", "in_progress"}, {"started_at", "2099-01-01T00:00:00Z"},
                                        {"started_by", r.ivo.id}});
  ASSERT_EQ(start.status, 200) << start.body;
  EXPECT_EQ(superuserValue("select started_by::text from public.assignment_flats where id = $1", {r.b}), r.hana.id);
  EXPECT_NEAR(secondsAgo("started_at", "assignment_flats", r.b), 0, 60);
  auto finish = r.setPlace(r.hana, r.b, {{"progress", "finished"}, {"finished_at", isoSecondsAgo(10 * 24 * 3600)},
                                         {"finished_via", "mark_cleaned"}});
  ASSERT_EQ(finish.status, 200) << finish.body;
  // Never before the start.
  EXPECT_EQ(superuserValue("select concat_ws(' ', finished_by::text = $2, finished_at = started_at) "
                           "from public.assignment_flats where id = $1", {r.b, r.hana.id}),
            "t t");
}

TEST(HousekeepingWrites, WorkNeedsTheClockAtTheMomentItWasDone) {
  Round r;
  // Not clocked in: no start, no tick, no flag; an untick is no work.
  EXPECT_EQ(codeOf(r.setPlace(r.hana, r.a, {{"progress", "in_progress"}})), "HK002");
  EXPECT_EQ(codeOf(r.setLine(r.hana, r.line1, {{"status", "done"}, {"ticked", true}})), "HK002");
  EXPECT_EQ(codeOf(r.setLine(r.hana, r.line1, {{"status", "issue"}, {"issue_note", "x"}})), "HK002");
  EXPECT_EQ(r.setLine(r.hana, r.line1, {{"status", "pending"}}).status, 200);
  // Managers are not held to the clock.
  EXPECT_EQ(r.setLine(r.manager, r.lineD, {{"status", "done"}, {"ticked", true}}).status, 200);

  // Work done offline during a shift that has ended since still counts at its own time.
  r.shift(r.hana, 7200, 1800);
  EXPECT_EQ(r.setLine(r.hana, r.line1, {{"status", "done"}, {"ticked", true}, {"ticked_at", isoSecondsAgo(3600)}}).status,
            200);
  EXPECT_EQ(r.setLine(r.hana, r.line2, {{"status", "issue"}, {"issue_at", isoSecondsAgo(3600)}}).status, 200);
  EXPECT_EQ(r.late(r.hana, r.c, "in_progress", 3000).body, "\"done\"");
  // ... but not after it ended.
  EXPECT_EQ(codeOf(r.setLine(r.hana, r.line2, {{"status", "done"}, {"ticked", true}})), "HK002");
}

TEST(HousekeepingWrites, AFinishWaitsForEveryLine) {
  Round r;
  r.shift(r.hana, 3600);
  ASSERT_EQ(r.setPlace(r.hana, r.a, {{"progress", "in_progress"}}).status, 200);
  r.setLine(r.hana, r.line1, {{"status", "done"}, {"ticked", true}});
  const auto open = r.setPlace(r.hana, r.a, {{"progress", "finished"}, {"finished_via", "checklist"}});
  EXPECT_EQ(codeOf(open), "HK002");
  EXPECT_NE(open.json().value("message", "").find("still open"), std::string::npos);
  EXPECT_EQ(codeOf(r.setPlace(r.manager, r.a, {{"progress", "finished"}})), "HK002");
  // An issue is an answer.
  r.setLine(r.hana, r.line2, {{"status", "issue"}, {"issue_note", "Tap drips"}});
  EXPECT_EQ(r.setPlace(r.hana, r.a, {{"progress", "finished"}, {"finished_via", "checklist"}}).status, 200);

  // A finished flat is no longer the housekeeper's to change.
  EXPECT_EQ(codeOf(r.setLine(r.hana, r.line1, {{"status", "pending"}})), "HK005");
  EXPECT_EQ(codeOf(r.setPlace(r.hana, r.a, {{"progress", "in_progress"}})), "HK005");
  EXPECT_EQ(codeOf(r.setPlace(r.hana, r.a, {{"progress", "not_started"}, {"started_at", nullptr}})), "HK005");
  // Reopening is a manager's.
  EXPECT_EQ(r.setPlace(r.manager, r.a, {{"progress", "not_started"}, {"started_at", nullptr}, {"finished_at", nullptr},
                                        {"finished_via", nullptr}}).status,
            200);
  EXPECT_EQ(superuserValue("select concat_ws(' ', progress, coalesce(started_by::text, '-'), coalesce(finished_by::text, '-')) "
                           "from public.assignment_flats where id = $1", {r.a}),
            "not_started - -");
}

// The start of a place under way moves only to a time its housekeeper was on the clock, as a start
// does; a refused move leaves the start where it was. One running place takes the moves in turn.
TEST(HousekeepingWrites, AMovedStartNeedsTheClockToo) {
  const long long twoDays = 2 * 24 * 3600;
  Round r;
  r.shift(r.hana, 3600);
  ASSERT_EQ(r.late(r.hana, r.b, "in_progress", 600).body, "\"done\"");
  struct Case {
    const char* what;
    bool manager;
    json change;
    std::string code;  // "" when it lands
    long long startedAgo;
  } cases[] = {
      {"two days back", false, {{"started_at", isoSecondsAgo(twoDays)}}, "HK002", 600},
      {"two days back while finishing", false,
       {{"progress", "finished"}, {"finished_via", "mark_cleaned"}, {"started_at", isoSecondsAgo(twoDays)}}, "HK002", 600},
      {"within the shift", false, {{"started_at", isoSecondsAgo(1800)}}, "", 1800},
      {"two days back by a manager", true, {{"started_at", isoSecondsAgo(twoDays)}}, "", twoDays},
  };
  for (const auto& c : cases) {
    const auto res = r.setPlace(c.manager ? r.manager : r.hana, r.b, c.change);
    EXPECT_EQ(codeOf(res), c.code) << c.what << ": " << res.body;
    EXPECT_NEAR(secondsAgo("started_at", "assignment_flats", r.b), c.startedAgo, 60) << c.what;
  }
  EXPECT_EQ(r.progressOf(r.b), "in_progress");
}

TEST(HousekeepingWrites, OneFlatAtATimeEvenWhenTwoStartsRace) {
  Round r;
  r.shift(r.hana, 3600);
  ASSERT_EQ(r.setPlace(r.hana, r.a, {{"progress", "in_progress"}}).status, 200);
  EXPECT_EQ(codeOf(r.setPlace(r.hana, r.b, {{"progress", "in_progress"}})), "HK004");
  // Marking a flat cleaned that was never started is starting work too.
  EXPECT_EQ(codeOf(r.setPlace(r.hana, r.c, {{"progress", "finished"}, {"finished_via", "mark_cleaned"}})), "HK004");
  // A manager starting her flat for her is held to it as well.
  EXPECT_EQ(codeOf(r.setPlace(r.manager, r.b, {{"progress", "in_progress"}})), "HK004");
  // Another housekeeper is not.
  r.shift(r.ivo, 3600);
  EXPECT_EQ(r.setPlace(r.ivo, r.d, {{"progress", "in_progress"}}).status, 200);
  // A paused flat does not count.
  asSuperuser("update public.assignment_flats set paused_at = now() where id = $1", {r.a});
  EXPECT_EQ(r.setPlace(r.hana, r.b, {{"progress", "in_progress"}}).status, 200);

  // Two starts at once: at most one lands.
  asSuperuser("update public.assignment_flats set progress = 'not_started', started_at = null, paused_at = null "
              "where id in ($1, $2, $3)", {r.a, r.b, r.c});
  const std::string token = r.hana.token;
  for (int round = 0; round < 8; ++round) {
    std::atomic<int> landed{0};
    auto start = [&](const std::string& id) {
      auto res = pobitest::RestClient{token, {}}.patch("assignment_flats?id=eq." + id + "&select=id",
                                                        {{"progress", "in_progress"}}, kReturnRow);
      if (res.status == 200 && res.json().size() == 1) ++landed;
    };
    std::thread one(start, r.a);
    std::thread two(start, r.b);
    one.join();
    two.join();
    EXPECT_EQ(landed.load(), 1) << "round " << round;
    EXPECT_EQ(superuserValue("select count(*) from public.assignment_flats where id in ($1, $2) "
                             "and progress = 'in_progress'", {r.a, r.b}),
              "1");
    asSuperuser("update public.assignment_flats set progress = 'not_started', started_at = null where id in ($1, $2)",
                {r.a, r.b});
  }
}

TEST(HousekeepingWrites, ProgressSentLateIsAppliedOnce) {
  Round r;
  r.shift(r.hana, 4 * 3600);
  const auto started = r.late(r.hana, r.a, "in_progress", 1800);
  ASSERT_EQ(started.status, 200) << started.body;
  EXPECT_EQ(started.body, "\"done\"");
  EXPECT_NEAR(secondsAgo("started_at", "assignment_flats", r.a), 1800, 60);
  // The same change again (its answer was lost): already there, nothing moves.
  EXPECT_EQ(r.late(r.hana, r.a, "in_progress", 60).body, "\"already\"");
  EXPECT_NEAR(secondsAgo("started_at", "assignment_flats", r.a), 1800, 60);

  r.setLine(r.hana, r.line1, {{"status", "done"}, {"ticked", true}});
  r.setLine(r.hana, r.line2, {{"status", "done"}, {"ticked", true}});
  EXPECT_EQ(r.late(r.hana, r.a, "finished", 600).body, "\"done\"");
  EXPECT_EQ(superuserValue("select concat_ws(' ', progress, finished_via, finished_by::text = $2) from public.assignment_flats "
                           "where id = $1", {r.a, r.hana.id}),
            "finished checklist t");
  EXPECT_NEAR(secondsAgo("finished_at", "assignment_flats", r.a), 600, 60);
  EXPECT_EQ(r.late(r.hana, r.a, "finished", 60).body, "\"already\"");

  // A finish of a flat never started stamps both; the refusals are the same as for direct writes.
  EXPECT_EQ(codeOf(r.late(r.hana, r.b, "finished", 0)), "");
  EXPECT_EQ(r.progressOf(r.b), "finished");
  EXPECT_EQ(codeOf(r.late(r.hana, r.c, "in_progress", 10 * 3600)), "HK002");
  // Someone else's flat, and one that is not there, answer nothing.
  EXPECT_EQ(r.late(r.hana, r.d, "in_progress", 0).body, "null");
  EXPECT_EQ(r.late(r.hana, r.org.id, "in_progress", 0).body, "null");
  EXPECT_EQ(codeOf(r.late(r.hana, r.c, "not_started", 0)), "22023");

  // The organisation the backend counts the member in.
  EXPECT_EQ(r.hana.client().rpc("auth_org_id", json::object()).body, "\"" + r.org.id + "\"");
}

TEST(HousekeepingWrites, QueuedWritesInOneCallGoInOrderUpToTheFirstNotApplied) {
  Round r;
  r.shift(r.hana, 4 * 3600);
  auto item = [](const std::string& line, const std::string& status, long long ago, json note = json()) {
    return json{{"kind", "item"}, {"line", line}, {"status", status}, {"note", note}, {"at", isoSecondsAgo(ago)}};
  };
  auto progress = [](const std::string& place, const std::string& to, long long ago) {
    return json{{"kind", "progress"}, {"flat", place}, {"progress", to}, {"ago", ago},
                {"via", to == "finished" ? json("checklist") : json()}};
  };
  auto replay = [&](const json& writes) { return r.hana.client().rpc("hk_replay_v1", {{"p_writes", writes}}); };
  const json writes = json::array({progress(r.a, "in_progress", 1800), item(r.line1, "done", 1700),
                                   progress(r.a, "finished", 1500), item(r.line2, "issue", 1600, "Tap drips")});
  const auto first = replay(writes);
  ASSERT_EQ(first.status, 200) << first.body;
  // The finish finds a line open: refused with the code of its own call, and nothing after it moves.
  ASSERT_EQ(first.json().size(), 3u) << first.body;
  EXPECT_EQ(first.json()[0], "done");
  EXPECT_EQ(first.json()[1], "done");
  EXPECT_EQ(first.json()[2].value("code", ""), "HK002");
  EXPECT_EQ(r.progressOf(r.a), "in_progress");
  const std::string stamped = "select concat_ws(' ', status, ticked_by, issue_note, issue_by, ticked_at, issue_at) "
                              "from public.assignment_checklist_items where id = $1";
  EXPECT_EQ(superuserValue(stamped, {r.line2}), "pending");
  const auto second = replay(json::array({writes[3]}));
  EXPECT_EQ(second.json(), json::array({"done"})) << second.body;
  const std::string line1 = superuserValue(stamped, {r.line1});
  const std::string line2 = superuserValue(stamped, {r.line2});
  EXPECT_EQ(line1.rfind("done " + r.hana.id + " ", 0), 0u) << line1;
  EXPECT_EQ(line2.rfind("issue Tap drips " + r.hana.id + " ", 0), 0u) << line2;
  EXPECT_NEAR(secondsAgo("ticked_at", "assignment_checklist_items", r.line1), 1700, 60);
  EXPECT_NEAR(secondsAgo("issue_at", "assignment_checklist_items", r.line2), 1600, 60);
  EXPECT_NEAR(secondsAgo("started_at", "assignment_flats", r.a), 1800, 60);

  // The same writes again, as after a lost answer: nothing changes.
  const auto again = replay(json::array({writes[0], writes[1], writes[3]}));
  EXPECT_EQ(again.json(), json::array({"already", "done", "done"})) << again.body;
  EXPECT_EQ(superuserValue(stamped, {r.line1}), line1);
  EXPECT_EQ(superuserValue(stamped, {r.line2}), line2);
  EXPECT_NEAR(secondsAgo("started_at", "assignment_flats", r.a), 1800, 60);

  // A line not the caller's answers nothing and ends the call; so does a write of no known kind.
  EXPECT_EQ(replay(json::array({item(r.lineD, "done", 60), progress(r.b, "in_progress", 60)})).json(),
            json::array({nullptr}));
  EXPECT_EQ(r.progressOf(r.b), "not_started");
  EXPECT_EQ(replay(json::array({json{{"kind", "note"}}})).json()[0].value("code", ""), "22023");

  // One call takes at most 100 writes, twice what the app sends in one; more are refused whole.
  json many = json::array();
  for (int i = 0; i < 101; ++i) many.push_back(item(r.line1, "issue", 60, "Call " + std::to_string(i)));
  const auto refused = replay(many);
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_EQ(refused.errorField(), "54000");
  EXPECT_EQ(superuserValue(stamped, {r.line1}), line1);
  many.erase(many.begin());
  const auto taken = replay(many);
  ASSERT_EQ(taken.status, 200) << taken.body.substr(0, 300);
  EXPECT_EQ(taken.json().size(), 100u);
  EXPECT_EQ(superuserValue("select issue_note from public.assignment_checklist_items where id = $1", {r.line1}),
            "Call 100");
}

// A replay call resolves its caller once: for that caller only, for that call only, and as strictly
// as every look-up would (a member who lost access changes nothing; a manager keeps a manager's rights).
TEST(HousekeepingWrites, AReplayCallResolvesItsCallerOnceAndOnlyForThem) {
  Round r;
  r.shift(r.hana, 3600);
  asSuperuser("update public.assignment_flats set progress = 'finished', started_at = now(), finished_at = now() "
              "where id = $1", {r.b});
  const std::string lineB = superuserValue("select gen_random_uuid()::text");
  asSuperuser("insert into public.assignment_checklist_items (id, org_id, assignment_flat_id, label) "
              "values ($1, $2, $3, 'Beds')", {lineB, r.org.id, r.b});
  auto tick = [](const std::string& line) {
    return "[{\"kind\":\"item\",\"line\":\"" + line + "\",\"status\":\"done\",\"at\":\"" + isoSecondsAgo(60) + "\"}]";
  };
  struct Case {
    const char* what;
    const pobitest::TestMember& who;
    std::string before;  // run by the superuser first, in the same transaction
    std::string line;
    std::string answers;
  } cases[] = {
      {"Hana ticks her own line", r.hana, "", r.line1, "[\"done\"]"},
      {"a finished flat refuses Hana", r.hana, "", lineB, "HK005"},
      {"the manager may change a finished flat", r.manager, "", lineB, "[\"done\"]"},
      {"Ivo's line is not Hana's", r.hana, "", r.lineD, "[null]"},
      {"Hana deactivated changes nothing", r.hana,
       "update public.profiles set active = false where id = '" + r.hana.id + "'", r.line1, "[null]"},
      {"the manager demoted keeps no manager's rights", r.manager,
       "update public.org_memberships set role = 'worker' where user_id = '" + r.manager.id + "'; "
       "update public.profiles set role = 'worker' where id = '" + r.manager.id + "'", lineB, "[null]"},
  };
  for (const Case& c : cases) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    if (!c.before.empty()) tx.exec(c.before);
    tx.exec("set local role authenticated");
    tx.exec_params("select set_config('request.jwt.claim.sub', $1, true), set_config('request.jwt.claims', $2, true)",
                   c.who.id, "{\"sub\":\"" + c.who.id + "\",\"role\":\"authenticated\"}");
    std::string answers;
    try {
      pqxx::subtransaction call(tx);
      answers = call.exec_params1("select public.hk_replay_v1($1::jsonb)::text", tick(c.line))[0].c_str();
    } catch (const std::exception& e) {
      answers = e.what();
    }
    if (c.answers.front() == '[')
      EXPECT_EQ(answers, c.answers) << c.what;
    else
      EXPECT_NE(answers.find(c.answers), std::string::npos) << c.what << ": " << answers;
    // Nothing stays resolved after the call, and a value resolved for someone else is not believed.
    EXPECT_EQ(tx.exec1("select coalesce(current_setting('pobi.call_caller', true), '')")[0].as<std::string>(), "")
        << c.what;
    tx.exec_params("select set_config('pobi.call_caller', $1, true)", r.ivo.id + "|" + r.org.id + "|t");
    EXPECT_EQ(tx.exec1("select public.hk_manager()::text")[0].as<std::string>(),
              &c.who == &r.manager && c.before.empty() ? "true" : "false")
        << c.what;
    tx.abort();
  }
}

TEST(HousekeepingWrites, AProofNamesALineOfItsOwnFlat) {
  Round r;
  auto proof = [&](const std::string& place, const std::optional<std::string>& lineId) {
    json body{{"assignment_flat_id", place}, {"storage_path", r.org.id + "/" + place + "/p.jpg"}, {"kind", "proof"}};
    if (lineId) body["checklist_item_id"] = *lineId;
    return r.hana.client().post("assignment_flat_media", body, kReturnRow);
  };
  EXPECT_EQ(codeOf(proof(r.b, r.line1)), "HK006");
  EXPECT_EQ(codeOf(proof(r.a, r.lineD)), "HK006");
  EXPECT_EQ(codeOf(proof(r.a, r.org.id)), "HK006");
  EXPECT_EQ(proof(r.a, r.line1).status, 201);
  EXPECT_EQ(proof(r.b, std::nullopt).status, 201);
}

// A proof row names objects in its own place's folder only, as both upload paths of the app make
// them: time-stamped, or fixed by the queued write's id, with a video's poster beside it.
TEST(HousekeepingWrites, AProofsObjectsLieInItsOwnFlatsFolder) {
  Round r;
  const std::string otherOrg = superuserValue("select gen_random_uuid()::text");
  auto folder = [&](const std::string& org, const std::string& place) { return org + "/" + place + "/"; };
  const std::string mine = folder(r.org.id, r.a);
  struct Case {
    const char* what;
    const pobitest::TestMember* who;
    std::string place, path;
    std::optional<std::string> thumb;
    bool kept;
  } cases[] = {
      {"time-stamped", &r.hana, r.a, mine + "1767225600000-kitchen.jpg", std::nullopt, true},
      {"fixed by the queued write, with a poster", &r.hana, r.a, mine + "8b7e0f3a-5d1c-4e2b-9a6f-0c1d2e3f4a5b-clip.mp4",
       mine + "8b7e0f3a-5d1c-4e2b-9a6f-0c1d2e3f4a5b-clip.mp4.thumb.jpg", true},
      {"a manager's check photo", &r.manager, r.d, folder(r.org.id, r.d) + "1767225600000-check.jpg", std::nullopt, true},
      {"a colleague's photo", &r.hana, r.a, folder(r.org.id, r.d) + "1767225600000-kitchen.jpg", std::nullopt, false},
      {"another place of the same round", &r.hana, r.a, folder(r.org.id, r.b) + "p.jpg", std::nullopt, false},
      {"another organisation's folder", &r.hana, r.a, folder(otherOrg, r.a) + "p.jpg", std::nullopt, false},
      {"a manager's photo of another place", &r.manager, r.d, mine + "p.jpg", std::nullopt, false},
      {"a poster from elsewhere", &r.hana, r.a, mine + "clip.mp4", folder(r.org.id, r.d) + "clip.mp4.thumb.jpg", false},
      {"a folder deeper", &r.hana, r.a, mine + "x/p.jpg", std::nullopt, false},
      {"no file name", &r.hana, r.a, mine, std::nullopt, false},
      {"the place's id alone", &r.hana, r.a, r.a + "/p.jpg", std::nullopt, false},
      {"the folder as a prefix of a longer one", &r.hana, r.a, r.org.id + "/" + r.a + "0/p.jpg", std::nullopt, false},
  };
  for (const auto& c : cases) {
    json body{{"assignment_flat_id", c.place}, {"storage_path", c.path},
              {"kind", c.who == &r.manager ? "check" : "proof"}};
    if (c.thumb) body["thumb_path"] = *c.thumb;
    const auto res = c.who->client().post("assignment_flat_media", body, kReturnRow);
    if (c.kept) {
      EXPECT_EQ(res.status, 201) << c.what << ": " << res.body;
    } else {
      ASSERT_EQ(codeOf(res), "HK008") << c.what << ": " << res.body;
      EXPECT_NE(res.json().value("message", "").find("folder"), std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(superuserValue("select count(*) from public.assignment_flat_media where org_id = $1", {r.org.id}), "3");
}

}  // namespace
