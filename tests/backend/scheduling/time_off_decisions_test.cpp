// A time-off request is decided once, by the office, and never by its own member; a manager's only by
// an admin. What the app filters for is held by the database too.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace time_off_decisions {

using pobitest::superuserValue;
using pobitest::TestMember;

std::string newId() { return superuserValue("select gen_random_uuid()"); }
// Uses the database's clock, so the offset holds even if the test machine's clock differs. to_json
// yields a quoted string, which parse turns into a JSON string ready for a request body.
json at(const std::string& fromNow) {
  return json::parse(superuserValue("select to_json(now() + $1::interval)::text", {fromNow}));
}
// Gives the error code from a refusal's body. A body that is empty, not JSON or not an object
// makes the parse or lookup throw, and that becomes "", so an unexpected success shows up as a
// failed comparison, not an exception.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}

// Files the request through the member's own client and sends no status; the tests rely on it
// starting as "requested".
std::string ask(const pobitest::TestOrg& org, const TestMember& by) {
  const std::string id = newId();
  auto r = by.client().post("worker_unavailability", {{"id", id}, {"org_id", org.id}, {"kind", "time_off"},
                                                      {"starts_at", at("5 days")}, {"ends_at", at("6 days")}});
  // EXPECT, because gtest's ASSERT macros return without a value and won't compile in a function
  // returning a string.
  EXPECT_EQ(r.status, 201) << r.body;
  return id;
}

// A plain update, without the "still waiting" filter the app adds.
pobitest::HttpResponse decide(const TestMember& by, const std::string& id, const char* status) {
  return by.client().patch("worker_unavailability?id=eq." + id, {{"status", status}});
}

// Reads as superuser, so the answer doesn't depend on what a member may see; a missing row gives
// 'gone'.
std::string statusOf(const std::string& id) {
  return superuserValue("select coalesce((select status from public.worker_unavailability where id = $1), 'gone')", {id});
}

TEST(TimeOffDecisions, ADecisionStandsAndNobodyDecidesTheirOwn) {
  auto org = pobitest::makeOrg({"admin", "manager", "manager", "worker"});
  const TestMember& admin = org.admin();
  const TestMember& max = org.byRole("manager", 0);
  const TestMember& mia = org.byRole("manager", 1);
  const TestMember& ann = org.byRole("worker");

  const std::string anns = ask(org, ann);
  ASSERT_EQ(decide(max, anns, "approved").status, 204);
  EXPECT_EQ(code(decide(mia, anns, "declined")), "SW001") << "a second decision, even without the filter";
  EXPECT_EQ(code(decide(max, anns, "requested")), "SW001") << "nor back to waiting";
  EXPECT_EQ(statusOf(anns), "approved");
  EXPECT_EQ(max.client().patch("worker_unavailability?id=eq." + anns, {{"note", "Moved a day"}}).status, 204)
      << "the office still edits a decided entry's note";

  const std::string maxs = ask(org, max);
  EXPECT_EQ(code(decide(max, maxs, "approved")), "42501") << "his own";
  EXPECT_EQ(code(decide(mia, maxs, "approved")), "42501") << "another manager's";
  // Both refusals left the row waiting, so the admin's approval below is a first decision.
  EXPECT_EQ(statusOf(maxs), "requested");
  EXPECT_EQ(decide(admin, maxs, "approved").status, 204);

  const std::string admins = ask(org, admin);
  EXPECT_EQ(code(decide(admin, admins, "approved")), "42501") << "an admin's own too";

  // Taken back by its member while it waited: nothing is left to approve.
  const std::string withdrawn = ask(org, ann);
  ASSERT_EQ(ann.client().del("worker_unavailability?id=eq." + withdrawn).status, 204);
  // Here the app's filter is included. With the row deleted nothing matches, and
  // return=representation makes that visible as an empty array.
  auto late = max.client().patch("worker_unavailability?id=eq." + withdrawn + "&status=eq.requested&select=id",
                                 {{"status", "approved"}}, {{"Prefer", "return=representation"}});
  EXPECT_EQ(late.json().size(), 0u);
  EXPECT_EQ(statusOf(withdrawn), "gone");
}

}  // namespace time_off_decisions
