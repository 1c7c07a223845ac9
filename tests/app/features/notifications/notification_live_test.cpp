// The manager nudges Hannah about a flat she has not finished; Hannah's bell counts one, her inbox shows
// the reminder and its row opens the flat. Hannah flags an issue on a flat; Max's bell counts it the same way.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/root/shells/notification_bell.h"
#include "platform/ui/navigator.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace notifications_live {

using pobitest::run;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The member's inbox as the base of a phone-size navigator in `root`, shown.
app::NotificationInboxScreen* inboxOnPhone(QWidget* root, pobi::ProviderContainer& member) {
  auto* inbox = new app::NotificationInboxScreen(member);
  auto* nav = new pobi::Navigator(inbox, root);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  root->resize(390, 844);
  root->show();
  return inbox;
}

TEST(NotificationsLive, TheManagerNudgesHannahHerBellCountsOneAndTheRowOpensTheFlat) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {max.id});
  pobitest::asSuperuser("update public.org_memberships set is_housekeeper = true where user_id = $1", {hannah.id});
  const std::string flat = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  const std::string round = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                        "current_date, $3)",
                        {round, org.id, hannah.id});
  const std::string place = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4)",
                        {place, org.id, round, flat});
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});

  auto maxClient = pobitest::signedIn(max);
  const QJsonObject args{{"p_assignment_flat_ids", QJsonArray{q(place)}}};
  const pobi::PostgrestQuery nudge = maxClient->rpc(QStringLiteral("nudge_flats"), args);
  run(nudge.execute());

  auto hannahClient = pobitest::signedIn(hannah);
  pobi::ProviderContainer asHannah(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(
                        QJsonObject{{"id", q(hannah.id)}, {"org_id", q(org.id)}, {"role", "worker"},
                                    {"full_name", "Hannah Reed"}}))),
                    app::supabaseClientProvider.overrideWithValue(hannahClient.get())}});
  app::NotificationBell bell(asHannah);
  bell.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 1; }, 10000));

  auto* root = new QWidget;
  auto* inbox = inboxOnPhone(root, asHannah);
  ASSERT_TRUE(pobitest::waitUntil([&] { return inbox->shownRows().size() == 1; }, 10000));
  const app::AppNotification row = inbox->shownRows().first();
  EXPECT_EQ(row.type, QStringLiteral("flat_nudged"));
  auto* title = inbox->findChild<app::StyledText*>(QStringLiteral("inbox-title-") + row.id);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Reminder from Max Field"));

  (void)inbox->openRow(row);
  ASSERT_TRUE(pobitest::waitUntil([&] { return root->findChild<app::AssignmentFlatScreen*>() != nullptr; }, 10000));
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 0; }, 10000)) << "read once opened";
  EXPECT_NE(superuserValue("select coalesce(read_at::text, '<unread>') from public.notifications where id = $1",
                           {row.id.toStdString()}),
            "<unread>");
  delete root;
}

// Hannah flags a line of her flat and finishes it; Max's bell counts the issue and its row opens the flat.
TEST(NotificationsLive, HannahFlagsAnIssueOnAFlatMaxsBellCountsItAndTheRowOpensTheFlat) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {max.id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Hannah Reed' where id = $1", {hannah.id});
  pobitest::asSuperuser("update public.org_memberships set is_housekeeper = true where user_id = $1", {hannah.id});
  const auto id = [] { return superuserValue("select gen_random_uuid()"); };
  const std::string flat = id(), round = id(), place = id(), line = id();
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                        "(now() at time zone public.hk_org_zone($2))::date, $3)",
                        {round, org.id, hannah.id});
  // A second flat keeps the round open, so the issue is the only news.
  pobitest::asSuperuser("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4), "
                        "(gen_random_uuid(), $2, $3, $4)",
                        {place, org.id, round, flat});
  pobitest::asSuperuser("insert into public.assignment_checklist_items (id, org_id, assignment_flat_id, label) values "
                        "($1, $2, $3, 'Shower')",
                        {line, org.id, place});
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at) values ($1, $2, now() - interval "
                        "'1 hour')",
                        {org.id, hannah.id});
  pobitest::asSuperuser("delete from public.notifications where org_id = $1", {org.id});

  auto flag = hannah.client().patch("assignment_checklist_items?id=eq." + line,
                                    {{"status", "issue"}, {"issue_note", "Drain blocked"}});
  ASSERT_LT(flag.status, 300) << flag.body;
  auto finish = hannah.client().patch("assignment_flats?id=eq." + place, {{"progress", "finished"}});
  ASSERT_LT(finish.status, 300) << finish.body;

  auto maxClient = pobitest::signedIn(max);
  pobi::ProviderContainer asMax(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(
                        QJsonObject{{"id", q(max.id)}, {"org_id", q(org.id)}, {"role", "manager"},
                                    {"full_name", "Max Field"}}))),
                    app::supabaseClientProvider.overrideWithValue(maxClient.get())}});
  app::NotificationBell bell(asMax);
  bell.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 1; }, 10000));

  auto* root = new QWidget;
  auto* inbox = inboxOnPhone(root, asMax);
  ASSERT_TRUE(pobitest::waitUntil([&] { return inbox->shownRows().size() == 1; }, 10000));
  const app::AppNotification row = inbox->shownRows().first();
  EXPECT_EQ(row.type, QStringLiteral("housekeeping_flat_issue"));
  auto* title = inbox->findChild<app::StyledText*>(QStringLiteral("inbox-title-") + row.id);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Flat finished — needs a look"));

  (void)inbox->openRow(row);
  ASSERT_TRUE(pobitest::waitUntil([&] { return root->findChild<app::AssignmentFlatScreen*>() != nullptr; }, 10000));
  ASSERT_TRUE(pobitest::waitUntil([&] { return bell.count() == 0; }, 10000)) << "read once opened";
  delete root;
}

}  // namespace notifications_live
