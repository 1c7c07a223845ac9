// The real root against the local backend: the router follows who signs in.
#include "app/core/app/app_runner.h"
#include "app/core/app/session_restart.h"
#include "app/core/routing/intro_done.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives an empty string while the router view or its current page does not exist yet, so the poll
// below can start before the first page is up.
QString currentPage(QWidget* root) {
  auto* view = root->findChild<pobi::RouterView*>(QStringLiteral("router-view"));
  return view && view->currentPage() ? view->currentPage()->objectName() : QString();
}

// Event-driven, bounded: returns the pages seen on the way.
QStringList waitForPage(QWidget* root, const QString& page, int boundMs = 15'000) {
  // Pages are sampled between event rounds and repeats are collapsed, so splash, splash, admin is
  // returned as splash, admin. A page that comes and goes within one round is not recorded.
  QStringList seen;
  QElapsedTimer t;
  t.start();
  for (;;) {
    const QString now = currentPage(root);
    if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now)) seen << now;
    // Running out of time returns the same kind of list as success, so callers have to check the
    // last entry themselves.
    if (now == page || t.elapsed() > boundMs) return seen;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
}

pobi::PasswordCredentials credentialsOf(const pobitest::TestMember& m) {
  return {.email = QString::fromStdString(m.email), .password = QString::fromStdString(m.password)};
}

TEST(AppRoot, ManagerLandsOnAdminAndWorkerOnWorkerAfterTheSplash) {
  const auto& env = pobitest::backendEnv();
  const auto org = pobitest::makeOrg({"manager", "worker"});
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  pobi::AuthOptions auth;
  // The session is stored through preferences rooted in the temporary directory, which starts out
  // empty for this run.
  auth.sessionStore = std::make_shared<app::PrefsSessionStore>(prefs, app::PrefsSessionStore::kSessionKey);
  pobi::BackendClient client(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, auth);
  pobitest::run(client.initialize());
  // Signing in before the root is built means the router finds the manager's session already there
  // when it first decides.
  pobitest::run(client.auth().signInWithPassword(credentialsOf(org.byRole("manager"))));

  app::IntroDone::forgetForTests();
  app::SessionRestart restart;
  std::unique_ptr<QWidget> root(app::buildAppRoot(client, prefs, restart));
  root->resize(1024, 768);
  root->show();

  const QStringList toAdmin = waitForPage(root.get(), "page-admin");
  // With an empty list, value(-1) gives an empty string instead of reading out of bounds. Stopping
  // here also protects the call to first() below, which needs at least one entry.
  ASSERT_EQ(toAdmin.value(toAdmin.size() - 1), "page-admin") << toAdmin.join(" > ").toStdString();
  EXPECT_EQ(toAdmin.first(), "page-splash");

  // The same root stays alive through the sign-out and the next sign-in, so the router has to
  // react to the session change itself.
  pobitest::run(client.auth().signOut());
  const QStringList toLogin = waitForPage(root.get(), "page-login");
  ASSERT_EQ(toLogin.value(toLogin.size() - 1), "page-login") << toLogin.join(" > ").toStdString();

  pobitest::run(client.auth().signInWithPassword(credentialsOf(org.byRole("worker"))));
  const QStringList toWorker = waitForPage(root.get(), "page-worker");
  ASSERT_EQ(toWorker.value(toWorker.size() - 1), "page-worker") << toWorker.join(" > ").toStdString();
  EXPECT_FALSE(toWorker.contains("page-admin")) << "the manager's shell never shows for the worker";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
