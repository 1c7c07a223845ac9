// Signing out through the profile's "Log out", for every kind of member, in the real root against the
// local backend: the member's shell goes, the login page comes, and the program lives on. Freed memory
// is scribbled over in this test (MALLOC_PERTURB_), so glibc's heap checks stop it at a double free:
// signing out once freed the profile screen's guards twice and crashed the app a moment later.
#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/env/app_config.h"
#include "app/core/legal/legal_docs.h"
#include "app/core/session/app_providers.h"
#include "app/main.h"
#include "app/root/shells/shell_frame.h"
#include "platform/shell/shell.h"
#include "tests/app/root/program_window.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pobitest::currentPage;
using pobitest::waitFor;

struct Kind {
  const char* what;
  const char* role;
  bool housekeeper;
  bool handyman;
  const char* page;
};

pobitest::TestMember memberOf(const Kind& kind) {
  const auto org = pobitest::makeOrg({kind.role});
  const pobitest::TestMember member = org.byRole(kind.role);
  for (const char* table : {"profiles", "org_memberships"}) {
    const std::string where = std::string(table) == "profiles" ? "id = $1" : "user_id = $1";
    pobitest::asSuperuser(std::string("update public.") + table + " set is_housekeeper = " +
                              (kind.housekeeper ? "true" : "false") + ", is_handyman = " +
                              (kind.handyman ? "true" : "false") + " where " + where,
                          {member.id});
  }
  // The paperwork is done: the shell stands behind it.
  for (const auto& [doc, version] : {std::pair{"terms", app::kTermsVersion}, std::pair{"privacy", app::kPrivacyVersion},
                                     std::pair{"dpa", app::kDpaVersion},
                                     std::pair{"tracking_notice", app::kTrackingNoticeVersion}})
    pobitest::asSuperuser("insert into public.policy_acceptances (org_id, user_id, doc, version) values ($1, $2, $3, $4)",
                          {org.id, member.id, doc, version});
  return member;
}

// The whole program as it starts, in a desktop-size window; one member of each kind signs in and
// logs out after another.
TEST(SignOut, EveryKindOfMemberLogsOutFromTheProfileAndTheProgramLivesOn) {
  if (!app::usesDevConfigFile()) GTEST_SKIP() << "this build carries its own configuration";
  QTemporaryDir dir;
  ASSERT_TRUE(pobitest::pointProgramAtTestBackend(dir));
  QMainWindow window;
  window.resize(1280, 800);
  window.show();
  pobi::Shell::setWindow(&window);
  auto root = [] { return pobi::Shell::root(); };
  app::main();
  ASSERT_TRUE(waitFor([&] { return currentPage(root()) == QStringLiteral("page-login"); }));
  pobi::BackendClient* client = app::AppBackend::client();
  ASSERT_NE(client, nullptr);

  const Kind kinds[] = {{"owner", "admin", false, false, "page-admin"},
                        {"manager", "manager", false, false, "page-admin"},
                        {"housekeeper", "worker", true, false, "page-worker"},
                        {"handyman", "worker", false, true, "page-worker"}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const pobitest::TestMember member = memberOf(kind);
    pobitest::run(client->auth().signInWithPassword(
        {.email = QString::fromStdString(member.email), .password = QString::fromStdString(member.password)}));
    ASSERT_TRUE(waitFor([&] { return currentPage(root()) == kind.page; }, 20'000)) << currentPage(root()).toStdString();

    QWidget* logOut = nullptr;
    ASSERT_TRUE(waitFor([&] {
      // The shell may build its form again while the member's data comes in: ask until it shows.
      auto* shell = root()->findChild<app::ShellFrame*>();
      if (shell && shell->isVisible() && shell->selected() != QStringLiteral("profile")) shell->pick(QStringLiteral("profile"));
      auto* profile = root()->findChild<app::ProfileScreen*>();
      logOut = profile ? profile->findChild<QWidget*>(QStringLiteral("profile-log-out")) : nullptr;
      return logOut && logOut->isVisible();
    }));
    sheettest::tap(logOut);

    ASSERT_TRUE(waitFor([&] { return currentPage(root()) == QStringLiteral("page-login"); }))
        << currentPage(root()).toStdString();
    EXPECT_FALSE(client->auth().currentSession().has_value());
    // The ended session's screens are gone and the login page keeps painting.
    for (int i = 0; i < 10; ++i) {
      window.repaint();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(root()->findChild<app::ShellFrame*>(), nullptr);
    EXPECT_EQ(currentPage(root()), QStringLiteral("page-login"));
  }
  pobi::Shell::setWindow(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
