// The repository against the local backend: a question's failures arrive as one event with the
// server's code, and a stored proposal is approved once.
#include "app/features/assistant/data/assistant_repository.h"
#include "tests/support/member_client.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace assistant_live {

using pobitest::run;

// run returns once the question has finished, so `events` is complete when it is returned and the
// callback's reference to it stays valid. The question starts without a conversation.
QList<app::AssistantEvent> asked(const app::AssistantRepository& repo, const QString& message) {
  QList<app::AssistantEvent> events;
  run(repo.ask(message, std::nullopt, app::ReportContext{QDate(2030, 3, 4)},
               [&](const app::AssistantEvent& e) { events << e; }));
  return events;
}

TEST(AssistantLive, QuestionsFailWithOneCodeAndAProposalIsApprovedOnce) {
  // QCoreApplication keeps a reference to argc, so argc has to be a variable that outlives it.
  int argc = 0;
  QCoreApplication qapp(argc, nullptr);
  auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& max = org.byRole("manager");

  const auto& env = pobitest::backendEnv();
  pobi::AuthOptions options;
  // This client starts with an empty store in memory and is never signed in, which makes it the
  // signed-out case.
  options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
  pobi::BackendClient signedOut(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, options);
  struct Case {
    const char* what;
    pobi::BackendClient* client;
    const char* code;
  };
  auto maxClient = pobitest::signedIn(max);
  auto workerClient = pobitest::signedIn(org.byRole("worker"));
  // The order matters outside this list too: the manager's acceptance is stored only after the
  // loop, so "before consent" has to run while that row is absent.
  const std::vector<Case> cases = {
      {"signed out", &signedOut, "role"},
      {"a worker", workerClient.get(), "role"},
      {"before consent", maxClient.get(), "consent"},
  };
  for (const Case& c : cases) {
    const auto events = asked(app::AssistantRepository(c.client), QStringLiteral("Hi"));
    // Exactly one event means that no piece of text and no second failure came with it. The ASSERT
    // also protects the index below.
    ASSERT_EQ(events.size(), 1) << c.what;
    EXPECT_EQ(events[0], app::AssistantEvent(app::AssistantFailed{QString::fromLatin1(c.code)})) << c.what;
  }
  // This backend has no model: the service cannot be reached.
  pobitest::asSuperuser(
      "insert into public.policy_acceptances (org_id, user_id, doc, version) values ($1, $2, 'ai_assistant', '2026-10-13')",
      {org.id, max.id});
  // The role and the consent now pass, so the question gets as far as the model, and the failure
  // changes from "consent" to "host".
  const app::AssistantRepository repo(maxClient.get());
  EXPECT_EQ(asked(repo, QStringLiteral("Hi")), QList<app::AssistantEvent>({app::AssistantFailed{QStringLiteral("host")}}));

  // The ids are drawn beforehand because the message refers to the conversation, and the test
  // approves the message by its id.
  const std::string conv = pobitest::superuserValue("select gen_random_uuid()::text");
  const std::string msg = pobitest::superuserValue("select gen_random_uuid()::text");
  pobitest::asSuperuser("insert into public.assistant_conversations (id, org_id, user_id) values ($1, $2, $3)",
                        {conv, org.id, max.id});
  pobitest::asSuperuser(
      "insert into public.assistant_messages (id, conversation_id, org_id, user_id, role, proposal) "
      "values ($1, $2, $3, $4, 'assistant', '{\"ok\": true, \"kind\": \"create_jobs\", \"jobs\": []}')",
      {msg, conv, org.id, max.id});
  const QString id = QString::fromStdString(msg);
  // A proposal with an empty list of jobs has nothing left to apply and answers "stale". That does
  // not use it up: the same message is filled in and approved below.
  EXPECT_EQ(run(repo.applyAction(id)).value(QStringLiteral("error")).toString(), QStringLiteral("stale"));
  // The proposal needs a real flat. The update after this picks it with a subselect by
  // organisation, which works as long as the organisation has just one.
  pobitest::asSuperuser("insert into public.flats (org_id, name) values ($1, 'Rose 4')", {org.id});
  pobitest::asSuperuser("update public.assistant_messages set proposal = jsonb_build_object('ok', true, 'kind', "
                        "'create_jobs', 'jobs', jsonb_build_array(jsonb_build_object('flat_id', "
                        "(select id from public.flats where org_id = $2), 'work_date', '2030-03-04'))) where id = $1",
                        {msg, org.id});
  EXPECT_EQ(run(repo.applyAction(id)), QJsonObject({{QStringLiteral("ok"), true}}));
  // The same id a second time is turned down, so a repeated press cannot create the job twice.
  EXPECT_EQ(run(repo.applyAction(id)).value(QStringLiteral("error")).toString(), QStringLiteral("already_applied"));
}

}  // namespace assistant_live
