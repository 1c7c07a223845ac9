// Order requests: one call makes a request with its lines and people or nothing; a retry with the
// same id makes nothing more; approvals decide when the office may place it; copies and repeat runs
// happen once per id.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace order_requests {

using pobitest::superuserValue;
using pobitest::TestMember;

// PostgreSQL makes the id, so its text form can be compared directly with the ids that the service
// and later queries give back.
std::string newId() { return superuserValue("select gen_random_uuid()"); }
// Gives the error code of an answer, or an empty string when the body is no JSON object. A
// successful create answers a bare JSON string, on which `value` throws, so a call that wrongly
// succeeds fails the comparison with an expected code instead of ending the test with an
// exception.
std::string code(const pobitest::HttpResponse& r) {
  try {
    return r.json().value("code", "");
  } catch (...) {
    return "";
  }
}
// Returns whatever single value the query selects, as text. Callers therefore compare with "2"
// rather than 2, and also use it for labels, days and booleans.
std::string count(const std::string& sql, const std::vector<std::string>& args) { return superuserValue(sql, args); }

// The defaults carry two checks of their own: the supplier has blanks around it, and the place
// label comes with neither a flat nor a building option. The first test expects "Acme" and no
// label to be stored.
json create(const std::string& id, json lines, json viewers, json approvers, const char* supplier = " Acme ") {
  return {{"p_id", id},         {"p_needed_by", "2026-03-31"}, {"p_supplier", supplier},
          {"p_flat_id", nullptr}, {"p_building_option_id", nullptr}, {"p_place_label", "Nowhere"},
          {"p_location", "https://maps.example/x"}, {"p_lines", lines}, {"p_viewer_ids", viewers},
          {"p_approver_ids", approvers}};
}

TEST(OrderRequests, ARequestIsMadeWholeOnceAndSeenByItsPeople) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bea = org.byRole("worker", 1);
  const TestMember& cal = org.byRole("worker", 2);
  // `json::array` is spelled out because nlohmann/json may read nested braces as an object when
  // they look like key and value pairs. The blanks around Bleach are there to be trimmed.
  const json lines = json::array({{{"item_id", nullptr}, {"label", "Bin bags"}, {"quantity", 3}},
                                  {{"item_id", nullptr}, {"label", " Bleach "}, {"quantity", 1}}});

  struct Case {
    const char* what;
    json lines;
    json approvers;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{
           {"an empty line", json::array({{{"label", " "}, {"quantity", 2}}}), json::array({max.id}), "OR001"},
           {"no quantity", json::array({{{"label", "Soap"}, {"quantity", 0}}}), json::array({max.id}), "OR001"},
           {"an approver of another team", lines, json::array({other.admin().id}), "OR002"}}) {
    // Each refused case has its own id, so the count of zero below belongs to this call alone and
    // shows that a bad line or approver leaves no request row behind.
    const std::string id = newId();
    auto r = ann.client().rpc("create_draft_request_v1", create(id, c.lines, json::array(), c.approvers));
    EXPECT_EQ(code(r), c.code) << c.what << ": " << r.body;
    EXPECT_EQ(count("select count(*) from public.draft_requests where id = $1", {id}), "0") << c.what;
  }

  const std::string id = newId();
  // Max is named both as viewer and as approver. Three entries must become two rows: bea as viewer
  // and max as approver.
  const json call = create(id, lines, json::array({bea.id, max.id}), json::array({max.id}));
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = ann.client().rpc("create_draft_request_v1", call);
    // A failed status stops the test here, because the checks that follow need the request to
    // exist.
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json(), id) << "a retry answers the same request";
  }
  EXPECT_EQ(count("select count(*) from public.draft_request_lines where request_id = $1", {id}), "2");
  // Aggregating by `position` checks that the lines keep the order in which they were sent, as
  // well as the trimming.
  EXPECT_EQ(count("select string_agg(label, ',' order by position) from public.draft_request_lines where request_id = $1",
                  {id}), "Bin bags,Bleach");
  EXPECT_EQ(count("select string_agg(role, ',' order by role) from public.draft_request_people where request_id = $1",
                  {id}), "approver,viewer") << "one in both lists is an approver, once";
  // Without `coalesce` a null place label would turn the whole concatenated string into null, and
  // the supplier and creator could not be checked.
  EXPECT_EQ(count("select supplier || '|' || coalesce(place_label, '-') || '|' || created_by from public.draft_requests "
                  "where id = $1", {id}), "Acme|-|" + ann.id) << "trimmed; a label without a place is dropped";
  // Bea is a viewer of this very request and sends identical arguments, yet the repeated id is
  // refused to her. The retry answer above went to ann, who made the request.
  EXPECT_EQ(code(bea.client().rpc("create_draft_request_v1", call)), "42501") << "someone else's id";

  // Seen by the office, the requester and its people; not by another worker.
  for (const auto& [who, sees] : std::vector<std::pair<const TestMember*, size_t>>{
           {&ann, 1}, {&bea, 1}, {&max, 1}, {&org.admin(), 1}, {&cal, 0}, {&other.admin(), 0}}) {
    // Row security filters rows instead of failing the read, so someone outside the request gets
    // an empty array. The embedded lines are fetched in the same query, so the read needs access
    // to both tables.
    auto r = who->client().get("draft_requests?id=eq." + id + "&select=id,draft_request_lines(id)");
    EXPECT_EQ(r.json().size(), sees) << who->role << " " << who->fullName;
  }
  EXPECT_EQ(cal.client().post("draft_request_updates", {{"org_id", org.id}, {"request_id", id}, {"body", "Me too"},
                                                        {"created_by", cal.id}}).status, 403);
  EXPECT_EQ(bea.client().post("draft_request_updates", {{"org_id", org.id}, {"request_id", id}, {"body", "Thanks"},
                                                        {"created_by", bea.id}}).status, 201);
}

TEST(OrderRequests, OnlyARequestApprovedByEveryApproverIsPlaced) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const TestMember& admin = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bea = org.byRole("worker", 1);
  const json line = json::array({{{"label", "Towels"}, {"quantity", 10}}});

  // Answers: "a" approved, "d" declined, "-" none, for the approvers max and bea.
  struct Case {
    const char* what;
    std::vector<std::string> approvers;
    // Character i is the answer of approver i. The loop below takes max for position 0 and bea for
    // any later one, so a case with approvers must list max first.
    std::string answers;
    bool placed;
  };
  for (const Case& c : std::vector<Case>{{"no approvers", {}, "", true},
                                         {"one of two approved", {max.id, bea.id}, "a-", false},
                                         {"one declined", {max.id, bea.id}, "ad", false},
                                         {"approved, then declined", {max.id}, "d", false},
                                         {"every approver approved", {max.id, bea.id}, "aa", true}}) {
    const std::string id = newId();
    // The vector of approver ids turns into a JSON array, and an empty vector into an empty array,
    // which is the case where the request can be placed without an answer.
    ASSERT_EQ(ann.client().rpc("create_draft_request_v1", create(id, line, json::array(), c.approvers)).status, 200);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      const TestMember& who = i == 0 ? max : bea;
      // Both columns are written each time, one with a time and the other with null, so an answer
      // replaces an earlier one instead of standing beside it.
      const json answer = c.answers[i] == 'a' ? json{{"approved_at", "2026-03-01T10:00:00Z"}, {"declined_at", nullptr}}
                                               : json{{"declined_at", "2026-03-01T10:00:00Z"}, {"approved_at", nullptr}};
      // For "-" nothing is sent and the approver's row stays unanswered. With "a-" max has
      // approved and bea has not, so placing must fail just as it does after a decline.
      if (c.answers[i] != '-')
        ASSERT_EQ(who.client().patch("draft_request_people?request_id=eq." + id + "&user_id=eq." + who.id, answer).status,
                  204) << c.what;
    }
    auto r = admin.client().rpc("mark_draft_request", {{"p_id", id}, {"p_step", "placed"}});
    // Comparing two booleans covers both outcomes: a 204 where placing is expected, and anything
    // else where it is not. The stored `placed_at` is then checked too, so a refusal that still
    // wrote the step would show.
    EXPECT_EQ(r.status == 204, c.placed) << c.what << ": " << r.body;
    if (!c.placed) EXPECT_EQ(code(r), "OR003") << c.what;
    EXPECT_EQ(count("select (placed_at is not null)::text from public.draft_requests where id = $1", {id}),
              c.placed ? "true" : "false") << c.what;
  }

  // Who may answer and mark.
  const std::string id = newId();
  ASSERT_EQ(ann.client().rpc("create_draft_request_v1",
                             create(id, line, json::array({bea.id}), json::array({max.id}))).status, 200);
  EXPECT_EQ(code(bea.client().patch("draft_request_people?request_id=eq." + id + "&user_id=eq." + bea.id,
                                    {{"approved_at", "2026-03-01T10:00:00Z"}})), "42501") << "a viewer does not approve";
  EXPECT_EQ(code(ann.client().patch("draft_request_people?request_id=eq." + id + "&user_id=eq." + max.id,
                                    {{"approved_at", "2026-03-01T10:00:00Z"}})), "42501") << "nor for another";
  // Counts over all people of the request, so it catches either of the two refused patches having
  // written an approval anyway.
  EXPECT_EQ(count("select count(*) from public.draft_request_people where request_id = $1 and approved_at is not null",
                  {id}), "0");
  ASSERT_EQ(max.client().patch("draft_request_people?request_id=eq." + id + "&user_id=eq." + max.id,
                               {{"approved_at", "2026-03-01T10:00:00Z"}}).status, 204);
  // Max has approved by now, so the request itself is ready to be placed. The refusal comes from
  // who ann is, hence OR004 and not the OR003 of a request that is not ready.
  EXPECT_EQ(code(ann.client().rpc("mark_draft_request", {{"p_id", id}, {"p_step", "placed"}})), "OR004");
  // The patch answers 204 although the column does not change. The status alone proves nothing
  // here, so the stored value has to be read back.
  EXPECT_EQ(ann.client().patch("draft_requests?id=eq." + id, {{"placed_at", "2026-03-01T10:00:00Z"}}).status, 204);
  EXPECT_EQ(count("select (placed_at is null)::text from public.draft_requests where id = $1", {id}), "true")
      << "the step is the procedure's";
  ASSERT_EQ(max.client().rpc("mark_draft_request", {{"p_id", id}, {"p_step", "placed"}}).status, 204);
  EXPECT_EQ(code(max.client().rpc("mark_draft_request", {{"p_id", id}, {"p_step", "placed"}})), "OR003") << "once";
  ASSERT_EQ(max.client().rpc("mark_draft_request", {{"p_id", id}, {"p_step", "received"}}).status, 204);
  // Max took both steps, so both columns must hold his id. A null in either would make the result
  // something other than "true".
  EXPECT_EQ(count("select (placed_by = $2 and received_by = $2)::text from public.draft_requests where id = $1",
                  {id, max.id}), "true");
}

TEST(OrderRequests, CopiesAndRepeatRunsHappenOncePerId) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bea = org.byRole("worker", 1);
  const std::string id = newId();
  ASSERT_EQ(ann.client().rpc("create_draft_request_v1",
                             create(id, json::array({{{"label", "Soap"}, {"quantity", 2}}}), json::array(),
                                    json::array({org.admin().id}))).status, 200);
  // The original needs an approved person before it is copied. Otherwise the later check that the
  // copy's person has no approval would pass even if answers were copied.
  pobitest::asSuperuser("update public.draft_request_people set approved_at = now() where request_id = $1", {id});

  const std::string copy = newId();
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = ann.client().rpc("copy_draft_request", {{"p_request_id", id}, {"p_needed_by", "2026-04-30"}, {"p_new_id", copy}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json(), copy);
  }
  EXPECT_EQ(count("select count(*) from public.draft_requests where org_id = $1", {org.id}), "2");
  // Puts three facts in one string: the copy's own day, one line, and one person whose approval is
  // empty.
  EXPECT_EQ(count("select needed_by::text || ' ' || (select count(*) from public.draft_request_lines where request_id = $1)"
                  " || ' ' || (select count(*) from public.draft_request_people where request_id = $1 and approved_at is null)"
                  " from public.draft_requests where id = $1", {copy}), "2026-04-30 1 1") << "answers are not copied";
  // Bea is in the same organisation but is neither requester, viewer nor approver of this request,
  // and may not copy it.
  EXPECT_EQ(code(bea.client().rpc("copy_draft_request", {{"p_request_id", id}, {"p_needed_by", "2026-04-30"}})), "OR004");

  // Later than the day the catch-up test runs every organisation's due rules at.
  const std::string rule = newId();
  ASSERT_EQ(ann.client().post("draft_request_repeats", {{"id", rule}, {"org_id", org.id}, {"request_id", id},
                                                        {"created_by", ann.id}, {"freq", "monthly"},
                                                        {"next_run", "2041-01-31"}}).status, 201);
  const std::string run = newId();
  // Both calls carry the same new id. If the second counted as another run, the rule would move on
  // twice and stand at 2041-03-31 instead of 2041-02-28.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = ann.client().rpc("repeat_draft_now", {{"p_repeat_id", rule}, {"p_new_id", run}});
    ASSERT_EQ(r.status, 200) << r.body;
  }
  // The new request is needed on the day the rule stood at before the call, so `needed_by` is
  // 2041-01-31 while the rule itself has moved on.
  EXPECT_EQ(count("select needed_by::text || ' ' || repeat_id from public.draft_requests where id = $1", {run}),
            "2041-01-31 " + rule);
  EXPECT_EQ(count("select next_run::text from public.draft_request_repeats where id = $1", {rule}), "2041-02-28")
      << "moved once, to February's last day";
  // Without an id the call counts as a further run. The rule goes from 28 February to 31 March, so
  // the day of the month comes from the rule's first date and not from the shortened February one.
  ASSERT_EQ(ann.client().rpc("repeat_draft_now", {{"p_repeat_id", rule}}).status, 200);
  EXPECT_EQ(count("select next_run::text from public.draft_request_repeats where id = $1", {rule}), "2041-03-31");
}

TEST(OrderRequests, DueRepeatsRunOnTheirDayAndCatchUp) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const TestMember& ann = org.byRole("worker");
  const std::string id = newId();
  ASSERT_EQ(ann.client().rpc("create_draft_request_v1",
                             create(id, json::array({{{"label", "Soap"}, {"quantity", 2}}}), json::array(),
                                    json::array())).status, 200);
  // Rules far ahead, so the gateway's own timer leaves them alone; the round is run at a chosen time.
  struct Rule {
    // `made` is how many requests the round at noon on 2031-01-31 must create. Daily from the 29th
    // gives three (29th, 30th, 31st), while weekly from 1 February is not due and gives none. The
    // "once" rule keeps its date and becomes inactive.
    const char* freq;
    const char* first;
    int made;
    const char* next;
    bool active;
  } rules[] = {{"daily", "2031-01-29", 3, "2031-02-01", true},
               {"monthly", "2031-01-31", 1, "2031-02-28", true},
               {"once", "2031-01-30", 1, "2031-01-30", false},
               {"weekly", "2031-02-01", 0, "2031-02-01", true}};
  std::vector<std::string> ids;
  for (const Rule& r : rules) {
    ids.push_back(newId());
    ASSERT_EQ(ann.client().post("draft_request_repeats", {{"id", ids.back()}, {"org_id", org.id}, {"request_id", id},
                                                          {"created_by", ann.id}, {"freq", r.freq},
                                                          {"next_run", r.first}}).status, 201);
  }
  const std::string zone = superuserValue("select public.hk_org_zone($1)", {org.id});
  // `at time zone` reads noon as local time in the organisation's zone, so the round falls on 31
  // January there whatever zone the database session uses.
  pobitest::asSuperuser("select pobi_meta.run_due_draft_repeats(('2031-01-31 12:00'::timestamp) at time zone $1)", {zone});
  for (size_t i = 0; i < ids.size(); ++i) {
    const Rule& r = rules[i];
    EXPECT_EQ(count("select count(*) from public.draft_requests where repeat_id = $1", {ids[i]}), std::to_string(r.made))
        << r.freq;
    EXPECT_EQ(count("select next_run::text || ' ' || active::text from public.draft_request_repeats where id = $1",
                    {ids[i]}), std::string(r.next) + (r.active ? " true" : " false")) << r.freq;
  }
  // `ids[0]` is the daily rule, so that rule must stay first in the table above.
  EXPECT_EQ(count("select string_agg(needed_by::text, ',' order by needed_by) from public.draft_requests "
                  "where repeat_id = $1", {ids[0]}), "2031-01-29,2031-01-30,2031-01-31") << "one per missed day";
  pobitest::asSuperuser("select pobi_meta.run_due_draft_repeats(('2031-01-31 12:00'::timestamp) at time zone $1)", {zone});
  // The second round uses the same instant and must add nothing. Six is the original plus 3 daily,
  // 1 monthly, 1 once and 0 weekly.
  EXPECT_EQ(count("select count(*) from public.draft_requests where org_id = $1", {org.id}), "6") << "nothing twice";
}

TEST(OrderRequests, RepeatDaysAcrossMonthEnds) {
  struct Case {
    const char* freq;
    const char* anchor;
    const char* current;
    const char* next;
  } cases[] = {
      {"daily", "2026-12-31", "2026-12-31", "2027-01-01"},   {"weekly", "2026-01-29", "2026-01-29", "2026-02-05"},
      {"monthly", "2026-01-31", "2026-01-31", "2026-02-28"}, {"monthly", "2026-01-31", "2026-02-28", "2026-03-31"},
      {"monthly", "2028-01-31", "2028-01-31", "2028-02-29"}, {"monthly", "2026-03-30", "2026-04-30", "2026-05-30"},
      {"monthly", "2026-12-15", "2026-12-15", "2027-01-15"}, {"once", "2026-01-31", "2026-01-31", "<null>"},
  };
  // The next day depends on the anchor as well as the current day. From 28 February an anchor on
  // the 31st gives 31 March, while an anchor on the 30th goes from 30 April to 30 May, not to the
  // month's last day. February 2028 has 29 days. A "once" rule has no next day, and the helper
  // shows that null as "<null>".
  for (const Case& c : cases)
    EXPECT_EQ(superuserValue("select pobi_meta.draft_next_run($1, $2::date, $3::date)::text", {c.freq, c.anchor, c.current}),
              c.next) << c.freq << " " << c.anchor << " " << c.current;
}

}  // namespace order_requests
