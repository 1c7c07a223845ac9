// A member removed for good leaves every open pay view at once, against the local backend: the admin
// who removed her from her profile finds the Timesheets behind it without her row, with totals that
// are the rows' sum and an export that holds nothing of hers, on the week shown and on the weeks
// next to it, and the week board behind it without her coming plans; another admin's open Timesheets
// drop her through the organisation's live feed.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/money/money.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/timesheets/ui/admin_workers_screen.h"
#include "app/features/timesheets/ui/payroll_export_row.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/member_client.h"
#include "tests/support/pdf_text.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace person_removal_live {

using namespace app;
using pobi::test::pumpUntil;

QString q(const std::string& s) { return QString::fromStdString(s); }

// An office member signed in on a device of her own; her exports are kept here, not written out.
struct Office {
  explicit Office(const pobitest::TestMember& m, bool liveFeed) : client(pobitest::signedIn(m)) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      payroll_share::payrollShareProvider.overrideWithValue(payroll_share::SharePdf(
                          [this](QWidget*, QByteArray bytes, QString) -> QCoro::Task<void> {
                            exported = bytes;
                            co_return;
                          }))}});
    (void)pobitest::run(container->future(profileProvider), 20'000);
    if (liveFeed) feed = container->listen(orgLiveWatchdogProvider, [] {});
  }
  ~Office() {
    feed = {};
    container->dispose();
  }

  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> container;
  pobi::Subscription feed;
  QByteArray exported;
};

// The week of 5 January 2026: Wendy worked 11:30 at £12 an hour, Colin 6:00 at £15, each with only
// the rate on her profile and her clocked shifts, as a worker the office never edited has.
struct Team {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "admin", "worker", "worker"});
  const pobitest::TestMember& wendy = org.byRole("worker");
  const pobitest::TestMember& colin = org.byRole("worker", 1);
  const QDate monday{2026, 1, 5};
  const QDate sunday{2026, 1, 11};
  // Everyone but Wendy: Colin and the two admins.
  QStringList rest() const { return {q(colin.id), q(org.members[0].id), q(org.members[1].id)}; }

  Team() {
    pobitest::asSuperuser("update public.profiles set full_name = 'Wendy Vale', hourly_rate = 12, pay_basis = 'hourly' "
                          "where id = $1",
                          {wendy.id});
    pobitest::asSuperuser("update public.profiles set full_name = 'Colin Marsh', hourly_rate = 15, pay_basis = 'hourly' "
                          "where id = $1",
                          {colin.id});
    for (const auto& [who, in, out] : std::vector<std::tuple<std::string, const char*, const char*>>{
             {wendy.id, "2026-01-06T09:00:00Z", "2026-01-06T17:00:00Z"},
             {wendy.id, "2026-01-08T09:00:00Z", "2026-01-08T12:30:00Z"},
             {colin.id, "2026-01-07T10:00:00Z", "2026-01-07T16:00:00Z"}})
      pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                            "values ($1, $2, $3, $4, 'completed')",
                            {org.id, who, in, out});
  }
};

QString textOf(QWidget* root, const QString& key) {
  auto* text = root->findChild<StyledText*>(key);
  return text ? text->text() : QString();
}

QStringList idsOf(const QList<WorkerPeriodTotal>& rows) {
  QStringList out;
  for (const WorkerPeriodTotal& r : rows) out << r.profile.id();
  return out;
}

// The totals as the card shows them, and as the rows add up.
struct Totals {
  QString hours, money;
  bool operator==(const Totals&) const = default;
};
void PrintTo(const Totals& t, std::ostream* os) { *os << t.hours.toStdString() << " " << t.money.toStdString(); }
Totals shownTotals(AdminWorkersScreen* screen) {
  return {textOf(screen, QStringLiteral("period-total-hours")), textOf(screen, QStringLiteral("period-total-money"))};
}
Totals rowsSum(AdminWorkersScreen* screen) {
  qint64 minutes = 0, pence = 0;
  for (const WorkerPeriodTotal& r : screen->shownRows()) minutes += r.minutes, pence += r.payPence.value_or(0);
  return {formatMinutesClock(minutes), moneyIn(AppLocalizations::of(), pence)};
}

// The Timesheets as a shell shows them, on the given week.
AdminWorkersScreen* openTimesheets(sheettest::Window& window, Office& office, const Team& team) {
  ProvidersOf::setScope(&window.window, office.container.get());
  auto* screen = new AdminWorkersScreen(*office.container);
  auto* l = new QVBoxLayout(window.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(screen);
  screen->setRange(team.monday, team.sunday);
  return screen;
}

// Whether the rows shown, loaded, are these people's.
bool showsOnly(AdminWorkersScreen* screen, const QStringList& ids) {
  QStringList shown = idsOf(screen->shownRows());
  QStringList wanted = ids;
  shown.sort();
  wanted.sort();
  return shown == wanted;
}

void press(QWidget* w) {
  ASSERT_NE(w, nullptr);
  auto* target = qobject_cast<PressFeedback*>(w);
  if (!target) target = w->findChild<PressFeedback*>();
  ASSERT_NE(target, nullptr);
  target->activate();
}

// The view with the key once it shows, the routes' motion run to its end.
QWidget* shownIn(sheettest::Window& window, const char* key) {
  QWidget* found = nullptr;
  pumpUntil([&] {
    sheettest::finishMotion(window.nav);
    for (QWidget* w : window.window.findChildren<QWidget*>(QString::fromLatin1(key)))
      if (w->isVisible()) found = w;
    return found != nullptr;
  }, 20'000);
  return found;
}

// Opens Wendy's profile over the window and removes her for good from its menu, as the admin does.
void removeWendyFromHerProfile(sheettest::Window& window, Office& office, const Team& team) {
  (void)window.nav->pushPage(new PersonProfileScreen(*office.container, q(team.wendy.id)));
  press(shownIn(window, "profile-menu"));
  press(shownIn(window, "profile-menu-delete"));
  sheettest::tap(shownIn(window, "delete-person-delete"));
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(window.nav);
    return window.nav->depth() == 0;
  }, 20'000)) << "her profile closes itself";
}

// Removing her permanently from her profile, with the Timesheets open underneath: no reopening, and
// the week shown, the weeks beside it and the export all go without her.
TEST(PersonRemovalLive, TheTimesheetsUnderHerProfileLoseHerRowTotalsAndExportOnceSheIsRemoved) {
  Team team;
  Office office(team.org.admin(), /*liveFeed=*/false);
  sheettest::Window window(1280, 800);
  AdminWorkersScreen* screen = openTimesheets(window, office, team);
  ASSERT_TRUE(pumpUntil([&] { return idsOf(screen->shownRows()).contains(q(team.wendy.id)); }, 20'000));
  EXPECT_EQ(shownTotals(screen), (Totals{QStringLiteral("17:30"), QStringLiteral("£228.00")}));
  // The weeks beside it are read once and kept.
  for (const QDate& monday : {team.monday.addDays(7), team.monday.addDays(-7), team.monday}) {
    screen->setRange(monday, monday.addDays(6));
    ASSERT_TRUE(pumpUntil([&] { return shownTotals(screen).hours.contains(QLatin1Char(':')); }, 20'000));
  }

  removeWendyFromHerProfile(window, office, team);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(pobitest::superuserValue("select count(*) from public.shifts where worker_id = $1", {team.wendy.id}), "0");

  // Back on the Timesheets, never opened again.
  for (const QDate& monday : {team.monday, team.monday.addDays(7), team.monday}) {
    SCOPED_TRACE(monday.toString(Qt::ISODate).toStdString());
    screen->setRange(monday, monday.addDays(6));
    EXPECT_TRUE(pumpUntil([&] { return showsOnly(screen, team.rest()); }, 20'000))
        << "shown: " << idsOf(screen->shownRows()).join(' ').toStdString();
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("worker-row-") + q(team.wendy.id)), nullptr);
  }
  EXPECT_EQ(shownTotals(screen), rowsSum(screen));
  EXPECT_EQ(shownTotals(screen), (Totals{QStringLiteral("06:00"), QStringLiteral("£90.00")}));

  auto* exportRow = screen->findChild<PayrollExportRow*>(QStringLiteral("workers-export"));
  ASSERT_NE(exportRow, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return exportRow->actionEnabled(); }, 20'000));
  pobitest::run(exportRow->make(), 60'000);
  const QString pdf = pobitest::pdfText(office.exported);
  EXPECT_TRUE(pdf.contains(QStringLiteral("Colin Marsh"))) << pdf.toStdString();
  EXPECT_FALSE(pdf.contains(QStringLiteral("Wendy"))) << pdf.toStdString();
  EXPECT_FALSE(pdf.contains(QStringLiteral("11:30"))) << pdf.toStdString();
  EXPECT_FALSE(pdf.contains(QStringLiteral("17:30"))) << pdf.toStdString();
}

// Whose plans the week board holds, loaded: worker ids, one for each planned shift.
QStringList plannedOn(const AdminScheduleScreen& board) {
  QStringList out;
  for (int i = 0; i < 7; ++i)
    for (const DayCard& card : board.model().cell(i).cards)
      for (const ShiftCardInput& s : card.shifts) out << s.shift.workerId.value_or(QString());
  return out;
}

// With the week board open behind her profile, her plans still to come leave it once she is removed
// for good, Colin's stay; the board is not opened again.
TEST(PersonRemovalLive, TheWeekBoardUnderHerProfileLosesHerComingPlansOnceSheIsRemoved) {
  Team team;
  for (const auto* who : {&team.wendy, &team.colin})
    pobitest::asSuperuser("insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, "
                          "published_at) values ($1, $2, now() + interval '2 days', now() + interval '2 days 6 hours', "
                          "'Coming', now())",
                          {team.org.id, who->id});
  const QDate planDay = QDate::fromString(
      q(pobitest::superuserValue("select (now() + interval '2 days') at time zone s.timezone from public.org_settings s "
                                 "where s.org_id = $1",
                                 {team.org.id}))
          .left(10),
      Qt::ISODate);
  Office office(team.org.admin(), /*liveFeed=*/false);
  sheettest::Window window(1280, 800);
  ProvidersOf::setScope(&window.window, office.container.get());
  auto* board = new AdminScheduleScreen(*office.container);
  auto* l = new QVBoxLayout(window.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(board);
  ASSERT_TRUE(pumpUntil([&] { return board->weekStart().isValid(); }, 20'000));
  board->shiftWeek(int(board->weekStart().daysTo(planDay) / 7));
  const QStringList both{q(team.wendy.id), q(team.colin.id)};
  ASSERT_TRUE(pumpUntil([&] {
    QStringList shown = plannedOn(*board);
    shown.sort();
    QStringList wanted = both;
    wanted.sort();
    return shown == wanted;
  }, 20'000)) << "shown: " << plannedOn(*board).join(' ').toStdString();

  removeWendyFromHerProfile(window, office, team);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(pobitest::superuserValue("select count(*) from public.planned_shifts where worker_id = $1", {team.wendy.id}),
            "0");
  EXPECT_TRUE(pumpUntil([&] { return plannedOn(*board) == QStringList{q(team.colin.id)}; }, 20'000))
      << "shown: " << plannedOn(*board).join(' ').toStdString();
}

// The office's other sessions hear of it as they hear of an office's edit of a shift: through the
// live feed, with nothing read again by hand.
TEST(PersonRemovalLive, AnotherAdminsOpenTimesheetsDropHerThroughTheLiveFeed) {
  Team team;
  Office other(team.org.members[1], /*liveFeed=*/true);
  sheettest::Window window(1280, 800);
  AdminWorkersScreen* screen = openTimesheets(window, other, team);
  ASSERT_TRUE(pumpUntil([&] { return idsOf(screen->shownRows()).contains(q(team.wendy.id)); }, 20'000));
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (auto* ch : other.client->realtime().channels())
          if (ch->name().startsWith(QStringLiteral("org-live-")) && ch->state() == pobi::RealtimeChannel::State::joined)
            return true;
        return false;
      },
      20'000));

  Office admin(team.org.admin(), /*liveFeed=*/false);
  pobitest::run(admin.container->read(peopleRepositoryProvider).deletePerson(q(team.wendy.id)), 20'000);

  // No time is promised for a change to arrive; on a loaded machine the gateway runs seconds behind.
  EXPECT_TRUE(pumpUntil([&] { return showsOnly(screen, team.rest()); }, 45'000))
      << "shown: " << idsOf(screen->shownRows()).join(' ').toStdString();
  EXPECT_EQ(shownTotals(screen), rowsSum(screen));
  EXPECT_EQ(shownTotals(screen), (Totals{QStringLiteral("06:00"), QStringLiteral("£90.00")}));
}

}  // namespace person_removal_live
