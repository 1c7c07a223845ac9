// Money reaches the worker themself and the admins only: a manager reads a period's hours and never its
// money, and a colleague reads nothing of another's pay, through tables, views, embeds, filters, RPCs
// and the live change feed.
#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pay_money_paths {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// A team in which one worker has something in every table the tests read, and a second worker has
// nothing. The organisation is a member initialiser, so it exists before the constructor body uses
// its members.
struct PaidTeam {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const pobitest::TestMember& worker() const { return org.byRole("worker"); }
  // The second worker, of the same role as the first, so whatever this one cannot read is closed
  // by whose pay it is and not by role.
  const pobitest::TestMember& colleague() const { return org.byRole("worker", 1); }
  const pobitest::TestMember& manager() const { return org.byRole("manager"); }
  std::string period;

  // The worker's approved week with a payment, an adjustment and a change of pay terms.
  PaidTeam() {
    // The set-up goes through the admin's own requests where it can, so the rows come from the
    // same paths the office uses. The checks are EXPECTs because a fatal assertion cannot be used
    // in a constructor.
    auto admin = org.admin().client();
    auto terms = admin.post("pay_terms", {{"org_id", org.id},
                                          {"worker_id", worker().id},
                                          {"effective_from", "2026-01-01"},
                                          {"pay_basis", "hourly"},
                                          {"hourly_rate", "12.00"}});
    EXPECT_LT(terms.status, 300) << terms.body;
    asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                {org.id, worker().id});
    // The shift from 09:00 to 17:00 is 480 minutes, and 8 hours at 12.00 make 96.00 gross and net.
    // Paying 40.00 at once leaves 56.00, the figure the balance check relies on.
    auto approved = admin.rpc("approve_pay_period", {{"p_worker", worker().id},     {"p_start", "2026-01-05"},
                                                     {"p_end", "2026-01-11"},       {"p_basis", "hourly"},
                                                     {"p_rate", "12.00"},           {"p_total_minutes", 480},
                                                     {"p_gross", "96.00"},          {"p_deductions", "0.00"},
                                                     {"p_bonuses", "0.00"},         {"p_net", "96.00"},
                                                     {"p_breakdown", {{"basis", "hourly"}}}, {"p_pay_now", "40.00"}});
    EXPECT_EQ(approved.status, 200) << approved.body;
    period = approved.json().value("id", "");
    // Dated 2026-01-12, the day after the approved week ends, so the bonus stays out of that
    // week's 96.00. It falls in the following week, which the live feed test approves with bonuses
    // of 5.00.
    auto adj = admin.post("pay_deductions", {{"org_id", org.id},   {"worker_id", worker().id},
                                             {"work_date", "2026-01-12"}, {"direction", "bonus"},
                                             {"kind", "amount"},   {"amount", "5.00"}});
    EXPECT_LT(adj.status, 300) << adj.body;
  }
};

// The tests walk this list to check for nulls, and the first query picks its columns from it by
// index, 0 to 8. A column added here has to be added to that query as well.
const char* const kMoney[] = {"hourly_rate_snapshot", "total_pay", "deductions_total", "bonuses_total", "net_pay",
                              "carried_in", "paid_at_approval", "basis_snapshot", "breakdown"};

// Several routes are tried on the same data, because a column hidden in a plain read could still
// come out through a filter, an embedded table, a view or a function.
TEST(PayMoneyPaths, AManagerAndAColleagueReadNoMoneyThroughAnyTableViewEmbedOrRpc) {
  PaidTeam team;
  const std::string money = "pay_periods?select=id,total_minutes,status," + std::string(kMoney[0]) + "," + kMoney[1] +
                            "," + kMoney[2] + "," + kMoney[3] + "," + kMoney[4] + "," + kMoney[5] + "," + kMoney[6] +
                            "," + kMoney[7] + "," + kMoney[8];
  // The manager reads the period's hours and state, and every money column as null.
  auto seen = team.manager().client().get(money);
  ASSERT_EQ(seen.status, 200) << seen.body;
  ASSERT_EQ(seen.json().size(), 1u) << seen.body;
  // Missing minutes would read as 0, so this also proves that the manager gets the hours and not
  // just an empty shell of a row.
  EXPECT_EQ(seen.json()[0].value("total_minutes", 0), 480);
  for (const char* col : kMoney) EXPECT_TRUE(seen.json()[0][col].is_null()) << col;
  // 96 is the true net pay. If the filter worked on the stored value, the row would come back and
  // confirm the sum, and a reader could find any amount by trying numbers.
  EXPECT_EQ(team.manager().client().get("pay_periods?select=id&net_pay=eq.96").json(), json::array())
      << "a filter on a money column learns nothing";
  // The manager may read the history line, so the period embedded in it must hide its money just
  // as a direct read does.
  auto embedded = team.manager().client().get("pay_period_audit?select=action,pay_periods(net_pay,breakdown)");
  ASSERT_EQ(embedded.json().size(), 1u) << embedded.body;
  EXPECT_TRUE(embedded.json()[0]["pay_periods"]["net_pay"].is_null()) << embedded.body;
  EXPECT_TRUE(embedded.json()[0]["pay_periods"]["breakdown"].is_null()) << embedded.body;
  auto payments = team.manager().client().get("pay_periods?select=id,pay_settlements(amount)");
  ASSERT_EQ(payments.json().size(), 1u) << payments.body;
  // The period itself comes back, with an empty list in place of its 40.00 payment.
  EXPECT_EQ(payments.json()[0]["pay_settlements"], json::array()) << payments.body;

  // Rows of money are nobody's but the worker's and the admins'.
  for (const char* path : {"pay_terms?select=*", "pay_terms_audit?select=*", "pay_deductions?select=*",
                           "pay_settlements?select=*", "worker_pay_balances?select=*", "pay_period_balances?select=*"}) {
    // A refusal is not expected: both get status 200 with an empty list, so rows are filtered out
    // rather than the table being closed.
    for (const auto* who : {&team.manager(), &team.colleague()}) {
      auto r = who->client().get(path);
      EXPECT_EQ(r.status, 200) << path << " " << r.body;
      EXPECT_EQ(r.body == "[]" ? json::array() : r.json(), json::array()) << path << " as " << who->id;
    }
    // The worker and the admin must find rows in the same place. Without this, an empty table
    // would make the checks on the manager and the colleague pass for nothing.
    EXPECT_FALSE(team.worker().client().get(path).json().empty()) << path << " as the worker";
    EXPECT_FALSE(team.org.admin().client().get(path).json().empty()) << path << " as the admin";
  }
  EXPECT_EQ(team.colleague().client().get("pay_periods?select=id").json(), json::array());
  // Owed is 96.0 and not 101.0: the 5.00 bonus belongs to no approved period yet.
  EXPECT_EQ(team.worker().client().get("worker_pay_balances?select=owed,paid").json(),
            json::array({{{"owed", 96.0}, {"paid", 40.0}}}));
  // 96.00 approved less 40.00 paid.
  EXPECT_EQ(team.org.admin().client().get("pay_period_balances?select=remaining").json(),
            json::array({{{"remaining", 56.0}}}));

  // The history shows the office the shift changes and never the pay terms.
  asSuperuser("insert into public.shift_audit (org_id, shift_id, worker_id, action) "
              "select org_id, id, worker_id, 'update' from public.shifts where worker_id = $1",
              {team.worker().id});
  // Turns the reply into a string of kinds in the order received, or into the status when the call
  // is refused, so a single comparison covers both outcomes. The null arguments leave the shift
  // filter and the paging unset.
  auto kinds = [&](const pobitest::TestMember& who) {
    auto r = who.client().rpc("hours_changes_v1", {{"p_worker", team.worker().id}, {"p_shift", nullptr},
                                                    {"p_before_at", nullptr}, {"p_before_id", nullptr},
                                                    {"p_limit", 50}});
    std::string out;
    if (r.status != 200) return "status " + std::to_string(r.status);
    for (const auto& e : r.json()) out += e.value("kind", "") + ",";
    return out;
  };
  // The manager gets the same history with the pay line left out, while the colleague is refused
  // outright. The worker and the admin see both lines.
  EXPECT_EQ(kinds(team.manager()), "shift,");
  EXPECT_EQ(kinds(team.colleague()), "status 403");
  EXPECT_EQ(kinds(team.worker()), "shift,pay,");
  EXPECT_EQ(kinds(team.org.admin()), "shift,pay,");
  // The office's work days carry no money; a colleague learns only their own.
  auto days = team.colleague().client().rpc("pay_work_days", {{"p_since", "2026-01-01"}});
  // The colleague has worked no shift, so their own days are an empty list, and the worker's day
  // must not appear in it.
  EXPECT_EQ(days.json(), json::array()) << days.body;
  // The whole row is compared, so a further field, such as a sum, would fail the check as well.
  EXPECT_EQ(team.manager().client().rpc("pay_work_days_v2", {{"p_since", "2026-01-01"}, {"p_worker", team.worker().id}}).json(),
            json::array({{{"worker_id", team.worker().id}, {"work_date", "2026-01-06"}}}));
}

// How a worker is paid (the basis and the period rhythm) reaches the office, so a manager's overview
// counts flats and days and finds the periods to approve; no rate or salary ever does, and a manager
// learns nothing of another manager's or an admin's terms.
TEST(PayMoneyPaths, AManagerReadsHowAWorkerIsPaidButNoSum) {
  auto org = pobitest::makeOrg({"admin", "manager", "manager", "worker", "worker"});
  const auto& worker = org.byRole("worker");
  // The worker, the second manager and the admin get identical terms, so a difference in what a
  // reader sees can come from the rules alone and not from the data.
  for (const auto* who : {&worker, &org.byRole("manager", 1), &org.admin()})
    asSuperuser("update public.profiles set pay_basis = 'per_flat', pay_cycle_type = 'weeks', pay_cycle_n = 2, "
                "pay_cycle_anchor = '2026-01-05', hourly_rate = 12.50, day_rate = 90, salary = 1500, over_rate = 14 "
                "where id = $1",
                {who->id});
  // Makes sure the values were really stored. The checks below expect nulls, and terms that had
  // never been saved would look just like hidden ones.
  ASSERT_EQ(superuserValue("select concat_ws(':', pay_basis, pay_cycle_n, hourly_rate) from public.profiles where id = $1",
                           {worker.id}),
            "per_flat:2:12.50");
  const std::string shape = "pay_basis,pay_cycle_type,pay_cycle_n,pay_cycle_anchor";
  const std::string sums = "hourly_rate,day_rate,salary,over_rate";
  // The shape's columns and then the sums' columns of one member's row, "-" for a null.
  auto seen = [&](const pobitest::TestMember& by, const std::string& table, const std::string& id) {
    auto r = by.client().get(table + "?select=" + shape + "," + sums + "&id=eq." + id);
    // Exactly one row is expected, so a row that is missing gives a different string from a row
    // whose columns are null.
    if (r.status != 200 || r.json().size() != 1) return "status " + std::to_string(r.status) + " " + r.body;
    const json row = r.json()[0];
    std::string out;
    for (const char* col : {"pay_basis", "pay_cycle_type", "pay_cycle_n", "pay_cycle_anchor", "hourly_rate", "day_rate",
                            "salary", "over_rate"}) {
      const json& v = row[col];
      // Strings go in without quotes and numbers as JSON writes them, which is why the 12.50
      // stored above reads 12.5 and the 90 reads 90.0 in the expected text.
      out += (v.is_null() ? "-" : v.is_string() ? v.get<std::string>() : v.dump()) + ":";
    }
    return out;
  };
  const std::string all = "per_flat:weeks:2:2026-01-05:12.5:90.0:1500.0:14.0:";
  const std::string shapeOnly = "per_flat:weeks:2:2026-01-05:-:-:-:-:";
  // Eight dashes still stand for a row: the reader finds the person but learns none of the terms.
  const std::string nothing = "-:-:-:-:-:-:-:-:";
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    const pobitest::TestMember& of;
    const std::string& sees;
  } cases[] = {
      {"a manager, of a worker", org.byRole("manager"), worker, shapeOnly},
      {"a manager, of another manager", org.byRole("manager"), org.byRole("manager", 1), nothing},
      {"a manager, of an admin", org.byRole("manager"), org.admin(), nothing},
      {"a colleague, of a worker", org.byRole("worker", 1), worker, nothing},
      {"the worker themself", worker, worker, all},
      {"an admin", org.admin(), worker, all},
  };
  // The view and the table must answer alike, or a reader could go round the one through the
  // other.
  for (const Case& c : cases)
    for (const char* table : {"org_people", "profiles"})
      EXPECT_EQ(seen(c.by, table, c.of.id), c.sees) << c.what << " through " << table;
}

TEST(PayMoneyPaths, TheLiveFeedCarriesAPeriodsHoursToTheManagerAndItsMoneyOnlyToTheAdmin) {
  PaidTeam team;
  const int port = rttest::sharedGateway().port();
  // Joins a channel for the four pay tables with the member's own token, then waits for the system
  // message. Returning earlier would let a write below come before the subscription and be missed.
  auto listen = [&](rttest::WsClient& ws, const std::string& name, const pobitest::TestMember& who) {
    json changes = json::array();
    for (const char* t : {"pay_periods", "pay_settlements", "pay_deductions", "pay_period_audit"})
      changes.push_back({{"event", "*"}, {"schema", "public"}, {"table", t}});
    json reply = ws.join(name, {{"postgres_changes", changes}}, who.token);
    EXPECT_EQ(reply["status"], "ok") << reply.dump();
    ws.next(rttest::topicOf(name), "system");
  };
  // The three sockets are opened with the same key, so what sets their readers apart is the token
  // passed on joining.
  rttest::WsClient admin(port, pobitest::backendEnv().anonKey);
  rttest::WsClient manager(port, pobitest::backendEnv().anonKey);
  rttest::WsClient colleague(port, pobitest::backendEnv().anonKey);
  listen(admin, "pay-admin-" + team.org.id, team.org.admin());
  listen(manager, "pay-manager-" + team.org.id, team.manager());
  listen(colleague, "pay-colleague-" + team.org.id, team.colleague());
  // The team's own period and bonus, written before, may still be on their way.
  const std::string since = rttest::dbNow();

  // The second shift lasts 60 minutes, which at 12.00 an hour is 12.00. With the 5.00 bonus from
  // the set-up the net is 17.00, and 10.00 of it is paid on approval, which also writes a
  // settlement.
  asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
              "values ($1, $2, '2026-01-13T09:00:00Z', '2026-01-13T10:00:00Z', 'completed')",
              {team.org.id, team.worker().id});
  auto r = team.org.admin().client().rpc("approve_pay_period",
                                         {{"p_worker", team.worker().id}, {"p_start", "2026-01-12"},
                                          {"p_end", "2026-01-18"},       {"p_basis", "hourly"},
                                          {"p_rate", "12.00"},           {"p_total_minutes", 60},
                                          {"p_gross", "12.00"},          {"p_deductions", "0.00"},
                                          {"p_bonuses", "5.00"},         {"p_net", "17.00"},
                                          {"p_breakdown", nullptr},      {"p_pay_now", "10.00"}});
  ASSERT_EQ(r.status, 200) << r.body;

  auto tableOf = [](const json& m) { return m["payload"]["data"].value("table", ""); };
  // Passing since skips what was written before the subscription test began, so the first change
  // seen is the new period and not the team's first one.
  json a1 = admin.nextChange(rttest::topicOf("pay-admin-" + team.org.id), since);
  EXPECT_EQ(tableOf(a1), "pay_periods");
  EXPECT_EQ(a1["payload"]["data"]["record"]["net_pay"], 17.0);
  // The admin hears of the payment straight after the period. This is the message that has to be
  // absent from the manager's channel below.
  EXPECT_EQ(tableOf(admin.nextChange(rttest::topicOf("pay-admin-" + team.org.id), since)), "pay_settlements");

  // Changes go out in order: the manager hears of the period without its money, then of its history
  // line, and never of the payment between them.
  const std::string mt = rttest::topicOf("pay-manager-" + team.org.id);
  json m1 = manager.nextChange(mt, since);
  EXPECT_EQ(tableOf(m1), "pay_periods");
  EXPECT_EQ(m1["payload"]["data"]["record"]["total_minutes"], 60);
  // Passes whether the feed sends the column as null or leaves it out, because reading a missing
  // key of this json gives null.
  for (const char* col : kMoney) EXPECT_TRUE(m1["payload"]["data"]["record"][col].is_null()) << col;
  // The history line being next is the proof of silence: a payment sent to the manager would have
  // come before it and been read here.
  EXPECT_EQ(tableOf(manager.nextChange(mt, since)), "pay_period_audit");

  // The colleague hears nothing of it: the next thing on their channel is their own bonus.
  auto own = team.org.admin().client().post("pay_deductions", {{"org_id", team.org.id},
                                                               {"worker_id", team.colleague().id},
                                                               {"work_date", "2026-01-20"},
                                                               {"direction", "bonus"},
                                                               {"kind", "amount"},
                                                               {"amount", "1.00"}});
  ASSERT_LT(own.status, 300) << own.body;
  // The bonus is written after the approval, so anything about the worker's pay that reached this
  // channel would arrive first. Reading one message therefore proves the silence without waiting
  // for a timeout.
  json c1 = colleague.nextChange(rttest::topicOf("pay-colleague-" + team.org.id), since);
  EXPECT_EQ(tableOf(c1), "pay_deductions");
  // The worker has a bonus in the same table, so the table's name alone would not show whose it
  // is.
  EXPECT_EQ(c1["payload"]["data"]["record"]["worker_id"], team.colleague().id);
}

}  // namespace pay_money_paths
