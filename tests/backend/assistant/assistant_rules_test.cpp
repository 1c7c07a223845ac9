// Conversations, messages, reminders and preferences are a member's own; memory notes the office's.
// A stored proposal is applied by its member once, with their rights checked again at that moment.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace assistant_rules {

using pobitest::superuserValue;
using pobitest::TestMember;

// The id is drawn first and passed as $1, so the values in args start at $2 in the statement. The
// caller gets the id without reading the row back.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = superuserValue("select gen_random_uuid()::text");
  std::vector<std::string> all{id};
  all.insert(all.end(), args.begin(), args.end());
  pobitest::asSuperuser(sql, all);
  return id;
}

// Each call starts a new conversation, so two answers made for the same member never share one.
std::string conversationOf(const pobitest::TestOrg& org, const TestMember& m) {
  return made("insert into public.assistant_conversations (id, org_id, user_id) values ($1, $2, $3)", {org.id, m.id});
}

// An answer in the member's conversation carrying the proposal (none when it is null).
std::string answerWith(const pobitest::TestOrg& org, const TestMember& m, const json& proposal,
                       const std::string& role = "assistant") {
  const std::string conv = conversationOf(org, m);
  // A null proposal dumps to the text "null", which nullif turns into a real SQL null. Without
  // that the column would hold a JSON null, which is not the same as having no proposal.
  return made(
      "insert into public.assistant_messages (id, conversation_id, org_id, user_id, role, content, proposal) "
      "values ($1, $2, $3, $4, $5, 'Here you go', nullif($6, 'null')::jsonb)",
      {conv, org.id, m.id, role, proposal.dump()});
}

// Refusals come back with status 200 as well and carry their reason in the "error" field, so the
// status is checked here for every call and the tests look only at the body.
json applied(const TestMember& m, const std::string& message) {
  auto r = m.client().rpc("apply_assistant_action", {{"p_message", message}});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json();
}

// Rows a member may not see are left out without an error: the request still succeeds, and a count
// of 0 means hidden or absent.
size_t rows(const TestMember& m, const std::string& query) {
  auto r = m.client().get(query);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json().size();
}

TEST(AssistantRules, EachMemberReadsOnlyTheirOwnAssistantRows) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const TestMember& ada = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& wes = org.byRole("worker");
  answerWith(org, ada, nullptr);
  pobitest::asSuperuser(
      "insert into public.assistant_reminders (org_id, user_id, text) values ($1, $2, 'Order bin bags')",
      {org.id, ada.id});

  // Seen by their owner first, so that the zeros for the others below mean hidden rows and not
  // missing ones.
  EXPECT_EQ(rows(ada, "assistant_conversations?select=id"), 1u);
  EXPECT_EQ(rows(ada, "assistant_messages?select=id"), 1u);
  EXPECT_EQ(rows(ada, "assistant_reminders?select=id"), 1u);
  for (const TestMember* other : {&max, &wes}) {
    EXPECT_EQ(rows(*other, "assistant_conversations?select=id"), 0u) << other->role;
    EXPECT_EQ(rows(*other, "assistant_messages?select=id"), 0u) << other->role;
    EXPECT_EQ(rows(*other, "assistant_reminders?select=id"), 0u) << other->role;
  }

  // Messages come only from the server function: the app cannot plant an answer with a proposal.
  const std::string conv = superuserValue("select id::text from public.assistant_conversations where user_id = $1", {ada.id});
  // The row names ada's own conversation, organisation and user, so the refusal is not about
  // touching someone else's data. The count afterwards still shows just the answer made above.
  auto planted = ada.client().post("assistant_messages", {{"conversation_id", conv}, {"org_id", org.id},
                                                          {"user_id", ada.id}, {"role", "assistant"},
                                                          {"proposal", {{"ok", true}, {"kind", "create_job"}}}});
  EXPECT_GE(planted.status, 400) << planted.body;
  EXPECT_EQ(superuserValue("select count(*)::text from public.assistant_messages where org_id = $1", {org.id}), "1");

  // A reminder or preference row is written as the caller's, whoever it names.
  ASSERT_EQ(max.client().post("assistant_reminders", {{"text", "Check keys"}, {"user_id", ada.id}}).status, 201);
  ASSERT_EQ(max.client().post("assistant_prefs", {{"briefing_on", true}, {"user_id", ada.id}}).status, 201);
  EXPECT_EQ(superuserValue("select user_id::text from public.assistant_reminders where text = 'Check keys' and org_id = $1",
                           {org.id}),
            max.id);
  EXPECT_EQ(superuserValue("select user_id::text from public.assistant_prefs where org_id = $1", {org.id}), max.id);

  // Memory notes: the office keeps them, marked as a person's; a worker neither reads nor adds.
  ASSERT_EQ(max.client().post("assistant_memory", {{"text", "  Key safe code is on the fridge  "},
                                                   {"source", "assistant"}, {"created_by", ada.id}}).status,
            201);
  EXPECT_EQ(superuserValue("select text || '|' || source || '|' || created_by::text from public.assistant_memory "
                           "where org_id = $1",
                           {org.id}),
            "Key safe code is on the fridge|person|" + max.id);
  // Unlike a reminder, a note written by the manager is visible to the admin as well.
  EXPECT_EQ(rows(ada, "assistant_memory?select=id"), 1u);
  EXPECT_EQ(rows(wes, "assistant_memory?select=id"), 0u);
  EXPECT_GE(wes.client().post("assistant_memory", {{"text", "A worker's note"}}).status, 400);
  EXPECT_EQ(superuserValue("select count(*)::text from public.assistant_memory where org_id = $1", {org.id}), "1");
}

TEST(AssistantRules, AProposalIsAppliedOnceByItsMemberWithTheirRightsCheckedAgain) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ada = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& bo = org.byRole("worker", 1);

  const std::string round = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, current_date, $3)",
      {org.id, ann.id});
  std::vector<std::string> flats, stops;
  for (const char* name : {"Rose 1", "Rose 2", "Rose 3"}) {
    // flats[i] and stops[i] belong together, and the sort order is the index: 0, 1 and 2 for "Rose
    // 1" to "Rose 3".
    flats.push_back(made("insert into public.flats (id, org_id, name) values ($1, $2, $3)", {org.id, name}));
    stops.push_back(made(
        "insert into public.assignment_flats (id, org_id, assignment_id, flat_id, sort_order) values ($1, $2, $3, $4, $5::int)",
        {org.id, round, flats.back(), std::to_string(stops.size())}));
  }
  const std::string elsewhere = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Far')", {other.id});
  // Builds a proposal in the shape it is stored in. The flat's name is just "x" because applying
  // goes by assignment_flat_id, as the successful reorder further down shows.
  auto reorder = [&](const std::vector<std::string>& order) {
    json after = json::array();
    for (const auto& s : order) after.push_back({{"assignment_flat_id", s}, {"flat", "x"}});
    return json{{"ok", true}, {"kind", "reorder_round"}, {"assignment_id", round}, {"after", after}};
  };
  // An empty handyman leaves the key out altogether, which stands for a job given to nobody yet.
  auto jobs = [&](const std::string& flat, const std::string& handyman) {
    json job{{"flat_id", flat}, {"work_date", "2030-05-02"}, {"note", "Fix the tap"}};
    if (!handyman.empty()) job["handyman_id"] = handyman;
    return json{{"ok", true}, {"kind", "create_jobs"}, {"jobs", json::array({job})}};
  };
  const auto orderNow = [&] {
    return superuserValue("select string_agg(id::text, ',' order by sort_order) from public.assignment_flats "
                          "where assignment_id = $1",
                          {round});
  };
  // Taken before any proposal is tried, as the measure for "nothing changed" after the refusals
  // and for the order restored at the end.
  const std::string before = orderNow();
  const std::string jobsBefore = superuserValue("select count(*)::text from public.maintenance_jobs where org_id = $1", {org.id});

  struct Case {
    const char* what;
    const TestMember* by;
    std::string message;
    const char* error;
  };
  // Each case has an answer of its own, so one refusal cannot influence the next. The worker owns
  // the answer she tries to apply, which leaves her role as the reason. "stale" covers content
  // that does not fit the data: a stop missing or unknown, a flat or a person from outside the
  // organisation.
  const std::vector<Case> refused = {
      {"another member's answer", &max, answerWith(org, ada, reorder({stops[2], stops[0], stops[1]})), "not_found"},
      {"a question, not an answer", &ada, answerWith(org, ada, reorder({stops[2], stops[0], stops[1]}), "user"),
       "not_found"},
      {"an answer without a proposal", &ada, answerWith(org, ada, nullptr), "not_found"},
      {"a proposal the assistant could not build", &ada, answerWith(org, ada, {{"ok", false}, {"kind", "reorder_round"}}),
       "not_found"},
      {"a worker", &ann, answerWith(org, ann, reorder({stops[2], stops[0], stops[1]})), "not_allowed"},
      {"a flat left out of the new order", &ada, answerWith(org, ada, reorder({stops[2], stops[0]})), "stale"},
      {"a flat of another round", &ada,
       answerWith(org, ada, reorder({stops[2], stops[0], superuserValue("select gen_random_uuid()::text")})), "stale"},
      {"a job at another organisation's flat", &ada, answerWith(org, ada, jobs(elsewhere, "")), "stale"},
      {"a job for someone outside the organisation", &ada, answerWith(org, ada, jobs(flats[0], other.admin().id)),
       "stale"},
      {"a kind it cannot carry out", &ada, answerWith(org, ada, {{"ok", true}, {"kind", "delete_everything"}}),
       "unknown"},
  };
  for (const Case& c : refused) {
    json r = applied(*c.by, c.message);
    // The default is true, so a reply without an "ok" field fails here and is not taken for a
    // refusal.
    EXPECT_EQ(r.value("ok", true), false) << c.what;
    EXPECT_EQ(r.value("error", ""), c.error) << c.what << ": " << r.dump();
  }
  EXPECT_EQ(orderNow(), before);
  EXPECT_EQ(superuserValue("select count(*)::text from public.maintenance_jobs where org_id = $1", {org.id}), jobsBefore);
  // The hourly limit further down is reached through rows in this table, so a refused attempt must
  // not leave one behind.
  EXPECT_EQ(superuserValue("select count(*)::text from public.assistant_actions where org_id = $1", {org.id}), "0");

  // A manager who lost the role since the answer was written may no longer apply it.
  const std::string demoted = answerWith(org, max, reorder({stops[2], stops[0], stops[1]}));
  pobitest::asSuperuser("update public.org_memberships set role = 'worker' where org_id = $1 and user_id = $2",
                        {org.id, max.id});
  EXPECT_EQ(applied(max, demoted).value("error", ""), "not_allowed");
  // Given back because max applies a job of his own further down.
  pobitest::asSuperuser("update public.org_memberships set role = 'manager' where org_id = $1 and user_id = $2",
                        {org.id, max.id});

  // Applied once: the round takes the new order, the answer is marked, a second apply is refused.
  const std::string good = answerWith(org, ada, reorder({stops[2], stops[0], stops[1]}));
  EXPECT_EQ(applied(ada, good), json({{"ok", true}}));
  // The third stop now comes first: "Rose 3", "Rose 1", "Rose 2".
  EXPECT_EQ(orderNow(), stops[2] + "," + stops[0] + "," + stops[1]);
  EXPECT_EQ(superuserValue("select proposal->>'applied' from public.assistant_messages where id = $1", {good}), "true");
  EXPECT_EQ(applied(ada, good).value("error", ""), "already_applied");
  EXPECT_EQ(orderNow(), stops[2] + "," + stops[0] + "," + stops[1]);

  // The same kind of job that was refused for an outsider goes through for bo, who belongs to the
  // organisation. The created job names max, who approved it, as its creator.
  const std::string job = answerWith(org, max, jobs(flats[1], bo.id));
  EXPECT_EQ(applied(max, job), json({{"ok", true}}));
  EXPECT_EQ(superuserValue("select handyman_id::text || '|' || work_date::text || '|' || admin_note || '|' || "
                           "created_by::text from public.maintenance_jobs where org_id = $1 and flat_id = $2",
                           {org.id, flats[1]}),
            bo.id + "|2030-05-02|Fix the tap|" + max.id);

  // Twenty changes in an hour are the most one member makes; older ones do not count.
  const std::string late = answerWith(org, ada, reorder({stops[0], stops[1], stops[2]}));
  // Adds $4 messages to the conversation of message $3 and one action for each, dated $5 before
  // now. That gives a member a history of changes without applying anything.
  const char* earlier =
      "with m as (insert into public.assistant_messages (conversation_id, org_id, user_id, role) "
      "select c.id, $1, $2, 'assistant' from public.assistant_conversations c "
      "cross join generate_series(1, $4::int) where c.id = (select conversation_id from public.assistant_messages "
      "where id = $3) returning id) "
      "insert into public.assistant_actions (org_id, user_id, message_id, kind, applied_at) "
      "select $1, $2, m.id, 'reorder_round', now() - $5::interval from m";
  pobitest::asSuperuser(earlier, {org.id, ada.id, late, "5", "61 minutes"});
  // These 19 and the reorder ada applied above make 20 within the hour, so the next one is too
  // many. The five from 61 minutes ago lie outside the hour, and max's job counts for max.
  pobitest::asSuperuser(earlier, {org.id, ada.id, late, "19", "10 minutes"});
  EXPECT_EQ(applied(ada, late).value("error", ""), "rate_limited");
  // Takes away exactly one of the 19. The conditions pass over the change ada has just made, which
  // is too recent, and the five older than an hour, whose removal would free no place. That leaves
  // 19, so one more fits.
  pobitest::asSuperuser("delete from public.assistant_actions where user_id = $1 and applied_at < now() - interval '5 minutes' "
                        "and id in (select id from public.assistant_actions where user_id = $1 "
                        "and applied_at < now() - interval '5 minutes' and applied_at > now() - interval '1 hour' limit 1)",
                        {ada.id});
  // The same answer that was refused a moment ago now goes through, so hitting the limit does not
  // use up a proposal.
  EXPECT_EQ(applied(ada, late), json({{"ok", true}}));
  EXPECT_EQ(orderNow(), before);
}

}  // namespace assistant_rules
