// The manager nudges Hannah about a flat she has not finished; Hannah's bell counts one, her inbox shows
// the reminder and its row opens the flat. Hannah flags an issue on a flat; Max's bell counts it the same way.
// Task rows the app does not word itself keep what the server wrote in English after Max's change to Arabic.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/notification_bell.h"
#include "platform/ui/navigator.h"
#include "tests/support/event_wait.h"
#include "tests/support/language_checks.h"
#include "tests/support/member_client.h"
#include "tests/support/stored_words.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace notifications_live {

using pobitest::run;
using pobitest::superuserValue;

// Runs the notification path against a live backend from both ends: rows are seeded as superuser,
// one member acts, and the other member's inbox is checked against what the server filed. Each
// test seeds first, then empties the organisation's notifications, then acts, so the expected
// counts cover just the news of that act. Where a test has a bell, it shares one provider
// container with the inbox, which is how opening a row brings the bell back to zero. Containers
// hold the signed-in client as a raw pointer and widgets read the container, so teardown goes
// widgets, container, client.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The member's inbox as the base of a phone-size navigator in `root`, shown.
app::NotificationInboxScreen* inboxOnPhone(QWidget* root, pobi::ProviderContainer& member) {
  // The returned pointer stays owned by the widget tree under `root`: callers delete `root` and
  // must not touch the inbox after that.
  auto* inbox = new app::NotificationInboxScreen(member);
  auto* nav = new pobi::Navigator(inbox, root);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  root->resize(390, 844);
  root->show();
  return inbox;
}

// Max's app over his own signed-in client.
std::unique_ptr<pobi::ProviderContainer> maxsApp(const pobitest::TestMember& max, pobi::BackendClient* client,
                                                 const std::string& orgId) {
  // The container borrows `client`, so the caller has to keep it alive longer, here by declaring
  // the client before the container. The profile is a fixed value instead of a fetched one, and
  // its id and org_id must be those of the signed-in member whose rows the server returns.
  return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(
                        QJsonObject{{"id", q(max.id)}, {"org_id", q(orgId)}, {"role", "manager"},
                                    {"full_name", "Max Field"}}))),
                    app::supabaseClientProvider.overrideWithValue(client)}});
}

// Follows one nudge from the manager's call to the worker's opened flat, then checks the read mark
// both in the app and in the stored row.
TEST(NotificationsLive, TheManagerNudgesHannahHerBellCountsOneAndTheRowOpensTheFlat) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  // The reminder's title carries this name, so it has to be in place before the nudge.
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {max.id});
  pobitest::asSuperuser("update public.org_memberships set is_housekeeper = true where user_id = $1", {hannah.id});
  // Ids are drawn from the database up front because the later inserts refer back to them: the
  // flat and the round both go into the row that joins them.
  const std::string flat = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  const std::string round = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                        "current_date, $3)",
                        {round, org.id, hannah.id});
  // This joining row, not the flat itself, is what the nudge names.
  const std::string place = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4)",
                        {place, org.id, round, flat});
  // Clears whatever the seeding may have filed, so that a count of one below can come from the
  // nudge alone.
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});

  auto maxClient = pobitest::signedIn(max);
  // The function takes a list of ids; a single one goes in as an array of one.
  const QJsonObject args{{"p_assignment_flat_ids", QJsonArray{q(place)}}};
  const pobi::PostgrestQuery nudge = maxClient->rpc(QStringLiteral("nudge_flats"), args);
  run(nudge.execute());

  auto hannahClient = pobitest::signedIn(hannah);
  // Declared after the client and before the bell, so it is destroyed after the bell that reads it
  // and before the client it points to.
  pobi::ProviderContainer asHannah(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(
                        QJsonObject{{"id", q(hannah.id)}, {"org_id", q(org.id)}, {"role", "worker"},
                                    {"full_name", "Hannah Reed"}}))),
                    app::supabaseClientProvider.overrideWithValue(hannahClient.get())}});
  app::NotificationBell bell(asHannah);
  bell.show();
  // The count arrives after a round trip to the server, so it is polled for up to 10 seconds
  // instead of being read once.
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 1; }, 10000));

  auto* root = new QWidget;
  auto* inbox = inboxOnPhone(root, asHannah);
  ASSERT_TRUE(pobitest::waitUntil([&] { return inbox->shownRows().size() == 1; }, 10000));
  // A copy, not a reference: the list it comes from is a temporary, and the row is still needed
  // after opening it has changed the inbox.
  const app::AppNotification row = inbox->shownRows().first();
  EXPECT_EQ(row.type, QStringLiteral("flat_nudged"));
  // Row widgets are named by notification id, so this finds the title of exactly this row.
  auto* title = inbox->findChild<app::StyledText*>(QStringLiteral("inbox-title-") + row.id);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Reminder from Max Field"));

  (void)inbox->openRow(row);
  ASSERT_TRUE(pobitest::waitUntil([&] { return root->findChild<app::AssignmentFlatScreen*>() != nullptr; }, 10000));
  // The bell sits outside `root` and gets no call from the inbox; it can drop to zero only through
  // the container they share.
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 0; }, 10000)) << "read once opened";
  // A null read_at would come back without a value to compare, so coalesce turns it into the text
  // '<unread>'; anything else means the server stored a time.
  EXPECT_NE(superuserValue("select coalesce(read_at::text, '<unread>') from public.notifications where id = $1",
                           {row.id.toStdString()}),
            "<unread>");
  // The screens under `root` read the container, so they go while it is still alive.
  delete root;
}

// Hannah flags a line of her flat and finishes it; Max's bell counts the issue and its row opens the flat.
TEST(NotificationsLive, HannahFlagsAnIssueOnAFlatMaxsBellCountsItAndTheRowOpensTheFlat) {
  // Hannah's side runs through her own client this time and Max is the one who receives, so both
  // names are set before anything is filed.
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {max.id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Hannah Reed' where id = $1", {hannah.id});
  pobitest::asSuperuser("update public.org_memberships set is_housekeeper = true where user_id = $1", {hannah.id});
  // Each call asks the database for a new id, so the four below differ.
  const auto id = [] { return superuserValue("select gen_random_uuid()"); };
  const std::string flat = id(), round = id(), place = id(), line = id();
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  // The work date is today in the organisation's zone, not in UTC: at 23:30 UTC, a zone one hour
  // ahead is already on the next date.
  pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                        "(now() at time zone public.hk_org_zone($2))::date, $3)",
                        {round, org.id, hannah.id});
  // A second flat keeps the round open, so the issue is the only news.
  pobitest::asSuperuser("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4), "
                        "(gen_random_uuid(), $2, $3, $4)",
                        {place, org.id, round, flat});
  // The line Hannah flags below; its id is kept so that the patch can address it.
  pobitest::asSuperuser("insert into public.assignment_checklist_items (id, org_id, assignment_flat_id, label) values "
                        "($1, $2, $3, 'Shower')",
                        {line, org.id, place});
  // A shift begun an hour ago with no end given, so Hannah is at work when she flags and finishes.
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at) values ($1, $2, now() - interval "
                        "'1 hour')",
                        {org.id, hannah.id});
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});

  // Both changes go out as Hannah, not as superuser, so the server treats them as a member's own
  // writes. The flag comes first, so the flat already has its issue when it is finished.
  auto flag = hannah.client().patch("assignment_checklist_items?id=eq." + line,
                                    {{"status", "issue"}, {"issue_note", "Drain blocked"}});
  // Stops here with the server's answer in the message; otherwise a refused write would show up
  // only as a bell that times out.
  ASSERT_LT(flag.status, 300) << flag.body;
  auto finish = hannah.client().patch("assignment_flats?id=eq." + place, {{"progress", "finished"}});
  ASSERT_LT(finish.status, 300) << finish.body;

  auto maxClient = pobitest::signedIn(max);
  const auto maxApp = maxsApp(max, maxClient.get(), org.id);
  pobi::ProviderContainer& asMax = *maxApp;
  app::NotificationBell bell(asMax);
  bell.show();
  // Two writes, one notification: the flag and the finish together have to count as one.
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 1; }, 10000));

  auto* root = new QWidget;
  auto* inbox = inboxOnPhone(root, asMax);
  ASSERT_TRUE(pobitest::waitUntil([&] { return inbox->shownRows().size() == 1; }, 10000));
  const app::AppNotification row = inbox->shownRows().first();
  EXPECT_EQ(row.type, QStringLiteral("housekeeping_flat_issue"));
  auto* title = inbox->findChild<app::StyledText*>(QStringLiteral("inbox-title-") + row.id);
  ASSERT_NE(title, nullptr);
  // The single row tells both facts, finished and in need of a look.
  EXPECT_EQ(title->text(), QStringLiteral("Flat finished — needs a look"));

  (void)inbox->openRow(row);
  ASSERT_TRUE(pobitest::waitUntil([&] { return root->findChild<app::AssignmentFlatScreen*>() != nullptr; }, 10000));
  // The read mark has to travel from the opened row to the bell, as it did for Hannah, now for a
  // manager.
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 0; }, 10000)) << "read once opened";
  delete root;
}

// Hannah finishes Max's task and another one of theirs is sent back with a note, while Max speaks
// English: the server words both rows in English. Max then changes the app to Arabic: his inbox
// follows, but these two rows show what the server stored, as they were written.
TEST(NotificationsLive, TaskRowsStoredInEnglishKeepTheirWordsAfterTheMembersChangeToArabic) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  // The language is set before any task is touched, because the server words a row when it files
  // it.
  pobitest::asSuperuser("update public.profiles set language = 'en' where id in ($1, $2)", {max.id, hannah.id});
  // Makes a task created by Max and already in progress. The first of `people` becomes its
  // assignee, and all of them get a row in task_assignees: {hannah, max} gives assignee Hannah and
  // two rows. `people` must not be empty, since front() is read unchecked.
  const auto task = [&](const char* title, const std::vector<std::string>& people) {
    const std::string id = superuserValue("select gen_random_uuid()");
    pobitest::asSuperuser("insert into public.tasks (id, org_id, title, created_by, assignee_id, status) "
                          "values ($1, $2, $3, $4, $5, 'in_progress')",
                          {id, org.id, title, max.id, people.front()});
    for (const std::string& who : people)
      pobitest::asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                            {id, who, org.id});
    return id;
  };
  // Hannah is alone on this task, so her part done is the whole task done and it goes to Max for
  // approval.
  const std::string keys = task("Check the keys", {hannah.id});
  // Max works on this one too, so its send-back reaches him.
  const std::string tap = task("Fix the tap", {hannah.id, max.id});
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});
  // Called as Hannah, since the function marks the part of whoever calls it.
  auto done = hannah.client().rpc("mark_task_part", {{"p_task_id", keys}, {"p_done", true}});
  ASSERT_LT(done.status, 300) << done.body;
  pobitest::asSuperuser("update public.tasks set status = 'follow_up', follow_up_note = 'Still drips' where id = $1", {tap});
  // Pins the stored words before any screen is involved, so a later mismatch points to the app and
  // not to the server. Sorting by type makes the joined text stable: "task_awaiting_approval"
  // comes before "task_follow_up". The follow-up's body is the task title and the note with a
  // middle dot between.
  ASSERT_EQ(superuserValue("select string_agg(type || ':' || title || ':' || body, ',' order by type) "
                           "from public.notifications where user_id = $1",
                           {max.id}),
            "task_awaiting_approval:Task changed:Check the keys,task_follow_up:Task changed:Fix the tap \u00B7 Still drips");

  auto maxClient = pobitest::signedIn(max);
  const auto maxApp = maxsApp(max, maxClient.get(), org.id);
  pobi::ProviderContainer& asMax = *maxApp;
  // The app's language as it was, for the tests after this one.
  const struct Kept {
    // Sharing ownership keeps the earlier texts alive while others are current.
    std::shared_ptr<const app::AppLocalizations> texts = app::AppLocalizations::current();
    // A destructor runs on a failed ASSERT too, which returns from the test early, so the language
    // is put back on that path as well.
    ~Kept() { app::AppLocalizations::setCurrent(texts); }
  } kept;
  // Swaps the texts first and sends the event second, so a widget that rebuilds on the event reads
  // the new language. sendEvent delivers at once and does not take ownership, which is why the
  // event can live on the stack.
  const auto speak = [](const char* language) {
    app::AppLocalizations::setCurrent(
        std::shared_ptr<const app::AppLocalizations>(app::lookupAppLocalizations(app::L10nLocale(language))));
    for (QWidget* top : QApplication::topLevelWidgets()) {
      QEvent changed(QEvent::LanguageChange);
      QCoreApplication::sendEvent(top, &changed);
    }
  };
  // Fixes the starting language, whatever the current one was before this test.
  speak("en");
  auto* root = new QWidget;
  auto* inbox = inboxOnPhone(root, asMax);
  // Both rows have to be on screen in English before the switch; otherwise they could be built in
  // Arabic from the start and the change would go untested.
  ASSERT_TRUE(pobitest::waitUntil([&] { return inbox->shownRows().size() == 2; }, 10000));
  speak("ar");
  // The day's heading above the rows is the app's own: once it reads in Arabic, the rows were made again.
  const auto arabicShown = [&] {
    // One Arabic letter anywhere is enough. The stored words hold none, and digits, spaces and the
    // middle dot belong to no single script, so they cannot answer true by mistake.
    for (const app::StyledText* text : inbox->findChildren<app::StyledText*>())
      for (const QChar c : text->text())
        if (c.script() == QChar::Script_Arabic) return true;
    return false;
  };
  ASSERT_TRUE(pobitest::waitUntil(arabicShown, 10000)) << "the inbox follows the change";
  // Each row is checked after the rebuild by its own id, so the order of the two does not matter.
  for (const app::AppNotification& row : inbox->shownRows()) {
    SCOPED_TRACE(row.type.toStdString());
    auto* title = inbox->findChild<app::StyledText*>(QStringLiteral("inbox-title-") + row.id);
    auto* body = inbox->findChild<app::StyledText*>(QStringLiteral("inbox-body-") + row.id);
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->text(), QStringLiteral("Task changed"));
    // With two rows expected, the type alone picks the body: the follow-up carries title and note,
    // the approval just the title.
    EXPECT_EQ(body->text(), row.type == QLatin1String("task_follow_up") ? QStringLiteral("Fix the tap \u00B7 Still drips")
                                                                         : QStringLiteral("Check the keys"));
  }
  // Nothing else of the rows stays in English; the shell makes the page itself again on a change of language.
  auto* rows = inbox->findChild<QWidget*>(QStringLiteral("inbox-scroll"));
  ASSERT_NE(rows, nullptr);
  const QSet<QString> stored = pobitest::storedWordsShownIn(root);
  // The stored words are about to be excused from the language check, so this first makes sure
  // that the kept title is among them.
  EXPECT_TRUE(stored.contains(QStringLiteral("Task changed")));
  const QStringList left = pobitest::textsLeftIn(rows, QStringLiteral("en"), QStringLiteral("ar"), stored);
  EXPECT_TRUE(left.isEmpty()) << "still in English: " << left.join(QStringLiteral(", ")).toStdString();
  delete root;
}

}  // namespace notifications_live
