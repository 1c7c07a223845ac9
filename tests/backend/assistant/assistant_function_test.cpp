// The assistant's server function: the answer streamed piece by piece, tools that read as the caller,
// a proposal stored for approval, and the model's failures (cut off, silent, refusing, missing) told
// to the app as "host" with the question kept.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "tests/backend/assistant/fake_model.h"
#include "tests/backend/storage/test_gateway.h"

namespace assistant_function {

using nlohmann::json;
using pobitest::superuserValue;
using pobitest::TestMember;
namespace asio = boost::asio;

using namespace fakemodel;

// The event objects of the stream, in order.
std::vector<json> events(const pobitest::HttpResponse& r) {
  // Only lines that begin with "data: " count, and the six characters of that prefix are cut off
  // before parsing. A plain JSON refusal therefore gives an empty list, so callers check the list
  // or its types before they index into it. A data line that is not valid JSON throws and fails
  // the test.
  std::vector<json> out;
  std::istringstream lines(r.body);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("data: ", 0) == 0) out.push_back(json::parse(line.substr(6)));
  return out;
}
// An event without a type becomes an empty string instead of being dropped, so position n here is
// still event n of the stream.
std::vector<std::string> typesOf(const std::vector<json>& es) {
  std::vector<std::string> out;
  for (const auto& e : es) out.push_back(e.value("type", ""));
  return out;
}

// The model and the gateway are built once and shared by the suite. What keeps the tests apart is
// that each makes its own organisation and scripts its own replies.
class AssistantFunction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new FakeModel();
    gw_ = new storagetest::TestGateway();
  }
  static void TearDownTestSuite() {
    // Taken down in the reverse of the order they were built, so the gateway is gone before the
    // model it calls.
    delete gw_;
    delete model_;
  }
  void SetUp() override {
    // Set again before each test because two of them change the address: one removes it, another
    // points it at a dead port. The gateway is already running by now, so the tests rely on these
    // values being read when a question comes in, not at start-up.
    setenv("POBI_AI_URL", model_->url().c_str(), 1);
    setenv("POBI_AI_KEY", "sk-test-secret", 1);
    setenv("POBI_AI_MODEL", "test-model", 1);
    // A short limit keeps the silent-model case quick. A scripted pause has to be longer than
    // these 2 seconds to count as silence; that case uses 3500 ms.
    setenv("POBI_AI_IDLE_SECONDS", "2", 1);
  }
  // The default version is the one the function accepts as current, so it must move together with
  // the text members agree to. Passing another version records a consent that does not count.
  static void agree(const pobitest::TestOrg& org, const TestMember& m, const std::string& version = "2026-10-13") {
    pobitest::asSuperuser(
        "insert into public.policy_acceptances (org_id, user_id, doc, version) values ($1, $2, 'ai_assistant', $3)",
        {org.id, m.id, version});
  }
  // The response comes back with its whole body, so the tests can check the order of the events
  // but not when each one arrived.
  static pobitest::HttpResponse ask(const TestMember& m, const json& body) {
    return gw_->send("POST", "/functions/v1/ai-assistant",
                     storagetest::callerHeaders(m.token, {{"Content-Type", "application/json"}}), body.dump());
  }
  static std::string stored(const std::string& sql, const std::vector<std::string>& args) {
    return superuserValue(sql, args);
  }
  static FakeModel* model_;
  static storagetest::TestGateway* gw_;
};
FakeModel* AssistantFunction::model_ = nullptr;
storagetest::TestGateway* AssistantFunction::gw_ = nullptr;

TEST_F(AssistantFunction, RefusesBeforeAnythingLeavesForTheModel) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ada = org.admin();
  // Nothing below should use this reply. It is scripted so that a call that slipped through would
  // have an answer, and would show up in the request list checked at the end.
  model_->script({textReply({"never"})});

  struct Case {
    const char* what;
    const TestMember* by;
    json body;
    int status;
    const char* error;
  };
  // The worker has not consented either, yet the expected error is "role": the role is checked
  // before the consent. Both questions are valid, so the body cannot be the cause.
  const std::vector<Case> refused = {
      {"a worker", &org.byRole("worker"), {{"message", "Hi"}}, 403, "role"},
      {"no consent yet", &ada, {{"message", "Hi"}}, 403, "consent"},
  };
  for (const Case& c : refused) {
    auto r = ask(*c.by, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.json().value("error", ""), c.error) << c.what;
  }
  // Consent counts per organisation and per version of the text.
  agree(other, ada);
  // Two near misses stand side by side here: ada's consent under the other organisation with the
  // right version, and one under her own with an old version. Neither may open the door.
  agree(org, ada, "2020-01-01");
  EXPECT_EQ(ask(ada, {{"message", "Hi"}}).json().value("error", ""), "consent");
  // Needed for the cases below: without a valid consent they would all stop at 403 and never reach
  // the checks of the body.
  agree(org, ada);

  // Two spaces count as blank, and the number 4 is refused instead of being turned into text. The
  // conversation id is freshly drawn, so it matches no conversation of the caller and is answered
  // 404, not 403.
  const std::vector<Case> bad = {
      {"a blank question", &ada, {{"message", "  "}}, 400, "bad_request"},
      {"a number as the question", &ada, {{"message", 4}}, 400, "bad_request"},
      {"a question too long", &ada, {{"message", std::string(4001, 'x')}}, 400, "bad_request"},
      {"someone else's conversation", &ada,
       {{"message", "Hi"}, {"conversation_id", superuserValue("select gen_random_uuid()::text")}}, 404, "not_found"},
  };
  for (const Case& c : bad) {
    auto r = ask(*c.by, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.json().value("error", ""), c.error) << c.what;
  }
  // Without a model configured the service is one that cannot be reached.
  unsetenv("POBI_AI_URL");
  // The question itself is fine and consent is in place, so only the missing address is left to
  // refuse it. This is settled before the stream starts and so has a status of its own, whereas an
  // address that does not answer is told inside the stream.
  auto none = ask(ada, {{"message", "Hi"}});
  EXPECT_EQ(none.status, 503);
  EXPECT_EQ(none.json().value("error", ""), "host");
  EXPECT_EQ(none.json().value("detail", ""), "not_configured");
  EXPECT_TRUE(model_->requests().empty());
  // A refusal stores nothing, not even the question. That differs from a failure after the stream
  // has begun, which keeps it.
  EXPECT_EQ(stored("select count(*)::text from public.assistant_messages where org_id = $1", {org.id}), "0");
}

TEST_F(AssistantFunction, AnAnswerIsStreamedPieceByPieceAndKeptWithItsQuestion) {
  auto org = pobitest::makeOrg({"manager"});
  const TestMember& max = org.byRole("manager");
  agree(org, max);
  // One reply for each of the two questions, used in order. Each string is sent as a piece of its
  // own, so the first answer should give three deltas.
  model_->script({textReply({"Three ", "flats ", "today."}), textReply({"Still three."})});

  auto r = ask(max, {{"message", "How many flats today?"}});
  ASSERT_EQ(r.status, 200) << r.body;
  auto es = events(r);
  // This has to stop the test on a mismatch, because the lines below read es[0] to es[4] by
  // position.
  ASSERT_EQ(typesOf(es), (std::vector<std::string>{"meta", "delta", "delta", "delta", "done"}));
  EXPECT_EQ(es[1]["text"], "Three ");
  // The last event repeats the whole answer, the three pieces joined, so it can be compared with
  // what is stored.
  EXPECT_EQ(es[4]["text"], "Three flats today.");
  const std::string conv = es[0]["conversation_id"], msg = es[0]["message_id"];
  EXPECT_EQ(stored("select string_agg(role || ':' || content, '|' order by created_at) from public.assistant_messages "
                   "where conversation_id = $1",
                   {conv}),
            "user:How many flats today?|assistant:Three flats today.");
  // The id given in the very first event is that of the row the finished answer is stored under.
  EXPECT_EQ(stored("select count(*)::text from public.assistant_messages where id = $1", {msg}), "1");

  // The key and model go to the endpoint only; the next question carries the conversation so far.
  auto second = ask(max, {{"message", "And now?"}, {"conversation_id", conv}});
  EXPECT_EQ(events(second)[0]["conversation_id"], conv);
  auto sent = model_->requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["model"], "test-model");
  EXPECT_EQ(sent[0]["stream"], true);
  const json& history = sent[1]["messages"];
  // The first question, its answer and the new question make three, and at least one more message
  // is expected. The checks count from the end so that they do not depend on what stands in front.
  ASSERT_GE(history.size(), 4u);
  EXPECT_EQ(history[history.size() - 2]["content"], "Three flats today.");
  EXPECT_EQ(history.back()["content"], "And now?");
  // The caller's stream must never carry the key used towards the model.
  EXPECT_EQ(r.body.find("sk-test-secret"), std::string::npos);
}

TEST_F(AssistantFunction, AnAnswerArrivesWhicheverWayTheModelFramesItsBody) {
  auto org = pobitest::makeOrg({"admin"});
  const TestMember& ada = org.admin();
  agree(org, ada);
  // The end of the body is marked differently each time: by the close, by a byte count, or by the
  // last chunk. On a connection kept alive, a reader that waited for the close would run into the
  // idle limit and end in an error instead of "done".
  const struct {
    const char* what;
    Framing framing;
  } cases[] = {{"until the connection closes", Framing::untilClose},
               {"with a Content-Length, kept alive", Framing::contentLength},
               {"in chunks, kept alive", Framing::chunked}};
  for (const auto& c : cases) {
    model_->script({framedReply(c.framing, {"Two ", "rounds."})});
    auto r = ask(ada, {{"message", "How many rounds?"}});
    ASSERT_EQ(r.status, 200) << c.what << ": " << r.body;
    auto es = events(r);
    EXPECT_EQ(typesOf(es), (std::vector<std::string>{"meta", "delta", "delta", "done"})) << c.what << ": " << r.body;
    // The check above does not stop the test, and back() on an empty list is undefined.
    if (!es.empty()) EXPECT_EQ(es.back().value("text", ""), "Two rounds.") << c.what;
  }
}

TEST_F(AssistantFunction, ToolsReadAsTheCallerAndAProposalIsAppliedOnceAfterApproval) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin", "worker"});
  const TestMember& ada = org.admin();
  agree(org, ada);
  // superuserValue does not keep what it writes: rows are made with ids chosen first.
  auto made = [](const std::string& sql, std::vector<std::string> args) {
    // The new id is put in front as $1, so the caller's own values start at $2: for a flat, {o.id,
    // name} become $2 and $3.
    const std::string id = superuserValue("select gen_random_uuid()::text");
    args.insert(args.begin(), id);
    pobitest::asSuperuser(sql, args);
    return id;
  };
  // Gives the organisation's worker a round on 2030-03-04 and returns its id with the stop ids in
  // order. The sort order is the number of stops made so far, so "Rose 1" gets 0 and "Rose 2" gets
  // 1.
  auto round = [&](const pobitest::TestOrg& o, const std::vector<std::string>& flats) {
    const std::string id = made(
        "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, '2030-03-04', $3)",
        {o.id, o.byRole("worker").id});
    std::vector<std::string> stops;
    for (const auto& name : flats) {
      const std::string flat = made("insert into public.flats (id, org_id, name) values ($1, $2, $3)", {o.id, name});
      stops.push_back(made(
          "insert into public.assignment_flats (id, org_id, assignment_id, flat_id, sort_order) "
          "values ($1, $2, $3, $4, $5::int)",
          {o.id, id, flat, std::to_string(stops.size())}));
    }
    return std::make_pair(id, stops);
  };
  auto [mine, stops] = round(org, {"Rose 1", "Rose 2"});
  // The other organisation has a round on the same day, so a read that was not limited to the
  // caller's organisation would bring this name back.
  round(other, {"Secret Street 9"});

  // Three replies because the model is asked again after each tool result. They are scripted after
  // the rounds are made, since the proposal carries their ids.
  model_->script({
      Reply{{{0, kHead}, {0, chunk({{"content", "Let me look. "}})}, {0, toolCall("day_work", {{"day", "2030-03-04"}})}}},
      Reply{{{0, kHead}, {0, toolCall("propose_reorder_round", {{"assignment_id", mine}, {"order", {stops[1], stops[0]}}})}}},
      textReply({"Rose 2 first, then Rose 1."}),
  });
  auto r = ask(ada, {{"message", "Put Rose 2 first"}});
  auto es = events(r);
  // "Let me look. " goes out as a delta, and the reset takes it back once the model turns to a
  // tool. The second reply has no text, so there is no second reset.
  ASSERT_EQ(typesOf(es), (std::vector<std::string>{"meta", "delta", "reset", "tool", "tool", "delta", "done"})) << r.body;
  EXPECT_EQ(es[3]["name"], "day_work");
  EXPECT_EQ(es[4]["name"], "propose_reorder_round");

  // What the tool sent back to the model holds this organisation's round and nothing of the other.
  auto sent = model_->requests();
  // One request for each model turn. The last message of the second request, sent[1], is the
  // result of day_work. The exact count holds on a shared model only if script() also clears the
  // requests recorded earlier.
  ASSERT_EQ(sent.size(), 3u);
  const std::string toolResult = sent[1]["messages"].back()["content"];
  EXPECT_NE(toolResult.find("Rose 1"), std::string::npos);
  EXPECT_EQ(toolResult.find("Secret Street"), std::string::npos);

  const json& proposal = es[6]["proposal"];
  EXPECT_EQ(proposal["kind"], "reorder_round");
  EXPECT_EQ(proposal["after"][0]["flat"], "Rose 2");
  const std::string msg = es[0]["message_id"];
  EXPECT_EQ(stored("select proposal->>'kind' from public.assistant_messages where id = $1", {msg}), "reorder_round");
  // Nothing moves until the member approves; then once.
  EXPECT_EQ(stored("select sort_order::text from public.assignment_flats where id = $1", {stops[1]}), "1");
  // The approval goes straight to the database as the member and names only the message, so what
  // is carried out is the stored proposal and not something the app sends along.
  auto applied = ada.client().rpc("apply_assistant_action", {{"p_message", msg}});
  EXPECT_EQ(applied.json(), json({{"ok", true}}));
  EXPECT_EQ(stored("select sort_order::text from public.assignment_flats where id = $1", {stops[1]}), "0");
  EXPECT_EQ(ada.client().rpc("apply_assistant_action", {{"p_message", msg}}).json().value("error", ""),
            "already_applied");
}

TEST_F(AssistantFunction, JobsAreProposedFromWhatTheCallerSeesAndGuidesAreSearched) {
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ada = org.admin();
  // The second worker becomes the handyman; the first stays a plain worker for the last check of
  // the test.
  const TestMember& hal = org.byRole("worker", 1);
  agree(org, ada);
  pobitest::asSuperuser("update public.org_memberships set is_handyman = true where user_id = $1", {hal.id});
  auto made = [](const std::string& sql, std::vector<std::string> args) {
    const std::string id = superuserValue("select gen_random_uuid()::text");
    args.insert(args.begin(), id);
    pobitest::asSuperuser(sql, args);
    return id;
  };
  const std::string rose = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {org.id});
  const std::string far = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Far 1')", {other.id});
  // Both guide pages mention a boiler, so the same search would hit the second one too if it
  // reached beyond the organisation.
  made("insert into public.guide_pages (id, org_id, flat_id, body) values ($1, $2, $3, 'The boiler is in the hall cupboard.')",
       {org.id, rose});
  made("insert into public.guide_pages (id, org_id, body) values ($1, $2, 'Their boiler code is 999.')", {other.id});

  struct Case {
    const char* what;
    json jobs;
    const char* kind;  // none: no proposal
  };
  // Each refused case has one wrong field and is otherwise valid, so the missing proposal can be
  // put down to that field.
  const std::vector<Case> cases = {
      {"one job with its handyman and note",
       json::array({{{"flat_id", rose}, {"work_date", "2030-05-02"}, {"note", "Fix the tap"}, {"handyman_id", hal.id}}}),
       "create_job"},
      {"another organisation's flat", json::array({{{"flat_id", far}, {"work_date", "2030-05-02"}}}), nullptr},
      {"a day that is no day", json::array({{{"flat_id", rose}, {"work_date", "soon"}}}), nullptr},
      {"a handyman of another organisation",
       json::array({{{"flat_id", rose}, {"work_date", "2030-05-02"}, {"handyman_id", other.admin().id}}}), nullptr},
  };
  std::string proposed;
  for (const Case& c : cases) {
    model_->script({
        Reply{{{0, kHead}, {0, toolCall("search_guides", {{"query", "boiler"}})}}},
        Reply{{{0, kHead}, {0, toolCall("propose_create_jobs", {{"jobs", c.jobs}})}}},
        textReply({"Here is the job."}),
    });
    auto es = events(ask(ada, {{"message", "Book the tap repair"}}));
    ASSERT_FALSE(es.empty()) << c.what;
    // A proposal that could not be built does not break the answer: the stream still ends with
    // "done", only without a proposal.
    const json& done = es.back();
    ASSERT_EQ(done["type"], "done") << c.what;
    EXPECT_EQ(done.contains("proposal"), c.kind != nullptr) << c.what;
    if (c.kind) {
      // A list with a single job is given the kind "create_job", although the tool takes several.
      EXPECT_EQ(done["proposal"]["kind"], c.kind) << c.what;
      // The steps are what a person reads before approving: the ids sent by the model come back as
      // the flat's name and the handyman's full name, followed by the note.
      EXPECT_EQ(done["proposal"]["steps"],
                json::array({{{"label", "Rose 4"}, {"day", "2030-05-02"}, {"detail", hal.fullName + " · Fix the tap"}}}))
          << c.what;
      proposed = es[0]["message_id"];
    }
    // The guides' hits are the organisation's own.
    const std::string hits = model_->requests().at(1)["messages"].back()["content"];
    EXPECT_NE(hits.find("hall cupboard"), std::string::npos) << c.what;
    EXPECT_EQ(hits.find("999"), std::string::npos) << c.what;
  }
  EXPECT_EQ(stored("select count(*)::text from public.maintenance_jobs where org_id = $1", {org.id}), "0")
      << "nothing is made before approval";
  ASSERT_EQ(ada.client().rpc("apply_assistant_action", {{"p_message", proposed}}).json(), json({{"ok", true}}));
  EXPECT_EQ(stored("select flat_id::text || '|' || handyman_id::text || '|' || work_date::text || '|' || admin_note "
                   "from public.maintenance_jobs where org_id = $1",
                   {org.id}),
            rose + "|" + hal.id + "|2030-05-02|Fix the tap");
  // The search can also be called directly, outside the assistant, and there a worker is turned
  // away.
  EXPECT_EQ(org.byRole("worker").client().rpc("guide_search", {{"p_query", "boiler"}}).json(),
            json({{"error", "not_allowed"}}));
}

TEST_F(AssistantFunction, AModelThatFailsEndsTheAnswerWithHostAndKeepsTheQuestion) {
  auto org = pobitest::makeOrg({"admin"});
  const TestMember& ada = org.admin();
  agree(org, ada);
  struct Case {
    const char* what;
    Reply reply;
    std::vector<std::string> types;
  };
  // The first reply stops with no closing chunk, the second goes quiet for 3500 ms against a limit
  // of 2 seconds, and the third fails before any text, so it has no delta. Text already sent is
  // not taken back by a reset.
  const std::vector<Case> cases = {
      {"cut off mid-answer", Reply{{{0, kHead}, {0, chunk({{"content", "Half an "}})}}},
       {"meta", "delta", "error"}},
      {"silent past the time limit",
       Reply{{{0, kHead}, {0, chunk({{"content", "Wait"}})}, {3500, chunk(json::object(), "stop")}}},
       {"meta", "delta", "error"}},
      {"refusing the call", Reply{{{0, "HTTP/1.1 500 Oops\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"}}},
       {"meta", "error"}},
  };
  for (const Case& c : cases) {
    model_->script({c.reply});
    auto r = ask(ada, {{"message", c.what}});
    auto es = events(r);
    EXPECT_EQ(typesOf(es), c.types) << c.what << ": " << r.body;
    if (es.empty()) continue;
    EXPECT_EQ(es.back()["code"], "host") << c.what;
    // No conversation id is sent, so each case starts a conversation of its own with just two
    // rows. The coalesce matters: joining a null error would make the whole entry null, and
    // string_agg would skip the question.
    EXPECT_EQ(stored("select string_agg(role || ':' || coalesce(error, '-'), '|' order by created_at) "
                     "from public.assistant_messages where conversation_id = $1",
                     {es[0]["conversation_id"].get<std::string>()}),
              "user:-|assistant:host")
        << c.what;
  }
  // An endpoint nobody answers on.
  setenv("POBI_AI_URL", "http://127.0.0.1:1/v1", 1);
  // An address is configured here, so the stream has already opened with "meta" when the
  // connection fails, and the failure comes as an event instead of a 503.
  EXPECT_EQ(typesOf(events(ask(ada, {{"message", "Anyone there?"}}))), (std::vector<std::string>{"meta", "error"}));
}

}  // namespace assistant_function
