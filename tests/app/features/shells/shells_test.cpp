// The two shells without a backend: the form at each window width, the throttled refreshes, the
// places shown for each role, and how they look.
#include "app/core/app/app_providers.h"
#include "app/core/app/shell_destinations.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/orgs/org_switcher_sheet.h"
#include "app/core/ui/shell/desktop_shell.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/features/shells/ui/admin_destinations.h"
#include "app/features/shells/ui/admin_shell.h"
#include "app/features/shells/ui/shell_frame.h"
#include "app/features/shells/ui/worker_frame.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QJsonObject>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The id "m1" is also the user id that containerFor signs in, so the profile and the session name
// the same person. Going through fromJson keeps the tests on the same field names as stored
// profiles.
app::Profile profileOf(const QString& role, bool housekeeper = false, bool handyman = false) {
  return app::Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", role},
                                            {"full_name", "Max Manager"}, {"is_housekeeper", housekeeper},
                                            {"is_handyman", handyman}});
}

// Members go in reverse order of declaration, so the container is destroyed before the clock and
// the preferences it points to. Shells and frames are locals of the test bodies and therefore go
// before the container they were built on.
struct Shells : ::testing::Test {
  // The screens go into a registry that belongs to no fixture object, so a test that adds further
  // ones has to take them out again.
  void SetUp() override { app::registerShellScreens(); }
  // Each call replaces the fixture's container, and the reference from an earlier call dangles
  // afterwards. Build and drop every widget that uses one container before asking for the next.
  // Tests that don't step time leave the clock null.
  pobi::ProviderContainer& containerFor(const app::Profile& profile, pobi::Clock* clock = nullptr) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                      app::profileProvider.overrideWithValue(app::ProfileValue(profile)),
                      app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1")))},
        .clock = clock});
    (void)container->read(app::profileProvider);
    // The overridden profile is awaited here, before a shell exists, so the first build of the
    // shell already finds the role instead of a loading state.
    pobitest::waitUntil([&] { return container->read(app::profileProvider).hasValue(); }, 2000);
    return *container;
  }
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  // Outlives the container, whose cached reads cancel their timers on it when they go.
  pobi::FakeClock fakeClock;
  std::unique_ptr<pobi::ProviderContainer> container;
};

TEST_F(Shells, TheFormFollowsTheWindowWidth) {
  // The widths stand on both sides of each limit: 1023 still gives the phone form and 1024 the
  // desktop with a rail, 1279 keeps the rail and 1280 opens the full sidebar.
  struct Case {
    int width;
    bool desktop;
    bool rail;
  } cases[] = {{390, false, false}, {1023, false, false}, {1024, true, true}, {1279, true, true}, {1280, true, false}};
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  app::AdminShell shell(c);
  shell.resize(390, 844);
  shell.show();
  pobitest::settleView();
  // One shell goes through all the widths, so the switch from one form to the next is tested as
  // well as each form by itself.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    shell.resize(k.width, 800);
    pobitest::settleView();
    EXPECT_EQ(shell.frame()->desktopForm(), k.desktop);
    EXPECT_EQ(shell.frame()->railForm(), k.rail);
    // The bottom bar exists in the phone form alone, and its pointer is null on the desktop. The
    // sidebar is reached through desktop() just in the desktop cases for the same reason.
    EXPECT_EQ(shell.frame()->bottomBar() != nullptr, !k.desktop);
    if (k.desktop) {
      EXPECT_EQ(shell.frame()->desktop()->sidebar()->rail(), k.rail);
    }
  }
}

TEST_F(Shells, AChosenTabSurvivesTheChangeOfForm) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  app::AdminShell shell(c);
  shell.resize(1280, 800);
  shell.show();
  pobitest::settleView();
  // Profile is a place outside the tabs: picking it changes what the desktop shows, while the tab
  // index stays at 0 for the phone form to fall back on.
  shell.frame()->pick(QStringLiteral("profile"));
  EXPECT_EQ(shell.frame()->desktop()->current(), QStringLiteral("profile"));
  EXPECT_EQ(shell.frame()->currentTab(), 0) << "profile is no tab";
  shell.frame()->pick(QStringLiteral("home"));
  // The tab is chosen while the window is still 1280 wide and no bottom bar exists. After the
  // resize, both the frame and the newly built bar must report index 3.
  shell.frame()->selectTab(3);  // "More" on the phone
  shell.resize(390, 844);
  pobitest::settleView();
  EXPECT_EQ(shell.frame()->currentTab(), 3);
  EXPECT_EQ(shell.frame()->bottomBar()->index(), 3);
}

TEST_F(Shells, EachRefreshKeyPassesAtMostOncePer120Seconds) {
  // Time stands still unless the test advances it, so the 120-second window is exact however
  // slowly the widgets settle.
  pobi::FakeClock& clock = fakeClock;
  auto& c = containerFor(profileOf(QStringLiteral("admin")), &clock);
  app::AdminShell shell(c);
  shell.resize(390, 844);
  shell.show();
  pobitest::settleView();
  app::ShellFrame* f = shell.frame();
  // The phone has Home (index 0), Clock (1), Tasks (2) and More (index 4 of the full bar) today.
  f->selectTab(3);
  // At time zero, tab 3 records "tab:4" and tab 0 records "tab:0". The second visit to tab 3 is
  // held back, and of the two resumes one gives "shared". Opening the shell has recorded nothing,
  // as "tab:4" comes first.
  f->selectTab(0);
  f->selectTab(3);
  f->resumed();
  f->resumed();
  EXPECT_EQ(f->refreshedKeys(), QStringList({"tab:4", "tab:0", "shared"}));
  // One millisecond short of the window, the refresh of tab 0 is still held back. That refused
  // attempt must not restart the window, or the next one, at exactly 120,000 ms, would be refused
  // too.
  clock.advance(119'999);
  f->selectTab(0);
  EXPECT_EQ(f->refreshedKeys().size(), 3);
  clock.advance(1);
  // Tab 0 is already selected here, so choosing the current tab again also counts as a request to
  // refresh.
  f->selectTab(0);
  f->resumed();
  EXPECT_EQ(f->refreshedKeys(), QStringList({"tab:4", "tab:0", "shared", "tab:0", "shared"}));
  f->pick(QStringLiteral("profile"));
  EXPECT_EQ(f->refreshedKeys().size(), 5) << "a place that is no tab refreshes nothing";
}

TEST_F(Shells, OnlyRegisteredPlacesThatTheRoleAllowsShow) {
  const auto& t = app::uiTexts();
  using K = app::ShellKind;
  // A place shows when it has a registered screen and the role may see it. Empty widgets are
  // enough, because this test reads the lists and doesn't look at the screens.
  const auto make = [](pobi::ProviderContainer&) -> QWidget* { return new QWidget; };
  app::ShellScreens::add(K::manager, QStringLiteral("board"), make);
  app::ShellScreens::add(K::manager, QStringLiteral("settings"), make);
  app::ShellScreens::add(K::manager, QStringLiteral("my-flats"), make);
  // All three places are registered in each case, so the differences come from the profile:
  // settings needs the admin role, and my-flats needs the housekeeper flag.
  struct Case {
    const char* role;
    bool housekeeper;
    QStringList rows;  // group id: row ids
  } cases[] = {
      {"admin", false, {"work:cleaning", "work:maintenance", "work:board", "work:list", "work:flats-setup", "team:people", "app:settings", "app:language"}},
      {"manager", false, {"work:cleaning", "work:maintenance", "work:board", "work:list", "work:flats-setup", "team:people", "app:language"}},
      {"manager", true,
       {"work:cleaning", "work:maintenance", "work:board", "work:list", "work:flats-setup", "work:my-flats", "team:people", "app:language"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.role) + (k.housekeeper ? " housekeeper" : ""));
    const app::Profile p = profileOf(QString::fromLatin1(k.role), k.housekeeper);
    QStringList rows;
    // Joining the group id to the row id checks the order of the rows and the group each one
    // stands in with a single comparison.
    for (const app::SidebarGroup& g : app::adminSidebarGroups(t, &p, [] {}))
      for (const app::SidebarRow& r : g.rows) rows << g.id + QLatin1Char(':') + r.id;
    EXPECT_EQ(rows, k.rows);
    QStringList top;
    for (const app::SidebarRow& r : app::adminSidebarRows(t, &p)) top << r.id;
    EXPECT_EQ(top, QStringList({"home", "clock", "tasks"})) << "chat waits for its screen";
  }
  const app::Profile admin = profileOf(QStringLiteral("admin"));
  QStringList destinations;
  pobi::ProviderContainer scratch;
  // The flat list runs through the top rows, then the grouped rows, and ends with profile.
  // Language has a sidebar row but is no destination, so it is missing here.
  for (const app::ShellDestination& d : app::adminDestinations(t, &admin, scratch))
    destinations << d.id;
  EXPECT_EQ(destinations, QStringList({"home", "clock", "tasks", "cleaning", "maintenance", "board", "list", "flats-setup",
                                       "people", "settings", "profile"}));
  // The registry outlives this test, and places left in it would appear in the shells of later
  // ones. The checks above are EXPECTs, which carry on after a failure; a failing ASSERT would
  // return before this clean-up.
  for (const char* id : {"board", "settings", "my-flats"}) app::ShellScreens::remove(K::manager, QString::fromLatin1(id));
}

TEST_F(Shells, TheWorkerTabsFollowTheTradesAndKeepTheirKeysByName) {
  const auto& t = app::uiTexts();
  // Flats comes with the housekeeper flag and jobs with the handyman flag, which puts hours at
  // index 5, 3 or 4 in these cases. Its refresh key carries the name, so it stays the same while
  // the index moves.
  struct Case {
    bool housekeeper, handyman;
    QStringList ids;
  } cases[] = {{true, true, {"home", "tasks", "chat", "flats", "jobs", "hours"}},
               {false, false, {"home", "tasks", "chat", "hours"}},
               {true, false, {"home", "tasks", "chat", "flats", "hours"}}};
  for (const Case& k : cases) {
    QStringList ids, keys;
    for (const app::ShellTab& tab : app::workerTabsFor(t, k.housekeeper, k.handyman)) {
      ids << tab.id;
      keys << tab.refreshKey;
    }
    EXPECT_EQ(ids, k.ids);
    EXPECT_EQ(keys.last(), QStringLiteral("tab:hours")) << "whatever its index";
  }
}

TEST_F(Shells, AWorkerReachesTheirProfileFromBothForms) {
  auto& c = containerFor(profileOf(QStringLiteral("worker"), true));
  // The caller owns the returned frame. It comes back as a plain QWidget, and the unchecked cast
  // below relies on makeWorkerFrame building a ShellFrame.
  std::unique_ptr<QWidget> frame(app::makeWorkerFrame(c));
  auto* f = static_cast<app::ShellFrame*>(frame.get());
  frame->resize(390, 844);
  frame->show();
  pobitest::settleView();
  EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("profile-avatar-button")), nullptr);
  EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("shell-bottom-bar")), nullptr) << "the flats tab has its screen";
  frame->resize(1280, 800);
  pobitest::settleView();
  // This has to be an ASSERT, since the next lines go through desktop(), which belongs to the
  // desktop form.
  ASSERT_TRUE(f->desktopForm());
  EXPECT_NE(f->desktop()->sidebar()->tile(QStringLiteral("language")), nullptr);
  auto* person = frame->findChild<QWidget*>(QStringLiteral("sidebar-person"));
  ASSERT_NE(person, nullptr);
  f->pick(QStringLiteral("profile"));
  EXPECT_EQ(f->desktop()->current(), QStringLiteral("profile"));
}

// Asked over the shell only: a shell kept behind the terms page waits until it is shown, and a
// member asked once is not asked by the next shell.
TEST(CompanyQuestion, WaitsForTheShellOnScreenAndIsAskedOnce) {
  QTemporaryDir dir;
  // The preferences and the container live outside the loop, so the second sign-in finds what the
  // first one stored.
  pobi::Prefs prefs{dir.path()};
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                    app::myMembershipsProvider.overrideWithValue(
                        QList<app::OrgMembership>{{.orgId = "o1", .name = "Harbour Clean", .role = "admin"},
                                                  {.orgId = "o2", .name = "Quay Homes", .role = "worker"}})}});
  // The sheet is looked up by its object name below the navigator. A missing sheet and a hidden
  // one both count as not asked.
  auto asked = [](QWidget* root) {
    auto* sheet = root->findChild<QWidget*>(QStringLiteral("which-company-sheet"));
    return sheet && sheet->isVisible();
  };
  for (int signIn = 0; signIn < 2; ++signIn) {
    SCOPED_TRACE(signIn);
    auto* stack = new QStackedWidget;
    auto* terms = new QWidget;
    auto* shell = new QWidget;
    // A QStackedWidget makes the first widget added its current one, so the terms page covers the
    // shell when the question is requested.
    stack->addWidget(terms);
    stack->addWidget(shell);
    pobi::Navigator nav(stack);
    nav.resize(390, 844);
    nav.show();
    app::askWhichCompanyOnce(shell, c);
    // This wait is meant to run out: it gives a sheet that opens too early 300 ms to show itself.
    pobitest::waitUntil([&] { return asked(&nav); }, 300);
    EXPECT_FALSE(asked(&nav)) << "not over the terms page";
    stack->setCurrentWidget(shell);
    // In the first round the sheet must appear within two seconds of the shell coming on screen.
    // In the second the wait has to run its full time and end without one.
    EXPECT_EQ(pobitest::waitUntil([&] { return asked(&nav); }, 2000), signIn == 0);
    // The mark is kept under the user's id, and it is set in both rounds: written in the first,
    // still there in the second.
    EXPECT_TRUE(prefs.getBool(app::whichCompanySeenKey("m1")).value_or(false));
  }
}

TEST_F(Shells, Screenshots) {
  auto& c = containerFor(profileOf(QStringLiteral("admin")));
  pobitest::shootVariants(QStringLiteral("shell-admin"), [&](const pobitest::ShotVariant&) { return new app::AdminShell(c); });
  pobitest::shootVariants(
      QStringLiteral("shell-admin-more"), [&](const pobitest::ShotVariant&) { return new app::AdminShell(c); },
      [](QWidget* w) {
        auto* shell = static_cast<app::AdminShell*>(w);
        if (!shell->frame()->desktopForm()) shell->frame()->selectTab(2);
      });
  // This call destroys the container behind c, so the admin pictures have to be finished before
  // it.
  auto& w = containerFor(profileOf(QStringLiteral("worker"), true));
  pobitest::shootVariants(QStringLiteral("shell-worker"), [&](const pobitest::ShotVariant&) { return app::makeWorkerFrame(w); });
}

}  // namespace
