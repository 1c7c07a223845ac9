// Each condition of the day list's procedures, one row of a table each: a status set for many flats
// (or one, through its row) reaches only the places nobody has started, reminders are only turned
// on, and taking flats off a day keeps what was started; the office alone calls them, for its own
// flats.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace day_list_procedures {

using pobitest::superuserValue;

// Runs one statement as superuser in a transaction of its own and returns its first column. The
// commit comes before any call to the gateway, which reads over other connections and would not
// see an open transaction's rows. exec_params1 throws unless exactly one row comes back, so a
// fixture insert that writes nothing ends the test there.
std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  return row[0].is_null() ? "<null>" : row[0].c_str();
}

constexpr const char* kDay = "2031-06-02";
constexpr const char* kNextDay = "2031-06-03";

// Two rounds of the day: Hana's holds Alder (not started), Birch (in progress) and Cedar
// (finished); Ivo's holds Alder too, and Dogwood (not started). Alder is also in Hana's round of the
// next day. Another team has a flat of its own.
struct Day {
  // Members are initialised in the order they are declared, and later ones use earlier ones:
  // organisations, then people, flats, rounds and places. Moving a line up would read an id that
  // has not been constructed yet.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  pobitest::TestOrg other = pobitest::makeOrg({"admin"});
  const pobitest::TestMember& manager = org.byRole("manager");
  const pobitest::TestMember& hana = org.byRole("worker", 0);
  const pobitest::TestMember& ivo = org.byRole("worker", 1);
  std::string alder = flat(org.id, "Alder"), birch = flat(org.id, "Birch"), cedar = flat(org.id, "Cedar"),
              dogwood = flat(org.id, "Dogwood"), theirs = flat(other.id, "Elm");
  // Ids of the rounds: Hana's and Ivo's on kDay, and Hana's on kNextDay.
  std::string hanas = round(kDay, hana.id), ivos = round(kDay, ivo.id), hanasNext = round(kNextDay, hana.id);
  // The ending names the round: A is Hana's, B is Ivo's, Next is Hana's of the following day.
  // Alder therefore has three places, two of them on kDay.
  std::string alderA = place(hanas, alder, "not_started"), birchA = place(hanas, birch, "in_progress"),
              cedarA = place(hanas, cedar, "finished"), alderB = place(ivos, alder, "not_started"),
              dogwoodB = place(ivos, dogwood, "not_started"), alderNext = place(hanasNext, alder, "not_started");

  std::string flat(const std::string& orgId, const std::string& name) {
    return committed("insert into public.flats (org_id, name) values ($1, $2) returning id::text",
                     {orgId, name + " " + pobitest::uniqueSuffix().substr(0, 6)});
  }
  std::string round(const char* day, const std::string& who) {
    return committed("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values ($1, $2::date, $3) "
                     "returning id::text",
                     {org.id, day, who});
  }
  // Each place starts as 'turnover', a status no test here sends, so a place still reading
  // 'turnover' was not reached by a call.
  std::string place(const std::string& r, const std::string& f, const char* progress) {
    return committed("insert into public.assignment_flats (org_id, assignment_id, flat_id, occupancy, progress) "
                     "values ($1, $2, $3, 'turnover', $4) returning id::text",
                     {org.id, r, f, progress});
  }
  std::string occupancy(const std::string& p) const {
    return superuserValue("select occupancy from public.assignment_flats where id = $1", {p});
  }
  // Tells three states apart: "none" when the flat has no row for the day, "cleared" when the row
  // is there with a null status, else the status itself. The inner coalesce handles the null, the
  // outer one the absent row.
  std::string status(const std::string& f, const char* day = kDay) const {
    return superuserValue("select coalesce((select coalesce(status, 'cleared') from public.flat_day_status where flat_id = $1 and "
                          "work_date = $2::date), 'none')",
                          {f, day});
  }
};

TEST(DayListProcedures, AStatusReachesOnlyThePlacesNobodyHasStarted) {
  Day d;
  auto r = d.manager.client().rpc("set_places_status_v1", {{"p_day", kDay},
                                                          {"p_flat_ids", json::array({d.alder, d.birch, d.cedar})},
                                                          {"p_status", "checkin"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Counts the flats given, not the places changed: the three flats have four places that day, of
  // which only Alder's two take the status.
  EXPECT_EQ(r.json(), json({{"set", 3}}));
  struct Row {
    const char* what;
    std::string place;
    const char* occupancy;
  } rows[] = {
      {"not started, first round", d.alderA, "checkin"}, {"not started, second round", d.alderB, "checkin"},
      {"in progress", d.birchA, "turnover"},              {"finished", d.cedarA, "turnover"},
      {"a flat not in the call", d.dogwoodB, "turnover"}, {"the same flat the next day", d.alderNext, "turnover"},
  };
  for (const Row& row : rows) EXPECT_EQ(d.occupancy(row.place), row.occupancy) << row.what;
  // The day's status is written for started flats too; only their places keep the old occupancy.
  for (const std::string& f : {d.alder, d.birch, d.cedar}) EXPECT_EQ(d.status(f), "checkin");
  EXPECT_EQ(d.status(d.dogwood), "none");
  EXPECT_EQ(d.status(d.alder, kNextDay), "none");

  // One flat's row written by the day list's single save reaches its rounds the same way.
  auto one = d.manager.client().post("flat_day_status?on_conflict=flat_id,work_date",
                                     json::array({{{"org_id", d.org.id}, {"flat_id", d.birch}, {"work_date", kDay}, {"status", "empty"}},
                                                  {{"org_id", d.org.id}, {"flat_id", d.dogwood}, {"work_date", kDay},
                                                   {"status", "empty"}}}),
                                     {{"Prefer", "resolution=merge-duplicates"}});
  // The upsert takes both paths: Birch already has a row from the call above and is merged,
  // Dogwood has none and is inserted. Any 2xx answer will do.
  ASSERT_EQ(one.status / 100, 2) << one.body;
  EXPECT_EQ(d.occupancy(d.birchA), "turnover") << "in progress";
  EXPECT_EQ(d.occupancy(d.dogwoodB), "empty") << "not started";

  // A null status clears the flat's and leaves every place as it was.
  r = d.manager.client().rpc("set_places_status_v1", {{"p_day", kDay}, {"p_flat_ids", json::array({d.alder})}});
  ASSERT_EQ(r.status, 200) << r.body;
  // "cleared" and not "none": the row stays, with a null status.
  EXPECT_EQ(d.status(d.alder), "cleared");
  // Still the "checkin" of the first call.
  EXPECT_EQ(d.occupancy(d.alderA), "checkin");
}

TEST(DayListProcedures, RemindersAreOnlyTurnedOnAndBadCallsChangeNothing) {
  Day d;
  // Dogwood's place takes the status written (not started).
  pobitest::asSuperuser("insert into public.flat_day_status (org_id, flat_id, work_date, status, deep_cleaning, "
                        "late_checkout) values ($1, $2, $3::date, 'staying', true, false)",
                        {d.org.id, d.dogwood, kDay});
  // Status and flags are passed as json, so a case can send a value of the wrong shape, such as a
  // list where an object belongs.
  auto set = [&](const pobitest::TestMember& by, const json& flats, const json& status, const json& flags) {
    return by.client().rpc("set_places_status_v1",
                           {{"p_day", kDay}, {"p_flat_ids", flats}, {"p_status", status}, {"p_add_flags", flags}});
  };
  const json dogwood = json::array({d.dogwood});
  // Calls that must be refused, run one after another on the same Day. Each expects Dogwood still
  // at "staying", a status none of them sends, so a call that got through would show at once and
  // in the rows after it.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    json flats;
    json status;
    json flags;
    // 403 is for a caller outside the office, 409 for a flat of another organisation, 400 for a
    // status or reminders that cannot be read. The other team's admin passes the role check and is
    // stopped by the flat, hence 409 and not 403.
    int status_code;
  } cases[] = {
      {"a housekeeper", d.hana, dogwood, "checkout", json::object(), 403},
      {"another team's admin", d.other.admin(), dogwood, "checkout", json::object(), 409},
      {"another team's flat among them", d.manager, json::array({d.dogwood, d.theirs}), "checkout", json::object(), 409},
      {"an unknown status", d.manager, dogwood, "party", json::object(), 400},
      {"an unknown reminder", d.manager, dogwood, "checkout", json({{"pets", true}}), 400},
      {"a reminder that is not a flag", d.manager, dogwood, "checkout", json({{"late_checkout", "yes"}}), 400},
      {"reminders as a list", d.manager, dogwood, "checkout", json::array({"late_checkout"}), 400},
  };
  for (const Case& c : cases) {
    auto r = set(c.by, c.flats, c.status, c.flags);
    EXPECT_EQ(r.status, c.status_code) << c.what << ": " << r.body;
    if (c.status_code == 409)
      EXPECT_EQ(r.json().value("message", ""), "The flat given is not one of this organisation's.") << c.what;
    // Checked in the day's row and in the place, as a status is written to both.
    EXPECT_EQ(d.status(d.dogwood), "staying") << c.what;
    EXPECT_EQ(d.occupancy(d.dogwoodB), "staying") << c.what;
  }
  // The mixed call wrote neither its own flat nor the other team's.
  EXPECT_EQ(d.status(d.theirs), "none");
  // Turned on, never off: a false or a missing reminder keeps what was on.
  auto r = set(d.manager, dogwood, "checkout", {{"deep_cleaning", false}, {"late_checkout", true}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Starting from deep_cleaning true and late_checkout false, sending false and true gives t and
  // t. early_checkin was never sent; its coalesce matters because concat_ws skips nulls and would
  // drop the fourth field.
  EXPECT_EQ(superuserValue("select concat_ws('|', status, deep_cleaning, late_checkout, coalesce(early_checkin, false)) "
                           "from public.flat_day_status where flat_id = $1 and work_date = $2::date",
                           {d.dogwood, kDay}),
            "checkout|t|t|f");
}

TEST(DayListProcedures, TakingFlatsOffADayKeepsWhatWasStarted) {
  Day d;
  // Cedar gets no status row; its place alone shows that it was kept.
  for (const auto& [f, day] : {std::pair{d.alder, kDay}, std::pair{d.birch, kDay}, std::pair{d.dogwood, kDay},
                              std::pair{d.alder, kNextDay}})
    pobitest::asSuperuser("insert into public.flat_day_status (org_id, flat_id, work_date, status) "
                          "values ($1, $2, $3::date, 'checkin')",
                          {d.org.id, f, day});
  // Both refusals come before the call that succeeds, while Alder's places are still there to be
  // lost. The second lists Alder beside another team's flat, so one wrong flat must stop the whole
  // call.
  EXPECT_EQ(d.hana.client().rpc("clear_places_v1", {{"p_day", kDay}, {"p_flat_ids", json::array({d.alder})}}).status, 403);
  EXPECT_EQ(d.manager.client()
                .rpc("clear_places_v1", {{"p_day", kDay}, {"p_flat_ids", json::array({d.alder, d.theirs})}})
                .status,
            409);
  EXPECT_EQ(superuserValue("select count(*) from public.assignment_flats where id = $1", {d.alderA}), "1")
      << "a refused call takes nothing off";
  EXPECT_EQ(d.status(d.alder), "checkin");

  auto r = d.manager.client().rpc("clear_places_v1",
                                  {{"p_day", kDay}, {"p_flat_ids", json::array({d.alder, d.birch, d.cedar})}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Alder counts once although two places of it go; the two kept are Birch, in progress, and
  // Cedar, finished.
  EXPECT_EQ(r.json()["cleared"], 1);
  EXPECT_EQ(r.json()["kept"].size(), 2u);
  struct Row {
    const char* what;
    std::string place;
    bool stays;
  } rows[] = {
      {"not started, first round", d.alderA, false}, {"not started, second round", d.alderB, false},
      {"in progress", d.birchA, true},               {"finished", d.cedarA, true},
      {"a flat not in the call", d.dogwoodB, true},  {"the same flat the next day", d.alderNext, true},
  };
  // Looks each place up by its own id, since the same flat loses its places on one day and keeps
  // the one on the next.
  for (const Row& row : rows)
    EXPECT_EQ(superuserValue("select count(*) from public.assignment_flats where id = $1", {row.place}),
              row.stays ? "1" : "0")
        << row.what;
  // The day's row itself is gone, unlike after a null status, which leaves it there as "cleared".
  EXPECT_EQ(d.status(d.alder), "none");
  EXPECT_EQ(d.status(d.birch), "checkin") << "a started flat keeps its status";
  EXPECT_EQ(d.status(d.dogwood), "checkin");
  EXPECT_EQ(d.status(d.alder, kNextDay), "checkin") << "the next day keeps the flat";
}

}  // namespace day_list_procedures
