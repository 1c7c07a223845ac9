// Organisations against the local backend: a switch sends the old organisation's waiting work
// first and adopts the new one; a stranger's organisation stays closed; two admins' saves both
// stand and an owners-only column answers "OW010"; a write of the row rebuilds what other areas
// read of it; screenshots of the settings, deletion, switcher, create and join views.
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/auth/sign_out.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/table_writes.h"
#include "app/core/widgets/orgs/create_org_sheet.h"
#include "app/core/widgets/orgs/join_org_sheet.h"
#include "app/core/orgs/org_members.h"
#include "app/core/widgets/orgs/org_pill.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/settings/ui/admin_org_settings_screen.h"
#include "app/features/settings/ui/delete_org_screen.h"
#include "app/features/settings/ui/storage_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QCoroTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using pobi::test::pumpUntil;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Reads the member's current organisation straight from the database as superuser, past the app's
// own providers and caches, so a test sees what the server holds and not what the client believes.
std::string currentOrgOf(const std::string& userId) {
  return pobitest::superuserValue("select org_id::text from public.profiles where id = $1", {userId});
}

// One signed-in member with a client, preferences and container of its own, so several can stand
// side by side as separate devices. Restarting is replaced by a counter. The constructor returns
// only once the profile is loaded, so tests start with a known organisation.
struct Session {
  explicit Session(const pobitest::TestMember& m)
      : client(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr) {
    pobitest::run(client.initialize());
    pobitest::run(client.auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    // The container holds plain pointers to the client and the preferences, and the restart
    // callback holds this object. All of them must outlive it, which the order of the members
    // below ensures.
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      restartSessionProvider.overrideWithValue(std::function<void()>([this] { ++restarts; }))}});
    (void)pobitest::run(container->future(profileProvider), 20'000);
  }
  // Disposed before any member is destroyed, while the client and preferences its providers use
  // still exist.
  ~Session() { container->dispose(); }

  // The order of these members matters: the preferences take their path from the directory, and
  // the container, declared after what it points to, is destroyed before it.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::BackendClient client;
  std::unique_ptr<pobi::ProviderContainer> container;
  int restarts = 0;
};

// Makes a member both the recorded creator and an owner, two facts kept in separate tables. A
// member who already has an owner row is left as is, so the call can be repeated.
void makeCreatorOwner(const pobitest::TestOrg& org, const pobitest::TestMember& m) {
  pobitest::asSuperuser("update public.organizations set created_by = $2 where id = $1", {org.id, m.id});
  pobitest::asSuperuser("insert into public.org_owners (org_id, user_id) values ($1, $2) on conflict do nothing",
                        {org.id, m.id});
}

// The queues' senders for one test; the app's own are put back afterwards.
struct QueueSenders {
  // Copies the senders on construction and puts them back on destruction, also when a test ends
  // early. The senders set by a test capture its local variables, so they must not stay in the
  // shared instance.
  WaitingQueues saved = WaitingQueues::instance();
  ~QueueSenders() { WaitingQueues::instance() = saved; }
};

// A send that does not finish within the test.
QCoro::Task<void> never() {
  // Sixty seconds is longer than both the five seconds the switch waits and the 40 seconds the
  // test gives it, so this send cannot finish by itself in time.
  QTimer later;
  later.setSingleShot(true);
  later.start(60'000);
  co_await qCoro(later).waitForTimeout();
}

TEST(SwitchOrgLive, SendsTheOldOrganisationsWaitingWorkFirstThenMovesAndRestartsOnce) {
  auto home = pobitest::makeOrg({"admin", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const auto& worker = home.byRole("worker");
  // The worker must already belong to the second organisation; without a membership the server
  // refuses the move, as the next test shows.
  pobitest::addMembership(other.id, worker.id, "worker");
  Session s(worker);
  QueueSenders keep;
  std::vector<std::string> sentUnder;
  // Each sender notes the organisation the server holds for the member while it sends: the
  // punches and outbox entries of the old organisation must go before the move.
  WaitingQueues::instance().sendPunches = [&](pobi::ProviderContainer&) -> QCoro::Task<void> {
    sentUnder.push_back("punches@" + currentOrgOf(worker.id));
    co_return;
  };
  // Stays invalid until the outbox sender starts it, and the watch below uses that to ignore
  // anything earlier.
  QElapsedTimer took;
  qint64 movedAfter = -1;  // from the outbox's hang to the server holding the new organisation
  QTimer watch;
  // Asks the database every 50 ms and keeps only the first moment at which the new organisation is
  // seen. This times the move itself, not the end of the whole switch, which may include further
  // work.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (took.isValid() && movedAfter < 0 && currentOrgOf(worker.id) == other.id) movedAfter = took.elapsed();
  });
  WaitingQueues::instance().sendOutbox = [&](pobi::ProviderContainer&) -> QCoro::Task<void> {
    sentUnder.push_back("outbox@" + currentOrgOf(worker.id));
    took.start();
    watch.start(50);
    // An outbox that hangs holds the switch up for 5 s at most.
    co_await never();
  };
  // The limit is far above the five-second wait, so a switch held up too long fails on the
  // measured time below.
  pobitest::run(s.container->read(switchOrgProvider)(q(other.id)), 40'000);
  watch.stop();
  // The switch can finish between two ticks of the watch. The time is then taken here, slightly
  // late but still an upper bound for the move.
  if (movedAfter < 0 && took.isValid()) movedAfter = took.elapsed();
  // The 100 ms under five seconds allow for timer rounding, and the upper limit leaves four
  // seconds for the backend's answers.
  EXPECT_GE(movedAfter, 4'900) << "the outbox had its time";
  EXPECT_LT(movedAfter, 9'000) << "a hanging outbox holds the move up for 5 s at most";
  // Checks two things at once: the punches go before the outbox, and the server still held the old
  // organisation during both.
  EXPECT_EQ(sentUnder, (std::vector<std::string>{"punches@" + home.id, "outbox@" + home.id}));
  EXPECT_EQ(currentOrgOf(worker.id), other.id);
  EXPECT_EQ(s.restarts, 1);
}

TEST(SwitchOrgLive, AStrangersOrganisationStaysClosedAndNothingIsReset) {
  auto home = pobitest::makeOrg({"admin", "worker"});
  auto stranger = pobitest::makeOrg({"admin"});
  const auto& worker = home.byRole("worker");
  Session s(worker);
  QueueSenders keep;
  // With empty senders no queue takes part, so the outcome depends on the server's answer alone.
  WaitingQueues::instance().sendPunches = {};
  WaitingQueues::instance().sendOutbox = {};
  bool refused = false;
  try {
    pobitest::run(s.container->read(switchOrgProvider)(q(stranger.id)), 20'000);
  } catch (const pobi::PostgrestException& e) {
    // 42501 is PostgreSQL's code for insufficient privilege. A refusal with any other code leaves
    // the flag false and fails the test.
    refused = e.code == QStringLiteral("42501");
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(currentOrgOf(worker.id), home.id);
  // The restart must come after the server has accepted the move; a refused switch leaves the
  // running session as it was.
  EXPECT_EQ(s.restarts, 0);
}

TEST(OrgSettingsLive, TwoAdminsKeepTheirOwnChangesAndAManagerMeetsOwnersOnly) {
  auto org = pobitest::makeOrg({"admin", "admin", "manager"});
  // Only the first admin becomes an owner here. The second is an admin without ownership and saves
  // with the owner flag off.
  makeCreatorOwner(org, org.members[0]);
  Session first(org.members[0]), second(org.members[1]), manager(org.members[2]);
  auto load = [](Session& s) { return pobitest::run(s.container->future(orgSettingsProvider), 20'000); };
  // Both records are loaded before either save, so the second admin's copy is out of date by the
  // time it is saved.
  const OrgSettings a = load(first), b = load(second);
  // Both started from the same row; each changes one setting.
  pobitest::run(saveOrgSettings(*first.container, a, a.copyWith({.timezone = QString("Europe/Rome")}), true), 20'000);
  // The second copy still holds the old time zone. Only the changed column is sent; if the whole
  // record went, Europe/Rome would be overwritten. Both changes standing in the row proves it.
  pobitest::run(saveOrgSettings(*second.container, b, b.copyWith({.longShiftWarnHours = 9}), false), 20'000);
  EXPECT_EQ(pobitest::superuserValue("select timezone || '|' || long_shift_warn_hours from public.org_settings "
                                     "where org_id = $1",
                                     {org.id}),
            "Europe/Rome|9");
  // After its save the first session may still be loading the settings again, which is accepted.
  // Otherwise the value it reads must be the new time zone.
  EXPECT_EQ(first.container->read(orgSettingsProvider).isLoading() ||
                pobitest::run(first.container->future(orgSettingsProvider), 20'000).timezone() == "Europe/Rome",
            true);

  const OrgSettings m = load(manager);
  std::optional<QString> code;
  try {
    // The manager's save claims to be an owner's. With false the column would be dropped on the
    // client and nothing would test the server's own rule.
    pobitest::run(saveOrgSettings(*manager.container, m, m.copyWith({.managersSeeManagersOnMap = true}), true), 20'000);
  } catch (const pobi::PostgrestException& e) {
    code = e.code;
  }
  // The code starts out empty, so a save that went through by mistake fails here too.
  EXPECT_EQ(code, QString("OW010"));
  EXPECT_EQ(pobitest::superuserValue("select managers_see_managers_on_map::text from public.org_settings where org_id = $1",
                                     {org.id}),
            "false");
}

TEST(OrgSettingsLive, ASaveReadsThePingIntervalAndRetentionAgain) {
  auto org = pobitest::makeOrg({"admin"});
  Session s(org.admin());
  // The two subscriptions keep these providers in use across the save. The new values below must
  // then come from a renewed read, not from providers that were dropped and built afresh.
  pobi::Subscription holdInterval = s.container->listen(pingIntervalProvider, [] {});
  pobi::Subscription holdRetention = s.container->listen(knownPingRetentionDaysProvider, [] {});
  EXPECT_EQ(pobitest::run(s.container->future(pingIntervalProvider), 20'000), 1);
  // Another admin's device changed how often routes record and how long they are kept.
  pobitest::asSuperuser(
      "update public.org_settings set ping_interval_minutes = 7, ping_retention_days = 30 where org_id = $1", {org.id});
  const OrgSettings a = pobitest::run(s.container->future(orgSettingsProvider), 20'000);
  // The save changes an unrelated column, so the 7 minutes and 30 days set behind the app's back
  // stay in the row. Reading them afterwards shows that any save of the settings refreshes both
  // readers.
  pobitest::run(saveOrgSettings(*s.container, a, a.copyWith({.longShiftWarnHours = 11}), false), 20'000);
  EXPECT_EQ(pobitest::run(s.container->future(pingIntervalProvider), 20'000), 7);
  EXPECT_EQ(pobitest::run(s.container->future(knownPingRetentionDaysProvider), 20'000), std::optional<int>(30));
}

TEST(OrgSettingsLive, AWriteOfTheRowRebuildsTheReadersOfOtherAreas) {
  auto org = pobitest::makeOrg({"admin"});
  Session s(org.admin());
  // These first reads fill the providers with the old values. Without them the later reads would
  // be first loads and would prove nothing about rebuilding.
  EXPECT_EQ(pobitest::run(s.container->future(startModeProvider), 20'000), StartMode::manualStart);
  EXPECT_EQ(pobitest::run(s.container->future(orgWeekStartProvider), 20'000), 1);
  pobitest::asSuperuser(
      "update public.org_settings set progress_start_mode = 'auto_on_open', week_start = 7 where org_id = $1", {org.id});
  // The update above went straight to the database, so the app knows nothing of it. This announces
  // a write of the table, which is what makes the readers load again.
  written(QStringLiteral("org_settings"), *s.container);
  EXPECT_EQ(pobitest::run(s.container->future(startModeProvider), 20'000), StartMode::autoOnOpen);
  EXPECT_EQ(pobitest::run(s.container->future(orgWeekStartProvider), 20'000), 7);
}

// ---- screenshots

void finishMotion() {
  // Ends running sheet and fade transitions at once instead of waiting for them, so that
  // measurements and pictures show views at rest. Settling can bring in new widgets with
  // transitions of their own, hence more than one round.
  for (int round = 0; round < 3; ++round) {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QObject* o : top->findChildren<QObject*>()) {
        if (auto* sheet = qobject_cast<SheetTransition*>(o)) sheet->route()->finishRun();
        if (auto* fade = qobject_cast<FadeScaleTransition*>(o)) fade->progress().finishRun();
      }
    pobi::test::settle();
  }
}

// Searches every top-level window, since a sheet or picker need not be inside the window under
// test. Gives null when nothing of that name is visible, which lets the waiting loops use it as
// their condition.
QWidget* findShown(const QString& key) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (QWidget* w = top->findChild<QWidget*>(key); w && w->isVisible()) return w;
  return nullptr;
}

// A switch tapped low on the phone-size page brings in the save bar; the bar does not cover it.
TEST(OrgScreensLive, TheSaveBarLeavesTheRowJustTappedInSight) {
  auto org = pobitest::makeOrg({"admin"});
  // The map switch is for owners only, and this test has to tap it.
  makeCreatorOwner(org, org.admin());
  Session s(org.admin());
  QWidget window;
  // The scope is set on the window before the pages are made, so that widgets inside it find this
  // session's container.
  ProvidersOf::setScope(&window, s.container.get());
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  auto* list = new QWidget;
  l->addWidget(new pobi::Navigator(new DetailHost(list, LumoGlyph::orgBuilding, QString()), &window));
  window.resize(390, 844);
  window.show();
  (void)pushPage(list, new AdminOrgSettingsScreen(), &AppLocalizations::moreSettings);
  const QString key = QStringLiteral("settings-managers-see-managers");
  // Waits for the deletion row as well as the switch, so that the lower part of the page is
  // present before any position is measured.
  ASSERT_TRUE(pumpUntil([&] { return findShown(key) && findShown(QStringLiteral("org-delete")); }, 15'000));
  finishMotion();
  auto* screen = window.findChild<AdminOrgSettingsScreen*>();
  auto* scroll = screen->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // The switch's row at the foot of the view, where the bar comes in.
  QWidget* row = findShown(key);
  // Gives a widget's lower edge in the viewport's coordinates, so it can be compared with the
  // visible height whatever the scroll position.
  const auto bottomOf = [&](QWidget* w) { return w->mapTo(scroll->viewport(), QPoint(0, w->height())).y(); };
  // Moves the row's lower edge to 4 pixels above the foot of the view. With a view 700 high and
  // the edge at 900, it scrolls by 900 - 700 + 4 = 204, and the edge lands at 696.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + bottomOf(row) -
                                        scroll->viewport()->height() + 4);
  QCoreApplication::processEvents();
  row = findShown(key);
  // Scrolling stops at the end of the page, so the position is checked first. A row standing
  // higher up would clear the bar without any help and the test would prove nothing.
  ASSERT_GT(bottomOf(row), scroll->viewport()->height() - 60) << "the row stands where the bar will";
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([] { return findShown(QStringLiteral("org-save")) != nullptr; }, 5'000));
  QWidget* bar = findShown(QStringLiteral("org-save-bar"));
  ASSERT_TRUE(bar);
  // Once the rows made anew are laid out and the place kept.
  for (int i = 0; i < 4; ++i) pobi::test::settle();
  // The change makes the rows anew, so the earlier pointer may no longer be valid and the row is
  // looked up by name again.
  QWidget* again = findShown(key);
  ASSERT_TRUE(again);
  // The bar's top is converted from the screen's coordinates to the viewport's, since the two have
  // different origins. Values grow downwards, so the row's lower edge must not be greater.
  EXPECT_LE(bottomOf(again), scroll->viewport()->mapFrom(screen, QPoint(0, bar->y())).y())
      << "the row stays clear of the bar";
}

TEST(OrgScreensLive, Screenshots) {
  auto org = pobitest::makeOrg({"admin", "admin", "manager", "worker"});
  const auto& owner = org.members[0];
  makeCreatorOwner(org, owner);
  auto second = pobitest::makeOrg({"admin"});
  // The second membership gives the switcher and the company choice two organisations to show.
  pobitest::addMembership(second.id, owner.id, "admin");
  Session s(owner);
  // Builds a new widget tree for each variant, all on the same session. The list is given a name
  // because the openers receive only the root and have to find the list again to push pages and
  // sheets from it.
  auto build = [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, s.container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("shot-list"));
    auto* col = new QVBoxLayout(list);
    col->addWidget(new OrgPill({}, s.container.get()), 0, Qt::AlignLeft | Qt::AlignTop);
    col->addStretch(1);
    l->addWidget(new pobi::Navigator(new DetailHost(list, LumoGlyph::orgBuilding, QString()), root));
    return root;
  };
  auto listOf = [](QWidget* root) { return root->findChild<QWidget*>(QStringLiteral("shot-list")); };
  auto openSettings = [&](QWidget* root) {
    QWidget* list = listOf(root);
    (void)pushPage(list, new AdminOrgSettingsScreen(), &AppLocalizations::moreSettings);
    // Waits for parts that arrive with loaded data, so the picture does not show a half-filled
    // page.
    pumpUntil([] { return findShown(QStringLiteral("owners-card")) && findShown(QStringLiteral("org-delete")); }, 15'000);
    finishMotion();
  };
  auto openDirty = [&](QWidget* root) {
    openSettings(root);
    // Nine presses change the warning hours without saving, which brings in the save bar that this
    // picture is about.
    if (QWidget* plus = findShown(QStringLiteral("long-shift-plus")))
      for (int i = 0; i < 9; ++i) QTest::mouseClick(plus, Qt::LeftButton);
    pumpUntil([] { return findShown(QStringLiteral("org-save")) != nullptr; }, 5'000);
    finishMotion();
  };
  auto openDelete = [&](QWidget* root) {
    QWidget* list = listOf(root);
    (void)pushPage(list, new DeleteOrgScreen(q(org.name), 4), &AppLocalizations::orgDeleteRow);
    finishMotion();
  };
  auto openSheet = [&](std::function<void(QWidget*)> show) {
    // The returned function is called later, once per variant, so it keeps copies of both helpers
    // and not references to this call's locals.
    return [show, listOf](QWidget* root) {
      show(listOf(root));
      finishMotion();
    };
  };
  auto openSwitcher = openSheet([&](QWidget* list) {
    (void)showOrgSwitcher(list, *s.container);
    pumpUntil([] { return findShown(QStringLiteral("org-switcher-sheet")) != nullptr; }, 15'000);
  });
  auto openCreate = openSheet([&](QWidget* list) { (void)showCreateOrgSheet(list, *s.container); });
  auto openJoin = openSheet([&](QWidget* list) { (void)showJoinOrgSheet(list, *s.container); });
  auto openWhich = openSheet([&](QWidget* list) {
    // This sheet is handed its memberships by the caller, so they are loaded before it opens.
    QList<OrgMembership> two = pobitest::run(s.container->future(myMembershipsProvider), 20'000);
    (void)showWhichCompanySheet(list, *s.container, two);
  });
  // Each view is shot in five variants; a smaller number means that a picture was not made.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-settings"), build, openSettings).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-settings-dirty"), build, openDirty).size(), 5);
  // The currency picker names each currency in the interface language under its code.
  auto openCurrency = [&](QWidget* root) {
    openSettings(root);
    // Activates the row directly instead of clicking at a position, so it works even where the row
    // is scrolled out of view.
    if (auto* box = qobject_cast<PressFeedback*>(findShown(QStringLiteral("org-currency")))) box->activate();
    pumpUntil([] { return findShown(QStringLiteral("picker-rows")) != nullptr; }, 5'000);
    finishMotion();
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-currency-picker"), build, openCurrency).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-delete"), build, openDelete).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-switcher"), build, openSwitcher).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-create"), build, openCreate).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("org-join"), build, openJoin).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("which-company"), build, openWhich).size(), 5);
  auto openStorage = [&](QWidget* root) {
    QWidget* list = listOf(root);
    (void)pushPage(list, new StorageBody(), &AppLocalizations::storageTitle);
    // The storage page is ready once its photos row is visible; the wait comes before the motion
    // is finished, so that the row is in place for the picture.
    pumpUntil([] { return findShown(QStringLiteral("storage-photos")) != nullptr; }, 10'000);
    finishMotion();
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("storage"), build, openStorage).size(), 5);
}

}  // namespace
