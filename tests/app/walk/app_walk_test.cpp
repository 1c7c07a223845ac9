// The whole app as each role of the demo team: every destination of the member's shell, at a
// phone-size and a desktop-size window, in English and in Arabic, each left open for two seconds with
// the live feed and the screens' timers running, then a change of window form and the sign-out. A
// crash anywhere fails it; app_walk.sh runs the roles side by side under the heap checks. After each
// place and the sign-out the window is looked at as the member sees it (tests/support/window_checks.h).
#include "app/core/auth/sign_out.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/features/tracking/data/tile_loader.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/navigator.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/screenshots.h"
#include "tests/support/window_checks.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace app_walk {

constexpr int kHoldMs = 2000;

const std::map<QString, pobitest::DemoMember>& team() {
  // app_walk.sh seeds once for all the roles it runs at once; alone, a case seeds for itself.
  static const std::map<QString, pobitest::DemoMember> accounts =
      qEnvironmentVariableIsSet("POBI_WALK_SEEDED") ? pobitest::demoTeamAccounts() : pobitest::seedDemoTeam();
  return accounts;
}

// Keeps the window open with everything running.
void hold(int ms = kHoldMs) { QTest::qWait(ms); }

// Where the walk stands, on stderr, so a crash's log names the screen it happened on.
void step(const std::string& where, const QString& what) {
  fprintf(stderr, "walk: %s %s\n", where.c_str(), qPrintable(what));
}

// What the member sees is the shell's: nothing stands on the window outside its layers, and what a tap
// reaches is drawn.
// The windows that showed besides the member's one during the pass under way.
pobitest::WindowWatch* windows = nullptr;

void checkWindow(QWidget* window, const std::string& where) {
  QStringList stray = pobitest::strayViews(window);
  if (windows) stray << windows->take();
  EXPECT_TRUE(stray.isEmpty()) << where << ": on the window outside its layers:\n  "
                               << stray.join(QStringLiteral("\n  ")).toStdString();
  QImage shown = pobitest::windowPixels(window);
  const QStringList undrawn = pobitest::undrawnViews(window, shown);
  // A part that lands late on a starved machine is painted in the next frames; what stays blank is not.
  if (!undrawn.isEmpty() && pobitest::waitUntil([&] {
        shown = pobitest::windowPixels(window);
        return pobitest::undrawnViews(window, shown).isEmpty();
      }, 3'000)) {
    fprintf(stderr, "walk: %s drawn only late:\n  %s\n", where.c_str(), qPrintable(undrawn.join(QStringLiteral("\n  "))));
    return;
  }
  EXPECT_TRUE(undrawn.isEmpty()) << where << ": laid out but not drawn:\n  "
                                 << undrawn.join(QStringLiteral("\n  ")).toStdString();
  // What the window showed, for the log's reader.
  if (!undrawn.isEmpty())
    shown.save(pobitest::screenshotDir() + QStringLiteral("/walk-undrawn-") +
               QString::fromStdString(where).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"));
}

QString tag(QSize size, const QString& language) {
  return QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(language);
}

// Every destination the shell offers the member now, opened in turn: tabs through the shell itself,
// the rest as the phone's More list and home tools open them (a page over the shell), or through
// the sidebar on a desktop-size window.
void walkShell(pobitest::DemoDevice& d, app::ShellKind kind, const std::string& where) {
  QPointer<app::ShellFrame> frame = d.find<app::ShellFrame>();
  ASSERT_TRUE(frame) << where;
  ASSERT_TRUE(pobitest::waitUntil([&] { return frame && !frame->model().tabs.empty(); }, 20'000)) << where;
  hold();
  // A member of two companies is asked which to open; dismissed, the open one stays, as a member
  // would leave it before going on.
  if (pobi::Navigator* root = frame ? pobi::Navigator::maybeOf(frame, true) : nullptr)
    if (root->top() && root->top()->content() &&
        (root->top()->content()->objectName() == QLatin1String("which-company-sheet") ||
         root->top()->content()->findChild<QWidget*>(QStringLiteral("which-company-sheet")))) {
      step(where, QStringLiteral("which company"));
      root->pop();
      hold();
    }
  QStringList tabs, places;
  for (const app::ShellTab& t : frame->model().tabs) tabs << t.id;
  for (const app::ShellDestination& dest : frame->model().destinations) places << dest.id;
  EXPECT_FALSE(places.isEmpty()) << where;
  if (frame->desktopForm()) {
    for (const QString& id : places) {
      SCOPED_TRACE(where + " " + id.toStdString());
      ASSERT_TRUE(frame) << "the shell went away";
      step(where, id);
      frame->pick(id);
      hold();
      checkWindow(frame->window(), where + " " + id.toStdString());
    }
    return;
  }
  for (int i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(where + " tab " + tabs[i].toStdString());
    ASSERT_TRUE(frame) << "the shell went away";
    step(where, QStringLiteral("tab ") + tabs[i]);
    frame->selectTab(i);
    hold();
    checkWindow(frame->window(), where + " tab " + tabs[i].toStdString());
    const QStringList covered =
        pobitest::underTheBar(frame->tabStack() ? frame->tabStack()->slotAt(i) : nullptr, frame->topBar());
    EXPECT_TRUE(covered.isEmpty()) << where << " tab " << tabs[i].toStdString() << ": the page starts under the bar:\n  "
                                   << covered.join(QStringLiteral("\n  ")).toStdString();
  }
  for (const QString& id : places) {
    if (tabs.contains(id) || !app::ShellScreens::has(kind, id)) continue;
    SCOPED_TRACE(where + " page " + id.toStdString());
    ASSERT_TRUE(frame) << "the shell went away";
    QPointer<pobi::Navigator> nav = pobi::Navigator::of(frame, true);
    ASSERT_TRUE(nav);
    QWidget* screen = app::ShellScreens::make(kind, id, d.container());
    ASSERT_NE(screen, nullptr);
    app::ShellPages::markPlace(screen, id);
    step(where, QStringLiteral("page ") + id);
    (void)nav->pushPage(screen, id);
    hold();
    if (frame) checkWindow(frame->window(), where + " page " + id.toStdString());
    if (nav) nav->popToBase();
    hold(300);
  }
}

// The member's own language, which wins over the device's choice, for one pass of the walk; put
// back afterwards so the demo team's other tests find it as the seed left it.
struct MemberLanguage {
  std::string username;
  std::string before;
  MemberLanguage(const QString& user, const QString& language) : username(user.toStdString()) {
    before = pobitest::superuserValue("select coalesce(language, '') from public.profiles where username = $1", {username});
    pobitest::asSuperuser("update public.profiles set language = $1 where username = $2", {language.toStdString(), username});
  }
  ~MemberLanguage() {
    pobitest::asSuperuser("update public.profiles set language = nullif($1, '') where username = $2", {before, username});
  }
};

void walk(const QString& username, app::ShellKind kind) {
  // The maps draw from a tile service on the loopback, never a real one.
  trackingtest::TileServer tiles;
  app::TileSources::overrideForTests(app::TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}});
  ASSERT_TRUE(team().count(username)) << "the demo team has no " << username.toStdString();
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      const std::string where = username.toStdString() + " " + tag(size, language).toStdString();
      SCOPED_TRACE(where);
      const MemberLanguage speaks(username, language);
      const QWidget* main = nullptr;
      pobitest::WindowWatch watch(&main);
      windows = &watch;
      pobitest::DemoDevice d(size, team().at(username), language);
      main = d.root.get();
      // The window itself showed on its making.
      QStringList before = watch.take();
      before.removeIf([](const QString& line) { return line.contains(QLatin1String("AppRestartRoot")); });
      watch.take();
      for (const QString& line : before) ADD_FAILURE() << where << ": " << line.toStdString();
      ASSERT_TRUE(d.pastTheGate()) << where;
      walkShell(d, kind, where);
      if (::testing::Test::HasFatalFailure()) return;
      pobitest::settleView();
      pobitest::saveScreenshot(d.root.get(), QStringLiteral("walk-%1-%2").arg(username, tag(size, language)), size);
      // The window changes form (the sidebar comes or goes), then the member signs out from there.
      step(where, QStringLiteral("resize and sign out"));
      d.root->resize(size.width() < 700 ? QSize(1280, 800) : QSize(390, 844));
      hold();
      const app::AsyncAction signOut = d.container().read(app::signOutProvider);
      pobitest::run(signOut(), 60'000);
      EXPECT_TRUE(d.on(QStringLiteral("page-login"))) << where << ": on " << pobitest::currentPage(d.root.get()).toStdString();
      hold();
      checkWindow(d.root.get(), where + " signed out");
      windows = nullptr;
    }
  }
}

TEST(AppWalk, Owner) { walk(QStringLiteral("olivia"), app::ShellKind::manager); }
TEST(AppWalk, Manager) { walk(QStringLiteral("max"), app::ShellKind::manager); }
TEST(AppWalk, Housekeeper) { walk(QStringLiteral("hannah"), app::ShellKind::worker); }
TEST(AppWalk, Handyman) { walk(QStringLiteral("hugo"), app::ShellKind::worker); }

}  // namespace app_walk
