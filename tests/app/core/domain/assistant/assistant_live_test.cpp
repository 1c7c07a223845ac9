// The repository against the local backend: a question's failures arrive as one event with the
// server's code, and a stored proposal is approved once.
#include "app/core/domain/assistant/data/assistant_repository.h"
#include "tests/support/member_client.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace assistant_live {

using pobitest::run;

// Each test makes an organisation, signs in the members it needs and works through
// AssistantRepository, while rows that have to exist beforehand are written as superuser, past the
// row rules. Reads by other members then show where those rules draw the line. The helper here
// gathers the events of one question: the callback fills a local list by reference, which holds
// because run returns after the task has ended. The list is therefore complete, and a test can
// check the exact number of events.
QList<app::AssistantEvent> asked(const app::AssistantRepository& repo, const QString& message) {
  QList<app::AssistantEvent> events;
  run(repo.ask(message, std::nullopt, app::ReportContext{QDate(2030, 3, 4)},
               [&](const app::AssistantEvent& e) { events << e; }));
  return events;
}

TEST(AssistantLive, QuestionsFailWithOneCodeAndAProposalIsApprovedOnce) {
  // QCoreApplication keeps a reference to argc, so the variable has to outlive it. The application
  // is also made before the clients, which are then destroyed first.
  int argc = 0;
  QCoreApplication qapp(argc, nullptr);
  auto org = pobitest::makeOrg({"manager", "worker"});
  const auto& max = org.byRole("manager");

  const auto& env = pobitest::backendEnv();
  pobi::AuthOptions options;
  // This client gets a fresh session store in memory and nobody signs in on it, so its question
  // goes out without a member.
  options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
  pobi::BackendClient signedOut(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, options);
  struct Case {
    const char* what;
    pobi::BackendClient* client;
    const char* code;
  };
  auto maxClient = pobitest::signedIn(max);
  auto workerClient = pobitest::signedIn(org.byRole("worker"));
  // The manager's case relies on there being no acceptance yet, so this table has to run before
  // the insert below. The workers' code is "role" although they have not consented either, so the
  // role is what they hear about first.
  const std::vector<Case> cases = {
      {"signed out", &signedOut, "role"},
      {"a worker", workerClient.get(), "role"},
      {"before consent", maxClient.get(), "consent"},
  };
  for (const Case& c : cases) {
    const auto events = asked(app::AssistantRepository(c.client), QStringLiteral("Hi"));
    ASSERT_EQ(events.size(), 1) << c.what;
    EXPECT_EQ(events[0], app::AssistantEvent(app::AssistantFailed{QString::fromLatin1(c.code)})) << c.what;
  }
  // This backend has no model: the service cannot be reached, and the app is told there is none.
  pobitest::asSuperuser(
      "insert into public.policy_acceptances (org_id, user_id, doc, version) values ($1, $2, 'ai_assistant', '2026-10-13')",
      {org.id, max.id});
  // The client is the same one that was told "consent" above; the new acceptance row alone moves
  // the answer on to the next obstacle.
  const app::AssistantRepository repo(maxClient.get());
  EXPECT_EQ(asked(repo, QStringLiteral("Hi")), QList<app::AssistantEvent>({app::AssistantFailed{QStringLiteral("not_configured")}}));

  // The ids are drawn in advance because the message row refers to the conversation, and the
  // approvals below need the message's id.
  const std::string conv = pobitest::superuserValue("select gen_random_uuid()::text");
  const std::string msg = pobitest::superuserValue("select gen_random_uuid()::text");
  pobitest::asSuperuser("insert into public.assistant_conversations (id, org_id, user_id) values ($1, $2, $3)",
                        {conv, org.id, max.id});
  // The proposal is ok but its list of jobs is empty, which is what makes the first approval fail.
  pobitest::asSuperuser(
      "insert into public.assistant_messages (id, conversation_id, org_id, user_id, role, proposal) "
      "values ($1, $2, $3, $4, 'assistant', '{\"ok\": true, \"kind\": \"create_jobs\", \"jobs\": []}')",
      {msg, conv, org.id, max.id});
  const QString id = QString::fromStdString(msg);
  // The refusal comes back as an object with an error and is not thrown. It also does not use the
  // proposal up, since the same message is approved below.
  EXPECT_EQ(run(repo.applyAction(id)).value(QStringLiteral("error")).toString(), QStringLiteral("stale"));
  pobitest::asSuperuser("insert into public.flats (org_id, name) values ($1, 'Rose 4')", {org.id});
  // The same message now gets one job for the organisation's one flat. The id is looked up in the
  // statement because the insert above did not return it.
  pobitest::asSuperuser("update public.assistant_messages set proposal = jsonb_build_object('ok', true, 'kind', "
                        "'create_jobs', 'jobs', jsonb_build_array(jsonb_build_object('flat_id', "
                        "(select id from public.flats where org_id = $2), 'work_date', '2030-03-04'))) where id = $1",
                        {msg, org.id});
  // Success is compared as a whole object, so an extra member in the reply would fail here.
  EXPECT_EQ(run(repo.applyAction(id)), QJsonObject({{QStringLiteral("ok"), true}}));
  // A second approval has a code of its own, so the caller can tell it from a proposal that has
  // gone stale.
  EXPECT_EQ(run(repo.applyAction(id)).value(QStringLiteral("error")).toString(), QStringLiteral("already_applied"));
}

}  // namespace assistant_live

namespace assistant_live {

// The reads through the member's own row rules, and the writes the assistant's sheets make.
TEST(AssistantLive, ReadsAndWritesKeepToTheMembersOwnRows) {
  int argc = 0;
  QCoreApplication qapp(argc, nullptr);
  auto org = pobitest::makeOrg({"manager", "manager", "worker"});
  // Two members share the manager role here, so they are taken by their place in the list.
  const auto& max = org.members.at(0);
  const auto& other = org.members.at(1);
  auto maxClient = pobitest::signedIn(max);
  const app::AssistantRepository repo(maxClient.get());

  // 250 messages: the oldest 200, oldest first; another manager's conversation is not listed.
  const std::string conv = pobitest::superuserValue("select gen_random_uuid()::text");
  // Both conversations belong to the same organisation, so finding one below shows that the rule
  // goes by member and not by organisation.
  pobitest::asSuperuser("insert into public.assistant_conversations (id, org_id, user_id, updated_at) values "
                        "($1, $2, $3, now()), (gen_random_uuid(), $2, $4, now())",
                        {conv, org.id, max.id, other.id});
  // The number in the content follows the time: q1 is 249 seconds old and q250 is from now. The
  // order can therefore be checked by content alone.
  pobitest::asSuperuser("insert into public.assistant_messages (conversation_id, org_id, user_id, role, content, "
                        "created_at) select $1, $2, $3, 'user', 'q' || n, now() - (250 - n) * interval '1 second' "
                        "from generate_series(1, 250) n",
                        {conv, org.id, max.id});
  const auto conversations = run(repo.conversations());
  ASSERT_EQ(conversations.size(), 1);
  EXPECT_EQ(conversations[0].id, QString::fromStdString(conv));
  const auto messages = run(repo.messages(QString::fromStdString(conv)));
  // The limit leaves out q201 to q250.
  ASSERT_EQ(messages.size(), 200);
  EXPECT_EQ(messages.first().content, "q1");
  EXPECT_EQ(messages.last().content, "q200");

  // A member without preferences reads the defaults; saving twice keeps one row.
  EXPECT_EQ(run(repo.prefs()), app::AssistantPrefs{});
  const QString orgId = QString::fromStdString(org.id);
  const QString maxId = QString::fromStdString(max.id);
  // The arguments are briefing on, its hour and its minute; what is not given keeps its default,
  // so the alerts stay off at 14:00.
  run(repo.savePrefs(app::AssistantPrefs{}.copyWith(true, 7, 30), orgId, maxId));
  // This save meets the row of the first one and has to replace its values. Alerts go on at 15,
  // and their minute keeps the default 0.
  run(repo.savePrefs(app::AssistantPrefs{}.copyWith(true, 7, 30, true, 15), orgId, maxId));
  EXPECT_EQ(run(repo.prefs()), (app::AssistantPrefs{true, 7, 30, true, 15, 0}));

  // Reminders: stored with their days, listed earliest first, removed.
  const app::AssistantReminder late{{}, QStringLiteral("Late"), 21, 0, std::nullopt, true};
  // This one is stored second but is due first, 06:05 against 21:00, so the order read back cannot
  // come from the order of adding.
  const app::AssistantReminder early{{}, QStringLiteral("Early"), 6, 5, QList<int>{1, 7}, true};
  // The reminder was built with an empty id; the returned one carries the id that the delete
  // needs.
  const auto stored = run(repo.addReminder(late, orgId, maxId));
  (void)run(repo.addReminder(early, orgId, maxId));
  const auto reminders = run(repo.reminders());
  ASSERT_EQ(reminders.size(), 2);
  EXPECT_EQ(reminders[0].text, "Early");
  EXPECT_EQ(reminders[0].weekdays, QList<int>({1, 7}));
  // A reminder without days comes back without them, not with an empty list.
  EXPECT_EQ(reminders[1].weekdays, std::nullopt);
  run(repo.deleteReminder(stored.id));
  EXPECT_EQ(run(repo.reminders()).size(), 1);

  // Memory notes carry their flat's and author's names; a worker reads none.
  const auto note = run(repo.addMemory(QStringLiteral("  Keys in the blue box "), orgId, maxId));
  // The text is trimmed on the way in, and the new note already carries its author's name.
  EXPECT_EQ(note.text, "Keys in the blue box");
  EXPECT_EQ(note.authorName, QString::fromStdString(max.fullName));
  pobitest::asSuperuser("insert into public.flats (org_id, name) values ($1, 'Rose 4')", {org.id});
  pobitest::asSuperuser("update public.assistant_memory set flat_id = (select id from public.flats where org_id = $1)",
                        {org.id});
  // The note was added without a flat, so the name has to be looked up when reading. With value(0)
  // an empty list gives a default note and a failed check instead of an access past the end.
  EXPECT_EQ(run(repo.memory()).value(0).flatName, QStringLiteral("Rose 4"));
  auto workerClient = pobitest::signedIn(org.byRole("worker"));
  // The note exists at this point, so the empty list comes from the worker's rights and not from
  // an empty table.
  EXPECT_TRUE(run(app::AssistantRepository(workerClient.get()).memory()).isEmpty());
  run(repo.updateMemory(note.id, QStringLiteral("Keys at the desk")));
  EXPECT_EQ(run(repo.memory()).value(0).text, "Keys at the desk");
  run(repo.deleteMemory(note.id));
  EXPECT_TRUE(run(repo.memory()).isEmpty());

  // The conversation still has its 250 messages, and they must not stand in the way of removing
  // it.
  run(repo.deleteConversation(QString::fromStdString(conv)));
  EXPECT_TRUE(run(repo.conversations()).isEmpty());
}

}  // namespace assistant_live

namespace assistant_live {

// An admin's guide through the repository: page, links and files written and read back by flat.
TEST(AssistantLive, AGuideIsWrittenAndReadBackByFlat) {
  int argc = 0;
  QCoreApplication qapp(argc, nullptr);
  auto org = pobitest::makeOrg({"admin", "manager"});
  const QString orgId = QString::fromStdString(org.id);
  const QString adminId = QString::fromStdString(org.admin().id);
  // The flat's id is made first because the storage paths checked below contain it.
  const std::string flat = pobitest::superuserValue("select gen_random_uuid()::text");
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  const QString flatId = QString::fromStdString(flat);
  auto adminClient = pobitest::signedIn(org.admin());
  const app::AssistantRepository repo(adminClient.get());

  run(repo.saveGuidePage(QStringLiteral("Boiler in the hall"), flatId, orgId, adminId));
  run(repo.saveGuidePage(QStringLiteral("Boiler in the hall cupboard"), flatId, orgId, adminId));
  // The reading is by flat, and the second save's text has to be the one found.
  EXPECT_EQ(run(repo.guidePage(flatId))->body, "Boiler in the hall cupboard") << "the page is updated, not added";
  // No flat stands for the organisation's own guide, here and in the link and file calls below.
  EXPECT_FALSE(run(repo.guidePage(std::nullopt))) << "the organisation's page is another";

  const app::GuideLink link =
      run(repo.addGuideLink(flatId, orgId, QStringLiteral(" Manual "), QStringLiteral("https://example.com/m")));
  // The title was sent with spaces around it.
  EXPECT_EQ(link.title, QStringLiteral("Manual"));
  EXPECT_TRUE(run(repo.guideLinks(std::nullopt)).isEmpty()) << "the organisation guide lists only its own links";
  EXPECT_EQ(run(repo.guideLinks(flatId)).size(), 1);

  // A document the server cannot read stays in the guide, marked so; a photo is never sent to it.
  const app::GuideFile doc = run(repo.uploadGuideFile(QByteArray("%PDF-1.4 broken"), flatId,
                                                      QStringLiteral("application/pdf"), QStringLiteral("boiler manual.pdf"),
                                                      QStringLiteral(" Boiler "), orgId));
  // The upload succeeds as a call even though the document cannot be read; the outcome is in the
  // status, so a caller has to look at it.
  EXPECT_EQ(doc.status, app::GuideFileStatus::unreadable);
  EXPECT_EQ(doc.note, QStringLiteral("Boiler"));
  // The path starts with the organisation and the flat. Its end keeps the file's name with the
  // space replaced: "boiler manual.pdf" gives "-boiler_manual.pdf".
  EXPECT_TRUE(doc.storagePath.startsWith(orgId + "/" + flatId + "/")) << doc.storagePath.toStdString();
  EXPECT_TRUE(doc.storagePath.endsWith(QStringLiteral("-boiler_manual.pdf"))) << doc.storagePath.toStdString();
  const app::GuideFile photo = run(repo.uploadGuideMedia(QByteArray("jpeg"), std::nullopt, QStringLiteral("image/jpeg"),
                                                         QStringLiteral("hall.jpg"), std::nullopt, orgId));
  EXPECT_EQ(photo.status, app::GuideFileStatus::ready) << "a photo has nothing to read";
  // Without a flat the second part of the path is the word "org".
  EXPECT_TRUE(photo.storagePath.startsWith(orgId + "/org/"));
  // The status was stored with the file, not just handed back by the upload.
  EXPECT_EQ(run(repo.guideFiles(flatId)).value(0).status, app::GuideFileStatus::unreadable);
  EXPECT_FALSE(run(repo.guideFileUrl(photo.storagePath)).isEmpty());

  const QList<app::GuideFlat> flats = run(repo.guideFlats());
  // The flat counts one link and one file. The photo went to the organisation's guide, so it does
  // not make the files two.
  EXPECT_EQ(flats, (QList<app::GuideFlat>{{flatId, QStringLiteral("Rose 4"), true, 1, 1}}));

  // A manager reads it all but changes nothing: the writes that ask rows back say so.
  auto managerClient = pobitest::signedIn(org.byRole("manager"));
  const app::AssistantRepository managerRepo(managerClient.get());
  // The manager sees the photo the admin uploaded, so the refusals below concern writing and not
  // reading.
  EXPECT_EQ(run(managerRepo.guideFiles(std::nullopt)).size(), 1);
  // The check asks for a failure of any type, so it does not tie the test to one exception.
  EXPECT_ANY_THROW(run(managerRepo.setGuideFileNote(doc.id, QStringLiteral("Mine"))));
  EXPECT_ANY_THROW(run(managerRepo.deleteGuideLink(link.id)));

  // A note of blanks clears the old "Boiler" and is read back as no note.
  run(repo.setGuideFileNote(doc.id, QStringLiteral("  ")));
  EXPECT_FALSE(run(repo.guideFiles(flatId)).value(0).note);
  run(repo.deleteGuideLink(link.id));
  // The whole record is passed here, not just an id as for the link; it carries the storage path
  // as well.
  run(repo.deleteGuideFile(doc));
  EXPECT_TRUE(run(repo.guideFiles(flatId)).isEmpty());
  // The count falls from 1 to 0, so the flat list follows the removal.
  EXPECT_EQ(run(repo.guideFlats()).value(0).files, 0);
}

}  // namespace assistant_live
