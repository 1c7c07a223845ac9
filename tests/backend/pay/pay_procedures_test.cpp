// Approval, unlocking, payments, adjustments and time-change requests: each refusal by its code, each
// condition of the server's checks with a case that fails without it, and a refused call writes nothing.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pay_procedures {

using pobitest::asSuperuser;
using pobitest::superuserValue;

// Turns a reply into one word that a test can compare. Any status below 300 gives "ok", even when
// the call changed no row, so tests of silent no-ops must also read the table. A refusal gives the
// "code" of its JSON body, or an empty string if the object has none. A body that cannot be read
// that way gives "status " and the number, so the failure message still says something.
std::string codeOf(const pobitest::HttpResponse& r) {
  if (r.status < 300) return "ok";
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "status " + std::to_string(r.status);
  }
}

// A value written and committed as the superuser.
std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  // Each call opens its own superuser connection and transaction. The commit has to come before
  // the return: an uncommitted row is rolled back when tx is destroyed, and the API calls under
  // test run on other connections that could not see it.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  // exec_params1 throws unless the statement yields exactly one row, so the SQL passed in needs a
  // returning clause and must write a single row. Only its first column is handed back.
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  return row[0].c_str();
}

// Inserts a shift directly as the superuser and returns its id. An empty out leaves clock_out_at
// unset and makes the shift 'active'; any other value makes it 'completed'. The times carry a Z,
// so they do not depend on the session's time zone.
std::string addShift(const pobitest::TestOrg& org, const pobitest::TestMember& who, const std::string& in,
                     const std::string& out) {
  if (out.empty())
    return committed("insert into public.shifts (org_id, worker_id, clock_in_at, status) "
                          "values ($1, $2, $3, 'active') returning id::text",
                          {org.id, who.id, in});
  return committed("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                        "values ($1, $2, $3, $4, 'completed') returning id::text",
                        {org.id, who.id, in, out});
}

// The approving sheet's figures for 5 to 11 January: one 8-hour day and one of 7 h 30 with 10 paused minutes.
json week(const pobitest::TestMember& worker) {
  // The default arguments for approve_pay_period, which agree with the shifts made by workTheWeek:
  // 480 + 450 = 930 minutes. The net follows from the other sums, 184.00 - 10.00 + 6.00 = 180.00,
  // and paying 100.00 of it now leaves 80.00 owed. Money travels as strings, which keeps the pence
  // exact. A test that changes one sum has to keep the net in step unless the mismatch is what it
  // is testing.
  return {{"p_worker", worker.id},  {"p_start", "2026-01-05"},  {"p_end", "2026-01-11"},
          {"p_basis", "hourly"},    {"p_rate", "12.00"},        {"p_total_minutes", 930},
          {"p_gross", "184.00"},    {"p_deductions", "10.00"},  {"p_bonuses", "6.00"},
          {"p_net", "180.00"},      {"p_breakdown", json::object({{"basis", "hourly"}})},
          {"p_pay_now", "100.00"}};
}

// Clocks the two shifts that week() describes. The second runs from 09:00 to 16:40, 460 minutes,
// and its 600 paused seconds take off 10, leaving 450. Changing a time here means changing
// p_total_minutes there, or approval answers PL006.
void workTheWeek(const pobitest::TestOrg& org, const pobitest::TestMember& worker) {
  addShift(org, worker, "2026-01-06T09:00:00Z", "2026-01-06T17:00:00Z");
  const std::string second = addShift(org, worker, "2026-01-08T09:00:00Z", "2026-01-08T16:40:00Z");
  asSuperuser("update public.shifts set paused_seconds = 600 where id = $1", {second});
}

// Counts an organisation's periods, payments and history lines, in that order, as one string.
// "0|0|0" therefore shows in a single comparison that a refused approval left nothing in any of
// the three tables.
std::string payRows(const std::string& orgId) {
  return superuserValue("select concat_ws('|', (select count(*) from public.pay_periods where org_id = $1), "
                        "(select count(*) from public.pay_settlements where org_id = $1), "
                        "(select count(*) from public.pay_period_audit where org_id = $1))",
                        {orgId});
}

// Runs the refusals first, while no period exists, then approves the unchanged week to show that
// the altered argument or caller was what got each one refused. The later steps build on that
// approved week and the 80.00 it leaves unpaid, so their order matters.
TEST(PayApproval, EachRefusalHasItsCodeAndWritesNothing) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto stranger = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  const auto& clockedIn = org.byRole("worker", 1);
  workTheWeek(org, worker);
  addShift(org, clockedIn, "2026-01-09T09:00:00Z", "");
  // The database works out both dates in London time, so the limit does not move with the clock or
  // zone of the machine running the test.
  const std::string today = superuserValue("select (now() at time zone 'Europe/London')::date");
  const std::string tomorrow = superuserValue("select (now() at time zone 'Europe/London')::date + 1");
  // Copies the valid week for the given worker and overwrites only the named arguments. A refusal
  // can then be put down to what the case changed.
  auto with = [&](const pobitest::TestMember& who, json changes) {
    json args = week(who);
    args.update(changes);
    return args;
  };
  // Where a case breaks one rule, the other figures are kept consistent so that no other check can
  // answer for it. Deductions of -10.00 come with a net of 184 + 10 + 6 = 200.00, and bonuses of
  // -6.00 with 184 - 10 - 6 = 168.00, so the net still adds up and only the sign is wrong. Ending
  // on 7 January leaves just the 480-minute shift against the 930 shown.
  struct Case {
    const char* what;
    // A reference, not a copy: the members belong to the organisations declared above, which must
    // outlive the table.
    const pobitest::TestMember& by;
    json args;
    // 42501 stands for a caller or worker outside the caller's rights, and 22023 for arguments
    // that are wrong in themselves. The PL codes tell apart the refusals that depend on stored
    // data or the date: PL002 more than is owed, PL004 a running shift, PL005 a day still to come,
    // PL006 minutes that differ from the shifts.
    std::string code;
  } cases[] = {
      {"a manager", org.byRole("manager"), week(worker), "42501"},
      {"the worker themself", worker, week(worker), "42501"},
      {"a worker of another organisation", org.admin(), week(stranger.byRole("worker")), "42501"},
      {"days after today", org.admin(), with(worker, {{"p_end", tomorrow}}), "PL005"},
      {"still clocked in", org.admin(), with(clockedIn, {{"p_total_minutes", 0}}), "PL004"},
      {"clocked in on the last day", org.admin(), with(clockedIn, {{"p_end", "2026-01-09"}, {"p_total_minutes", 0}}),
       "PL004"},
      {"a minute more than clocked", org.admin(), with(worker, {{"p_total_minutes", 931}}), "PL006"},
      {"fewer days than the hours shown", org.admin(), with(worker, {{"p_end", "2026-01-07"}}), "PL006"},
      {"more paid now than owed", org.admin(), with(worker, {{"p_pay_now", "180.01"}}), "PL002"},
      {"a net that is not gross less deductions plus bonuses", org.admin(), with(worker, {{"p_net", "181.00"}}),
       "22023"},
      {"a negative sum paid now", org.admin(), with(worker, {{"p_pay_now", "-1.00"}}), "22023"},
      {"an end before the start", org.admin(), with(worker, {{"p_end", "2026-01-04"}}), "22023"},
      {"an unknown basis", org.admin(), with(worker, {{"p_basis", "weekly"}}), "22023"},
      {"a negative rate", org.admin(), with(worker, {{"p_rate", "-12.00"}}), "22023"},
      {"negative deductions", org.admin(), with(worker, {{"p_deductions", "-10.00"}, {"p_net", "200.00"}}), "22023"},
      {"negative bonuses", org.admin(), with(worker, {{"p_bonuses", "-6.00"}, {"p_net", "168.00"}}), "22023"},
      {"a breakdown that is not an object", org.admin(), with(worker, {{"p_breakdown", json::array()}}), "22023"},
  };
  for (const auto& c : cases) {
    auto r = c.by.client().rpc("approve_pay_period", c.args);
    EXPECT_EQ(codeOf(r), c.code) << c.what << " " << r.body;
  }
  // Checked once after the whole loop, which is enough because the counts would keep any row that
  // one of the calls had left behind.
  EXPECT_EQ(payRows(org.id), "0|0|0") << "no refused approval wrote anything";

  // The same week that was refused in altered form now goes through. The spaces around the note
  // are there to show that it is trimmed before it is stored.
  auto done = org.admin().client().rpc("approve_pay_period", with(worker, {{"p_note", "  January  "}}));
  ASSERT_EQ(done.status, 200) << done.body;
  const json period = done.json();
  EXPECT_EQ(period.value("status", ""), "locked");
  EXPECT_EQ(period.value("total_minutes", 0), 930);
  // Reads the stored row rather than trusting the reply. Nothing was owed from before, so
  // carried_in is 0.00, and the approver is recorded in locked_by.
  EXPECT_EQ(superuserValue("select concat_ws('|', net_pay, carried_in, paid_at_approval, locked_by, breakdown->>'basis') "
                           "from public.pay_periods where id = $1",
                           {period.value("id", "")}),
            "180.00|0.00|100.00|" + org.admin().id + "|hourly");
  // The sum paid at approval must also exist as a settlement tied to the period, and the approval
  // as a 'locked' history line. Joining the two on period_id shows that the one call wrote both.
  EXPECT_EQ(superuserValue("select concat_ws('|', s.amount, s.paid_by, a.action, a.changed_by, a.note) "
                           "from public.pay_settlements s join public.pay_period_audit a on a.period_id = s.period_id "
                           "where s.period_id = $1",
                           {period.value("id", "")}),
            "100.00|" + org.admin().id + "|locked|" + org.admin().id + "|January");

  // A shift still running from after the period's last day does not hold it up, nor does a colleague's
  // approved week.
  asSuperuser("update public.shifts set clock_in_at = now() - interval '1 minute' where worker_id = $1", {clockedIn.id});
  // This worker has no finished shift, so zero minutes is the true total and every sum is zero.
  // Their running shift now starts a minute ago, well after 11 January, which is what lets the
  // approval pass where the same worker met PL004 before.
  auto before = org.admin().client().rpc("approve_pay_period",
                                         with(clockedIn, {{"p_total_minutes", 0}, {"p_gross", "0.00"},
                                                          {"p_deductions", "0.00"}, {"p_bonuses", "0.00"},
                                                          {"p_net", "0.00"}, {"p_pay_now", "0.00"}}));
  EXPECT_EQ(before.status, 200) << before.body;
  asSuperuser("delete from public.pay_periods where worker_id = $1", {clockedIn.id});

  // The next week meets the approved one; what is still owed (80) carries into it.
  auto overlapping = org.admin().client().rpc("approve_pay_period", with(worker, {{"p_start", "2026-01-11"},
                                                                                  {"p_end", "2026-01-12"},
                                                                                  {"p_total_minutes", 0}}));
  // Both end dates belong to a period. The approved week ends on the 11th and this one starts on
  // the 11th, so a single shared day is enough for PL003.
  EXPECT_EQ(codeOf(overlapping), "PL003") << overlapping.body;
  auto weekBefore = org.admin().client().rpc("approve_pay_period", with(worker, {{"p_start", "2026-01-01"},
                                                                                 {"p_end", "2026-01-05"},
                                                                                 {"p_total_minutes", 0}}));
  EXPECT_EQ(codeOf(weekBefore), "PL003") << "ending on the approved week's first day: " << weekBefore.body;
  // Starts on the 12th, the day after the approved week, so nothing overlaps. Its own net is zero
  // and what can be paid is only the carried 180.00 - 100.00 = 80.00: 80.01 is a penny too much,
  // and 80.00 is accepted below.
  json next = with(worker, {{"p_start", "2026-01-12"}, {"p_end", "2026-01-18"}, {"p_total_minutes", 0},
                            {"p_gross", "0.00"}, {"p_deductions", "0.00"}, {"p_bonuses", "0.00"},
                            {"p_net", "0.00"}, {"p_pay_now", "80.01"}});
  EXPECT_EQ(codeOf(org.admin().client().rpc("approve_pay_period", next)), "PL002");
  next["p_pay_now"] = "80.00";
  auto carried = org.admin().client().rpc("approve_pay_period", next);
  ASSERT_EQ(carried.status, 200) << carried.body;
  EXPECT_EQ(superuserValue("select carried_in from public.pay_periods where id = $1", {carried.json().value("id", "")}),
            "80.00");
  // Today is the last day that can be approved.
  next.update({{"p_start", "2026-01-19"}, {"p_end", today}, {"p_pay_now", "0.00"}});
  // The other side of the PL005 case, which ended tomorrow. The worker has no shifts after 8
  // January, so zero minutes still matches however long this range grows as time passes.
  auto upToToday = org.admin().client().rpc("approve_pay_period", next);
  EXPECT_EQ(upToToday.status, 200) << upToToday.body;
}

// The minutes sent are what ties an approval to the shifts as the approver saw them. The test
// moves the shifts after the figures were taken, expects a refusal, then sends a recounted total
// that also covers which day a shift belongs to.
TEST(PayApproval, AShiftEditedWhileTheSheetWasOpenApprovesNothing) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  workTheWeek(org, worker);
  const json shown = week(worker);  // what the sheet read
  // Makes the first shift 485 minutes, so the server counts 935 while the sheet still says 930.
  // Without the comparison, the period would be locked on hours that are no longer true.
  asSuperuser("update public.shifts set clock_out_at = clock_out_at + interval '5 minutes' "
              "where worker_id = $1 and clock_in_at = '2026-01-06T09:00:00Z'",
              {worker.id});
  EXPECT_EQ(codeOf(org.admin().client().rpc("approve_pay_period", shown)), "PL006");
  EXPECT_EQ(payRows(org.id), "0|0|0");
  // A shift's day is the day of its own zone: 23:30 in London on the 4th is the 5th in Athens.
  addShift(org, worker, "2026-01-04T23:30:00Z", "2026-01-05T00:30:00Z");
  // Clocking in at 23:30 UTC is 01:30 on the 5th in Athens, inside the period. Counted by London's
  // day the shift would fall on the 4th, and the total below would be 60 minutes too high and be
  // refused.
  asSuperuser("update public.shifts set tz = 'Europe/Athens' where worker_id = $1 and clock_in_at = '2026-01-04T23:30:00Z'",
              {worker.id});
  // And a shift on the period's last day is in it.
  addShift(org, worker, "2026-01-11T10:00:00Z", "2026-01-11T10:30:00Z");
  json now = shown;
  // 485 + 450 minutes from the edited week, 60 from the Athens shift and 30 from the one on the
  // 11th make 1025. Leaving out either added shift would give PL006, so success proves that both
  // were counted. The money is left as it was.
  now["p_total_minutes"] = 935 + 60 + 30;
  auto r = org.admin().client().rpc("approve_pay_period", now);
  EXPECT_EQ(r.status, 200) << r.body;
}

// Periods are unlocked from the newest backwards. The test tries the wrong callers and the wrong
// order first, then unlocks the latest, then the older one, and finally uses the freed dates.
TEST(PayUnlock, OnlyTheOfficeUnlocksTheLatestLockedPeriodWithItsHistoryLine) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& worker = org.byRole("worker");
  // Inserts a period without going through approval. No status is given: the row relies on the
  // column's default, which the count of 'locked' periods further down confirms.
  auto period = [&](const std::string& start, const std::string& end) {
    return committed("insert into public.pay_periods (org_id, worker_id, start_date, end_date, net_pay) "
                          "values ($1, $2, $3, $4, 10) returning id::text",
                          {org.id, worker.id, start, end});
  };
  const std::string older = period("2026-01-01", "2026-01-07");
  const std::string latest = period("2026-01-08", "2026-01-14");
  auto unlock = [&](const pobitest::TestMember& by, const std::string& id) {
    return codeOf(by.client().rpc("unlock_pay_period", {{"p_period", id}, {"p_note", "  wrong rate "}}));
  };
  EXPECT_EQ(unlock(worker, latest), "42501") << "the worker themself";
  EXPECT_EQ(unlock(org.byRole("worker", 1), latest), "42501") << "a colleague";
  EXPECT_EQ(unlock(other.admin(), latest), "42501") << "an admin of another organisation";
  // The manager is allowed to unlock, as the success below shows, so this refusal comes from the
  // later period still being locked and not from the caller.
  EXPECT_EQ(unlock(org.byRole("manager"), older), "22023") << "an earlier period";
  EXPECT_EQ(superuserValue("select count(*) from public.pay_periods where org_id = $1 and status = 'locked'", {org.id}),
            "2");
  EXPECT_EQ(unlock(org.byRole("manager"), latest), "ok");
  // Status, action, author and trimmed note are compared together, so an unlock that left out its
  // history line would fail here: the join would find no matching row.
  EXPECT_EQ(superuserValue("select concat_ws('|', p.status, a.action, a.changed_by, a.note) from public.pay_periods p "
                           "join public.pay_period_audit a on a.period_id = p.id where p.id = $1",
                           {latest}),
            "unlocked|unlocked|" + org.byRole("manager").id + "|wrong rate");
  EXPECT_EQ(unlock(org.admin(), latest), "22023") << "a period no longer locked";
  // The same period was refused above. It passes now because the only later one is no longer
  // locked, so "latest" is judged among locked periods and not among all of them.
  EXPECT_EQ(unlock(org.admin(), older), "ok") << "now the latest locked one";
  // The unlocked dates are open again: an adjustment on them is saved.
  auto adj = org.admin().client().post("pay_deductions", {{"id", superuserValue("select gen_random_uuid()::text")},
                                                          {"org_id", org.id},
                                                          {"worker_id", worker.id},
                                                          {"work_date", "2026-01-09"},
                                                          {"direction", "bonus"},
                                                          {"kind", "amount"},
                                                          {"amount", "5.00"}});
  // 9 January lies in the unlocked period of the 8th to the 14th. The same kind of write on a day
  // that is still locked is refused with PL001 in the PayWrites test.
  EXPECT_LT(adj.status, 300) << adj.body;
  // Nor do they hold up approving them again.
  json again = week(worker);
  // The worker has no shifts in this test, so minutes and sums are zero. The old row for these
  // very dates still exists as 'unlocked', and success shows that the overlap check passes over
  // it.
  again.update({{"p_start", "2026-01-08"}, {"p_end", "2026-01-14"}, {"p_total_minutes", 0}, {"p_gross", "0.00"},
                {"p_deductions", "0.00"}, {"p_bonuses", "0.00"}, {"p_net", "0.00"}, {"p_pay_now", "0.00"}});
  auto reapproved = org.admin().client().rpc("approve_pay_period", again);
  EXPECT_EQ(reapproved.status, 200) << reapproved.body;
}

// Starts from one period with 50 owed and follows that balance through the payments, then tries
// adjustments on both sides of the period's last day, 7 January. The two parts share the worker
// and the percent bonus, which the row counts at the end include.
TEST(PayWrites, PaymentsAndAdjustmentsAreTheAdminsAndKeepToWhatIsOwedAndUnlocked) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = org.byRole("worker");
  asSuperuser("insert into public.pay_deductions (org_id, worker_id, work_date, direction, kind, percent) "
              "values ($1, $2, '2026-01-03', 'bonus', 'percent', 12.5)",
              {org.id, worker.id});  // before its day is locked
  asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date, net_pay) "
              "values ($1, $2, '2026-01-01', '2026-01-07', 50)",
              {org.id, worker.id});
  // The caller supplies the payment's id, which is what lets a repeated request be recognised as
  // the same payment. Reusing one id through the refusals below is fine because a refused call
  // stores nothing under it.
  auto pay = [&](const pobitest::TestMember& by, const std::string& id, const std::string& amount) {
    return codeOf(by.client().rpc("record_pay_settlement",
                                  {{"p_id", id}, {"p_worker", worker.id}, {"p_amount", amount}, {"p_note", nullptr}}));
  };
  const std::string id = superuserValue("select gen_random_uuid()::text");
  EXPECT_EQ(pay(org.byRole("manager"), id, "10.00"), "42501");
  EXPECT_EQ(pay(worker, id, "10.00"), "42501");
  EXPECT_EQ(pay(org.admin(), id, "50.01"), "PL002");
  EXPECT_EQ(pay(org.admin(), id, "0.00"), "22023");
  auto stranger = pobitest::makeOrg({"worker"});
  // Written out because the pay helper always names this organisation's worker. The sum is small
  // and valid, so only the person can be the reason for the refusal.
  EXPECT_EQ(codeOf(org.admin().client().rpc("record_pay_settlement", {{"p_id", id},
                                                                      {"p_worker", stranger.byRole("worker").id},
                                                                      {"p_amount", "1.00"},
                                                                      {"p_note", nullptr}})),
            "42501")
      << "someone of another organisation";
  EXPECT_EQ(superuserValue("select count(*) from public.pay_settlements where org_id = $1", {org.id}), "0");
  EXPECT_EQ(pay(org.admin(), id, "30.00"), "ok");
  // After the first 30.00 only 20.00 is owed, so a second 30.00 would also break the PL002 rule.
  // The answer must still be 23505, the unique violation, so that a client retrying after a lost
  // reply learns that the payment was already stored and not that it was too large.
  EXPECT_EQ(pay(org.admin(), id, "30.00"), "23505") << "the same payment sent again, more than is owed now";
  EXPECT_EQ(pay(org.admin(), superuserValue("select gen_random_uuid()::text"), "20.01"), "PL002")
      << "only 20 is still owed";
  // owed is the whole net of 50, not what remains. The 20 left over is owed less paid, and a
  // reader of this view has to do that subtraction.
  EXPECT_EQ(org.admin().client().get("worker_pay_balances?select=owed,paid&worker_id=eq." + worker.id).json(),
            json::array({{{"owed", 50.0}, {"paid", 30.0}}}));
  // Payments and periods are not written past the procedures.
  EXPECT_GE(org.admin()
                .client()
                .post("pay_settlements", {{"id", superuserValue("select gen_random_uuid()::text")},
                                          {"org_id", org.id},
                                          {"worker_id", worker.id},
                                          {"amount", "1.00"}})
                .status,
            400);
  // Even the admin, who may approve and unlock, cannot change the status directly, since that
  // would skip the order of unlocking and the history line. Any status from 400 up will do here.
  EXPECT_GE(org.admin().client().patch("pay_periods?worker_id=eq." + worker.id, {{"status", "unlocked"}}).status, 400);

  // Sends the worker's id as created_by on purpose, to show further down that the server replaces
  // it with the caller's own. No id is sent, so the table has to supply one.
  auto adjust = [&](const pobitest::TestMember& by, const std::string& day, const std::string& person) {
    return codeOf(by.client().post("pay_deductions", {{"org_id", org.id},
                                                      {"worker_id", person},
                                                      {"work_date", day},
                                                      {"direction", "deduction"},
                                                      {"kind", "amount"},
                                                      {"amount", "3.00"},
                                                      {"created_by", worker.id}}));
  };
  EXPECT_EQ(adjust(org.admin(), "2026-01-07", worker.id), "PL001") << "the period's last day";
  EXPECT_EQ(adjust(org.byRole("manager"), "2026-01-08", worker.id), "42501");
  EXPECT_EQ(adjust(org.admin(), "2026-01-08", stranger.byRole("worker").id), "42501");
  EXPECT_EQ(adjust(org.admin(), "2026-01-08", worker.id), "ok") << "the day after the period";
  // The filter on kind leaves out the percent bonus inserted at the start, so the one row read is
  // the adjustment just saved.
  EXPECT_EQ(superuserValue("select created_by::text from public.pay_deductions where worker_id = $1 and kind = 'amount'", {worker.id}),
            org.admin().id)
      << "the author is the caller, whatever was sent";
  EXPECT_GE(org.admin().client().del("pay_deductions?work_date=eq.2026-01-03").status, 400) << "a locked day's";
  // The two rows are the percent bonus on the locked 3 January and the deduction saved on the 8th.
  // The refused delete took neither.
  EXPECT_EQ(superuserValue("select count(*) from public.pay_deductions where worker_id = $1", {worker.id}), "2");
  // A delete that reaches no row the caller may remove still answers 2xx. The status alone says
  // nothing about whether it worked, so the count after it is the real check.
  EXPECT_EQ(org.byRole("manager").client().del("pay_deductions?work_date=eq.2026-01-08").status / 100, 2);
  EXPECT_EQ(superuserValue("select count(*) from public.pay_deductions where worker_id = $1", {worker.id}), "2")
      << "a manager removes nothing";
}

// Two requests are followed to their decisions. One would run into the worker's next shift, the
// other falls in a week that is locked after it was asked. Each approval is refused first, then
// the obstacle is removed or the request is declined.
TEST(ShiftEditRequests, AWorkerAsksOnTheirOwnShiftAndTheOfficeDecidesOnce) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& colleague = org.byRole("worker", 1);
  const std::string mine = addShift(org, worker, "2026-02-02T09:00:00Z", "2026-02-02T17:00:00Z");
  const std::string later = addShift(org, worker, "2026-02-02T18:00:00Z", "2026-02-02T20:00:00Z");
  const std::string locked = addShift(org, worker, "2026-01-20T09:00:00Z", "2026-01-20T17:00:00Z");
  const std::string theirs = addShift(org, colleague, "2026-02-02T09:00:00Z", "2026-02-02T17:00:00Z");
  // Claims to come from the colleague and to be approved already, so the test can show that the
  // server sets both fields itself. The Prefer header makes the reply carry the stored row, whose
  // id decide needs.
  auto ask = [&](const pobitest::TestMember& who, const std::string& shift, const std::string& in,
                 const std::string& out) {
    auto r = who.client().post("shift_edit_requests", {{"org_id", org.id},
                                                       {"shift_id", shift},
                                                       {"requested_by", colleague.id},
                                                       {"requested_clock_in_at", in},
                                                       {"requested_clock_out_at", out},
                                                       {"status", "approved"},
                                                       {"reason", "forgot"}},
                               {{"Prefer", "return=representation"}});
    return r;
  };
  EXPECT_EQ(codeOf(ask(worker, theirs, "2026-02-02T08:00:00Z", "2026-02-02T17:00:00Z")), "42501") << "a colleague's shift";
  // The requested end of 18:30 falls inside the worker's own next shift, 18:00 to 20:00. Asking is
  // still accepted: the overlap is checked when someone approves, and by then it may be gone.
  auto overlapping = ask(worker, mine, "2026-02-02T09:00:00Z", "2026-02-02T18:30:00Z");
  ASSERT_EQ(overlapping.status, 201) << overlapping.body;
  const json row = overlapping.json().at(0);
  EXPECT_EQ(row.value("status", ""), "pending");
  EXPECT_EQ(row.value("requested_by", ""), worker.id);
  EXPECT_EQ(codeOf(ask(worker, mine, "2026-02-02T08:00:00Z", "2026-02-02T17:00:00Z")), "23505")
      << "one open request a shift";
  auto onLocked = ask(worker, locked, "2026-01-20T08:00:00Z", "2026-01-20T17:00:00Z");
  ASSERT_EQ(onLocked.status, 201) << onLocked.body;
  // Approved after the worker asked: the decision meets the lock.
  asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date) "
              "values ($1, $2, '2026-01-19', '2026-01-25')",
              {org.id, worker.id});
  // The colleague was named as requested_by in every request sent, so an empty list also shows
  // that the claim gave them no access.
  EXPECT_EQ(colleague.client().get("shift_edit_requests?select=id").json(), json::array()) << "a colleague reads none";

  auto decide = [&](const pobitest::TestMember& by, const json& request, bool approve) {
    return codeOf(by.client().rpc("decide_shift_edit_request",
                                  {{"p_request_id", request.value("id", "")}, {"p_approve", approve}, {"p_note", nullptr}}));
  };
  EXPECT_EQ(decide(worker, row, true), "42501") << "the asker";
  // Refused because of the 18:00 shift and not because of the caller: the same manager approves
  // the same request once that shift is deleted.
  EXPECT_EQ(decide(org.byRole("manager"), row, true), "SH001");
  EXPECT_EQ(decide(org.admin(), onLocked.json().at(0), true), "PL001");
  // A refused decision must leave the request open. If either had been closed, the later decline
  // and approval would answer 22023.
  EXPECT_EQ(superuserValue("select string_agg(status, ',') from public.shift_edit_requests where org_id = $1", {org.id}),
            "pending,pending");
  // The lock protects hours, so it stops an approval but not a decline. This has to come after the
  // refused approval above, because it closes the request for good.
  EXPECT_EQ(decide(org.admin(), onLocked.json().at(0), false), "ok") << "a decline touches no hours";
  EXPECT_EQ(decide(org.admin(), onLocked.json().at(0), true), "22023") << "decided once";

  asSuperuser("delete from public.shifts where id = $1", {later});
  EXPECT_EQ(decide(org.byRole("manager"), row, true), "ok");
  // The approved time is now on the shift itself, and the request records who decided. The end is
  // read in UTC so that the text does not depend on the session's zone.
  EXPECT_EQ(superuserValue("select concat_ws('|', s.clock_out_at at time zone 'UTC', r.status, r.decided_by) "
                           "from public.shifts s join public.shift_edit_requests r on r.shift_id = s.id where s.id = $1",
                           {mine}),
            "2026-02-02 18:30:00|approved|" + org.byRole("manager").id);
  // Exactly one line: neither creating the shift nor the approval refused with SH001 added one.
  EXPECT_EQ(superuserValue("select count(*) from public.shift_audit where shift_id = $1", {mine}), "1")
      << "the change is in the shift's history";
}

// Here the obstacles exist before the worker asks, so the request itself is turned away instead of
// waiting for an approval that could not succeed. Both the code and the message are checked.
TEST(ShiftEditRequests, AskingIsRefusedWhenTheOfficeCouldChangeNothing) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  const std::string done = addShift(org, worker, "2026-02-02T09:00:00Z", "2026-02-02T17:00:00Z");
  const std::string running = addShift(org, worker, "2026-02-03T09:00:00Z", "");
  const std::string inLocked = addShift(org, worker, "2026-01-20T09:00:00Z", "2026-01-20T17:00:00Z");
  // Created and then deleted so that the id is well formed and once named this worker's own shift.
  const std::string gone = addShift(org, worker, "2026-02-04T09:00:00Z", "2026-02-04T17:00:00Z");
  asSuperuser("delete from public.shifts where id = $1", {gone});
  asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date) "
              "values ($1, $2, '2026-01-19', '2026-01-25')",
              {org.id, worker.id});
  struct Case {
    const char* name;
    std::string shift;
    const char* in;
    const char* out;
    const char* code;
    const char* message;
  };
  // The lock is tested from both sides. One case moves a shift from the locked 20 January to the
  // free 26th, so only the shift's present day can refuse it. The other moves the free 2 February
  // shift to the 25th, the last locked day, so only the requested day can. The accepted case comes
  // last and leaves the open request that the end of the test needs.
  const Case cases[] = {
      {"a deleted shift", gone, "2026-02-04T08:00:00Z", "2026-02-04T17:00:00Z", "P0002", "That shift no longer exists."},
      {"a running shift", running, "2026-02-03T08:00:00Z", "2026-02-03T17:00:00Z", "22023",
       "That shift has not finished yet."},
      {"a shift in a locked period", inLocked, "2026-01-26T08:00:00Z", "2026-01-26T17:00:00Z", "PL001",
       "That period has been approved and locked."},
      {"asked onto a locked day", done, "2026-01-25T08:00:00Z", "2026-01-25T17:00:00Z", "PL001",
       "That period has been approved and locked."},
      {"a finished shift off the lock", done, "2026-02-02T08:00:00Z", "2026-02-02T17:00:00Z", "ok", ""},
  };
  for (const Case& c : cases) {
    auto r = worker.client().post("shift_edit_requests", {{"org_id", org.id},
                                                          {"shift_id", c.shift},
                                                          {"requested_clock_in_at", c.in},
                                                          {"requested_clock_out_at", c.out}});
    EXPECT_EQ(codeOf(r), c.code) << c.name << ": " << r.body;
    // The accepted case has no message to compare, and its reply need not hold a JSON body, so it
    // must not reach the parse below.
    if (std::string(c.message).empty()) continue;
    EXPECT_EQ(r.json().value("message", ""), c.message) << c.name;
  }
  EXPECT_EQ(superuserValue("select count(*) from public.shift_edit_requests where org_id = $1", {org.id}), "1")
      << "only the finished, unlocked shift's request is kept";
  // Uses a different start from the accepted request, so what collides is the shift having an open
  // request and not two identical rows. Renaming the index would break this text match.
  auto again = worker.client().post("shift_edit_requests", {{"org_id", org.id},
                                                            {"shift_id", done},
                                                            {"requested_clock_in_at", "2026-02-02T07:00:00Z"},
                                                            {"requested_clock_out_at", "2026-02-02T17:00:00Z"}});
  EXPECT_NE(again.body.find("shift_edit_requests_one_open_idx"), std::string::npos)
      << "the second open request names the index the app recognises: " << again.body;
}

// Writes terms as different callers, then reads the result twice: once straight from the audit
// table and once through the paged history that the worker sees.
TEST(PayTerms, OnlyAnAdminSetsTermsAndEachChangeIsPagedInTheHistoryNewestFirst) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  auto stranger = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  auto set = [&](const pobitest::TestMember& by, const std::string& person) {
    return codeOf(by.client().post("pay_terms", {{"org_id", org.id},
                                                 {"worker_id", person},
                                                 {"effective_from", "2026-03-01"},
                                                 {"pay_basis", "per_day"},
                                                 {"day_rate", "90.00"}}));
  };
  EXPECT_EQ(set(org.byRole("manager"), worker.id), "42501");
  EXPECT_EQ(set(worker, worker.id), "42501") << "the worker's own";
  EXPECT_EQ(set(org.admin(), stranger.byRole("worker").id), "42501") << "someone of another organisation";
  EXPECT_EQ(set(org.admin(), worker.id), "ok");
  // The worker's update answers 2xx although it may change nothing. The audit string below proves
  // it: a stored 900.00 would appear there as an extra entry.
  EXPECT_EQ(worker.client().patch("pay_terms?worker_id=eq." + worker.id, {{"day_rate", "900.00"}}).status / 100, 2);
  EXPECT_EQ(org.admin().client().patch("pay_terms?worker_id=eq." + worker.id, {{"day_rate", "95.00"}}).status / 100, 2);
  // The insert lists every field that got a value, including policy fields that were not sent and
  // so came from the server. The update lists only day_rate, the one field that changed.
  EXPECT_EQ(superuserValue("select string_agg(concat_ws(':', action, array_to_string(fields, '+'), new->>'day_rate'), "
                           "',' order by changed_at) from public.pay_terms_audit where worker_id = $1",
                           {worker.id}),
            "insert:day_rate+effective_from+net_over_under+over_policy+pay_basis+under_policy+worker_id:90.00,"
            "update:day_rate:95.00")
      << "the worker's own write changed nothing";

  // Reads one entry at a time. The time and id of the last entry seen mark where the next page
  // starts, and nulls ask for the newest. The id goes along with the time so that entries sharing
  // a time can still be told apart.
  auto page = [&](const json& beforeAt, const json& beforeId) {
    return worker.client()
        .rpc("hours_changes_v1", {{"p_worker", worker.id}, {"p_shift", nullptr}, {"p_before_at", beforeAt},
                                  {"p_before_id", beforeId}, {"p_limit", 1}})
        .json();
  };
  const json first = page(nullptr, nullptr);
  ASSERT_EQ(first.size(), 1u) << first.dump();
  // The history uses its own words: what the audit table calls update and insert appears here as
  // "edited" and "created".
  EXPECT_EQ(first[0].value("action", ""), "edited");
  EXPECT_EQ(first[0]["new"].value("day_rate", 0.0), 95.0);
  const json second = page(first[0]["changed_at"], first[0]["id"]);
  ASSERT_EQ(second.size(), 1u) << second.dump();
  EXPECT_EQ(second[0].value("action", ""), "created");
  // Going on from the oldest entry gives an empty array rather than an error or a repeat, which is
  // how a reader knows to stop.
  EXPECT_EQ(page(second[0]["changed_at"], second[0]["id"]), json::array());
}

// Every case writes to the same shift and the state is read back after each one. Some callers are
// refused outright, while others get a success that changed nothing, so the code and the state are
// both needed.
TEST(OfficeShiftNote, TheOfficeWritesItsNoteOnAWorkersShiftAndNothingElse) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"manager"});
  const auto& worker = org.byRole("worker");
  const std::string shift = addShift(org, worker, "2026-02-02T09:00:00Z", "2026-02-02T17:00:00Z");
  auto write = [&](const pobitest::TestMember& by, const json& change) {
    return by.client().patch("shifts?id=eq." + shift, change, {{"Prefer", "return=representation"}});
  };
  // Missing notes are shown as '-' because concat_ws drops nulls, which would shift the later
  // values and make the two notes impossible to tell apart.
  auto state = [&] {
    return superuserValue("select concat_ws('|', coalesce(manager_note, '-'), coalesce(note, '-'), "
                          "clock_out_at at time zone 'UTC') from public.shifts where id = $1",
                          {shift});
  };
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    json change;
    std::string code;  // "ok" when the write goes through, whatever it changed
    // The whole state after the write, including what earlier cases left. The worker's "mine"
    // therefore still stands in the manager's case, and reordering the table would mean rewriting
    // these values. The worker's case also shows a write taken in part: their own note is kept and
    // the manager_note sent with it is dropped.
    std::string after;
  } cases[] = {
      {"the office's hours", org.byRole("manager"), {{"clock_out_at", "2026-02-02T18:00:00Z"}}, "42501",
       "-|-|2026-02-02 17:00:00"},
      {"a note with the hours", org.admin(), {{"manager_note", "x"}, {"note", "y"}}, "42501", "-|-|2026-02-02 17:00:00"},
      {"a colleague", org.byRole("worker", 1), {{"manager_note", "x"}}, "ok", "-|-|2026-02-02 17:00:00"},
      {"a manager of another organisation", other.byRole("manager"), {{"manager_note", "x"}}, "ok",
       "-|-|2026-02-02 17:00:00"},
      {"the worker on their own shift", worker, {{"manager_note", "x"}, {"note", "mine"}}, "ok",
       "-|mine|2026-02-02 17:00:00"},
      {"the manager", org.byRole("manager"), {{"manager_note", "  Keys at the desk "}}, "ok",
       "Keys at the desk|mine|2026-02-02 17:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codeOf(write(c.by, c.change)), c.code) << c.what;
    EXPECT_EQ(state(), c.after) << c.what;
  }
}

}  // namespace pay_procedures
