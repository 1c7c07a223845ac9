// The shells against the local backend with the demo team: the demo manager and housekeeper sign in
// with the passwords the seed hands out and land on their shells; the home counts the seeded
// worker on the clock; a housekeeper's "Got it" reaches the manager's chip through the live feed.
#include "app/core/auth/login_id.h"
#include "app/core/auth/sign_out.h"
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/domain/admin/data/needs_you_hidden.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/shift_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/admin_home_screen.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/admin/ui/tool_grid.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/chat/ui/chat_home_screen.h"
#include "app/features/chat/ui/conversation/channel_screen.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/features/housekeeping/ui/screens/housekeeper_today_screen.h"
#include "app/features/timeclock/ui/admin_clock_day_screen.h"
#include "app/root/app_runner.h"
#include "app/root/feature_hooks.h"
#include "app/root/provider_scope.h"
#include "app/root/shells/admin_shell.h"
#include "app/root/shells/shell_frame.h"
#include "platform/backend/http_transport.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"
#include "tests/support/window_checks.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

using pobitest::currentPage;
using pobitest::DemoMember;
using pobitest::seedDemoTeam;
using Device = pobitest::DemoDevice;

// Goes through the phone size first and the desktop size last, so `root` is left at 1280x800 when
// this returns. Each size settles before its picture is taken.
void shotsOf(QWidget* root, const QString& name) {
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    root->resize(size);
    pobitest::settleView();
    pobitest::saveScreenshot(root, QStringLiteral("%1-%2x%3-en").arg(name).arg(size.width()).arg(size.height()), size);
  }
}

// One seeded team serves the whole suite, looked up by short names such as "max". What one test
// changes on the backend is still there for the next, so tests clear or set the state they depend
// on themselves.
class ShellsLive : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the suite's first test. The map's `at` throws for a name
  // that is absent, which is why the tests assert `count` before they use a member.
  static void SetUpTestSuite() { team = new std::map<QString, DemoMember>(seedDemoTeam()); }
  static std::map<QString, DemoMember>* team;
};
std::map<QString, DemoMember>* ShellsLive::team = nullptr;

TEST_F(ShellsLive, TheDemoManagerLandsOnTheHomeWithTheSeededWorkerOnTheClock) {
  ASSERT_TRUE(team->count("max"));
  auto* d = new Device({390, 844}, team->at("max"));
  ASSERT_TRUE(d->on(QStringLiteral("page-admin"))) << currentPage(d->root.get()).toStdString();
  ASSERT_TRUE(d->pastTheGate());
  auto* shell = d->find<app::AdminShell>();
  ASSERT_NE(shell, nullptr);
  EXPECT_FALSE(shell->frame()->desktopForm());
  auto* home = d->find<app::AdminHomeScreen>();
  ASSERT_NE(home, nullptr);
  // The figure is an empty optional until the count has arrived. The fatal assert also guards the
  // dereference below it.
  ASSERT_TRUE(pobitest::waitUntil([&] { return home->runningShown().has_value(); }, 20'000));
  EXPECT_GE(*home->runningShown(), 1) << "Hannah is on the clock";
  // Unfinished work counts the flats and the jobs of earlier days.
  {
    pobi::ProviderContainer& pc = d->container();
    // The callbacks do nothing: the two handles are held to the end of the block so that both
    // providers stay listened to while they are polled and read.
    auto keepFlats = pc.listen(app::unfinishedPastFlatsProvider, [] {});
    auto keepJobs = pc.listen(app::unfinishedPastJobsProvider, [] {});
    ASSERT_TRUE(pobitest::waitUntil([&] {
      return pc.read(app::unfinishedPastFlatsProvider).hasValue() && pc.read(app::unfinishedPastJobsProvider).hasValue();
    }, 20'000));
    // The figure is a sum over both lists: 2 flats and 3 jobs must show as "5". That is why the
    // wait above needs a value from both, not just from one.
    const int want = int(pc.read(app::unfinishedPastFlatsProvider).value().size() +
                         pc.read(app::unfinishedPastJobsProvider).value().size());
    // The figure is looked up anew at each try and a null result counts as not yet, so a home that
    // rebuilds meanwhile does not leave a stale pointer here.
    EXPECT_TRUE(pobitest::waitUntil([&] {
      auto* figure = d->find<app::StyledText>(QStringLiteral("home-stat-unfinished"));
      return figure && figure->text() == QString::number(want);
    }, 15'000)) << want;
  }
  // The missed figure counts today's planned shifts whose clock-in was missed.
  {
    pobi::ProviderContainer& pc = d->container();
    auto keepMissed = pc.listen(app::missedTodayProvider, [] {});
    ASSERT_TRUE(pobitest::waitUntil([&] { return pc.read(app::missedTodayProvider).hasValue(); }, 20'000));
    // This provider's value is the count itself, where the other two blocks take the size of a
    // list.
    const int want = pc.read(app::missedTodayProvider).value();
    EXPECT_TRUE(pobitest::waitUntil([&] {
      auto* figure = d->find<app::StyledText>(QStringLiteral("home-stat-missed"));
      return figure && figure->text() == QString::number(want);
    }, 15'000)) << want;
  }
  // The maintenance tool counts today's jobs, as many as the maintenance day lists.
  {
    pobi::ProviderContainer& pc = d->container();
    const QDate today = *pc.read(app::orgTodayProvider).valueOrNull();
    auto keepDay = pc.listen(app::maintenanceDayProvider(today), [] {});
    ASSERT_TRUE(pobitest::waitUntil([&] { return pc.read(app::maintenanceDayProvider(today)).hasValue(); }, 20'000));
    const int want = int(pc.read(app::maintenanceDayProvider(today)).value().size());
    // Without this, an empty day beside a tile reading "0" would agree and prove nothing.
    ASSERT_GT(want, 0) << "the demo books Hugo's jobs today";
    EXPECT_TRUE(pobitest::waitUntil([&] {
      auto* figure = d->find<app::StyledText>(QStringLiteral("tool-count-maintenance"));
      return figure && figure->text() == QString::number(want);
    }, 15'000)) << want;
  }
  // F5 reloads the day's shifts.
  pobi::ProviderContainer& c = d->container();
  int reloads = 0;
  const QDate today = *c.read(app::orgTodayProvider).valueOrNull();
  // The listener is in place before the key is pressed, so a quick reload is not missed. The wait
  // needs one notification; further ones do no harm.
  auto watched = c.listen(app::orgTodayShiftsProvider(today), [&] { ++reloads; });
  QTest::keyClick(home, Qt::Key_F5);
  EXPECT_TRUE(pobitest::waitUntil([&] { return reloads > 0; }, 15'000));
  // Besides taking the pictures this leaves the window at 1280x800, which the check after it
  // relies on: the same frame that started in phone form must now be in desktop form.
  shotsOf(d->root.get(), QStringLiteral("shell-live-manager"));
  EXPECT_TRUE(shell->frame()->desktopForm()) << "the window grew to 1280";
}

TEST_F(ShellsLive, TheSeededLinenShortageNeedsTheManagerUntilHidden) {
  ASSERT_TRUE(team->count("max"));
  auto* d = new Device({1280, 800}, team->at("max"));
  ASSERT_TRUE(d->on(QStringLiteral("page-admin")));
  ASSERT_TRUE(d->pastTheGate());
  pobi::ProviderContainer& c = d->container();
  // Starts with nothing hidden, since a "linen" entry already in the set would keep the card from
  // being there to swipe.
  c.notifier(app::needsYouHiddenProvider).unhideAll();
  // Swiped away: hidden until tomorrow, with the line and its Show button under the card. The home
  // may still rebuild the card as its counts arrive, which drops a swipe in flight: swipe again then.
  bool hidden = false;
  // Up to three swipes of 5 s each, ending at the first that takes. The widget is fetched inside
  // the loop because a rebuilt card is a different object from the one swiped before.
  for (int attempt = 0; attempt < 3 && !hidden; ++attempt) {
    auto* swipe = d->find<app::SwipeToRemove>(QStringLiteral("needs-you-swipe-linen"));
    ASSERT_NE(swipe, nullptr) << "tomorrow's Harbour round finds an uncounted cupboard";
    // The drag is driven through the widget's own calls instead of mouse events: it starts, moves
    // by the card's full width and is let go.
    swipe->dragStart();
    swipe->dragUpdate(swipe->width());
    swipe->dragEnd(3000);
    // Success is read from the provider's set, not from the card's disappearance, because a
    // rebuild can also take the card away.
    hidden = pobitest::waitUntil([&] { return c.read(app::needsYouHiddenProvider).contains(QStringLiteral("linen")); }, 5'000);
  }
  ASSERT_TRUE(hidden);
  auto* line = d->find<QWidget>(QStringLiteral("needs-you-hidden-line"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(c.read(app::needsYouHiddenProvider).contains(QStringLiteral("linen")));
  auto* show = d->find<QWidget>(QStringLiteral("needs-you-show-hidden"));
  ASSERT_NE(show, nullptr);
  // The named widget is a wrapper; the part that reacts to a press is the PressFeedback inside it.
  auto* press = show->findChild<app::PressFeedback*>();
  ASSERT_NE(press, nullptr);
  press->activate();
  EXPECT_NE(d->find<app::SwipeToRemove>(QStringLiteral("needs-you-swipe-linen")), nullptr) << "Show brings it back";
  // Show empties the whole set, not just the linen entry.
  EXPECT_TRUE(c.read(app::needsYouHiddenProvider).isEmpty());

  // The home with the demo team's data, in every size and language.
  pobitest::shootVariants(QStringLiteral("home-live"), [&](const pobitest::ShotVariant&) {
    // Every variant gets a new home over the same container, so it draws from the data this window
    // has already loaded.
    return new app::AdminHomeScreen(c);
  });
}

// Signs `d`'s window out, back on the sign-in page.
void signOut(Device& d) {
  // The action comes from the window's own container, so it is this window's session that ends. It
  // may take up to a minute.
  const app::AsyncAction signingOut = d.container().read(app::signOutProvider);
  pobitest::run(signingOut(), 60'000);
  // A failed ASSERT leaves this helper but not its caller. A caller that must stop as well has to
  // check HasFatalFailure itself.
  ASSERT_TRUE(d.on(QStringLiteral("page-login"))) << currentPage(d.root.get()).toStdString();
}

// Signs `m` in on the sign-in page of a window that a member signed out of, as a person does: the
// member last signed in types the password under the welcome back, another one picks another account.
void signInAgain(Device& d, const DemoMember& m, bool lastOne) {
  pobitest::forgetSignInLookups(m.email);
  if (lastOne) {
    d.submit(QStringLiteral("login-password-field"), m.password);
    return;
  }
  d.click(QStringLiteral("login-other"));
  // The identifier field may be missing or present but hidden after the click, so a visible one is
  // looked for. If none shows within 2 s, the page is switched to its other mode before the
  // address is typed.
  if (!pobitest::waitUntil([&] {
        for (auto* e : d.root->findChildren<QLineEdit*>(QStringLiteral("login-identifier")))
          if (e->isVisible()) return true;
        return false;
      }, 2'000))
    d.click(QStringLiteral("login-mode"));
  d.submit(QStringLiteral("login-identifier"), m.email);
  // The password is asked for on a page of its own, which appears after the identifier is
  // submitted, so the page must be there before the password is entered.
  ASSERT_NE(d.find<app::PasswordPage>(), nullptr);
  d.submit(QStringLiteral("password-field"), m.password);
}

// The owner's tools are drawn where they stand, after the manager signed in and out of the same
// window four times, in the window's form and in the other one.
void ownersToolsAfterSessions(const std::map<QString, DemoMember>& team, QSize size, bool changeForm) {
  // The device is a local, so each case gets a fresh window that is gone when the case ends.
  // Within a case, all sessions share it.
  Device d(size, team.at("max"));
  // Picks the opposite form, with the border at a width of 700: a start at 1280 gives 390x844, a
  // start at 390 gives 1280x800.
  const QSize other = size.width() < 700 ? QSize(1280, 800) : QSize(390, 844);
  // Session 0 is the sign-in made by the device itself; sessions 1 to 3 come back through the
  // welcome-back password. Each pass ends signed out.
  for (int session = 0; session < 4; ++session) {
    SCOPED_TRACE(session);
    if (session > 0) signInAgain(d, team.at("max"), true);
    ASSERT_TRUE(d.on(QStringLiteral("page-admin"))) << currentPage(d.root.get()).toStdString();
    ASSERT_TRUE(d.pastTheGate());
    ASSERT_NE(d.find<app::ToolGrid>(QStringLiteral("home-tools")), nullptr);
    // Lets the tools be drawn in this session before it is signed out, since the sessions are
    // meant to follow one another over a home that was really shown.
    pobitest::settleView();
    signOut(d);
    // The asserts inside signOut return from signOut alone; without this check the loop would go
    // on with a window that is still signed in.
    if (::testing::Test::HasFatalFailure()) return;
    // The resize happens while signed out. Starting from 1280 the widths after the four sessions
    // are 390, 1280, 390 and 1280, so the owner signs in at the starting size.
    if (changeForm) d.root->resize(session % 2 == 0 ? other : size);
    pobitest::settleView();
  }
  // The manager was the last one in, so the owner has to go the way of picking another account.
  signInAgain(d, team.at("olivia"), false);
  ASSERT_TRUE(d.on(QStringLiteral("page-admin"))) << currentPage(d.root.get()).toStdString();
  ASSERT_TRUE(d.pastTheGate());
  // The owner is in two companies and is asked which to open; dismissed, the open one stays.
  auto* root = pobi::Navigator::maybeOf(d.find<app::ShellFrame>(), true);
  ASSERT_NE(root, nullptr);
  // The sheet may itself be the content of the top page or sit somewhere inside it, so both are
  // accepted. With no page on top the answer is no.
  auto asked = [&] {
    QWidget* top = root->top() ? root->top()->content() : nullptr;
    return top && (top->objectName() == QLatin1String("which-company-sheet") ||
                   top->findChild<QWidget*>(QStringLiteral("which-company-sheet")));
  };
  ASSERT_TRUE(pobitest::waitUntil(asked, 20'000));
  // Popped after the sheet was seen, since an earlier pop would leave it to appear later. The wait
  // for depth 0 matters too: a sheet still standing would cover the tiles and catch the taps
  // tested below.
  root->pop();
  ASSERT_TRUE(pobitest::waitUntil([&] { return root->depth() == 0; }, 5'000));
  // The current size is read once, when the list is made, before the loop resizes anything. A
  // window at 1280x800 is therefore looked at there first and then at 390x844.
  for (const QSize shown : {d.root->size(), other}) {
    SCOPED_TRACE(shown.width());
    d.root->resize(shown);
    pobitest::settleView();
    app::ToolGrid* grid = d.find<app::ToolGrid>(QStringLiteral("home-tools"));
    ASSERT_NE(grid, nullptr);
    // Walks up through every ancestor, because the grid may sit in more than one scroll area and
    // each has to bring it into view. A tile scrolled out of sight could not be hit below.
    for (QWidget* p = grid->parentWidget(); p; p = p->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(grid, 0, 0);
    pobitest::settleView();
    // The home rebuilds its tools as its counts arrive: each look reads the tiles standing then.
    int reached = 0;
    QStringList undrawn;
    // Both results are reset at each look, so tiles counted before a rebuild are not added to
    // those after it. What remains after the wait is the result of the last look.
    const bool drawn = pobitest::waitUntil([&] {
      reached = 0;
      for (app::ToolGrid* g : d.root->findChildren<app::ToolGrid*>(QStringLiteral("home-tools")))
        for (app::ToolRow* tile : g->findChildren<app::ToolRow*>()) {
          auto* press = tile->findChild<app::PressFeedback*>();
          // The tile's centre is translated to window coordinates and the window is asked which
          // widget lies there. Something covering the tile is returned in its place, and the tile
          // then does not count as reached.
          QWidget* hit = tile->isVisible() ? d.root->childAt(tile->mapTo(d.root.get(), tile->rect().center())) : nullptr;
          // The hit may be the press area itself or a label or icon within it; both would pass the
          // tap on.
          if (press && hit && (hit == press || press->isAncestorOf(hit))) ++reached;
        }
      undrawn = pobitest::undrawnViews(d.root.get(), pobitest::windowPixels(d.root.get()));
      // Both must hold in the same look. One reachable tile is enough, since others may lie
      // outside the visible part.
      return reached > 0 && undrawn.isEmpty();
    }, 5'000);
    EXPECT_GT(reached, 0) << "a tap reaches the tiles";
    EXPECT_TRUE(drawn) << undrawn.join(QStringLiteral("\n")).toStdString();
  }
}

TEST_F(ShellsLive, TheOwnersToolsAreDrawnAfterSessionsOnTheSameWindow) {
  ASSERT_TRUE(team->count("max") && team->count("olivia"));
  // Two cases keep their form throughout and the third changes it while signed out, so a failure's
  // trace tells whether the change of form matters.
  struct Case {
    const char* what;
    QSize size;
    bool changeForm;
  } cases[] = {{"on a desktop", {1280, 800}, false},
               {"on a phone", {390, 844}, false},
               {"with a change of form between the sessions", {1280, 800}, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fatal failure in the helper returns from the helper, so the remaining cases still run; the
    // trace above names the one that failed.
    ownersToolsAfterSessions(*team, k.size, k.changeForm);
  }
}

TEST_F(ShellsLive, TheDemoHousekeeperLandsOnTheWorkerShell) {
  ASSERT_TRUE(team->count("hannah"));
  auto* d = new Device({1280, 800}, team->at("hannah"));
  ASSERT_TRUE(d->on(QStringLiteral("page-worker"))) << currentPage(d->root.get()).toStdString();
  ASSERT_TRUE(d->pastTheGate());
  auto* frame = d->find<app::ShellFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->desktopForm());
  shotsOf(d->root.get(), QStringLiteral("shell-live-housekeeper"));
}

// Counts the requests it carries.
class CountingTransport : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    // Counted before the request goes out, so one that fails or is never answered counts as well.
    ++sent;
    // The task is kept in a local of this coroutine, which stays alive until the answer has come.
    auto sending = inner_.send(std::move(request));
    co_return co_await std::move(sending);
  }
  // Atomic, so the test can read the count while a send raises it, whichever threads they run on.
  std::atomic<int> sent = 0;

 private:
  pobi::QNetworkTransport inner_;
};

TEST_F(ShellsLive, TheChatListWithAnUnreadChatFallsQuietOnceItHasMarkedItsDelivery) {
  ASSERT_TRUE(team->count("hannah"));
  app::installFeatureHooks();  // a row opens its conversation through them, as in the app
  // Shared, because the device sends through it while the test goes on reading its count.
  auto counted = std::make_shared<CountingTransport>();
  auto* d = new Device({390, 844}, team->at("hannah"), {}, counted);
  ASSERT_TRUE(d->on(QStringLiteral("page-worker")));
  ASSERT_TRUE(d->pastTheGate());
  // The live feed is joined first, so that its joining is not mistaken for traffic of the chat
  // list.
  ASSERT_TRUE(d->liveJoined());
  ASSERT_TRUE(d->openTab(QStringLiteral("chat")));
  ASSERT_NE(d->find<app::ChatHomeScreen>(), nullptr);
  pobi::ProviderContainer& c = d->container();
  // One of her chats unread (whatever earlier runs read), so the list marks what reached her
  // delivered, and a read one to open beside it, whose conversation hears the members' rows.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    // Two rows are needed because the first two chats are taken by index below.
    const auto* rows = c.read(app::channelSummariesProvider).valueOrNull();
    return rows && rows->size() >= 2;
  }, 20'000));
  // This is a copy of the list, so the ids and counts stay usable after the provider is
  // invalidated and loads new rows.
  const QList<app::ChannelSummary> chats = *c.read(app::channelSummariesProvider).valueOrNull();
  const QString unread = chats[0].channelId, read = chats[1].channelId;
  // A chat is changed only if it is not yet as needed. With unread counts 0 and 3 both calls are
  // made, with 2 and 0 neither; each time the first ends unread and the second read.
  if (chats[0].unread == 0)
    ASSERT_TRUE(pobitest::run(d->client->rpc(QStringLiteral("mark_chat_unread"), QJsonObject{{"p_channel", unread}}).value()).toBool());
  if (chats[1].unread > 0)
    (void)pobitest::run(d->client->rpc(QStringLiteral("mark_chat_read"), QJsonObject{{"p_channel", read}}).execute());
  // The marks went straight to the backend through the client, so the list is made to load again.
  // The wait then finds the chat by its id, since its place in the list may have changed.
  c.invalidate(app::channelSummariesProvider);
  ASSERT_TRUE(pobitest::waitUntil([&] {
    const auto* rows = c.read(app::channelSummariesProvider).valueOrNull();
    return rows && std::any_of(rows->begin(), rows->end(), [&](const app::ChannelSummary& s) {
             return s.channelId == unread && s.unread > 0;
           });
  }, 20'000));
  auto* row = d->find<QWidget>(QStringLiteral("chat-row-") + read);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(pobitest::waitForSurfaceIn(row));
  auto* press = row->findChild<app::PressFeedback*>();
  ASSERT_NE(press, nullptr);
  press->activate();
  ASSERT_NE(d->find<app::ChannelScreen>(), nullptr) << currentPage(d->root.get()).toStdString();
  // What opening reads and marks settles within moments; then, with nothing changing, the list
  // and the conversation send nothing (a delivery mark that moved at every call had them read and
  // mark again).
  int before = -1;
  // Quiet means two looks in a row, 1.5 s apart, with the same count. Counts of 40, 43 and 43 end
  // the wait at the third look; the start value of -1 matches no count, so the first look never
  // ends it.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    const int now = counted->sent;
    if (now == before) return true;
    before = now;
    QTest::qWait(1500);
    return false;
  }, 20'000)) << "still sending after 20 s: " << counted->sent;
  const int settled = counted->sent;
  QTest::qWait(3000);
  // A small allowance for requests unrelated to the list: from 43, a count of 45 still passes and
  // 46 fails.
  EXPECT_LE(counted->sent - settled, 2) << "requests in 3 s while nothing changed";
}

TEST_F(ShellsLive, AFlatOpenOnAPhoneStandsBesideTheSidebarOnceTheWindowGrows) {
  ASSERT_TRUE(team->count("hannah"));
  auto* d = new Device({390, 844}, team->at("hannah"));
  ASSERT_TRUE(d->on(QStringLiteral("page-worker")));
  ASSERT_TRUE(d->pastTheGate());
  ASSERT_TRUE(d->openTab(QStringLiteral("flats")));
  auto* today = d->find<app::HousekeeperTodayScreen>();
  ASSERT_NE(today, nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !today->cards().isEmpty(); }, 20'000)) << "the demo gives her flats today";
  // She works in two teams: the question which one to open is put aside.
  auto* root = d->root->findChild<pobi::Navigator*>(QStringLiteral("root-navigator"));
  // Leaves the root navigator at depth 0, so that the depth of 1 awaited after opening can only be
  // the flat's page.
  root->popToBase();
  today->cards().first()->openChecklist();
  ASSERT_TRUE(pobitest::waitUntil([&] { return root->depth() == 1; }, 10'000));
  // A QPointer turns null when its widget is destroyed. The later checks on `flat` thus prove that
  // the very same screen lives through both changes of size, not that a new one took its place.
  QPointer<app::FlatChecklistScreen> flat = d->find<app::FlatChecklistScreen>();
  ASSERT_NE(flat, nullptr);

  d->root->resize(1280, 800);
  pobitest::settleView();
  auto* frame = d->find<app::ShellFrame>();
  ASSERT_TRUE(frame->desktopForm());
  // On the phone the flat was a page on the root navigator, at depth 1. Growing has to take it off
  // there, or it would lie over the whole desktop frame.
  EXPECT_EQ(root->depth(), 0) << "no page covers the sidebar";
  EXPECT_EQ(frame->desktop()->current(), QStringLiteral("flats"));
  pobi::Navigator* flats = frame->desktop()->navigatorOf(QStringLiteral("flats"));
  ASSERT_NE(flats, nullptr);
  // Her flats are a list with its detail beside it on a desktop: the flat stands in the detail pane.
  EXPECT_EQ(flats->depth(), 0) << "the flat stands beside the list, not over it";
  auto* host = flats->basePage() ? flats->basePage()->findChild<app::DetailHost*>() : nullptr;
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->split());
  ASSERT_TRUE(flat);
  // The original widget must have been moved into the detail pane; a rebuilt copy would fail this.
  EXPECT_TRUE(host->detailNavigator()->isAncestorOf(flat));
  EXPECT_TRUE(flat->isVisible());
  // Counts the visible checklists alone, so a second one left standing anywhere in the window
  // shows up as 2.
  const auto shownChecklists = [&] {
    int shown = 0;
    for (auto* s : d->root->findChildren<app::FlatChecklistScreen*>()) shown += s->isVisible() ? 1 : 0;
    return shown;
  };
  EXPECT_EQ(shownChecklists(), 1) << "one checklist, no ghost of it";
  pobitest::saveScreenshot(d->root.get(), QStringLiteral("shell-live-flat-grown-1280x800-en"));

  // Back at phone width it stands over the tabs again, still the one checklist.
  d->root->resize(390, 844);
  pobitest::settleView();
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->isVisible());
  EXPECT_EQ(shownChecklists(), 1);
}

TEST_F(ShellsLive, AHousekeepersGotItReachesTheManagersChipThroughTheLiveFeed) {
  ASSERT_TRUE(team->count("max") && team->count("harry"));
  auto* manager = new Device({1280, 800}, team->at("max"));
  ASSERT_TRUE(manager->on(QStringLiteral("page-admin")));
  pobi::ProviderContainer& c = manager->container();
  QDate today;
  // A default QDate is invalid, so it becomes valid exactly when the organisation's day has
  // loaded. The day comes from the provider, not from this machine's clock.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    const auto day = c.read(app::orgTodayProvider);
    if (day.valueOrNull()) today = *day.valueOrNull();
    return today.isValid();
  }, 15'000));

  // Harry signs in on his own device and has not seen today's round yet.
  pobi::BackendClient harry(QString::fromStdString(pobitest::backendEnv().url),
                            QString::fromStdString(pobitest::backendEnv().anonKey), nullptr);
  pobitest::run(harry.initialize());
  pobitest::run(harry.auth().signInWithPassword({.email = team->at("harry").email, .password = team->at("harry").password}));
  const QString harryId = harry.auth().currentSession()->user.id();
  // Removes all of Harry's confirmations, not just today's, so an earlier run cannot make the chip
  // start as seen. It needs the id from his session and therefore follows the sign-in.
  pobitest::serviceClient().del("day_confirmations?worker_id=eq." + harryId.toStdString());

  auto watched = c.listen(app::dayConfirmationsProvider(today), [] {});
  // Builds a throwaway chip from the manager's current rows and returns its text, so the wording
  // is tested before the board is opened. Rows not yet loaded read the same as no confirmation.
  auto harrysChip = [&] {
    const auto list = c.read(app::dayConfirmationsProvider(today));
    const QList<app::DayConfirmation>* rows = list.valueOrNull();
    return app::SeenChip(rows ? app::confirmationFor(*rows, app::DayKind::housekeeping, harryId) : std::nullopt,
                         QStringLiteral("Europe/London"))
        .text();
  };
  // Needed before the next check: until the rows are loaded the chip would say "Not seen yet"
  // whatever the backend holds.
  ASSERT_TRUE(pobitest::waitUntil([&] { return c.read(app::dayConfirmationsProvider(today)).hasValue(); }, 15'000));
  EXPECT_EQ(harrysChip(), QStringLiteral("Not seen yet"));
  // The manager must be on the feed before Harry confirms, or the change could go by before anyone
  // listens.
  ASSERT_TRUE(manager->liveJoined());

  const app::DayConfirmationRepository repo(&harry);
  // Harry's client shares nothing with the manager's container, and the test does not invalidate
  // the provider, so the news has to come from the backend.
  pobitest::run(repo.confirm(app::DayKind::housekeeping, today));
  EXPECT_TRUE(pobitest::waitUntil([&] { return harrysChip().startsWith(QStringLiteral("Seen ")); }, 20'000))
      << harrysChip().toStdString();

  // The board's card for Harry carries the same chip.
  ASSERT_TRUE(manager->pastTheGate());
  auto* shell = manager->find<app::AdminShell>();
  ASSERT_NE(shell, nullptr);
  shell->frame()->pick(QStringLiteral("board"));
  auto* boardChip = manager->find<app::SeenChip>(QStringLiteral("board-seen-") + harryId);
  ASSERT_NE(boardChip, nullptr);
  EXPECT_TRUE(pobitest::waitUntil([&] {
    // Fetched again at each try, since the board may replace the card when the rows change.
    auto* chip = manager->find<app::SeenChip>(QStringLiteral("board-seen-") + harryId);
    return chip && chip->text().startsWith(QStringLiteral("Seen "));
  }, 20'000));

  // A day without a round of his is refused with its own words.
  try {
    // The call is expected to throw. If it returns, the line after it records the failure; if it
    // throws, the handler checks that it is the error for a day without work and not some other
    // one.
    pobitest::run(repo.confirm(app::DayKind::housekeeping, today.addDays(30)));
    ADD_FAILURE() << "confirmed a day without work";
  } catch (...) {
    EXPECT_TRUE(app::isNothingThatDay(std::current_exception()));
  }
}

TEST_F(ShellsLive, AHousekeepersClockInReachesTheOpenClockDay) {
  ASSERT_TRUE(team->count("max") && team->count("harry"));
  auto* manager = new Device({1280, 800}, team->at("max"));
  ASSERT_TRUE(manager->on(QStringLiteral("page-admin")));
  ASSERT_TRUE(manager->pastTheGate());
  auto* shell = manager->find<app::AdminShell>();
  ASSERT_NE(shell, nullptr);
  shell->frame()->pick(QStringLiteral("clock"));
  auto* day = manager->find<app::AdminTodayScreen>();
  ASSERT_NE(day, nullptr);
  // The list must already be showing before the clock-in, so the new row has to arrive in an open
  // day and cannot simply be part of its first load.
  ASSERT_TRUE(pobitest::waitUntil([&] { return day->shown() == app::AdminTodayScreen::Shown::list; }, 20'000));

  pobi::BackendClient harry(QString::fromStdString(pobitest::backendEnv().url),
                            QString::fromStdString(pobitest::backendEnv().anonKey), nullptr);
  pobitest::run(harry.initialize());
  pobitest::run(harry.auth().signInWithPassword({.email = team->at("harry").email, .password = team->at("harry").password}));
  const QString harryId = harry.auth().currentSession()->user.id();
  const QString orgId = QString::fromStdString(
      pobitest::superuserValue("select org_id::text from public.profiles where id = $1", {harryId.toStdString()}));
  const app::ShiftRepository repo(&harry, nullptr);
  // A shift still running from an earlier run is ended first, so that the clock-in below starts
  // from a worker who is off the clock.
  if (const auto running = pobitest::run(repo.currentActive(harryId))) pobitest::run(repo.clockOut(orgId, running->id()));
  const app::Shift in = pobitest::run(repo.clockIn(std::nullopt, true, orgId, std::nullopt, harryId));

  // No reload: the live feed brings the row.
  const QString row = QStringLiteral("clock-row-") + in.id();
  // The row's name carries the id of the shift just started, so older rows of Harry's on the same
  // day cannot satisfy this.
  EXPECT_TRUE(pobitest::waitUntil([&] { return day->findChild<QWidget*>(row) != nullptr; }, 20'000));
  shotsOf(manager->root.get(), QStringLiteral("clock-day-live"));
  // Ends the shift, so that Harry is not left on the clock for whatever runs next. The row check
  // above does not stop the test, so this is reached even when the row never came.
  pobitest::run(repo.clockOut(orgId, in.id()));
}

}  // namespace
