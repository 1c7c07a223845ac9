// Removing a member for good: an admin's delete takes her login and her shifts, hours and pay in the
// organisation, leaves everyone else's and whatever else she did there, and changes nothing of her
// work in another organisation; every refused caller writes nothing; a member who closes her own
// account leaves her work with her employers and none of her plans still to come.
#include <gtest/gtest.h>

#include <set>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace member_removal {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;
using pobitest::TestOrg;

pobitest::HttpResponse adminUsers(const TestMember& by, const json& body) {
  // The caller is told apart by the bearer token alone; the body carries the action and, for
  // "delete", the id of the member to remove.
  return pobitest::httpRequest("POST", "/functions/v1/admin-users",
                               {{"apikey", pobitest::backendEnv().anonKey},
                                {"Authorization", "Bearer " + by.token},
                                {"Content-Type", "application/json"}},
                               body.dump());
}

std::string committed(const std::string& sql, const std::vector<std::string>& args) {
  // Commits before returning, so that requests served over other connections can see the row.
  // exec_params1 throws unless exactly one row comes back, so the statement needs a "returning"
  // clause or must select a single row; the first column is the answer.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::row row = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  tx.commit();
  return row[0].c_str();
}

// A shift she worked on `day`, 09:00 to 17:00 UTC, with a 10-minute break at noon; answers its id.
std::string workedDay(const std::string& orgId, const std::string& userId, const std::string& day) {
  // The shift goes in first because the break needs its id. Its paused_seconds of 600 is the same
  // ten minutes as the break row below, and the two have to agree: 8 hours less 10 minutes is the
  // 470 minutes that workAWeek approves.
  const std::string shift =
      committed("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, paused_seconds) "
                "values ($1, $2, ($3 || 'T09:00:00Z')::timestamptz, ($3 || 'T17:00:00Z')::timestamptz, 'completed', "
                "600) returning id::text",
                {orgId, userId, day});
  asSuperuser("insert into public.work_pauses (org_id, worker_id, shift_id, paused_at, resumed_at, seconds) "
              "values ($1, $2, $3, ($4 || 'T12:00:00Z')::timestamptz, ($4 || 'T12:10:00Z')::timestamptz, 600)",
              {orgId, userId, shift, day});
  return shift;
}

// A week of work in `org` as the office records it: an 8-hour shift on 6 January with a 10-minute
// break, its route and a change asked of it, an edit in its history, a planned shift, pay terms,
// her own price for a flat type, a bonus, the week approved with part of it paid.
void workAWeek(const TestOrg& org, const TestMember& who, const std::string& flatType) {
  // An ASSERT that fails in here ends this helper and not the test that called it. Comparing
  // workOf with kAWeek afterwards is what shows that the whole week was written.
  auto admin = org.admin().client();
  // In force from 1 January, ahead of the shift on the 6th, with weekly periods counted from
  // Monday the 5th, the first day of the period approved below.
  auto terms = admin.rpc("set_pay_terms_v2", {{"p_user_id", who.id},          {"p_effective_from", "2026-01-01"},
                                               {"p_basis", "hourly"},           {"p_hourly_rate", "12.00"},
                                               {"p_day_rate", nullptr},         {"p_day_standard_minutes", nullptr},
                                               {"p_under_policy", "ignore"},    {"p_under_rate", nullptr},
                                               {"p_over_policy", "ignore"},     {"p_over_rate", nullptr},
                                               {"p_net_over_under", false},     {"p_salary", nullptr},
                                               {"p_cycle_type", "weeks"},       {"p_cycle_n", 1},
                                               {"p_cycle_anchor", "2026-01-05"}, {"p_reason", "Start"}});
  ASSERT_LT(terms.status, 300) << terms.body;
  // Rates, bonus and approval go through the admin's own client, as the office would send them;
  // the rows the office does not enter by hand here are written directly as superuser.
  auto rate = admin.post("housekeeper_type_rates",
                         {{"org_id", org.id}, {"user_id", who.id}, {"type_option_id", flatType}, {"price", "14.00"}});
  ASSERT_LT(rate.status, 300) << rate.body;
  const std::string shift = workedDay(org.id, who.id, "2026-01-06");
  // The arguments keep the order organisation, member, shift in this and the next two inserts,
  // which is why $3 comes before $2 in the values.
  asSuperuser("insert into public.location_pings (org_id, shift_id, worker_id, lat, lng, recorded_at) "
              "values ($1, $3, $2, 51.5, -0.1, '2026-01-06T10:00:00Z')",
              {org.id, who.id, shift});
  asSuperuser("insert into public.shift_edit_requests (org_id, shift_id, requested_by, requested_clock_in_at, "
              "requested_clock_out_at) values ($1, $3, $2, '2026-01-06T08:30:00Z', '2026-01-06T17:00:00Z')",
              {org.id, who.id, shift});
  // kAWeek expects edits:1, so this has to stay the one history row the week leaves for the shift.
  asSuperuser("insert into public.shift_audit (org_id, shift_id, worker_id, action) values ($1, $3, $2, 'update')",
              {org.id, who.id, shift});
  asSuperuser("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at) "
              "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z')",
              {org.id, who.id});
  // A bonus lives in the same table as deductions and is told apart by its direction.
  auto bonus = admin.post("pay_deductions", {{"org_id", org.id},      {"worker_id", who.id}, {"work_date", "2026-01-06"},
                                             {"direction", "bonus"},  {"kind", "amount"},   {"amount", "5.00"}});
  ASSERT_LT(bonus.status, 300) << bonus.body;
  // The figures follow from the rows above: 470 minutes at 12.00 an hour is 94.00, the bonus of
  // 5.00 makes 99.00 net, and paying 40.00 now leaves 59.00 owed. This one call accounts for three
  // of the counts in workOf: the locked period, its approval line and the payment.
  auto approved = admin.rpc("approve_pay_period", {{"p_worker", who.id},       {"p_start", "2026-01-05"},
                                                   {"p_end", "2026-01-11"},    {"p_basis", "hourly"},
                                                   {"p_rate", "12.00"},        {"p_total_minutes", 470},
                                                   {"p_gross", "94.00"},       {"p_deductions", "0.00"},
                                                   {"p_bonuses", "5.00"},      {"p_net", "99.00"},
                                                   {"p_breakdown", {{"basis", "hourly"}}}, {"p_pay_now", "40.00"}});
  ASSERT_EQ(approved.status, 200) << approved.body;
}

// Her rows of each kind in the organisation, in the order of workAWeek.
std::string workOf(const std::string& orgId, const std::string& userId) {
  // Most tables name the member worker_id, but edit requests use requested_by and flat prices use
  // user_id. Periods count when locked, so one that was reopened would read 0 even though its row
  // is still there. A count is never null, so each label appears even with no rows behind it.
  return superuserValue(
      "select concat_ws(' ', "
      "'shifts:' || (select count(*) from public.shifts where org_id = $1 and worker_id = $2), "
      "'breaks:' || (select count(*) from public.work_pauses where org_id = $1 and worker_id = $2), "
      "'route:' || (select count(*) from public.location_pings where org_id = $1 and worker_id = $2), "
      "'asked:' || (select count(*) from public.shift_edit_requests where org_id = $1 and requested_by = $2), "
      "'edits:' || (select count(*) from public.shift_audit where org_id = $1 and worker_id = $2), "
      "'planned:' || (select count(*) from public.planned_shifts where org_id = $1 and worker_id = $2), "
      "'terms:' || (select count(*) from public.pay_terms where org_id = $1 and worker_id = $2), "
      "'termsHistory:' || (select count(*) from public.pay_terms_audit where org_id = $1 and worker_id = $2), "
      "'prices:' || (select count(*) from public.housekeeper_type_rates where org_id = $1 and user_id = $2), "
      "'bonuses:' || (select count(*) from public.pay_deductions where org_id = $1 and worker_id = $2), "
      "'periods:' || (select count(*) from public.pay_periods where org_id = $1 and worker_id = $2 "
      "               and status = 'locked'), "
      "'approvals:' || (select count(*) from public.pay_period_audit where org_id = $1 and worker_id = $2), "
      "'paid:' || (select count(*) from public.pay_settlements where org_id = $1 and worker_id = $2))",
      {orgId, userId});
}

// Compared as text with workOf, so labels, order and single spaces must match it exactly; a kind
// added there has to be added to both constants.
const std::string kAWeek =
    "shifts:1 breaks:1 route:1 asked:1 edits:1 planned:1 terms:1 termsHistory:1 prices:1 bonuses:1 periods:1 "
    "approvals:1 paid:1";
// Also what an admin who has no work of her own reads, as one of the refused cases expects.
const std::string kNothing =
    "shifts:0 breaks:0 route:0 asked:0 edits:0 planned:0 terms:0 termsHistory:0 prices:0 bonuses:0 periods:0 "
    "approvals:0 paid:0";

// The token a sign-in with her password gives; empty when the password is refused.
std::string signIn(const TestMember& m) {
  // Every status other than 200 gives the empty token, a failed server as much as a refused
  // password. That is why the tests look for "signs in" before a deletion as well as for "no
  // sign-in" after it.
  auto r = pobitest::httpRequest("POST", "/auth/v1/token?grant_type=password",
                                 {{"apikey", pobitest::backendEnv().anonKey}, {"Content-Type", "application/json"}},
                                 json{{"email", m.email}, {"password", m.password}}.dump());
  return r.status == 200 ? r.json().value("access_token", "") : "";
}

// Whether her login works: a new sign-in, and one made before.
std::string loginOf(const TestMember& m, const std::string& signedInBefore) {
  auto served = [&](const std::string& token) {
    // A token counts as working when a read of her own profile answers 200; the rows returned are
    // not looked at. An empty token is turned down here without a request.
    return !token.empty() && pobitest::RestClient{token, {}}.get("profiles?select=id&id=eq." + m.id).status == 200;
  };
  // The two halves are independent: a deletion that cleared the password but left old tokens
  // working would read "no sign-in, still signed in".
  return std::string(served(signIn(m)) ? "signs in" : "no sign-in") +
         (served(signedInBefore) ? ", still signed in" : ", signed out");
}

std::string flatTypeOf(const TestOrg& org) {
  // housekeeper_type_rates refers to this id. One type serves every member of the organisation,
  // since each has their own price for it.
  return committed("insert into public.flat_options (org_id, kind, label) values ($1, 'type', 'Studio') "
                   "returning id::text",
                   {org.id});
}

TEST(MemberRemoval, AnAdminsDeleteTakesHerLoginShiftsHoursAndPayHereAndNothingElse) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto before = pobitest::makeOrg({"admin"});
  // The index counts from zero among members of the same role, so this is the first worker and
  // Colin, at index 1, the second. Colin gets an identical week in the same organisation, which
  // shows up a delete that reaches too far.
  const auto& wendy = org.byRole("worker");
  const auto& colin = org.byRole("worker", 1);
  const std::string studio = flatTypeOf(org);
  workAWeek(org, wendy, studio);
  workAWeek(org, colin, studio);
  // She once worked for another organisation too, and left it.
  pobitest::addMembership(before.id, wendy.id, "worker");
  // The membership has to be ended and not just present: ARefusedDeleteWritesNothing expects 409
  // for a member who is still active in a second organisation.
  asSuperuser("update public.org_memberships set active = false, ended_at = now() where org_id = $1 and user_id = $2",
              {before.id, wendy.id});
  const std::string shiftBefore = workedDay(before.id, wendy.id, "2025-12-01");
  // What else she did here: a round of flats.
  asSuperuser("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values ($1, '2026-01-06', $2)",
              {org.id, wendy.id});
  // Taken before the delete and compared whole afterwards. It includes changed_at, so even an
  // approval rewritten with the same figures would show.
  const std::string colinsApproval = superuserValue(
      "select concat_ws('|', p.status, p.total_minutes, p.net_pay, p.locked_by, a.action, a.changed_at) "
      "from public.pay_periods p join public.pay_period_audit a on a.period_id = p.id where p.worker_id = $1",
      {colin.id});
  // Proves that both weeks are complete first; without this, the zeros expected after the delete
  // could come from a setup that wrote nothing.
  ASSERT_EQ(workOf(org.id, wendy.id), kAWeek);
  ASSERT_EQ(workOf(org.id, colin.id), kAWeek);
  // Signed in before the delete, so that loginOf can tell afterwards whether a token already
  // handed out still works.
  const std::string session = signIn(wendy);
  ASSERT_EQ(loginOf(wendy, session), "signs in, still signed in");
  // Counted after the setup, since the week's own steps may have sent notifications; just the
  // delete lies between this count and the next.
  const std::string told = superuserValue("select count(*) from public.notifications where org_id = $1", {org.id});

  const auto r = adminUsers(org.admin(), {{"action", "delete"}, {"user_id", wendy.id}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(superuserValue("select count(*) from public.notifications where org_id = $1", {org.id}), told)
      << "the removal of her shifts tells nobody of hours removed";

  EXPECT_EQ(loginOf(wendy, session), "no sign-in, signed out");
  // Both rows must survive the delete, emptied: the join would find nothing if either were gone.
  // The flags stand for a login marked deleted, no email, no password, no username, a profile
  // marked removed and no hourly rate.
  EXPECT_EQ(superuserValue("select concat_ws('|', u.deleted_at is not null, u.email is null, "
                           "u.encrypted_password is null, p.username is null, p.removed_at is not null, "
                           "p.hourly_rate is null) from auth.users u join public.profiles p on p.id = u.id "
                           "where u.id = $1",
                           {wendy.id}),
            "t|t|t|t|t|t");
  EXPECT_EQ(workOf(org.id, wendy.id), kNothing);
  EXPECT_EQ(workOf(org.id, colin.id), kAWeek);
  EXPECT_EQ(superuserValue("select concat_ws('|', p.status, p.total_minutes, p.net_pay, p.locked_by, a.action, "
                           "a.changed_at) from public.pay_periods p join public.pay_period_audit a "
                           "on a.period_id = p.id where p.worker_id = $1",
                           {colin.id}),
            colinsApproval);
  // The break is looked up by the id of its shift, so this also shows that it still belongs to the
  // shift it was taken in.
  EXPECT_EQ(superuserValue("select concat_ws('|', (select count(*) from public.shifts where org_id = $1 and "
                           "worker_id = $2), (select count(*) from public.work_pauses where shift_id = $3))",
                           {before.id, wendy.id, shiftBefore}),
            "1|1")
      << "her work elsewhere stays, with its break";
  EXPECT_EQ(superuserValue("select count(*) from public.daily_assignments where org_id = $1 and housekeeper_id = $2",
                           {org.id, wendy.id}),
            "1")
      << "the rounds she cleaned stay";

  // The office's timesheet and payroll reads count only Colin now.
  auto admin = org.admin().client();
  // Gathers the distinct worker ids of a reply. An empty reply gives an empty set, which differs
  // from onlyColin, so a read that lost Colin's rows fails just as one that still shows Wendy's
  // does.
  auto workers = [](const pobitest::HttpResponse& rows) {
    std::set<std::string> ids;
    for (const auto& row : rows.json()) ids.insert(row.at("worker_id").get<std::string>());
    return ids;
  };
  const std::set<std::string> onlyColin{colin.id};
  // Read with the admin's client and not as superuser, so the views and row rules the office goes
  // through are covered as well. The dated reads span Monday 5 to Sunday 11 January, the week both
  // of them worked.
  for (const std::string& path :
       {std::string("shifts?select=worker_id&clock_in_at=gte.2026-01-05T00:00:00Z&clock_in_at=lt.2026-01-12T00:00:00Z"),
        std::string("pay_periods?select=worker_id&order=end_date.desc&limit=200"),
        std::string("pay_period_balances?select=worker_id"), std::string("worker_pay_balances?select=worker_id"),
        std::string("pay_deductions?select=worker_id&work_date=gte.2026-01-05&work_date=lte.2026-01-11"),
        std::string("pay_terms?select=worker_id"), std::string("pay_settlements?select=worker_id")}) {
    auto rows = admin.get(path);
    ASSERT_EQ(rows.status, 200) << path << ": " << rows.body;
    EXPECT_EQ(workers(rows), onlyColin) << path;
  }
  EXPECT_EQ(workers(admin.rpc("pay_work_days", {{"p_since", "2026-01-01"}})), onlyColin);
}

// Harry's requests still waiting for the office go with him, told to nobody, and an approval of one
// finds nothing left; what the office had decided, his and anybody else's, stays.
TEST(MemberRemoval, AnAdminsDeleteTakesHerRequestsStillWaitingAndLeavesWhatWasDecided) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& harry = org.byRole("worker");
  const auto& colin = org.byRole("worker", 1);
  // Each entry is named by whose it is, what it is and where it stands, from now, in days.
  auto away = [&](const TestMember& who, const std::string& name, const std::string& kind, const std::string& status,
                  int from) {
    // The name is stored as the note, which is how the later checks recognise each entry. The day
    // offset travels as text and is cast back to int; each entry lasts one day from its start.
    asSuperuser("insert into public.worker_unavailability (id, org_id, worker_id, kind, starts_at, ends_at, note, "
                "status) values (gen_random_uuid(), $1, $2, $4, now() + make_interval(days => $6::int), "
                "now() + make_interval(days => $6::int + 1), $3, $5)",
                {org.id, who.id, name, kind, status, std::to_string(from)});
  };
  // Harry has one waiting entry of each kind and one entry for each decision, on days that do not
  // overlap (6, 7, 9 and 10 from now). Colin's waiting request must survive, which rules out a
  // delete that goes by status alone.
  away(harry, "his time off", "time_off", "requested", 6);
  away(harry, "his cannot work", "unavailable", "requested", 7);
  away(harry, "his time off approved", "time_off", "approved", 9);
  away(harry, "his time off declined", "time_off", "declined", 10);
  away(colin, "colin's time off", "time_off", "requested", 6);
  // Colin's plans, each offered to Harry in a swap.
  auto offered = [&](const std::string& name, const std::string& status) {
    // Each offer gets a planned shift of its own that belongs to Colin, so removing an offer can
    // be told apart from removing the shift behind it.
    const std::string shift = committed(
        "insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, published_at) "
        "values ($1, $2, now() + interval '3 days', now() + interval '3 days 8 hours', $3, now()) returning id::text",
        {org.id, colin.id, name});
    // Harry is the one asked and not the one asking, so the delete has to find the requests where
    // he is to_worker.
    asSuperuser("insert into public.shift_swap_requests (id, org_id, shift_id, from_worker, to_worker, note, status) "
                "values (gen_random_uuid(), $1, $2, $3, $4, $5, $6)",
                {org.id, shift, colin.id, harry.id, name, status});
  };
  offered("offered to harry", "requested");
  offered("offered to harry, declined", "declined");
  const std::string told = superuserValue("select count(*) from public.notifications where org_id = $1", {org.id});
  // The id is read now because the delete takes the row, and the approval at the end needs it to
  // act as a manager whose list is out of date.
  const std::string waiting = superuserValue(
      "select id::text from public.worker_unavailability where note = 'his time off' and org_id = $1", {org.id});

  const auto r = adminUsers(org.admin(), {{"action", "delete"}, {"user_id", harry.id}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Of Harry's four entries the two still requested are gone, the time off and the "cannot work";
  // the approved and the declined one remain beside Colin's.
  EXPECT_EQ(superuserValue("select string_agg(note, ', ' order by note) from public.worker_unavailability "
                           "where org_id = $1",
                           {org.id}),
            "colin's time off, his time off approved, his time off declined");
  EXPECT_EQ(superuserValue("select string_agg(note, ', ' order by note) from public.shift_swap_requests "
                           "where org_id = $1",
                           {org.id}),
            "offered to harry, declined");
  EXPECT_EQ(superuserValue("select count(*) from public.planned_shifts where org_id = $1 and worker_id = $2",
                           {org.id, colin.id}),
            "2")
      << "Colin keeps the shifts he offered";
  EXPECT_EQ(superuserValue("select count(*) from public.notifications where org_id = $1", {org.id}), told)
      << "nobody hears of a withdrawal";
  // The office's approval from a list read before finds nothing to approve.
  auto approve = manager.client().patch("worker_unavailability?id=eq." + waiting + "&status=eq.requested",
                                        {{"status", "approved"}}, {{"Prefer", "return=representation"}});
  // Success with an empty list is the expected answer: the filter on id and status matches no row,
  // and return=representation sends back the rows that were changed, here none.
  EXPECT_EQ(approve.status, 200) << approve.body;
  EXPECT_EQ(approve.json(), json::array());
}

TEST(MemberRemoval, ARefusedDeleteWritesNothing) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  auto stranger = pobitest::makeOrg({"admin"});
  const auto& wendy = org.byRole("worker");
  // Index 2 skips the second worker, who acts as a caller below and has no week of work.
  const auto& elsewhere = org.byRole("worker", 2);
  const std::string studio = flatTypeOf(org);
  for (const auto* m : {&wendy, &elsewhere}) workAWeek(org, *m, studio);
  // An active membership in a second organisation, which is what makes the admin's delete answer
  // 409 for this member.
  pobitest::addMembership(stranger.id, elsewhere.id, "worker");
  // Members and the expected work are held by reference, so the organisations and the two
  // constants have to outlive the table. The last field differs by target: the admin who tries to
  // delete herself has no work to lose.
  struct Case {
    const char* what;
    const TestMember& by;
    const TestMember& who;
    int status;
    const std::string& work;
  } cases[] = {
      {"a manager", org.byRole("manager"), wendy, 403, kAWeek},
      {"a worker", org.byRole("worker", 1), wendy, 403, kAWeek},
      {"another organisation's admin", stranger.admin(), wendy, 404, kAWeek},
      {"an admin on herself", org.admin(), org.admin(), 403, kNothing},
      {"someone who works in another organisation too", org.admin(), elsewhere, 409, kAWeek},
  };
  for (const Case& c : cases) {
    // A fresh session for each case, made before the attempt, so that a refusal which still ended
    // sessions would be caught. Wendy is the target of three cases, so damage done by one would
    // show in those after it too.
    const std::string session = signIn(c.who);
    const auto r = adminUsers(c.by, {{"action", "delete"}, {"user_id", c.who.id}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(workOf(org.id, c.who.id), c.work) << c.what;
    EXPECT_EQ(loginOf(c.who, session), "signs in, still signed in") << c.what;
    // Covers all memberships of the target, so for the member in two organisations both must still
    // be active. The cast to text spells out "true", unlike the "t" that concat_ws gives
    // elsewhere.
    EXPECT_EQ(superuserValue("select bool_and(active)::text from public.org_memberships where user_id = $1",
                             {c.who.id}),
              "true")
        << c.what;
  }
}

TEST(MemberRemoval, HerOwnAccountDeletionLeavesHerWorkWithHerEmployer) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& wendy = org.byRole("worker");
  // The planned shift in this week lies on 6 January, already past, so it counts among the work
  // that stays.
  workAWeek(org, wendy, flatTypeOf(org));
  const std::string session = signIn(wendy);
  const auto r = adminUsers(wendy, {{"action", "delete_self"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(loginOf(wendy, session), "no sign-in, signed out");
  EXPECT_EQ(workOf(org.id, wendy.id), kAWeek);
  // Unlike an admin's delete, which clears the rate on the profile, closing her own account leaves
  // it for the employer who still has her hours to pay.
  EXPECT_EQ(superuserValue("select hourly_rate::text from public.profiles where id = $1", {wendy.id}), "12.00");
}

// Her plans still to come leave every week board she was on; what has begun or passed stays, as do
// everyone else's plans.
TEST(MemberRemoval, HerOwnAccountDeletionTakesHerPlansStillToComeEverywhere) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& wendy = org.byRole("worker");
  const auto& colin = org.byRole("worker", 1);
  // Active in both organisations at once. An admin's delete would be refused for that, but her own
  // request goes through and has to reach the plans in each.
  pobitest::addMembership(other.id, wendy.id, "worker");
  // Each plan is named by whose it is and when it starts and ends, from now, in hours.
  auto plan = [](const TestOrg& in, const std::string& worker, const std::string& name, int from, int to) {
    // An empty worker becomes null through nullif, which makes an open plan that belongs to
    // nobody.
    asSuperuser("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, published_at) "
                "values ($1, nullif($2, '')::uuid, now() + make_interval(hours => $4::int), "
                "now() + make_interval(hours => $5::int), $3, now())",
                {in.id, worker, name, std::to_string(from), std::to_string(to)});
  };
  // The start decides, not the end: "hers begun" started an hour ago and stays although it runs
  // six hours more. At 170 hours, just over seven days, "hers next week" shows that the removal
  // does not stop at the coming week.
  plan(org, wendy.id, "hers past", -50, -42);
  plan(org, wendy.id, "hers begun", -1, 6);
  plan(org, wendy.id, "hers tomorrow", 20, 28);
  plan(org, wendy.id, "hers next week", 170, 178);
  plan(other, wendy.id, "hers elsewhere past", -30, -26);
  plan(other, wendy.id, "hers elsewhere tomorrow", 22, 26);
  plan(org, colin.id, "his tomorrow", 20, 28);
  plan(org, "", "open tomorrow", 20, 28);
  const auto r = adminUsers(wendy, {{"action", "delete_self"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Eight plans went in and five remain; the three missing are hers that had not started, two here
  // and one in the other organisation.
  EXPECT_EQ(superuserValue("select string_agg(title, ', ' order by title) from public.planned_shifts "
                           "where org_id in ($1, $2)",
                           {org.id, other.id}),
            "hers begun, hers elsewhere past, hers past, his tomorrow, open tomorrow");
  EXPECT_EQ(superuserValue("select count(*) from public.notifications where user_id = $1 and type = "
                           "'planned_shift_removed'",
                           {wendy.id}),
            "0")
      << "nobody tells a closed account";
}

// Clocked in early for a plan still to start and on a break, she closes her account: the shift ends at
// that moment with the break, and stays worked with the plan it was clocked in for; her earlier shift
// is as it was.
TEST(MemberRemoval, HerOwnAccountDeletionEndsTheShiftSheIsOnAndKeepsThePlanSheClockedInFor) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& hugo = org.byRole("worker");
  // Starts in ten minutes, so by its time alone it would go with the plans still to come. What
  // keeps it is the shift below, which points at it through planned_shift_id.
  const std::string plan = committed(
      "insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, published_at) "
      "values ($1, $2, now() + interval '10 minutes', now() + interval '8 hours', 'clocked in early', now()) "
      "returning id::text",
      {org.id, hugo.id});
  // The counterpart with no shift clocked in for it, which must go.
  asSuperuser("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, published_at) "
              "values ($1, $2, now() + interval '1 day', now() + interval '1 day 8 hours', 'tomorrow', now())",
              {org.id, hugo.id});
  const std::string earlier = workedDay(org.id, hugo.id, "2026-01-06");
  // Three minutes in, with 30 seconds of earlier breaks already counted and a break open for the
  // last 90. Ending the shift now must add the open break to the 30, giving 120 seconds plus the
  // time the test takes.
  const std::string shift = committed(
      "insert into public.shifts (org_id, worker_id, clock_in_at, status, planned_shift_id, paused_at, paused_seconds) "
      "values ($1, $2, now() - interval '3 minutes', 'active', $3, now() - interval '90 seconds', 30) "
      "returning id::text",
      {org.id, hugo.id, plan});
  // The open break copies paused_at from the shift, so both hold the same instant; it has no
  // resumed_at yet, which marks it as still running.
  asSuperuser("insert into public.work_pauses (org_id, worker_id, shift_id, paused_at) "
              "select org_id, worker_id, id, paused_at from public.shifts where id = $1",
              {shift});
  // Taken from the database's clock, the one the clock-out is compared with, so a difference with
  // the clock of the test machine does not matter.
  const std::string before = superuserValue("select now()::text");
  const auto r = adminUsers(hugo, {{"action", "delete_self"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // 30 + 90 = 120 is the least the pause can come to, and the limit of 150 leaves 30 seconds for
  // the request. The plan's id at the end shows that the link to it was kept.
  EXPECT_EQ(superuserValue("select concat_ws('|', status, clock_out_at between $2::timestamptz and now(), "
                           "paused_at is null, paused_seconds between 120 and 150, planned_shift_id) "
                           "from public.shifts where id = $1",
                           {shift, before}),
            "completed|t|t|t|" + plan);
  // The break ends at the same instant as the shift, so no time falls between them. Its own
  // seconds start at 90 and not 120, because the 30 from before belong to the shift's total and
  // not to this break.
  EXPECT_EQ(superuserValue("select concat_ws('|', count(*), bool_and(resumed_at = s.clock_out_at), "
                           "bool_and(p.seconds between 90 and 120), bool_and(ended_by = 'clock_out')) "
                           "from public.work_pauses p join public.shifts s on s.id = p.shift_id where s.id = $1",
                           {shift}),
            "1|t|t|t");
  EXPECT_EQ(superuserValue("select string_agg(title, ', ') from public.planned_shifts where org_id = $1", {org.id}),
            "clocked in early");
  // The shift finished earlier must keep its end and its 600 seconds, so the closing applies to
  // the active shift alone. The text compared carries "+00", so it relies on the database session
  // showing times in UTC.
  EXPECT_EQ(superuserValue("select concat_ws('|', clock_out_at, paused_seconds) from public.shifts where id = $1",
                           {earlier}),
            "2026-01-06 17:00:00+00|600");
  EXPECT_EQ(superuserValue("select count(*) from public.shifts where worker_id = $1 and status = 'active'", {hugo.id}),
            "0");
}

}  // namespace member_removal
