// The two shells without a backend: the form at each window width, the throttled refreshes, the
// places shown for each role, and how they look.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/domain/timesheets/logic/timesheet_builder.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/widgets/orgs/org_pill.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/desktop_shell.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/admin/ui/tool_grid.h"
#include "app/features/chat/ui/chat_home_screen.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/features/housekeeping/ui/screens/admin_calendar_screen.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/timeclock/ui/location_compliance_watcher.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shell_destinations.h"
#include "app/root/shells/admin_destinations.h"
#include "app/root/shells/admin_more_screen.h"
#include "app/core/widgets/support/support_banner.h"
#include "app/root/shells/admin_shell.h"
#include "app/root/shells/notification_bell.h"
#include "app/root/shells/shell_frame.h"
#include "app/root/shells/worker_frame.h"
#include "app/root/shells/worker_shell.h"
#include "platform/async/clock.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The id "m1" is the same one containerFor gives as the signed-in user, and "o1" is the
// organisation the shifts, tasks and memberships below belong to, so data made for "m1" counts as
// this member's own. The two trades are off unless a test turns them on.
app::Profile profileOf(const QString& role, bool housekeeper = false, bool handyman = false) {
  return app::Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", role},
                                            {"full_name", "Max Manager"}, {"is_housekeeper", housekeeper},
                                            {"is_handyman", handyman}});
}

// Holds one container at a time, with what its overrides point to. The order of the members
// matters: they are destroyed from the last to the first, so the container goes first and the
// client, the clock, the preferences and their folder after it.
struct Shells : ::testing::Test {
  // Runs before each test of this fixture. The registrations are static and outlast a test, so a
  // test that adds places of its own takes them out again at its end.
  void SetUp() override { app::registerShellScreens(); }
  // Builds a container for one member and returns once the profile can be read, so a shell built
  // next knows its role from the start. A second call replaces the container: references from an
  // earlier call must no longer be used, and shells built on it must be gone by then.
  pobi::ProviderContainer& containerFor(const app::Profile& profile, pobi::Clock* clock = nullptr,
                                        std::vector<pobi::Override> extra = {}) {
    // The preferences go in as a plain pointer to the fixture's own object, one more reason for
    // the container to be destroyed before it.
    std::vector<pobi::Override> overrides{
        app::sharedPreferencesProvider.overrideWithValue(&prefs),
        app::profileProvider.overrideWithValue(app::ProfileValue(profile)),
        app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1")))};
    // The test's overrides come after the three common ones. They are moved out, which is fine
    // because the vector was taken by value and is not read again.
    for (pobi::Override& o : extra) overrides.push_back(std::move(o));
    // The new container is complete before the assignment lets the old one go, so for a moment
    // both exist over the same preferences.
    container = std::make_unique<pobi::ProviderContainer>(
        pobi::ProviderContainer::Options{.overrides = std::move(overrides), .clock = clock});
    (void)container->read(app::profileProvider);
    // The read above starts the profile; this waits up to 2 seconds for its value. Without it a
    // shell could be built while the role is still unknown.
    pobitest::waitUntil([&] { return container->read(app::profileProvider).hasValue(); }, 2000);
    return *container;
  }
  // The manager shell as the app holds it: the base page of a navigator that pages open on.
  app::AdminShell* hostShell(pobi::Navigator& root, pobi::ProviderContainer& c, QSize size) {
    // Nothing here deletes the shell: it is handed to the navigator, so the returned pointer is
    // good for as long as `root` is. Tests declare `root` after the container, which makes the
    // shell go before the providers it reads.
    auto* shell = new app::AdminShell(c);
    root.setBasePage(shell);
    // The size is set before the window is shown, so the first layout on screen is already the
    // form under test and no change of form has happened yet.
    root.resize(size);
    root.show();
    pobitest::settleView();
    return shell;
  }
  // Declared before the preferences because they are built from its path, and members are
  // initialised in this order. The folder is also removed after the preferences have gone.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  // Outlives the container, whose cached reads cancel their timers on it when they go.
  pobi::FakeClock fakeClock;
  // A backend that answers every read with an empty list, for tests that need one; outlives the container.
  std::unique_ptr<pobi::BackendClient> client;
  // Stays last among the members: its overrides hold plain pointers to the preferences and, in
  // some tests, to the client and the clock.
  std::unique_ptr<pobi::ProviderContainer> container;
};

// One shell is resized through every case, so it is the change of form that is tested and not just
// the first build. The widths sit on both sides of the two limits: 1023 is still a phone and 1024
// the desktop with a rail; 1279 still has the rail and 1280 the full sidebar.
TEST_F(Shells, TheFormFollowsTheWindowWidth) {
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
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    shell.resize(k.width, 800);
    pobitest::settleView();
    EXPECT_EQ(shell.frame()->desktopForm(), k.desktop);
    EXPECT_EQ(shell.frame()->railForm(), k.rail);
    // The bar exists in the phone form alone, so its pointer being null is itself the sign of the
    // desktop form. Code that uses the bar has to know the form first.
    EXPECT_EQ(shell.frame()->bottomBar() != nullptr, !k.desktop);
    if (k.desktop) {
      // The sidebar is asked inside this branch because the desktop part is there to ask in the
      // desktop form. Its own rail state must agree with the frame's.
      EXPECT_EQ(shell.frame()->desktop()->sidebar()->rail(), k.rail);
    }
  }
}

// Both shells stand inside the location watcher, which shows them unchanged; the manager's holds the
// support strip at its top and its form under it, filling the rest.
TEST_F(Shells, BothShellsStandInsideTheLocationWatcher) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  app::AdminShell admin(c);
  admin.resize(390, 844);
  admin.show();
  pobitest::settleView();
  auto* watcher = admin.findChild<app::LocationComplianceWatcher*>();
  ASSERT_NE(watcher, nullptr);
  // Either step may give null, and the assertion under it then stops the test before the layout is
  // used.
  QLayout* column = watcher->child() ? watcher->child()->layout() : nullptr;
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->count(), 2);
  auto* banner = qobject_cast<app::SupportBanner*>(column->itemAt(0)->widget());
  ASSERT_NE(banner, nullptr) << "the support strip comes first";
  EXPECT_EQ(column->itemAt(1)->widget(), admin.frame());
  EXPECT_FALSE(banner->isVisible());
  // A hidden widget takes no space in a Qt box layout, so the frame covers the whole rectangle,
  // which also shows that the column adds no margins or spacing of its own.
  EXPECT_EQ(admin.frame()->geometry(), watcher->child()->rect()) << "the strip takes no room";
  auto* content = new QWidget;
  app::WorkerShell worker(c, content);
  // This shell is not shown. findChild walks the object tree, so the watcher has to be there as
  // soon as the constructor returns.
  EXPECT_NE(worker.findChild<app::LocationComplianceWatcher*>(), nullptr);
}

// The tab index is kept by the frame and not by the bottom bar, so it can be set while no bar
// exists and is taken up by the bar that the narrower form builds.
TEST_F(Shells, AChosenTabSurvivesTheChangeOfForm) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  app::AdminShell shell(c);
  shell.resize(1280, 800);
  shell.show();
  pobitest::settleView();
  shell.frame()->pick(QStringLiteral("profile"));
  // A place that is no tab becomes the desktop's current one but leaves the tab index where it
  // was, here at 0.
  EXPECT_EQ(shell.frame()->desktop()->current(), QStringLiteral("profile"));
  EXPECT_EQ(shell.frame()->currentTab(), 0) << "profile is no tab";
  // Home is picked first so that the place left selected is a tab again, not the profile, when the
  // window narrows.
  shell.frame()->pick(QStringLiteral("home"));
  shell.frame()->selectTab(4);  // "More" on the phone
  shell.resize(390, 844);
  pobitest::settleView();
  EXPECT_EQ(shell.frame()->currentTab(), 4);
  EXPECT_EQ(shell.frame()->bottomBar()->index(), 4);
}

// The throttle counts per key, and a refused attempt does not start the wait again. "tab:0" passes
// at 0 ms, is refused at 119,999 ms and passes at 120,000 ms; had the refusal reset its time, the
// last one would be refused too.
TEST_F(Shells, EachRefreshKeyPassesAtMostOncePer120Seconds) {
  // Time on this clock moves with advance() alone, so however long the settling takes, it does not
  // eat into the 120 seconds.
  pobi::FakeClock& clock = fakeClock;
  auto& c = containerFor(profileOf(QStringLiteral("admin")), &clock);
  app::AdminShell shell(c);
  shell.resize(390, 844);
  shell.show();
  pobitest::settleView();
  app::ShellFrame* f = shell.frame();
  // The phone has Home (index 0), Clock (1), Chat (2), Tasks (3) and More (4).
  f->selectTab(4);
  f->selectTab(0);
  f->selectTab(4);
  f->resumed();
  f->resumed();
  // Five calls give three entries: the second visit to tab 4 and the second resume fall in their
  // keys' windows. The list starts with "tab:4", so showing the shell on its first tab recorded
  // nothing.
  EXPECT_EQ(f->refreshedKeys(), QStringList({"tab:4", "tab:0", "shared"}));
  clock.advance(119'999);
  // 119,999 ms after its last pass the key is still held back, so the list stays at three entries.
  f->selectTab(0);
  EXPECT_EQ(f->refreshedKeys().size(), 3);
  clock.advance(1);
  // One more millisecond makes exactly 120,000, and that already passes: the limit itself is
  // outside the window. The resume under it has its own key and passes as well.
  f->selectTab(0);
  f->resumed();
  EXPECT_EQ(f->refreshedKeys(), QStringList({"tab:4", "tab:0", "shared", "tab:0", "shared"}));
  f->pick(QStringLiteral("profile"));
  EXPECT_EQ(f->refreshedKeys().size(), 5) << "a place that is no tab refreshes nothing";
}

// A place needs both things to show: a registered screen and a role that may see it. All three
// extra places are registered here, yet "settings" shows for the admin alone, "my-flats" for the
// housekeeper alone, and "my-time-off" for managers but not for the admin.
TEST_F(Shells, OnlyRegisteredPlacesThatTheRoleAllowsShow) {
  const auto& t = app::uiTexts();
  using K = app::ShellKind;
  // An empty widget will do, because the lists under test ask whether a place is registered and
  // what it is called, not what its screen holds.
  const auto make = [](pobi::ProviderContainer&) -> QWidget* { return new QWidget; };
  app::ShellScreens::add(K::manager, QStringLiteral("board"), make);
  app::ShellScreens::add(K::manager, QStringLiteral("settings"), make);
  app::ShellScreens::add(K::manager, QStringLiteral("my-flats"), make);
  struct Case {
    const char* role;
    bool housekeeper;
    QStringList rows;  // group id: row ids
  } cases[] = {
      {"admin", false, {"work:cleaning", "work:maintenance", "work:board", "work:list", "work:map", "work:schedule", "work:flats-setup",
                        "work:stock", "team:people", "team:performance", "team:time-off", "team:time-requests", "pay:timesheets", "app:assistant", "app:settings", "app:language", "app:help"}},
      {"manager", false, {"work:cleaning", "work:maintenance", "work:board", "work:list", "work:map", "work:schedule", "work:flats-setup",
                          "work:stock", "team:people", "team:performance", "team:time-off", "team:time-requests", "team:my-time-off", "pay:timesheets", "app:assistant", "app:language", "app:help"}},
      {"manager", true,
       {"work:cleaning", "work:maintenance", "work:board", "work:list", "work:map", "work:schedule", "work:flats-setup", "work:stock", "work:my-flats",
        "team:people", "team:performance", "team:time-off", "team:time-requests", "team:my-time-off", "pay:timesheets", "app:assistant", "app:language", "app:help"}},
  };
  // Rows are written as "group:row" and compared as ordered lists, so a row in the wrong group or
  // out of its order fails just as an absent one does.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.role) + (k.housekeeper ? " housekeeper" : ""));
    const app::Profile p = profileOf(QString::fromLatin1(k.role), k.housekeeper);
    QStringList rows;
    for (const app::SidebarGroup& g : app::adminSidebarGroups(t, &p, [] {}))
      for (const app::SidebarRow& r : g.rows) rows << g.id + QLatin1Char(':') + r.id;
    EXPECT_EQ(rows, k.rows);
    QStringList top;
    for (const app::SidebarRow& r : app::adminSidebarRows(t, &p)) top << r.id;
    // The rows above the groups are the same in every case, whatever the role or trade.
    EXPECT_EQ(top, QStringList({"home", "clock", "chat", "tasks"}));
  }
  const app::Profile admin = profileOf(QStringLiteral("admin"));
  QStringList destinations;
  // The builder of destinations takes a container, but the role comes from the profile passed
  // beside it, so one without overrides is enough to read the ids.
  pobi::ProviderContainer scratch;
  for (const app::ShellDestination& d : app::adminDestinations(t, &admin, scratch))
    destinations << d.id;
  // Destinations and sidebar rows are not the same set: "profile" and "inbox" are destinations
  // without a row in the groups, while "language" has a row and no destination.
  EXPECT_EQ(destinations, QStringList({"home", "clock", "chat", "tasks", "cleaning", "maintenance", "board", "list", "map", "schedule",
                                       "flats-setup", "stock", "assistant", "people", "performance", "time-off", "time-requests", "timesheets", "settings", "profile", "inbox", "help"}));
  // The registry is shared by the tests in this process, so places added here would show up in the
  // lists other tests compare. SetUp registers the app's own places again before the next test of
  // the fixture.
  for (const char* id : {"board", "settings", "my-flats"}) app::ShellScreens::remove(K::manager, QString::fromLatin1(id));
}

// Finds a tab's index by its id, or -1 when the form has no such tab. Tests go by id because the
// index depends on the member: "hours" is tab 3 for a worker with no trade, 4 for a housekeeper
// and 5 for one with both trades.
int tabOf(app::ShellFrame* f, const QString& id) {
  for (size_t i = 0; i < f->model().tabs.size(); ++i)
    if (f->model().tabs[i].id == id) return int(i);
  return -1;
}

// The More list holds the rest, and only places of their own: the found items' log is reached from
// the stock places, as the stock tool on the home opens them.
TEST_F(Shells, EveryPlaceOfTheSidebarIsReachableOnAPhone) {
  // The expected More list of each kind of member, in its order. A housekeeper's "my-flats" and a
  // handyman's "my-jobs" come after the flats setup, managers get "my-time-off", and the admin
  // gets "settings" instead.
  struct Case {
    const char* role;
    bool housekeeper, handyman;
    QStringList more;
  } cases[] = {
      {"admin", false, false, {"schedule", "board", "map", "flats-setup", "assistant", "people", "performance", "time-off",
                               "time-requests", "timesheets", "profile", "language", "settings", "help"}},
      {"manager", true, true, {"schedule", "board", "map", "flats-setup", "my-flats", "my-jobs", "assistant", "people",
                               "performance", "time-off", "time-requests", "my-time-off", "timesheets", "profile",
                               "language", "help"}},
      {"manager", false, false, {"schedule", "board", "map", "flats-setup", "assistant", "people", "performance", "time-off",
                                 "time-requests", "my-time-off", "timesheets", "profile", "language", "help"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.role) + (k.housekeeper ? " housekeeper" : "") + (k.handyman ? " handyman" : ""));
    auto& c = containerFor(profileOf(QString::fromLatin1(k.role), k.housekeeper, k.handyman));
    // Declared inside the loop so that the navigator and its shell are gone before the next
    // round's containerFor replaces the container they read.
    pobi::Navigator root;
    // The shell starts wide to collect what the desktop offers and is then narrowed, so both lists
    // come from the same shell and the same member.
    app::AdminShell* shell = hostShell(root, c, {1280, 800});
    app::ShellFrame* f = shell->frame();
    ASSERT_TRUE(f->desktopForm());
    // What the desktop offers: the top rows, the groups' rows and the person at the foot.
    QStringList desktop;
    for (const app::SidebarRow& r : f->model().rows) desktop << r.id;
    for (const app::SidebarGroup& g : f->model().groups)
      for (const app::SidebarRow& r : g.rows) desktop << r.id;
    // Added by hand, because the person at the foot is not one of the rows or groups of the model.
    desktop << QStringLiteral("profile");
    EXPECT_TRUE(desktop.contains(QStringLiteral("flats-setup")));

    root.resize(390, 844);
    pobitest::settleView();
    ASSERT_FALSE(f->desktopForm());
    QStringList phone;
    for (const app::ShellTab& t : f->model().tabs) phone << t.id;
    // The home's tools are named "tool-" and the place's id; mid(5) cuts those five characters, so
    // "tool-stock" becomes "stock".
    for (auto* tool : shell->findChildren<app::ToolRow*>()) phone << tool->objectName().mid(5);
    f->selectTab(tabOf(f, QStringLiteral("more")));
    pobitest::settleView();
    auto* more = shell->findChild<app::AdminMoreScreen*>();
    ASSERT_NE(more, nullptr);
    // The list must match exactly and in order, while the check at the end goes one way: the phone
    // may offer more than the desktop, as its "more" tab does, but not less.
    EXPECT_EQ(more->rowIds(), k.more);
    // "stock" stands in none of the expected More lists, so it has to come from the tabs or the
    // home's tools. It is checked before the More rows are added.
    EXPECT_TRUE(phone.contains(QStringLiteral("stock"))) << "no way to the stock places and their found items";
    phone << more->rowIds();
    for (const QString& id : desktop) EXPECT_TRUE(phone.contains(id)) << id.toStdString() << " has no way in on a phone";
  }
}

// Goes the whole way a tap goes: the row in More is activated and the place opens as a page on the
// navigator around the shell, over the tabs.
TEST_F(Shells, ThePhonesMoreOpensTheFlatsSetup) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {390, 844});
  shell->frame()->selectTab(tabOf(shell->frame(), QStringLiteral("more")));
  pobitest::settleView();
  // Rows in More are named "more-" and the place's id.
  auto* row = shell->findChild<app::FrameMenuRow*>(QStringLiteral("more-flats-setup"));
  ASSERT_NE(row, nullptr);
  row->press()->activate();
  pobitest::settleView();
  // depth() counts the pages pushed over the base page, so 1 is the flats setup alone. It is
  // asserted because top() is read next.
  ASSERT_EQ(root.depth(), 1);
  EXPECT_NE(root.top()->content()->findChild<app::AdminFlatsScreen*>(), nullptr);
}

// The cleaning calendar stands under its page title, the Inventory pill in the title's row, on a
// desktop window and over a phone's tabs.
TEST_F(Shells, TheCleaningCalendarStandsUnderItsTitle) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {1280, 800});
  // Picked once, on the desktop. The second size does not open the calendar again but narrows the
  // window, so the place has to move over the phone's tabs with its title.
  shell->frame()->pick(QStringLiteral("cleaning"));
  // Narrower, the place opens over the phone's tabs.
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    SCOPED_TRACE(size.width());
    root.resize(size);
    pobitest::settleView();
    app::AdminCalendarScreen* calendar = nullptr;
    // More than one calendar may be in the tree after a change of form; the one on screen is the
    // one to check.
    for (auto* s : root.findChildren<app::AdminCalendarScreen*>())
      if (s->isVisible()) calendar = s;
    ASSERT_NE(calendar, nullptr);
    // Climbs from the calendar to the nearest ancestor named "pushed-page", the page that carries
    // the title. The walk ends at null when no ancestor has that name, and the assertion below
    // catches that.
    QWidget* page = calendar->parentWidget();
    while (page && page->objectName() != QStringLiteral("pushed-page")) page = page->parentWidget();
    ASSERT_NE(page, nullptr) << "the calendar stands in no titled page";
    EXPECT_EQ(page->property("pobiPushedTitle").toString(), QStringLiteral("Cleaning"));
    auto* inventory = page->findChild<QWidget*>(QStringLiteral("calendar-inventory"));
    ASSERT_NE(inventory, nullptr);
    // The pill belongs to the page but not to the calendar's own body, which leaves the title's
    // row as its place.
    EXPECT_FALSE(calendar->isAncestorOf(inventory)) << "the pill stands in the title's row";
  }
}

// A page open over a place, as a flat opened from it.
QWidget* deeperPage() {
  auto* body = new QWidget;
  // The name lets a test count the bodies in the tree, and so notice a second copy of the page
  // left behind by a change of form.
  body->setObjectName(QStringLiteral("deeper-body"));
  return new app::PushedPage(app::namedTitle(QStringLiteral("Harbour 1")), body);
}

// Pages move between navigators when the form changes. On a phone the place and the page over it
// are two pages on `root`; on a desktop the place is the base of its own navigator and just the
// page is pushed there. So a depth of 2 on `root` becomes 0 there and 1 in the place, and the
// other way round.
TEST_F(Shells, CrossingTheDesktopWidthKeepsTheOpenPlaceAndThePagesOverIt) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {390, 844});
  app::ShellFrame* f = shell->frame();
  f->selectTab(tabOf(f, QStringLiteral("more")));
  pobitest::settleView();
  shell->findChild<app::FrameMenuRow*>(QStringLiteral("more-flats-setup"))->press()->activate();
  pobitest::settleView();
  ASSERT_EQ(root.depth(), 1);
  // The pointer is kept to compare identity later: the very same widget must turn up after each
  // crossing, since a page built anew would lose what was typed or scrolled in it.
  QWidget* flat = deeperPage();
  (void)root.pushPage(flat);
  pobitest::settleView();

  // Wider: the place is the selected destination, the page stands on it beside the sidebar.
  root.resize(1280, 800);
  pobitest::settleView();
  ASSERT_TRUE(f->desktopForm());
  EXPECT_EQ(root.depth(), 0) << "no page covers the sidebar";
  EXPECT_EQ(f->desktop()->current(), QStringLiteral("flats-setup"));
  pobi::Navigator* place = f->desktop()->navigatorOf(QStringLiteral("flats-setup"));
  ASSERT_NE(place, nullptr);
  ASSERT_EQ(place->depth(), 1);
  EXPECT_EQ(place->top()->content(), flat) << "the same page, with its state";
  EXPECT_TRUE(flat->isVisible());
  // The count covers the whole shell, hidden parts included, so a duplicate would be found even
  // when it cannot be seen.
  EXPECT_EQ(shell->findChildren<QWidget*>(QStringLiteral("deeper-body")).size(), 1) << "no copy stands behind it";
  // The rail is a new sidebar; the page stays.
  root.resize(1100, 800);
  pobitest::settleView();
  ASSERT_TRUE(f->railForm());
  ASSERT_EQ(f->desktop()->navigatorOf(QStringLiteral("flats-setup"))->depth(), 1);
  EXPECT_EQ(f->desktop()->navigatorOf(QStringLiteral("flats-setup"))->top()->content(), flat);

  // Narrower again: the place opens over the tabs, the page over it, and back goes down the stack.
  root.resize(390, 844);
  pobitest::settleView();
  ASSERT_FALSE(f->desktopForm());
  // Both pages come back in their order: routes().front() is the lowest pushed page, the place,
  // and top() is the page opened over it.
  ASSERT_EQ(root.depth(), 2);
  EXPECT_EQ(root.top()->content(), flat);
  EXPECT_NE(root.routes().front()->content()->findChild<app::AdminFlatsScreen*>(), nullptr);
  EXPECT_EQ(f->currentTab(), tabOf(f, QStringLiteral("more")));
  auto* back = flat->findChild<app::PressFeedback*>(QStringLiteral("pobi-top-back"));
  ASSERT_NE(back, nullptr);
  // Being in the tree is not enough: the page has to show its way back on a phone, where no
  // sidebar stands beside it.
  ASSERT_TRUE(back->isVisible());
  back->activate();
  pobitest::settleView();
  EXPECT_EQ(root.depth(), 1);

  // Wider with the place alone, then a page opened from a tab's own screen stays on that tab.
  root.resize(1280, 800);
  pobitest::settleView();
  EXPECT_EQ(root.depth(), 0);
  EXPECT_EQ(f->desktop()->current(), QStringLiteral("flats-setup"));
  // With home selected there is nothing to lay over the tabs when the window narrows, because home
  // is itself a tab; compare the flats setup, which is none and had to be pushed.
  f->pick(QStringLiteral("home"));
  root.resize(390, 844);
  pobitest::settleView();
  EXPECT_EQ(root.depth(), 0) << "home is a tab";
  EXPECT_EQ(f->currentTab(), tabOf(f, QStringLiteral("home")));
  auto* home = shell->findChild<app::AdminHomeScreen*>();
  ASSERT_NE(home, nullptr);
  // This page opens from a tab's own screen and not from a place in More, so on widening it must
  // land in the navigator of "home" and leave home selected.
  QWidget* fromHome = deeperPage();
  (void)pobi::Navigator::of(home)->pushPage(fromHome);
  root.resize(1280, 800);
  pobitest::settleView();
  EXPECT_EQ(f->desktop()->current(), QStringLiteral("home"));
  ASSERT_EQ(f->desktop()->navigatorOf(QStringLiteral("home"))->depth(), 1);
  EXPECT_EQ(f->desktop()->navigatorOf(QStringLiteral("home"))->top()->content(), fromHome);

  // How it looks once moved: the page beside the sidebar, or over the place on a phone.
  pobitest::shootVariants(
      QStringLiteral("shell-resized-page"),
      [&](const pobitest::ShotVariant&) {
        // Each picture gets a navigator and shell of its own over the same container, so the pages
        // pushed for one do not show in the next.
        auto* nav = new pobi::Navigator;
        nav->setBasePage(new app::AdminShell(c));
        return nav;
      },
      [](QWidget* w) {
        auto* nav = static_cast<pobi::Navigator*>(w);
        // The size of the picture is kept, since the steps below resize the widget through both
        // forms. The last line puts it back.
        const QSize size = w->size();
        w->resize(390, 844);
        pobitest::settleView();
        auto* frame = nav->findChild<app::ShellFrame*>();
        frame->selectTab(tabOf(frame, QStringLiteral("more")));
        pobitest::settleView();
        nav->findChild<app::FrameMenuRow*>(QStringLiteral("more-flats-setup"))->press()->activate();
        pobitest::settleView();
        (void)nav->pushPage(deeperPage());
        pobitest::settleView();
        // Goes through the desktop form even for a phone's picture, so that one shows a page that
        // has crossed the limit twice.
        w->resize(1280, 800);
        pobitest::settleView();
        w->resize(size);
      });
}

// On a phone, a place open over the tabs speaks the new language at once, its title and its page,
// as the tabs do.
TEST_F(Shells, APlaceOpenOverThePhonesTabsFollowsAChangeOfLanguage) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {390, 844});
  shell->frame()->selectTab(tabOf(shell->frame(), QStringLiteral("more")));
  pobitest::settleView();
  shell->findChild<app::FrameMenuRow*>(QStringLiteral("more-flats-setup"))->press()->activate();
  pobitest::settleView();
  ASSERT_EQ(root.depth(), 1);
  ASSERT_NE(root.top()->content()->findChild<app::AdminFlatsScreen*>(), nullptr);
  // The second round goes back to English, so the move is tested both ways and the tests that
  // compare English words find that language afterwards.
  for (const auto& [from, to] : {std::pair{"en", "ar"}, std::pair{"ar", "en"}}) {
    pobitest::useAppLanguage(QString::fromLatin1(to));
    QEvent changed(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the handlers have run for each top-level widget by
    // the time the view is settled; a posted event would still be waiting in the queue.
    for (QWidget* top : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(top, &changed);
    pobitest::settleView();
    EXPECT_EQ(root.depth(), 1) << "the place stays open";
    // Looks through everything under `root`, so words left behind in the tabs under the open place
    // count as well. The list itself goes into the message, to show which texts did not follow.
    const QStringList left = pobitest::textsLeftIn(&root, QString::fromLatin1(from), QString::fromLatin1(to));
    EXPECT_TRUE(left.isEmpty()) << "after the change to " << to << ", still in " << from << ":\n  "
                                << left.join(QStringLiteral("\n  ")).toStdString();
  }
}

// An open chat stays open when the window crosses the desktop width, both ways: beside the list in the
// chat place's split view on a desktop, over the tabs on a phone; a chat opened from elsewhere (a
// share, a notification) opens in the chat place as any chat does.
TEST_F(Shells, AnOpenChatStaysOpenInTheSplitViewAcrossTheDesktopWidth) {
  // The builder is set for the whole process, so the one in use is kept here and put back at the
  // end of the test.
  const app::ChatScreenBuilder before = app::chatScreenBuilder();
  // Stands in for the real chat page with a bare widget named after its chat, so that "c1" and
  // "c2" can be told apart and found by name.
  app::setChatScreenBuilder([](pobi::ProviderContainer&, const QString& chatId, bool) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("chat-page-") + chatId);
    return page;
  });
  // Every read answers an empty list.
  client = std::make_unique<pobi::BackendClient>("http://backend.test", "anon", std::make_shared<pobitest::FakeTransport>(),
                                                 pobi::AuthOptions{.autoRefreshToken = false});
  // The override holds a plain pointer. The client is a member declared before the container, so
  // it stays alive until the container has gone.
  auto& c = containerFor(profileOf(QStringLiteral("manager")), nullptr,
                         {app::supabaseClientProvider.overrideWithValue(client.get())});
  pobi::Navigator root;
  // openChatInShell is given a widget and a chat id but no container, so the container is tied to
  // the widget that everything here stands in.
  app::ProvidersOf::setScope(&root, &c);
  app::AdminShell* shell = hostShell(root, c, {390, 844});
  app::ShellFrame* f = shell->frame();
  const auto chatPage = [&](const QString& id) { return shell->window()->findChild<QWidget*>(QStringLiteral("chat-page-") + id); };
  // True when the page is the top of the detail side, with the list visible beside it. It first
  // steps through the desktop, the chat home and its host, each of which may be null, so in the
  // phone form it answers false instead of failing.
  const auto inPane = [&](QWidget* page) {
    auto* home = f->desktop() ? f->desktop()->contentOf(QStringLiteral("chat"))->findChild<app::ChatHomeScreen*>() : nullptr;
    auto* host = home ? home->findChild<app::DetailHost*>() : nullptr;
    return host && host->split() && host->listPane()->isVisible() && host->detailNavigator()->top() &&
           host->detailNavigator()->top()->content() == page && page->isVisible();
  };
  f->selectTab(tabOf(f, QStringLiteral("chat")));
  pobitest::settleView();
  (void)app::openChatInShell(shell, QStringLiteral("c1"));
  pobitest::settleView();
  // A QPointer turns null when its widget is destroyed, so a chat lost in a change of form shows
  // up as a failed check and not as a pointer to freed memory.
  QPointer<QWidget> page = chatPage(QStringLiteral("c1"));
  ASSERT_TRUE(page);
  ASSERT_EQ(root.depth(), 1);
  EXPECT_EQ(root.top()->content(), page);
  // The second round starts from a page that has already been in the split view and come back,
  // which a single crossing would not test.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    root.resize(1280, 800);
    pobitest::settleView();
    ASSERT_TRUE(f->desktopForm());
    EXPECT_EQ(f->desktop()->current(), QStringLiteral("chat"));
    EXPECT_EQ(root.depth(), 0) << "no page covers the sidebar";
    ASSERT_TRUE(page) << "the chat was lost";
    EXPECT_TRUE(inPane(page)) << "the chat is not beside the list";
    root.resize(390, 844);
    pobitest::settleView();
    ASSERT_FALSE(f->desktopForm());
    ASSERT_TRUE(page) << "the chat was lost";
    EXPECT_EQ(f->currentTab(), tabOf(f, QStringLiteral("chat")));
    ASSERT_EQ(root.depth(), 1);
    EXPECT_EQ(root.top()->content(), page);
    EXPECT_TRUE(page->isVisible());
  }
  // From the home on a desktop, as a share or a notification opens one: in the chat place's pane.
  root.pop();
  root.resize(1280, 800);
  pobitest::settleView();
  f->pick(QStringLiteral("home"));
  pobitest::settleView();
  (void)app::openChatInShell(f->desktop()->contentOf(QStringLiteral("home")), QStringLiteral("c2"));
  pobitest::settleView();
  EXPECT_EQ(f->desktop()->current(), QStringLiteral("chat"));
  EXPECT_EQ(root.depth(), 0);
  ASSERT_NE(chatPage(QStringLiteral("c2")), nullptr);
  EXPECT_TRUE(inPane(chatPage(QStringLiteral("c2"))));
  // Puts the earlier builder back, so that chats opened by later tests are built as before.
  app::setChatScreenBuilder(before);
}

// A tab of a trade is left out when the member lacks the trade, which shifts the tabs after it. A
// key made from the index would then change its meaning, so the worker's keys carry the tab's
// name.
TEST_F(Shells, TheWorkerTabsFollowTheTradesAndKeepTheirKeysByName) {
  const auto& t = app::uiTexts();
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
    // "hours" stands at index 5, 3 and 4 in the three cases, and its key is the same in all of
    // them. The manager's keys go by index instead, as "tab:4".
    EXPECT_EQ(keys.last(), QStringLiteral("tab:hours")) << "whatever its index";
  }
}

// On a phone the way to the profile is the avatar button, on a desktop the person in the sidebar.
// One frame is resized between the two, so both are checked on the same widget.
TEST_F(Shells, AWorkerReachesTheirProfileFromBothForms) {
  auto& c = containerFor(profileOf(QStringLiteral("worker"), true));
  // The frame comes without a parent, so the test owns it. As a local it is destroyed at the end
  // of the test body, before the fixture's container.
  std::unique_ptr<QWidget> frame(app::makeWorkerFrame(c));
  auto* f = static_cast<app::ShellFrame*>(frame.get());
  frame->resize(390, 844);
  frame->show();
  pobitest::settleView();
  EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("profile-avatar-button")), nullptr);
  EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("shell-bottom-bar")), nullptr) << "the flats tab has its screen";
  frame->resize(1280, 800);
  pobitest::settleView();
  ASSERT_TRUE(f->desktopForm());
  EXPECT_NE(f->desktop()->sidebar()->tile(QStringLiteral("language")), nullptr);
  auto* person = frame->findChild<QWidget*>(QStringLiteral("sidebar-person"));
  ASSERT_NE(person, nullptr);
  f->pick(QStringLiteral("profile"));
  EXPECT_EQ(f->desktop()->current(), QStringLiteral("profile"));
}

// The end of the rows `scroll` shows: the widget named `last`, or else a tall block put after the
// rows of the widget named `rows` (the scrolled column by default), before any gap or stretch under
// them; the block stands for a day long enough to scroll, whatever the page holds.
QWidget* endOfRows(QScrollArea* scroll, const char* rows, const char* last) {
  // A named widget wins: nothing is added to the page and the gap is measured from that widget.
  // The result is null when the name is not found.
  if (last) return scroll->widget()->findChild<QWidget*>(QString::fromLatin1(last));
  // Without a named widget, the column to extend is the box named `rows` or the scrolled widget
  // itself. If that box has no layout, the search goes one level down and takes the last direct
  // child that has one.
  QWidget* box = rows ? scroll->widget()->findChild<QWidget*>(QString::fromLatin1(rows)) : scroll->widget();
  if (box && !box->layout())
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->layout()) box = child;
  // The block can be put between other items of a box layout, so any other kind of layout gives
  // null and the caller reports that it found no rows.
  auto* column = box ? qobject_cast<QBoxLayout*>(box->layout()) : nullptr;
  if (!column) return nullptr;
  // A block from an earlier measurement is used again, so a page measured twice does not grow by
  // another 1200.
  if (auto* block = box->findChild<QWidget*>(QStringLiteral("end-block"), Qt::FindDirectChildrenOnly)) return block;
  // The place for the block is just after the last visible item that is no gap. For a header, a
  // card, an empty spacer widget and a stretch, the card at index 1 sets it to 2, and the block
  // goes above the spacer. It stays 0 when nothing is visible.
  int at = 0;
  for (int i = 0; i < column->count(); ++i) {
    QWidget* w = column->itemAt(i)->widget();
    // A gap is a plain QWidget without children; comparing meta-objects keeps subclasses out,
    // which may paint something themselves. Stretches and nested layouts give no widget at all and
    // are passed over.
    const bool gap = w && w->metaObject() == &QWidget::staticMetaObject && w->children().isEmpty();
    if (w && !gap && !w->isHidden()) at = i + 1;
  }
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("end-block"));
  // Taller than both windows of the test, 800 and 844, so the page has to scroll whatever else it
  // holds.
  block->setFixedHeight(1200);
  column->insertWidget(at, block);
  return block;
}

// Every tab of each role's phone shell scrolls its rows to 20 above the floating bar, whichever tab
// was built first and whatever was read before (the tasks' own gap leaves more, the hours 16; the
// manager's home and more, the chats, a housekeeper's flats and a handyman's jobs end at the bar
// itself); on a desktop window, with no bar, the rows keep their own padding above the window's foot.
TEST_F(Shells, EveryTabEndsClearOfTheBar) {
  using K = app::ShellKind;
  // What one tab of one shell must measure. `scroll` names its scroll area; `rows` or `last` tell
  // endOfRows where the rows end, and both may stay null.
  struct End {
    K shell;
    const char* tab;
    const char* scroll;
    // Gaps in pixels at full scroll. The manager's tasks, for example, need 20 or more above the
    // phone's bar and exactly 96 on a desktop.
    int phone, desktop;  // a desktop gap below 0: no such place there, its rows stand in the sidebar
    // Loosens the phone's check to "no less than". The desktop's gap stays exact even where this
    // is set.
    bool atLeast = false;  // the phone's gap is the least, the rest its own
    const char* rows = nullptr;
    const char* last = nullptr;
    // Below 0 the sides are not checked. For the worker's home it is 16, asked of the left and the
    // right edge alike.
    int side = -1;  // from the last row to the view's edges
  } ends[] = {
      {K::manager, "home", "admin-home-scroll", 0, 20},
      {K::manager, "clock", "clock-day-scroll", 20, 20},
      {K::manager, "chat", "chat-scroll", 0, 16},
      {K::manager, "tasks", "tab-state-page", 20, 96, true, "task-sections-rows"},
      {K::manager, "more", "admin-more-scroll", 0, -1},
      {K::worker, "home", "worker-home-scroll", 20, 20, false, nullptr, "my-schedule-card", 16},
      {K::worker, "tasks", "tab-state-page", 20, 96, true, "task-sections-rows"},
      {K::worker, "chat", "chat-scroll", 0, 16},
      {K::worker, "flats", "today-scroll", 0, 24},
      {K::worker, "jobs", "jobs-day-scroll", 0, 24},
      {K::worker, "hours", "timesheet-scroll", 16, 12},
  };
  // Each trade gets a worker of its own, since the flats and the jobs tab appear only with it.
  struct Role {
    const char* role;
    bool housekeeper, handyman;
  } roles[] = {{"admin", false, false}, {"manager", false, false}, {"worker", true, false}, {"worker", false, true}};
  // On the clock with punches waiting and one refused: the worker's home is taller than a phone.
  const app::Shift running = app::Shift::fromJson(QJsonObject{
      {"id", "s1"}, {"org_id", "o1"}, {"worker_id", "m1"}, {"clock_in_at", "2026-03-02T08:00:00Z"},
      {"status", "active"}, {"source", "app"}, {"created_at", "2026-03-02T08:00:00Z"}, {"tz", "Europe/London"}});
  // One clock-in that still waits to be sent and, below it, a clock-out that was refused with its
  // reason; together with the running shift they fill the worker's home.
  const QList<app::PendingPunch> pending{app::PendingPunch::create(
      {}, *pobi::Instant::parse("2026-03-02T08:00:00Z"), app::PunchKind::clockIn, {}, {}, "o1")};
  const QList<app::DroppedPunch> dropped{{.id = "1", .kind = app::PunchKind::clockOut,
                                          .at = *pobi::Instant::parse("2026-03-01T17:05:00Z"), .reason = "open task"}};
  // A list of tasks ends in its own gap.
  QList<app::Task> tasks;
  // Six open tasks for the member, due far in the future so that the day the test runs on does not
  // make them overdue.
  for (int i = 0; i < 6; ++i)
    tasks << app::Task::fromJson(QJsonObject{{"id", QStringLiteral("t%1").arg(i)}, {"org_id", "o1"}, {"title", "Mop the stairs"},
                                             {"status", "open"}, {"created_by", "m1"}, {"assignee_id", "m1"},
                                             {"created_at", "2026-03-01T09:00:00Z"}, {"due_at", "2099-03-02T09:00:00Z"}});
  // Every other read answers an empty list.
  client = std::make_unique<pobi::BackendClient>("http://backend.test", "anon", std::make_shared<pobitest::FakeTransport>(),
                                                 pobi::AuthOptions{.autoRefreshToken = false});
  for (const Role& r : roles) {
    SCOPED_TRACE(std::string(r.role) + (r.housekeeper ? " housekeeper" : "") + (r.handyman ? " handyman" : ""));
    // The container is replaced for every role. The navigator and the frame are declared later in
    // the loop's body, so those of the last role are gone by then.
    auto& c = containerFor(
        profileOf(QString::fromLatin1(r.role), r.housekeeper, r.handyman), nullptr,
        {app::supabaseClientProvider.overrideWithValue(client.get()),
         app::activeShiftProvider.overrideWith([running](pobi::Ref&) -> QCoro::Task<std::optional<app::Shift>> { co_return running; }),
         app::todayShiftsProvider.overrideWith([running](pobi::Ref&) -> QCoro::Task<QList<app::Shift>> { co_return {running}; }),
         app::pendingPunchesProvider.overrideWith([pending](pobi::Ref&) -> QCoro::Task<QList<app::PendingPunch>> { co_return pending; }),
         app::droppedPunchesProvider.overrideWith([dropped](pobi::Ref&) -> QCoro::Task<QList<app::DroppedPunch>> { co_return dropped; }),
         app::orgTimezoneProvider.overrideWithValue(QStringLiteral("Europe/London")),
         app::myTasksProvider.overrideWith([tasks](pobi::Ref&) -> QCoro::Task<QList<app::Task>> { co_return tasks; }),
         app::orgTasksProvider.overrideWith([tasks](pobi::Ref&) -> QCoro::Task<QList<app::Task>> { co_return tasks; }),
         app::payCadenceProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<app::PayCadence> {
           co_return app::PayCadence(app::PayCycle::weeks, 1, QDate(2026, 3, 2));
         }),
         app::timesheetProvider.overrideWith([](pobi::Ref&, const app::TimesheetQuery& q) -> QCoro::Task<app::Timesheet> {
           // Builds a sheet for exactly the period that was asked for, with no shifts in it, so
           // the hours page has its layout without depending on the date.
           co_return app::buildTimesheet(q.start, q.end, {}, QStringLiteral("Europe/London"));
         })});
    const bool worker = QString::fromLatin1(r.role) == QStringLiteral("worker");
    const K kind = worker ? K::worker : K::manager;
    pobi::Navigator root;
    app::ProvidersOf::setScope(&root, &c);
    // A worker's frame is a window of its own and owned here, while a manager's stands inside
    // `root`. This pointer stays null for a manager.
    std::unique_ptr<QWidget> workerFrame(worker ? app::makeWorkerFrame(c) : nullptr);
    app::ShellFrame* f = worker ? static_cast<app::ShellFrame*>(workerFrame.get()) : hostShell(root, c, {390, 844})->frame();
    // Resizing goes through the window because the frame is the window for a worker but lies
    // inside the navigator for a manager.
    QWidget* window = f->window();
    // How far above the bar's top, or the foot of the page's view, the page's rows end at full scroll.
    const auto endGap = [&](QWidget* page, const End& e) -> std::optional<int> {
      // Gives no value when the scroll area is absent or hidden, when no end of the rows is found,
      // or when the page does not scroll. The caller then fails with the area's name instead of
      // measuring something meaningless.
      auto* scroll = page ? page->findChild<QScrollArea*>(QString::fromLatin1(e.scroll)) : nullptr;
      if (!scroll || !scroll->isVisible()) return std::nullopt;
      // Settling the view may rebuild the rows and destroy the widget found a moment ago, so it is
      // held in a QPointer and checked again after each settling.
      QPointer<QWidget> last = endOfRows(scroll, e.rows, e.last);
      pobitest::settleView();
      if (!last || !last->isVisible() || scroll->verticalScrollBar()->maximum() == 0) return std::nullopt;
      // Scrolls to the very end, because the gap under the rows can be seen only there. The view
      // is settled again before positions are read.
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      pobitest::settleView();
      if (!last) return std::nullopt;
      if (e.side >= 0) {
        const int left = last->mapTo(scroll->viewport(), QPoint(0, 0)).x();
        EXPECT_EQ(left, e.side);
        // What is left of the viewport's width to the right of the last row. Together with the
        // left edge it shows that the row stands centred with the given margin.
        EXPECT_EQ(scroll->viewport()->width() - left - last->width(), e.side);
      }
      // Both ends are measured in the window's coordinates. If the last row ended at 700 and the
      // bar began at 720, the gap would be 20; a negative result would mean rows under the bar.
      const int bottom = last->mapTo(window, QPoint(0, last->height())).y();
      auto* bar = window->findChild<QWidget*>(QStringLiteral("shell-bottom-bar"));
      // With a visible bar the foot is the bar's top edge; with none, as on a desktop, it is the
      // bottom of the scrolled view.
      const int foot = bar && bar->isVisible() ? bar->mapTo(window, QPoint(0, 0)).y()
                                               : scroll->viewport()->mapTo(window, QPoint(0, scroll->viewport()->height())).y();
      return foot - bottom;
    };
    // The phone's tabs are made afresh after the desktop form, over what it has read.
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
      SCOPED_TRACE(size.width());
      window->resize(size);
      window->show();
      pobitest::settleView();
      const bool phone = size.width() < 1024;
      ASSERT_EQ(f->desktopForm(), !phone);
      for (const app::ShellTab& tab : f->model().tabs) {
        SCOPED_TRACE(tab.id.toStdString());
        // An entry must match the shell as well as the tab, as both shells have a "home", a
        // "tasks" and a "chat" with different ends.
        const End* e = std::find_if(std::begin(ends), std::end(ends), [&](const End& x) { return x.shell == kind && tab.id == QLatin1String(x.tab); });
        ASSERT_NE(e, std::end(ends)) << "a tab without its end";
        // Leaves out "more" on a desktop, whose entry has -1 there.
        if (!phone && e->desktop < 0) continue;
        QWidget* page = nullptr;
        if (phone) {
          f->selectTab(tabOf(f, tab.id));
          pobitest::settleView();
          // Asked after the tab was selected and settled, since the stack hands out the screen it
          // has built at that index.
          page = f->tabStack()->builtAt(tabOf(f, tab.id));
        } else {
          f->pick(tab.id);
          pobitest::settleView();
          page = f->desktop()->contentOf(tab.id);
        }
        const std::optional<int> gap = endGap(page, *e);
        ASSERT_TRUE(gap) << "no rows that scroll in " << e->scroll;
        // The looser check is for a phone alone; in all other cases the number must match exactly.
        if (phone && e->atLeast) EXPECT_GE(*gap, e->phone);
        else EXPECT_EQ(*gap, phone ? e->phone : e->desktop);
      }
    }
  }
}

// Asked over the shell only: a shell kept behind the terms page waits until it is shown, and a
// member asked once is not asked by the next shell.
TEST(CompanyQuestion, WaitsForTheShellOnScreenAndIsAskedOnce) {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                    app::myMembershipsProvider.overrideWithValue(
                        QList<app::OrgMembership>{{.orgId = "o1", .name = "Harbour Clean", .role = "admin"},
                                                  {.orgId = "o2", .name = "Quay Homes", .role = "worker"}})}});
  // True once the sheet is in the tree under the navigator and on screen.
  auto asked = [](QWidget* root) {
    auto* sheet = root->findChild<QWidget*>(QStringLiteral("which-company-sheet"));
    return sheet && sheet->isVisible();
  };
  // The second round signs in with the same preferences and container but a new shell, so what the
  // first round stored is what keeps the question away.
  for (int signIn = 0; signIn < 2; ++signIn) {
    SCOPED_TRACE(signIn);
    auto* stack = new QStackedWidget;
    auto* terms = new QWidget;
    auto* shell = new QWidget;
    // The first widget added to a QStackedWidget becomes its current one, so the terms show and
    // the shell is hidden until the test switches.
    stack->addWidget(terms);
    stack->addWidget(shell);
    pobi::Navigator nav(stack);
    nav.resize(390, 844);
    nav.show();
    app::askWhichCompanyOnce(shell, c);
    // This wait is meant to run out: it gives the question 300 ms in which it could open over the
    // terms by mistake.
    pobitest::waitUntil([&] { return asked(&nav); }, 300);
    EXPECT_FALSE(asked(&nav)) << "not over the terms page";
    stack->setCurrentWidget(shell);
    // In the first round the sheet opens and the wait ends early. In the second it must run the
    // full 2 seconds without a sheet, so the expected result is false.
    EXPECT_EQ(pobitest::waitUntil([&] { return asked(&nav); }, 2000), signIn == 0);
    // Stored as soon as the question is on screen, before it is answered or closed: the sheet is
    // still open here in the first round.
    EXPECT_TRUE(prefs.getBool(app::whichCompanySeenKey("m1")).value_or(false));
    // What would open over the home waits while the question is open, and only then.
    const auto pending = [&] { return c.read(app::companyQuestionPendingProvider); };
    if (signIn == 0) {
      EXPECT_TRUE(pending());
      // Closes the sheet without choosing a company, and that alone must end the waiting.
      nav.pop();
    }
    EXPECT_TRUE(pobitest::waitUntil([&] { return !pending(); }, 2000));
  }
}

// A member of one organisation is never asked: nothing waits on the question.
TEST(CompanyQuestion, OneOrganisationLetsWhatWaitsGoAhead) {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                    app::myMembershipsProvider.overrideWithValue(
                        QList<app::OrgMembership>{{.orgId = "o1", .name = "Harbour Clean", .role = "admin"}})}});
  auto* shell = new QWidget;
  pobi::Navigator nav(shell);
  nav.resize(390, 844);
  nav.show();
  app::askWhichCompanyOnce(shell, c);
  // The provider must come to say that nothing is pending. If it did not, whatever waits for the
  // question to be settled would be held back for good.
  EXPECT_TRUE(pobitest::waitUntil([&] { return !c.read(app::companyQuestionPendingProvider); }, 2000));
}

// The question tells where the switch stands at the window's width, also after the window crosses.
TEST(CompanyQuestion, SaysWhereTheSwitchIsAtTheWindowsWidth) {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                    app::myMembershipsProvider.overrideWithValue(
                        QList<app::OrgMembership>{{.orgId = "o1", .name = "Harbour Clean", .role = "admin"},
                                                  {.orgId = "o2", .name = "Quay Homes", .role = "worker"}})}});
  auto* shell = new QWidget;
  pobi::Navigator nav(shell);
  nav.resize(1280, 800);
  nav.show();
  app::askWhichCompanyOnce(shell, c);
  // Set from inside the wait below, which captures it by reference, so the label found there can
  // be read on after the wait has ended.
  app::StyledText* sub = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    auto* sheet = nav.findChild<QWidget*>(QStringLiteral("which-company-sheet"));
    sub = sheet ? sheet->findChild<app::StyledText*>(QStringLiteral("glass-header-subtitle")) : nullptr;
    return sub && sub->isVisible();
  }, 2000));
  EXPECT_EQ(sub->text(), QStringLiteral("You're in two. Switch any time from the sidebar."));
  nav.resize(390, 844);
  pobitest::settleView();
  // The same label is read after each resize without looking it up again, so the open sheet has to
  // change its words in place.
  EXPECT_EQ(sub->text(), QStringLiteral("You're in two. Switch any time from the top bar."));
  nav.resize(1280, 800);
  pobitest::settleView();
  EXPECT_EQ(sub->text(), QStringLiteral("You're in two. Switch any time from the sidebar."));
}

// Measures the gaps between three parts of the home, with and without the highlights. With them
// there are 26 under the tools and 14 before the needs-you label; without them the label follows
// the tools at 14.
TEST_F(Shells, LastMonthsHighlightsFollowTheToolsAboveTheNeedsYouCard) {
  const app::TeamHighlights highlights = *app::TeamHighlights::fromJson(QJsonObject{
      {"month", "2026-11-01"},
      {"lines", QJsonArray{QJsonObject{{"kind", "most_flats"}, {"n", 40},
                                       {"people", QJsonArray{QJsonObject{{"user_id", "w1"}, {"name", "Hannah"}}}}}}}});
  // A day in the month after the highlights' November. The clock override holds it at 10:00 UTC,
  // so the result does not depend on when the test runs.
  const QDate day(2026, 12, 2);
  for (const bool shown : {true, false}) {
    pobi::ProviderContainer& c = containerFor(
        profileOf("admin"), nullptr,
        {app::prideOnProvider.overrideWithValue(true),
         app::prideClockProvider.overrideWithValue(app::PrideClock([day] { return QDateTime(day, QTime(10, 0), Qt::UTC); })),
         app::homeHighlightsProvider.overrideWithValue(shown ? std::optional(highlights) : std::nullopt),
         // A birthday row, so that the needs-you card shows without a backend.
         app::birthdaysTodayProvider.overrideWithValue(QList<app::BirthdayToday>{{.userId = "w1", .name = "Hannah"}})});
    app::AdminHomeScreen home(c);
    home.resize(390, 2400);
    home.show();
    // The highlights are waited for only when they were given; in the other round the needs-you
    // card alone tells that the home is ready.
    ASSERT_TRUE(pobitest::waitUntil([&] {
      return home.findChild<QWidget*>(QStringLiteral("needs-you")) &&
             (!shown || home.findChild<QWidget*>(QStringLiteral("home-highlights")));
    }, 3000)) << shown;
    pobitest::settleView();
    // Both helpers map to the home itself, so the edges of widgets with different parents can be
    // subtracted from each other.
    const auto top = [&](const char* key) { return home.findChild<QWidget*>(QLatin1String(key))->mapTo(&home, QPoint()).y(); };
    const auto bottom = [&](const char* key) {
      auto* w = home.findChild<QWidget*>(QLatin1String(key));
      return w->mapTo(&home, QPoint(0, w->height())).y();
    };
    if (shown) {
      // If the tools ended at 500, the highlights would have to begin at 526.
      EXPECT_EQ(top("home-highlights") - bottom("home-tools"), 26);
      EXPECT_EQ(top("needs-you-label") - bottom("home-highlights"), 14);
      pobitest::shootVariants(QStringLiteral("home-month-turn"), [&](const pobitest::ShotVariant&) {
        auto* page = new app::AdminHomeScreen(c);
        page->resize(390, 1400);
        page->show();
        pobitest::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("home-highlights")) != nullptr; }, 3000);
        return page;
      }, [](QWidget* page) {
        // The highlights stand under the tools, past the first screen of a phone.
        auto* area = page->findChild<QScrollArea*>(QStringLiteral("admin-home-scroll"));
        auto* tools = page->findChild<QWidget*>(QStringLiteral("home-tools"));
        ASSERT_TRUE(area && tools);
        // The tools' position within the scrolled content becomes the scroll value, which brings
        // them to the top of the view with the highlights following.
        area->verticalScrollBar()->setValue(tools->mapTo(area->widget(), QPoint()).y());
      });
    } else {
      // The same 14 as under the highlights: an empty slot that kept its own spacing would make
      // this number larger.
      EXPECT_EQ(top("needs-you-label") - bottom("home-tools"), 14) << "an empty slot adds no gap";
    }
  }
}

TEST_F(Shells, Screenshots) {
  // With two organisations and unread notifications, so the bar shows its pill and the bell its count.
  const QList<app::OrgMembership> orgs{{.orgId = "o1", .name = "Sunny Flats", .role = "admin"},
                                       {.orgId = "o2", .name = "Quay Homes", .role = "worker"}};
  auto& c = containerFor(profileOf(QStringLiteral("admin")), nullptr,
                         {app::myMembershipsProvider.overrideWithValue(orgs), app::unreadCountProvider.overrideWithValue(15)});
  pobitest::shootVariants(QStringLiteral("shell-admin"), [&](const pobitest::ShotVariant&) { return new app::AdminShell(c); });
  pobitest::shootVariants(
      QStringLiteral("shell-admin-more"), [&](const pobitest::ShotVariant&) { return new app::AdminShell(c); },
      [](QWidget* w) {
        auto* shell = static_cast<app::AdminShell*>(w);
        // "more" is a tab of the phone, so the desktop pictures are taken without choosing one.
        if (!shell->frame()->desktopForm()) shell->frame()->selectTab(tabOf(shell->frame(), QStringLiteral("more")));
      });
  // This replaces the fixture's container, so `c` must not be used from here on. The admin's
  // pictures are taken above for that reason.
  auto& w = containerFor(profileOf(QStringLiteral("worker"), true), nullptr,
                         {app::myMembershipsProvider.overrideWithValue(orgs), app::unreadCountProvider.overrideWithValue(15)});
  pobitest::shootVariants(QStringLiteral("shell-worker"), [&](const pobitest::ShotVariant&) { return app::makeWorkerFrame(w); });
}

// Opens the home's board tool, as a manager's tap does.
void openBoardFromHome(QWidget* shell) {
  // The assertion ends this helper but not the test that called it, so callers check the depth
  // themselves right after.
  auto* tool = shell->findChild<app::ToolRow*>(QStringLiteral("tool-board"));
  ASSERT_NE(tool, nullptr);
  tool->findChild<app::PressFeedback*>()->activate();
  pobitest::settleView();
}

// Back from a page the home opened lands on the home, not on another tab.
TEST_F(Shells, BackFromAPageTheHomeOpenedLandsOnTheHome) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {390, 844});
  app::ShellFrame* f = shell->frame();
  ASSERT_FALSE(f->desktopForm());
  openBoardFromHome(shell);
  ASSERT_EQ(root.depth(), 1);
  auto* back = root.top()->content()->findChild<app::PressFeedback*>(QStringLiteral("pobi-top-back"));
  ASSERT_NE(back, nullptr);
  back->activate();
  pobitest::settleView();
  EXPECT_EQ(root.depth(), 0);
  // The current tab is held in three places: the frame, the stack of screens and the bar. They are
  // checked one by one, as the bar could mark one tab while the stack shows another.
  EXPECT_EQ(f->currentTab(), tabOf(f, QStringLiteral("home")));
  EXPECT_EQ(f->tabStack()->index(), tabOf(f, QStringLiteral("home")));
  EXPECT_EQ(f->bottomBar()->index(), tabOf(f, QStringLiteral("home")));
  EXPECT_TRUE(shell->findChild<app::AdminHomeScreen*>()->isVisible());
  // A tab picked from elsewhere (as a chat notification picks chat) is the one the stack and the bar show.
  f->pick(QStringLiteral("more"));
  pobitest::settleView();
  EXPECT_EQ(f->tabStack()->index(), tabOf(f, QStringLiteral("more")));
  EXPECT_EQ(f->bottomBar()->index(), tabOf(f, QStringLiteral("more")));
  EXPECT_FALSE(shell->findChild<app::AdminHomeScreen*>()->isVisible());
}

// Home in the sidebar shows the home, whether it is shown already or another place is.
TEST_F(Shells, TheSidebarsHomeClosesThePagesTheHomeOpenedAndKeepsThemAfterAnotherPlace) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")));
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {1280, 800});
  app::ShellFrame* f = shell->frame();
  ASSERT_TRUE(f->desktopForm());
  app::PobiSidebar* sidebar = f->desktop()->sidebar();
  // Fetched once and used in both rounds, which works because the home's navigator is kept while
  // another place is shown.
  pobi::Navigator* home = f->desktop()->navigatorOf(QStringLiteral("home"));
  // Home again from the home goes back to its root; the home is kept alive, so coming back from
  // another place shows the page that was open there.
  for (const auto& [between, depth] : {std::pair{"", 0}, std::pair{"help", 1}}) {
    SCOPED_TRACE(*between ? "from help" : "from the home");
    // Starts both rounds at the home's root; the second would otherwise begin with whatever the
    // first left open.
    home->popToBase();
    pobitest::settleView();
    openBoardFromHome(shell);
    ASSERT_EQ(home->depth(), 1);
    if (*between) {
      // Calls what the tile does on a tap. An empty name skips this step, so in that round home is
      // tapped while it is already shown.
      sidebar->tile(QString::fromLatin1(between))->setup().onTap();
      pobitest::settleView();
    }
    sidebar->tile(QStringLiteral("home"))->setup().onTap();
    pobitest::settleView();
    EXPECT_EQ(f->desktop()->current(), QStringLiteral("home"));
    EXPECT_EQ(home->depth(), depth);
  }
}

// The home's time-off row opens the requests as the week board does: a page within the home's place
// (the sidebar stays beside it on a desktop), with the way back, at the soonest request waiting.
TEST_F(Shells, TheHomesTimeOffRowOpensAPageWithAWayBackAtTheSoonestRequest) {
  // The requests start 9 and 2 days from now, at 86,400 seconds a day, and the later one is first
  // in the list. Taking the first entry would therefore open "later"; the right one has to be
  // found by its start.
  const pobi::Instant now = pobi::Instant::now();
  // The two who ask are members of the team, so the cards name them.
  const auto worker = [](const char* id, const char* name) {
    return app::Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", name}});
  };
  auto& c = containerFor(profileOf(QStringLiteral("manager")), nullptr,
                         {app::pendingTimeOffProvider.overrideWithValue(QList<app::Unavailability>{
                              {.id = QStringLiteral("later"), .workerId = QStringLiteral("w1"), .startsAt = now.addSecs(9 * 86'400),
                               .endsAt = now.addSecs(10 * 86'400)},
                              {.id = QStringLiteral("soonest"), .workerId = QStringLiteral("w2"), .startsAt = now.addSecs(2 * 86'400),
                               .endsAt = now.addSecs(3 * 86'400)}}),
                          app::orgProfilesProvider.overrideWithValue(app::ProfilesById(QList<app::Profile>{
                              profileOf(QStringLiteral("manager")), worker("w1", "Hannah Reed"), worker("w2", "Omar Haddad")}))});
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    SCOPED_TRACE(size.width());
    pobi::Navigator root;
    app::AdminShell* shell = hostShell(root, c, size);
    app::ShellFrame* f = shell->frame();
    // Any limit between the two widths would do here: 1280 must give the desktop form and 390 the
    // phone's.
    ASSERT_EQ(f->desktopForm(), size.width() > 700);
    app::PressFeedback* row = nullptr;
    ASSERT_TRUE(pobitest::waitUntil([&] {
      if (auto* r = shell->findChild<app::FrameRow*>(QStringLiteral("needs-you-row-time_off")))
        row = r->findChild<app::PressFeedback*>();
      return row != nullptr;
    }, 2000));
    row->activate();
    app::AdminTimeOffScreen* opened = nullptr;
    // The page is looked for under `root`, because on a phone it opens on that navigator and on a
    // desktop deeper inside, in the home's own.
    ASSERT_TRUE(pobitest::waitUntil([&] {
      opened = root.findChild<app::AdminTimeOffScreen*>();
      return opened && opened->isVisible();
    }, 3000));
    pobitest::settleView();
    EXPECT_EQ(opened->focus(), std::optional<QString>(QStringLiteral("soonest")));
    if (f->desktopForm()) {
      EXPECT_EQ(f->desktop()->navigatorOf(QStringLiteral("home"))->depth(), 1) << "within the home's place";
      EXPECT_EQ(root.depth(), 0) << "not over the whole window";
      EXPECT_TRUE(f->desktop()->sidebar()->isVisible());
    }
    QWidget* back = nullptr;
    // Several pages in the tree may have a back button; one on screen is what the member can use.
    for (auto* b : opened->findChildren<QWidget*>(QStringLiteral("pobi-top-back")))
      if (b->isVisible()) back = b;
    ASSERT_NE(back, nullptr) << "a way back";
    // Reads the visible texts anew on each call, so the wait below can poll it until the names
    // have arrived.
    const auto names = [&] {
      QStringList shown;
      for (auto* text : opened->findChildren<app::StyledText*>())
        if (text->isVisible()) shown << text->text();
      return shown;
    };
    EXPECT_TRUE(pobitest::waitUntil([&] { return names().contains("Omar Haddad") && names().contains("Hannah Reed"); }, 3000))
        << "each request names its worker: " << names().join(", ").toStdString();
    pobitest::saveScreenshot(&root, QStringLiteral("home-time-off-%1x%2-en").arg(size.width()).arg(size.height()), size);
  }
}

// The team rows carry what waits on a manager, in the sidebar (its closed group too) and in More.
TEST_F(Shells, TheTeamRowsCountTheRequestsThatWait) {
  // Two requests for time off and one changed shift, with nothing but ids, since the rows count
  // them and show no details.
  auto& c = containerFor(profileOf(QStringLiteral("manager")), nullptr,
                         {app::pendingTimeOffProvider.overrideWithValue(
                              QList<app::Unavailability>{{.id = QStringLiteral("u1")}, {.id = QStringLiteral("u2")}}),
                          app::shift_edit_repository::pendingShiftEditsProvider.overrideWithValue(
                              QList<app::ShiftEditRequest>{{.id = QStringLiteral("e1")}})});
  pobi::Navigator root;
  app::AdminShell* shell = hostShell(root, c, {1280, 800});
  app::ShellFrame* f = shell->frame();
  ASSERT_TRUE(f->desktopForm());
  app::PobiSidebar* sidebar = f->desktop()->sidebar();
  // Waits for the first count, which may arrive after the sidebar was built. The tile can be asked
  // although its group is closed.
  ASSERT_TRUE(pobitest::waitUntil([&] { return sidebar->tile(QStringLiteral("time-off"))->setup().count == 2; }, 2000));
  EXPECT_EQ(sidebar->tile(QStringLiteral("time-requests"))->setup().count, 1);
  EXPECT_FALSE(sidebar->isOpen(QStringLiteral("team")));
  // The sum of the rows inside: 2 for time off and 1 for the time requests.
  EXPECT_EQ(sidebar->tile(QStringLiteral("group-team"))->setup().count, 3) << "the closed group sums its rows";

  root.resize(390, 844);
  pobitest::settleView();
  f->selectTab(tabOf(f, QStringLiteral("more")));
  pobitest::settleView();
  struct Case {
    const char* row;
    const char* count;  // the badge's text; none for no badge
    const char* line;   // the words under the title, said to the manager who decides
  } cases[] = {{"more-time-off", "2", "Approve or decline days off"},
               {"more-performance", nullptr, "Everyone ranked by their ratings"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    auto* row = shell->findChild<app::FrameMenuRow*>(QLatin1String(k.row));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<app::FrameCountBadge*>() != nullptr, k.count != nullptr);
    QStringList words;
    for (auto* text : row->findChildren<app::StyledText*>()) words << text->text();
    EXPECT_TRUE(words.contains(QString::fromUtf8(k.line))) << words.join(" | ").toStdString();
  }
}

// The bell's count sits by the bell's corner at the end edge, mirrored in right-to-left text, and
// stands clear of the bell: no pixel its glyph paints lies under a two-digit count or within two
// points of it, where the two would read as one shape.
TEST_F(Shells, TheBellsCountStandsOffTheBellInBothDirections) {
  auto& c = containerFor(profileOf(QStringLiteral("manager")), nullptr, {app::unreadCountProvider.overrideWithValue(15)});
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
    // A new host for each direction, with the bell as its child, so the badge is laid out from the
    // start in that direction and the bell goes with its host.
    QWidget host;
    host.setLayoutDirection(direction);
    auto* bell = new app::NotificationBell(c, {}, &host);
    host.resize(120, 60);
    host.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return bell->findChild<QWidget*>(QStringLiteral("notification-bell-badge")); }, 2000));
    pobitest::settleView();
    // Both rectangles are read in the bell's coordinates, which is why they can be compared
    // directly and checked against its own rectangle.
    const QRect badge = bell->findChild<QWidget*>(QStringLiteral("notification-bell-badge"))->geometry();
    const QRect glyph = bell->findChild<QWidget*>(QStringLiteral("notification-bell-press"))->geometry();
    EXPECT_TRUE(bell->rect().contains(badge));
    // It starts past the bell's middle towards the end edge and leaves the start half free.
    if (direction == Qt::LeftToRight) EXPECT_GT(badge.left(), glyph.center().x());
    else EXPECT_LT(badge.right(), glyph.center().x());
    auto* icon = bell->findChild<app::LumoIcon*>();
    ASSERT_NE(icon, nullptr);
    // The glyph is painted once more into an empty image. On screen the badge lies in the same
    // picture, so the bell's own pixels could not be told from it.
    QImage drawn(icon->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    app::LumoIcon::paint(p, QRectF(QPointF(0, 0), QSizeF(icon->size())), app::LumoGlyph::bellTop, Qt::black, 21);
    // Painting has to be finished before the pixels are read.
    p.end();
    int covered = 0;
    // Counts the pixels where the bell is really drawn and the badge, grown by 2 on each side,
    // reaches them. A 16 by 16 badge at (20, 2) is tested as 20 by 20 at (18, 0). An alpha of 40
    // or less, as at the soft edges, does not count as drawn.
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (qAlpha(drawn.pixel(x, y)) > 40 && badge.adjusted(-2, -2, 2, 2).contains(icon->mapTo(bell, QPoint(x, y))))
          ++covered;
    EXPECT_EQ(covered, 0) << "pixels of the bell under its count or touching it";
  }
}

// The phone bar keeps its title on one line at its full size: the manager's with the organisation
// pill beside it, also on one line; the worker's, beside its four buttons, alone.
TEST_F(Shells, ThePhoneBarsTitleAndPillEachKeepOneLine) {
  const QList<app::OrgMembership> orgs{{.orgId = "o1", .name = "Sunny Flats", .role = "admin"},
                                       {.orgId = "o2", .name = "Quay Homes", .role = "worker"}};
  for (const bool manager : {true, false}) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      SCOPED_TRACE(std::string(manager ? "manager" : "worker") + (direction == Qt::RightToLeft ? ", right to left" : ""));
      auto& c = containerFor(profileOf(manager ? QStringLiteral("manager") : QStringLiteral("worker"), true), nullptr,
                             {app::myMembershipsProvider.overrideWithValue(orgs), app::unreadCountProvider.overrideWithValue(15)});
      // Declared inside the loop, so the shell built in it is destroyed before the next round
      // replaces its container. Children take over its direction.
      QWidget host;
      host.setLayoutDirection(direction);
      auto* l = new QVBoxLayout(&host);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(manager ? static_cast<QWidget*>(new app::AdminShell(c)) : app::makeWorkerFrame(c));
      host.resize(390, 844);
      host.show();
      pobitest::settleView();
      auto* bar = host.findChild<app::PobiGlassAppBar*>(QStringLiteral("shell-top-bar"));
      ASSERT_NE(bar, nullptr);
      auto* title = bar->findChild<app::StyledText*>(QStringLiteral("pobi-top-title"));
      ASSERT_NE(title, nullptr);
      // One pixel less than the wished width is let through, for rounding; anything narrower means
      // that the title was made smaller.
      EXPECT_GE(title->width(), title->sizeHint().width() - 1) << "the title is scaled down";
      auto* pill = bar->findChild<app::OrgPill*>(QStringLiteral("org-pill-name"));
      if (!manager) {
        EXPECT_TRUE(!pill || !pill->isVisible()) << "the worker's bar has no pill";
        continue;
      }
      // The pill may appear after the bar does, so it gets 2 seconds. A null pointer fails here
      // and does not reach the measurements below.
      ASSERT_TRUE(pobitest::waitUntil([&] { return pill && pill->isVisible(); }, 2000));
      pobitest::settleView();
      // A name that broke into two lines would need more height at this width than the size hint
      // gives for one line. The next check asks for the height it really has.
      EXPECT_EQ(pill->heightForWidth(pill->width()), pill->sizeHint().height()) << "the name takes two lines";
      EXPECT_EQ(pill->height(), pill->sizeHint().height()) << "the pill is drawn as tall as two lines";
      EXPECT_GE(pill->width(), pill->sizeHint().width()) << "the name is squeezed";
      // Both rectangles are moved into the bar's coordinates first, as the two texts may have
      // different parents.
      const QRect t(title->mapTo(bar, QPoint(0, 0)), title->size()), n(pill->mapTo(bar, QPoint(0, 0)), pill->size());
      EXPECT_FALSE(t.intersects(n));
      // The pill follows the title at the start side.
      if (direction == Qt::LeftToRight) EXPECT_LT(t.right(), n.left());
      else EXPECT_GT(t.left(), n.right());
    }
  }
}

// Takes the address and not the number, so each run of the provider reads the value as it is then.
// The pointer is a parameter and is copied into the coroutine, which therefore needs nothing from
// the lambda that called it.
QCoro::Task<int> unreadOf(const int* n) { co_return *n; }

// A new count must reach the tab's badge and the sidebar's tile while the form stays as it is;
// building it again would throw away the screens the tabs hold.
TEST_F(Shells, TheChatCountChangesWithoutBuildingTheFormAgain) {
  int unread = 2;
  const int* n = &unread;
  container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                    app::profileProvider.overrideWithValue(app::ProfileValue(profileOf(QStringLiteral("manager")))),
                    app::currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                    app::chatUnreadCountProvider.overrideWith([n](pobi::Ref&) { return unreadOf(n); })}});
  app::AdminShell shell(*container);
  shell.resize(390, 844);
  shell.show();
  pobitest::settleView();
  app::ShellFrame* f = shell.frame();
  // Goes through the model on each call, so a wait sees the badge of the moment. The manager has a
  // chat tab, so the index found is a valid one.
  const auto chatBadge = [&] { return f->model().tabs[size_t(tabOf(f, QStringLiteral("chat")))].badge; };
  ASSERT_TRUE(pobitest::waitUntil([&] { return chatBadge() == 2; }, 2000));
  // Remembered to compare after the count has changed: a form built again would have a new bar.
  app::PobiBottomBar* bar = f->bottomBar();
  unread = 5;
  // Changing the variable alone tells nobody. Invalidating the provider makes it run again, and it
  // then reads 5.
  container->invalidate(app::chatUnreadCountProvider);
  ASSERT_TRUE(pobitest::waitUntil([&] { return chatBadge() == 5; }, 2000));
  EXPECT_EQ(f->bottomBar(), bar) << "the tabs keep their screens";
  shell.resize(1280, 800);
  pobitest::settleView();
  unread = 7;
  container->invalidate(app::chatUnreadCountProvider);
  ASSERT_TRUE(pobitest::waitUntil([&] {
    // Both steps may give null, and the wait then simply tries again.
    auto* tile = f->desktop() ? f->desktop()->sidebar()->tile(QStringLiteral("chat")) : nullptr;
    return tile && tile->setup().count == 7;
  }, 2000));
}

}  // namespace
