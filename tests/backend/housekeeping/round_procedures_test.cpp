// Each condition of the rounds' procedures, one row of a table each: who writes a place's note,
// whom a nudge about a flat reaches, and which places go when a round is handed to someone else.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace round_procedures {

using pobitest::superuserValue;

// Runs one statement on a superuser connection and hands back the first column as text, with null
// as "<null>". exec_params1 throws unless exactly one row comes back, so an insert needs its
// returning clause. The commit comes before the return because the REST service works in other
// transactions and would not see the row otherwise.
std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  return row[0].is_null() ? "<null>" : row[0].c_str();
}

// A team with an admin, a manager, Hana, Ivo and a housekeeper who left; another team with a place
// of its own.
struct Rounds {
  // The member references further down are bound from org while the struct is being built, so org
  // has to stay declared before them. A copied Rounds would still refer to the members of the
  // original.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  pobitest::TestOrg other = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& admin = org.admin();
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker", 0);
  const pobitest::TestMember& ivo = org.byRole("worker", 1);
  const pobitest::TestMember& gone = org.byRole("worker", 2);
  // Counts the places made for both teams together. It is raised before use, so the first place
  // gets 1.
  int made = 0;

  // The default day is fixed, so the rounds do not shift with the date of the run. The caller must
  // pass a member of o, since a superuser insert is not held to the rules for app users.
  std::string round(const pobitest::TestOrg& o, const std::string& who, const char* day = "2031-07-01") {
    return committed("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values ($1, $2::date, $3) "
                     "returning id::text",
                     {o.id, day, who});
  }
  // Makes a new flat and puts it on round r, which must belong to the same team o. The id returned
  // is that of the place on the round, not of the flat, and it is what the procedures take.
  // Progress is written straight into the row, without a start or finish call, and an empty note
  // is stored as null.
  std::string place(const pobitest::TestOrg& o, const std::string& r, const char* progress = "not_started",
                    const std::string& note = "") {
    const std::string flat = committed("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                                       {o.id, "Flat " + std::to_string(++made) + " " + pobitest::uniqueSuffix().substr(0, 6)});
    // made was already raised for the flat's name, so the two agree: the third place is "Flat 3
    // ..." with sort_order 3.
    return committed("insert into public.assignment_flats (org_id, assignment_id, flat_id, progress, worker_note, sort_order) "
                     "values ($1, $2, $3, $4, nullif($5, ''), $6) returning id::text",
                     {o.id, r, flat, progress, note, std::to_string(made)});
  }
};

// Four of the rows share one place and run before its note changes, so a refusal is proved by the
// first note still standing. The housekeeper's row and then the manager's change it, so they must
// stay last and in that order.
TEST(RoundProcedures, APlacesNoteIsWrittenByItsHousekeeperOrTheOfficeOnly) {
  Rounds t;
  const std::string hanas = t.place(t.org, t.round(t.org, t.hana.id), "in_progress", "Key under the mat");
  const std::string theirs = t.place(t.other, t.round(t.other, t.other.byRole("worker").id));
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string place;
    json note;
    int status;
    // The note as the database holds it after the call, "<null>" when there is none. Spaces at
    // both ends are dropped, so a note of one space ends as null. The other team's place was made
    // without a note and so reads "<null>" after its refusal too.
    const char* after;
  } cases[] = {
      {"another housekeeper", t.ivo, hanas, "Not mine", 403, "Key under the mat"},
      {"another team's admin", t.other.admin(), hanas, "Not ours", 403, "Key under the mat"},
      {"a place of another team", t.manager, theirs, "Ours?", 403, "<null>"},
      {"too long", t.hana, hanas, std::string(2001, 'x'), 400, "Key under the mat"},
      {"the housekeeper herself", t.hana, hanas, "  Key with the porter  ", 204, "Key with the porter"},
      {"the manager clears it", t.manager, hanas, " ", 204, "<null>"},
  };
  for (const Case& c : cases) {
    auto r = c.by.client().rpc("set_flat_worker_note", {{"af_id", c.place}, {"note", c.note}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(superuserValue("select worker_note from public.assignment_flats where id = $1", {c.place}), c.after)
        << c.what;
  }
}

TEST(RoundProcedures, ANudgeReachesTheActiveHousekeeperOfAnUnfinishedFlatOnceAnHour) {
  Rounds t;
  const std::string hanas = t.round(t.org, t.hana.id), managers = t.round(t.org, t.manager.id),
                    gones = t.round(t.org, t.gone.id);
  // The round was made while this member was still active, and the membership is switched off
  // afterwards. That leaves a round whose housekeeper has left, which is the state one of the rows
  // needs.
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {t.org.id, t.gone.id});
  // Their housekeeper works for this team too.
  pobitest::addMembership(t.org.id, t.other.byRole("worker").id, "worker");
  const std::string lately = t.place(t.org, hanas), before = t.place(t.org, hanas);
  // The two old nudges lie one minute either side of the hour: 59 minutes still holds a new one
  // back, 61 no longer does. They are inserted directly because the time has to lie in the past.
  for (const auto& [subject, ago] : {std::pair{lately, "59"}, std::pair{before, "61"}})
    pobitest::asSuperuser("insert into public.nudges (org_id, kind, subject_id, user_id, created_by, created_at) "
                          "values ($1, 'flat', $2, $3, $4, now() - make_interval(mins => $5::int))",
                          {t.org.id, subject, t.hana.id, t.manager.id, ago});
  // Each row has a place of its own, so a nudge sent in one row cannot hold back another. The hour
  // counts per flat, not per person: Hana was nudged 59 minutes ago about one flat, yet the first
  // row still reaches her about a new one.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string place;
    int status;
    int nudged;
    // Counts flats held back by a recent nudge. A finished flat, the caller's own round or a
    // housekeeper who left is in neither number, so those rows expect 0 and 0.
    int skipped;
  } cases[] = {
      {"a flat not started", t.manager, t.place(t.org, hanas), 200, 1, 0},
      {"a flat in progress", t.manager, t.place(t.org, hanas, "in_progress"), 200, 1, 0},
      {"a finished flat", t.manager, t.place(t.org, hanas, "finished"), 200, 0, 0},
      {"the caller's own round", t.manager, t.place(t.org, managers), 200, 0, 0},
      {"a housekeeper who left", t.manager, t.place(t.org, gones), 200, 0, 0},
      {"another team's flat, its housekeeper here too", t.manager,
       t.place(t.other, t.round(t.other, t.other.byRole("worker").id)), 200, 0, 0},
      {"nudged 59 minutes ago", t.manager, lately, 200, 0, 1},
      {"nudged 61 minutes ago", t.admin, before, 200, 1, 0},
      {"a housekeeper nudging", t.ivo, t.place(t.org, hanas), 403, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.by.client().rpc("nudge_flats", {{"p_assignment_flat_ids", json::array({c.place})}});
    ASSERT_EQ(r.status, c.status) << r.body;
    // The whole answer is compared, so an added field would fail here as well. A refusal carries
    // no counts and is judged by its status and the rows below.
    if (c.status == 200) EXPECT_EQ(r.json(), json({{"nudged", c.nudged}, {"skipped", c.skipped}}));
    // The last minute leaves out the nudges inserted by hand. The flat nudged 61 minutes ago then
    // has two rows, of which one counts, matching its nudged value of 1.
    EXPECT_EQ(superuserValue("select count(*) from public.nudges where subject_id = $1 and created_at > now() - "
                             "interval '1 minute'",
                             {c.place}),
              std::to_string(c.nudged));
  }
}

TEST(RoundProcedures, HandingARoundOnMovesThePlacesNotStartedAndStartedOnesOnlyWhenAsked) {
  Rounds t;
  // Gives the housekeeper's id, not the round's, by following the place to whichever round holds
  // it now. The checks therefore hold whether a place changes rounds or its round changes hands.
  auto roundOf = [](const std::string& place) {
    return superuserValue("select da.housekeeper_id::text from public.assignment_flats af join public.daily_assignments "
                          "da on da.id = af.assignment_id where af.id = $1",
                          {place});
  };
  const std::string hanas = t.round(t.org, t.hana.id);
  const std::string waiting = t.place(t.org, hanas), running = t.place(t.org, hanas, "in_progress"),
                    finished = t.place(t.org, hanas, "finished");
  const std::string theirRound = t.round(t.other, t.other.byRole("worker").id);
  auto reassign = [&](const pobitest::TestMember& by, const std::string& round, const std::string& to, bool started) {
    return by.client().rpc("reassign_day_v2", {{"p_assignment", round}, {"p_to", to}, {"p_started", started}});
  };
  EXPECT_EQ(reassign(t.hana, hanas, t.ivo.id, false).status, 403) << "a housekeeper";
  // Integer division leaves the first digit, so 403 and 409 both give 4: any client error will do
  // here, not one exact code.
  EXPECT_EQ(reassign(t.manager, theirRound, t.ivo.id, false).status / 100, 4) << "another team's round";
  EXPECT_EQ(roundOf(waiting), t.hana.id);

  auto moved = reassign(t.manager, hanas, t.ivo.id, false);
  ASSERT_EQ(moved.status, 200) << moved.body;
  // Of the three places one was not started and moves, while the one in progress and the finished
  // one stay, hence 2 kept and 1 moved.
  EXPECT_EQ(moved.json(), json({{"kept", 2}, {"moved", 1}}));
  struct Row {
    const char* what;
    std::string place;
    std::string housekeeper;
  } rows[] = {{"not started", waiting, t.ivo.id}, {"in progress", running, t.hana.id}, {"finished", finished, t.hana.id}};
  for (const Row& r : rows) EXPECT_EQ(roundOf(r.place), r.housekeeper) << r.what;

  // Asked to, the started ones go too.
  moved = reassign(t.admin, hanas, t.ivo.id, true);
  ASSERT_EQ(moved.status, 200) << moved.body;
  // Hana's round still held the two places kept by the first call. Both move now, and the one
  // already with Ivo is not counted again.
  EXPECT_EQ(moved.json(), json({{"kept", 0}, {"moved", 2}}));
  for (const std::string& p : {running, finished}) EXPECT_EQ(roundOf(p), t.ivo.id);
}

// One flat runs through the whole test: the plan gives it to Hana and a job to Ivo, the check is
// made on her place, and the confirmations rest on the work of both. The later steps need the one
// plan that succeeds.
TEST(RoundProcedures, TheDayPlanGivesWorkToActiveMembersAndChecksAndConfirmationsStayWithTheirPeople) {
  Rounds t;
  const std::string day = "2031-07-02";
  pobitest::asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                        {t.org.id, t.gone.id});
  // The flats are inserted on their own rather than through place(), which needs a round. The day
  // thus starts with no work, and the first rows can expect "0|0".
  const std::string flat = committed("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                                     {t.org.id, "Plane " + pobitest::uniqueSuffix().substr(0, 6)});
  const std::string theirFlat = committed("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                                          {t.other.id, "Elm " + pobitest::uniqueSuffix().substr(0, 6)});
  auto assign = [&](const pobitest::TestMember& by, const std::string& f, const json& housekeepers, const json& handymen) {
    return by.client().rpc("assign_places_v1", {{"p_day", day},
                                                {"p_flat_ids", json::array({f})},
                                                {"p_housekeepers", housekeepers},
                                                {"p_handymen", handymen}});
  };
  // Counts this team's places and jobs on the day as one text, so "1|1" is one of each. Reading
  // both after every plan shows that a refused one left nothing half written.
  auto work = [&] {
    return superuserValue("select (select count(*) from public.assignment_flats af join public.daily_assignments da on "
                          "da.id = af.assignment_id where da.org_id = $1 and da.work_date = $2::date) || '|' || "
                          "(select count(*) from public.maintenance_jobs where org_id = $1 and work_date = $2::date)",
                          {t.org.id, day});
  };
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    std::string flat;
    json housekeepers, handymen;
    int status;
    const char* work;  // places|jobs of the day afterwards
  } cases[] = {
      {"a housekeeper plans", t.hana, flat, json::array({t.hana.id}), json::array(), 403, "0|0"},
      {"to a housekeeper who left", t.manager, flat, json::array({t.gone.id}), json::array(), 409, "0|0"},
      {"to a handyman who left", t.manager, flat, json::array(), json::array({t.gone.id}), 409, "0|0"},
      {"to another team's member", t.manager, flat, json::array({t.other.byRole("worker").id}), json::array(), 409,
       "0|0"},
      {"another team's flat", t.manager, theirFlat, json::array({t.hana.id}), json::array(), 409, "0|0"},
      {"to a housekeeper and a handyman", t.manager, flat, json::array({t.hana.id}), json::array({t.ivo.id}), 200, "1|1"},
  };
  // The counts add up over the rows, so the plan that succeeds has to come last.
  for (const Case& c : cases) {
    auto r = assign(c.by, c.flat, c.housekeepers, c.handymen);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(work(), c.work) << c.what;
  }
  // The single successful plan made exactly one place on this day, so the query needs no flat to
  // find it.
  const std::string place = superuserValue("select af.id::text from public.assignment_flats af join "
                                           "public.daily_assignments da on da.id = af.assignment_id "
                                           "where da.org_id = $1 and da.work_date = $2::date",
                                           {t.org.id, day});

  // A check has a verdict of two; its remarks are seen to by the place's housekeeper or the office.
  EXPECT_EQ(t.manager.client().rpc("check_flats_v1", {{"p_ids", json::array({place})}, {"p_verdict", "great"}}).status, 400);
  auto checked = t.manager.client().rpc("check_flats_v1",
                                        {{"p_ids", json::array({place})}, {"p_verdict", "remarks"}, {"p_note", "Dust"}});
  ASSERT_EQ(checked.status, 200) << checked.body;
  EXPECT_EQ(t.ivo.client().rpc("fix_flat_check_v1", {{"p_id", place}}).status, 403) << "another worker";
  // Ivo has a job on this very flat, yet is refused, and the remark must still be open. Postgres
  // gives the boolean as "t".
  EXPECT_EQ(superuserValue("select check_fixed_at is null from public.assignment_flats where id = $1", {place}), "t");
  EXPECT_EQ(t.hana.client().rpc("fix_flat_check_v1", {{"p_id", place}}).status, 204);
  EXPECT_EQ(superuserValue("select check_fixed_by::text from public.assignment_flats where id = $1", {place}), t.hana.id);

  // A day is confirmed by whoever has work on it, of the kind confirmed.
  struct Confirm {
    const char* what;
    const pobitest::TestMember& by;
    const char* kind;
    // Having no work of that kind and naming an unknown kind are both answered with 400, also for
    // a manager.
    int status;
  } confirms[] = {
      {"a housekeeper's round", t.hana, "housekeeping", 204}, {"a handyman's jobs", t.ivo, "maintenance", 204},
      {"jobs she does not have", t.hana, "maintenance", 400}, {"a round he does not have", t.ivo, "housekeeping", 400},
      {"the manager without work", t.manager, "housekeeping", 400}, {"an unknown kind", t.hana, "gardening", 400},
  };
  for (const Confirm& c : confirms) {
    auto r = c.by.client().rpc("confirm_day", {{"p_kind", c.kind}, {"p_date", day}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
  }
  // Two of the six rows were accepted, so two confirmations show that the refused ones stored
  // nothing.
  EXPECT_EQ(superuserValue("select count(*) from public.day_confirmations where org_id = $1", {t.org.id}), "2");
}

}  // namespace round_procedures
