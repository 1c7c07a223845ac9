// The real root against the local backend: the router follows who signs in.
#include "app/core/domain/housekeeping/data/hk_outbox_store.h"
#include "app/core/env/app_config.h"
#include "app/core/media/media_startup.h"
#include "app/core/platform/share_in.h"
#include "app/core/session/app_providers.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/main.h"
#include "app/root/app_runner.h"
#include "platform/shell/shell.h"
#include "platform/ui/router_view.h"
#include "tests/app/root/program_window.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pobitest::currentPage;

// Event-driven, bounded: returns the pages seen on the way.
QStringList waitForPage(const std::function<QWidget*()>& root, const QString& page, int boundMs = 15'000) {
  // The root is passed as a function and asked for on each round, because it may not exist yet
  // when the wait begins.
  QStringList seen;
  QElapsedTimer t;
  t.start();
  for (;;) {
    const QString now = currentPage(root());
    // Empty names, from a moment with no root or page, are skipped, and a page is added only when
    // it differs from the last one. Staying on the splash for many rounds gives one entry, but
    // coming back to a page later gives another.
    if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now)) seen << now;
    // The page is recorded before this test, so on success the wanted page is the last entry. On a
    // timeout the list ends with something else or is empty, and callers tell the two apart by
    // that last entry.
    if (now == page || t.elapsed() > boundMs) return seen;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
}

pobi::PasswordCredentials credentialsOf(const pobitest::TestMember& m) {
  return {.email = QString::fromStdString(m.email), .password = QString::fromStdString(m.password)};
}

// The device's store lives as long as the program, as on a device: a read the case's sessions
// started may answer after the case ends and still keeps its copy there.
pobi::Prefs* gDeviceStore = nullptr;
// Valid only while the tests run: main() sets the pointer before them and clears it afterwards.
pobi::Prefs& deviceStore() { return *gDeviceStore; }

TEST(AppRoot, ManagerLandsOnAdminAndWorkerOnWorkerAfterTheSplash) {
  const auto& env = pobitest::backendEnv();
  const auto org = pobitest::makeOrg({"manager", "worker"});
  pobi::Prefs& prefs = deviceStore();
  pobi::AuthOptions auth;
  auth.sessionStore = std::make_shared<app::PrefsSessionStore>(prefs, app::PrefsSessionStore::kSessionKey);
  pobi::BackendClient client(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, auth);
  pobitest::run(client.initialize());
  // Signed in before the root is built, so the router starts with a manager's session already
  // present.
  pobitest::run(client.auth().signInWithPassword(credentialsOf(org.byRole("manager"))));

  // The intro's state belongs to the process, so an earlier case could have used it up. It is
  // forgotten here because the path is expected to begin at the splash.
  app::IntroDone::forgetForTests();
  app::SessionRestart restart;
  std::unique_ptr<QWidget> root(app::buildAppRoot(client, prefs, restart));
  root->resize(1024, 768);
  root->show();
  auto rootOf = [&root] { return root.get(); };

  const QStringList toAdmin = waitForPage(rootOf, "page-admin");
  // value() gives an empty string for an index out of range, so an empty list, with index -1,
  // fails the comparison instead of crashing. It also makes first() below valid.
  ASSERT_EQ(toAdmin.value(toAdmin.size() - 1), "page-admin") << toAdmin.join(" > ").toStdString();
  EXPECT_EQ(toAdmin.first(), "page-splash");

  pobitest::run(client.auth().signOut());
  const QStringList toLogin = waitForPage(rootOf, "page-login");
  ASSERT_EQ(toLogin.value(toLogin.size() - 1), "page-login") << toLogin.join(" > ").toStdString();

  // The same client and root are kept through the change of person, so the whole path is checked
  // afterwards, not just where it ends.
  pobitest::run(client.auth().signInWithPassword(credentialsOf(org.byRole("worker"))));
  const QStringList toWorker = waitForPage(rootOf, "page-worker");
  ASSERT_EQ(toWorker.value(toWorker.size() - 1), "page-worker") << toWorker.join(" > ").toStdString();
  EXPECT_FALSE(toWorker.contains("page-admin")) << "the manager's shell never shows for the worker";
}

TEST(AppStart, SignedOutItOpensOnLoginAndDeviceDataFollowsWhoeverSignsIn) {
  if (!app::usesDevConfigFile()) GTEST_SKIP() << "this build carries its own configuration";
  const auto org = pobitest::makeOrg({"worker"});
  QTemporaryDir dir;
  // Has to come before app::main(), as it sets the environment variables that name the
  // configuration file and the preferences directory.
  ASSERT_TRUE(pobitest::pointProgramAtTestBackend(dir));
  QMainWindow window;
  window.resize(1024, 768);
  window.show();
  pobi::Shell::setWindow(&window);
  auto rootOf = [] { return pobi::Shell::root(); };
  // The person that each of three separate holders is bound to: the media cache, the housekeeping
  // outbox and the share-in platform. Comparing with Bound(3, x) demands that all three agree, so
  // one left behind fails the case.
  auto bound = [] {
    return std::vector<std::optional<QString>>{app::MediaCache::person(), app::HkOutboxOwner::person(),
                                               app::ShareInPlatform::instance().person()};
  };
  using Bound = std::vector<std::optional<QString>>;

  // A start of the program: the intro of an earlier case in this process was another run's.
  app::IntroDone::forgetForTests();
  app::main();
  const QStringList toLogin = waitForPage(rootOf, "page-login");
  ASSERT_EQ(toLogin.value(toLogin.size() - 1), "page-login") << toLogin.join(" > ").toStdString();
  EXPECT_EQ(toLogin.first(), "page-splash");
  EXPECT_FALSE(app::AppConfig::current->reportAddress.has_value());
  EXPECT_EQ(bound(), Bound(3, std::nullopt));

  // This client is the program's own, so signing in through it is what the running root and the
  // three holders react to.
  pobi::BackendClient* client = app::AppBackend::client();
  ASSERT_NE(client, nullptr);
  pobitest::run(client->auth().signInWithPassword(credentialsOf(org.byRole("worker"))));
  const QStringList toWorker = waitForPage(rootOf, "page-worker");
  ASSERT_EQ(toWorker.value(toWorker.size() - 1), "page-worker") << toWorker.join(" > ").toStdString();
  const QString id = QString::fromStdString(org.byRole("worker").id);
  EXPECT_EQ(bound(), Bound(3, id));

  pobitest::run(client->auth().signOut());
  const QStringList back = waitForPage(rootOf, "page-login");
  ASSERT_EQ(back.value(back.size() - 1), "page-login");
  EXPECT_EQ(bound(), Bound(3, std::nullopt));
  // The window is local to this case, so the shell must let go of it before it is destroyed.
  pobi::Shell::setWindow(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets need a QApplication, so it is created before any test runs and outlives them all.
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir dir;
  // Declared after its directory, so the store is destroyed before the directory is removed.
  pobi::Prefs store(dir.path());
  gDeviceStore = &store;
  const int failed = RUN_ALL_TESTS();
  gDeviceStore = nullptr;
  return failed;
}
