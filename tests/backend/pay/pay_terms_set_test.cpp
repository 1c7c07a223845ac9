// Setting a member's pay terms through set_pay_terms_v2: who may, what a refusal leaves, and what the
// dated row, the profile and the history line hold afterwards.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace pay_terms_set {

using pobitest::superuserValue;

// Boils a reply down to one word the tests can compare: "ok" below 300, else the `code` field of
// the JSON error, such as "42501". A JSON object without that field gives "", and a body that does
// not parse gives its status instead, for example "status 502", so a broken gateway cannot pass
// for a refusal.
std::string codeOf(const pobitest::HttpResponse& r) {
  if (r.status < 300) return "ok";
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "status " + std::to_string(r.status);
  }
}

json terms(const std::string& person, json overrides = json::object()) {
  // A complete set that the function accepts as it stands, so each refused case differs from it in
  // one respect. The spaces around the reason are deliberate: the history line is expected to hold
  // "New season" without them.
  json a = {{"p_user_id", person},        {"p_effective_from", "2026-03-01"}, {"p_basis", "per_day"},
            {"p_hourly_rate", nullptr},   {"p_day_rate", "90.00"},            {"p_day_standard_minutes", 480},
            {"p_under_policy", "ignore"}, {"p_under_rate", nullptr},          {"p_over_policy", "pay"},
            {"p_over_rate", "14.00"},     {"p_net_over_under", true},         {"p_salary", nullptr},
            {"p_cycle_type", "weeks"},    {"p_cycle_n", 2},                   {"p_cycle_anchor", "2026-03-02"},
            {"p_reason", "  New season  "}};
  // Replaces whole keys, so an override of nullptr sends an explicit null; it does not leave the
  // argument out of the call.
  a.update(overrides);
  return a;
}

// The member's dated rows, their profile's pay fields and their history lines, as one text.
std::string written(const std::string& person) {
  // concat_ws skips nulls together with their separator, so per-day terms read
  // "2026-03-01:per_day:90.00" with no trace of the empty hourly rate. The '-' stands in where
  // there are no rows or no reason, which keeps the three parts in their places.
  return superuserValue(
      "select concat_ws(' | ', "
      "(select coalesce(string_agg(concat_ws(':', effective_from, pay_basis, day_rate, hourly_rate), ',' "
      "   order by effective_from), '-') from public.pay_terms where worker_id = $1), "
      "(select concat_ws(':', pay_basis, day_rate, day_standard_minutes, over_policy, over_rate, net_over_under, "
      "   pay_cycle_type, pay_cycle_n, pay_cycle_anchor) from public.profiles where id = $1), "
      "(select coalesce(string_agg(concat_ws(':', action, coalesce(reason, '-')), ',' order by changed_at), '-') "
      "   from public.pay_terms_audit where worker_id = $1))",
      {person});
}

TEST(SetPayTerms, OnlyAnAdminSetsCompleteTermsForTheirOwnMembers) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  auto stranger = pobitest::makeOrg({"worker"});
  const auto& worker = org.byRole("worker");
  const std::string before = written(worker.id);
  const std::string strangerBefore = written(stranger.byRole("worker").id);
  // The cases hold references to members, so both organisations must outlive the table.
  struct Case {
    const char* what;
    const pobitest::TestMember& by;
    json args;
    const char* code;
  } cases[] = {
      {"a manager", org.byRole("manager"), terms(worker.id), "42501"},
      {"the worker themself", worker, terms(worker.id), "42501"},
      {"someone of another organisation", org.admin(), terms(stranger.byRole("worker").id), "42501"},
      {"a period of no length", org.admin(), terms(worker.id, {{"p_cycle_n", 0}}), "22023"},
      {"an unknown unit", org.admin(), terms(worker.id, {{"p_cycle_type", "fortnights"}}), "22023"},
      {"no first day", org.admin(), terms(worker.id, {{"p_effective_from", nullptr}}), "22023"},
      {"no anchor", org.admin(), terms(worker.id, {{"p_cycle_anchor", nullptr}}), "22023"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeOf(c.by.client().rpc("set_pay_terms_v2", c.args)), c.code) << c.what;
    // Checked after every case, so a write is pinned on the case that made it.
    EXPECT_EQ(written(worker.id), before) << c.what << " wrote nothing";
  }
  EXPECT_EQ(written(stranger.byRole("worker").id), strangerBefore);
}

// The three calls build on each other, each expected text including what the earlier ones left;
// hence ASSERT on the calls.
TEST(SetPayTerms, TermsOfTheSameDayReplaceAndLaterTermsWaitOffTheProfile) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  ASSERT_EQ(codeOf(org.admin().client().rpc("set_pay_terms_v2", terms(worker.id))), "ok");
  EXPECT_EQ(written(worker.id),
            "2026-03-01:per_day:90.00 | per_day:90.00:480:pay:14.00:t:weeks:2:2026-03-02 | insert:New season");
  // Same first day as before, so the row is replaced, while the history gains a second line whose
  // null reason reads "-".
  ASSERT_EQ(codeOf(org.admin().client().rpc("set_pay_terms_v2",
                                            terms(worker.id, {{"p_day_rate", "95.00"}, {"p_reason", nullptr}}))),
            "ok");
  EXPECT_EQ(written(worker.id),
            "2026-03-01:per_day:95.00 | per_day:95.00:480:pay:14.00:t:weeks:2:2026-03-02 | "
            "insert:New season,update:-")
      << "one row per day, and the reason only on its own change";
  // A first day far ahead keeps these terms out of force. The basis and rates on the profile
  // therefore stay, but its pay cycle changes at once to months:1:2099-01-01. The blank reason
  // reads "-", like a null one.
  ASSERT_EQ(codeOf(org.admin().client().rpc(
                "set_pay_terms_v2", terms(worker.id, {{"p_effective_from", "2099-01-01"}, {"p_basis", "hourly"},
                                                      {"p_hourly_rate", "20.00"}, {"p_day_rate", nullptr},
                                                      {"p_cycle_type", "months"}, {"p_cycle_n", 1},
                                                      {"p_cycle_anchor", "2099-01-01"}, {"p_reason", " "}}))),
            "ok");
  EXPECT_EQ(written(worker.id),
            "2026-03-01:per_day:95.00,2099-01-01:hourly:20.00 | "
            "per_day:95.00:480:pay:14.00:t:months:1:2099-01-01 | insert:New season,update:-,insert:-")
      << "the profile keeps the terms in force today and takes the new pay period";
}

}  // namespace pay_terms_set
